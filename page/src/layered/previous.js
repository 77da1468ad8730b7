// The drawing the user has, as a seed for a new one of a changed graph: each layer's order
// starts from where its vertices were, so a node more or less changes the picture little.
//
// The previous drawing comes in the layout's own result form, for the nodes and edges of the
// new graph: { x, y } (the top left of each box, NaN for a node not drawn before), and
// { points, offsets } (each edge's polyline as before, empty for an edge not drawn before).

/**
 * The previous drawing of one connected group, or null when none of its nodes was drawn:
 * { x, y } the middle of each box by local node, lineAt(e, x) the height of local edge e's
 * line at x (NaN where it had none), and top, the highest a box's top may go in the new
 * drawing (see frameTop). nodes: the group's nodes; edges: each local edge's index in the
 * previous drawing's lines; keptTop: the top of the highest box of the whole previous
 * drawing that is still there (drawingKeptTop); pad: the drawing's margin.
 */
export function groupPrevious(previous, nodes, edges, nodeW, nodeH, keptTop = -Infinity, pad = 0) {
  if (!previous) return null;
  const x = Float64Array.from(nodes, (v) => previous.x[v] + nodeW / 2);
  const y = Float64Array.from(nodes, (v) => previous.y[v] + nodeH / 2);
  if (y.every((h) => Number.isNaN(h))) return null;
  const { points, offsets } = previous;
  const lineAt = (e, at) => (points && offsets ? heightAt(points, offsets[edges[e]], offsets[edges[e] + 1], at) : NaN);
  return { x, y, lineAt, top: frameTop(y, nodeH, keptTop, pad) };
}

/** The top of the highest box still there in the previous drawing (NaN-free), or Infinity. */
export function drawingKeptTop(previous) {
  let top = Infinity;
  if (previous) for (const h of previous.y) if (h < top) top = h;
  return top;
}

/**
 * How high a group's boxes may go when its graph changed. Above its highest box still there,
 * the whole group would move down under every box that stays; but where that box is the
 * highest of the whole drawing, the box at the drawing's top went, and the group reaches up to
 * the drawing's margin as before: a box below the gap takes it where its column needs the room
 * (else a column that gains a box beside the gap moved down a slot, gulp without
 * readable-stream 35 of 143 boxes), and the group in the corner is moved back where it was
 * (cornerRoom) when nothing does.
 */
function frameTop(y, nodeH, keptTop, pad) {
  let top = Infinity;
  for (const h of y) if (h - nodeH / 2 < top) top = h - nodeH / 2;
  return top <= keptTop ? Math.min(top, pad) : top;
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
function heightAt(points, from, to, x) {
  for (let i = from; i + 3 < to; i += 2) {
    const x0 = points[i];
    const x1 = points[i + 2];
    if ((x0 - x) * (x1 - x) > 0) continue;
    if (x0 === x1) return (points[i + 1] + points[i + 3]) / 2;
    return points[i + 1] + ((points[i + 3] - points[i + 1]) * (x - x0)) / (x1 - x0);
  }
  return NaN;
}

// The share of neighbouring boxes of a layer whose order must be as it was before the
// drawing the user has holds the boxes' heights: else the order came from a new search.
const KEPT_ORDER = 0.8;

/**
 * Each node's height in the drawing the user has (y: prev.y) and the highest a box may go
 * (top: prev.top), where the layers' order still follows it, else null: held to heights that
 * the order turned round, boxes would be pushed far from where the medians put them for nothing.
 */
export function heldHeights(layers, prev, n) {
  let pairs = 0;
  let kept = 0;
  for (const layer of layers) {
    let last = -1;
    for (const v of layer) {
      if (v >= n || Number.isNaN(prev.y[v])) continue;
      if (last >= 0) {
        pairs++;
        if (prev.y[last] <= prev.y[v]) kept++;
      }
      last = v;
    }
  }
  return pairs === 0 || kept >= KEPT_ORDER * pairs ? { y: prev.y, top: prev.top } : null;
}

/**
 * How far right and down a group's drawing d goes so its kept boxes stay where they were in the
 * drawing the user has (prev from groupPrevious, pad the drawing's margin): where the box at
 * the top or the only one of the first layer went, all the others would move. The median of
 * the kept boxes' moves, kept to [0, a quarter of the group's size]: only a group that sits in
 * the drawing's top left corner, where it sat before, takes it, and never a wide empty band.
 */
export function cornerRoom(d, prev, nodeW, nodeH, pad) {
  const dx = [];
  const dy = [];
  for (let v = 0; v < d.y.length; v++) {
    if (Number.isNaN(prev.y[v])) continue;
    dx.push(prev.x[v] - nodeW / 2 - pad - d.x[v]);
    dy.push(prev.y[v] - nodeH / 2 - pad - d.y[v]);
  }
  const room = (moves, most) => {
    if (!moves.length) return 0;
    moves.sort((a, b) => a - b);
    return Math.min(most, Math.max(0, moves[moves.length >> 1]));
  };
  return { dx: room(dx, d.width / 4), dy: room(dy, d.height / 4) };
}

/** The drawing d (one group's, from its own origin) moved right by dx and down by dy. */
export function moved(d, dx, dy) {
  const points = Float64Array.from(d.points, (p, k) => p + (k % 2 ? dy : dx));
  const x = Float64Array.from(d.x, (h) => h + dx);
  const y = Float64Array.from(d.y, (h) => h + dy);
  return { ...d, x, y, points, width: d.width + dx, height: d.height + dy };
}
