// The drawing the user has, as a seed for a new one of a changed graph: each layer's order
// starts from where its vertices were, so a node more or less changes the picture little.
//
// The previous drawing comes in the layout's own result form, for the nodes and edges of the
// new graph: { x, y } (the top left of each box, NaN for a node not drawn before), and
// { points, offsets } (each edge's polyline as before, empty for an edge not drawn before).

/**
 * The previous drawing of one connected group, or null when none of its nodes was drawn:
 * { x, y } the middle of each box by local node, lineAt(e, x) the height of local edge e's
 * line at x (NaN where it had none). nodes: the group's nodes; edges: each local edge's index
 * in the previous drawing's lines.
 */
export function groupPrevious(previous, nodes, edges, nodeW, nodeH) {
  if (!previous) return null;
  const x = Float64Array.from(nodes, (v) => previous.x[v] + nodeW / 2);
  const y = Float64Array.from(nodes, (v) => previous.y[v] + nodeH / 2);
  if (y.every((h) => Number.isNaN(h))) return null;
  const { points, offsets } = previous;
  const lineAt = (e, at) => (points && offsets ? heightAt(points, offsets[edges[e]], offsets[edges[e] + 1], at) : NaN);
  return { x, y, lineAt };
}

/**
 * Each layer sorted by where its vertices were in the drawing the user has. `previous` holds,
 * for each node of this group, the middle of its box there ({ x, y }, NaN for a node that was
 * not drawn) and `lineAt(e, x)`, the height at x of edge e's line there (NaN where it had
 * none). A placeholder of a long edge takes the height of its edge's line where the layer
 * stood between the edge's two ends, else the straight line between them; a vertex still
 * without one takes the mean of its neighbours' (a few sweeps, so it sits beside what it is
 * joined to); one joined to nothing known keeps its place after the others.
 */
export function previousOrder(g, layers, previous) {
  const { n, total, E, src, dst, chainStart, chainItems, up, down } = g;
  const { x, y, lineAt } = previous;
  const key = new Float64Array(total).fill(NaN);
  for (let v = 0; v < n; v++) key[v] = y[v];
  for (let e = 0; e < E; e++) {
    const a = src[e];
    const b = dst[e];
    const steps = chainStart[e + 1] - chainStart[e] - 1;
    for (let k = 1; k < steps; k++) {
      const along = k / steps;
      const onLine = lineAt(e, x[a] + (x[b] - x[a]) * along);
      key[chainItems[chainStart[e] + k]] = Number.isNaN(onLine) ? y[a] + (y[b] - y[a]) * along : onLine;
    }
  }
  for (let sweep = 0; sweep < 4; sweep++) {
    let open = 0;
    for (let v = 0; v < total; v++) {
      if (!Number.isNaN(key[v])) continue;
      let sum = 0;
      let count = 0;
      for (const side of [up, down]) {
        for (let k = side.start[v]; k < side.start[v + 1]; k++) {
          const w = side.items[k];
          if (!Number.isNaN(key[w])) {
            sum += key[w];
            count++;
          }
        }
      }
      if (count) key[v] = sum / count;
      else open++;
    }
    if (open === 0) break;
  }
  const place = new Int32Array(total);
  layers.forEach((l) => l.forEach((v, i) => (place[v] = i)));
  const rank = (v) => (Number.isNaN(key[v]) ? Infinity : key[v]);
  return layers.map((l) => l.slice().sort((a, b) => rank(a) - rank(b) || place[a] - place[b]));
}

/**
 * The height at x of the polyline points[from .. to) (x, y pairs), or NaN where it does not
 * reach x: where it passes x more than once, the first time.
 */
export function heightAt(points, from, to, x) {
  for (let i = from; i + 3 < to; i += 2) {
    const x0 = points[i];
    const x1 = points[i + 2];
    if ((x0 - x) * (x1 - x) > 0) continue;
    if (x0 === x1) return (points[i + 1] + points[i + 3]) / 2;
    return points[i + 1] + ((points[i + 3] - points[i + 1]) * (x - x0)) / (x1 - x0);
  }
  return NaN;
}
