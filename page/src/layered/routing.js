// Phase 5, routing: where each edge meets its boxes and the polyline it runs along. Each edge
// has a port of its own on its box's side, in the order of the edges' other ends (no two
// arrow heads at one point), leaves and enters with a short level stub (a steep line keeps
// clear of the neighbouring boxes), and between the stubs runs straight through as many of
// the layers it passes as it can: bends only where a straight line would come near a box or
// across the middle to a line beside it. The gap between two layers grows with how many edges
// cross it and how steeply.
import { SPACING } from './spacing.js';

/**
 * Boxes and lines of one group: { x, y, points, lineStart, width, height }, edge i's polyline
 * points[lineStart[i] .. lineStart[i+1]) from its "from" to its "to" (reversed[i]: drawn
 * against its src-to-dst direction). layers and centre: each layer's order and each vertex's
 * centre, from order.js and placement.js.
 */
export function routeEdges(g, layers, centre, reversed, nodeW, nodeH) {
  const { n, E, src, dst, nodeLayer, layerOf, layerCount, chainStart, chainItems } = g;
  let bottomY = 0;
  for (let v = 0; v < g.total; v++) bottomY = Math.max(bottomY, centre[v] + (v < n ? nodeH / 2 : 0));
  // Ports: on each side of a box, its edges in the order of their other ends.
  const portOut = new Float64Array(E); // y where edge i leaves its src (or passes)
  const portIn = new Float64Array(E); // y where edge i enters its dst
  const spread = (list, at, yOf, centreY) => {
    list.sort((a, b) => yOf(a) - yOf(b) || a - b);
    const m = list.length;
    const step = m > 1 ? Math.min(SPACING.portStep, (nodeH - 12) / (m - 1)) : 0;
    list.forEach((e, k) => (at[e] = centreY + (k - (m - 1) / 2) * step));
  };
  const leaving = Array.from({ length: n }, () => []);
  const entering = Array.from({ length: n }, () => []);
  for (let i = 0; i < E; i++) {
    leaving[src[i]].push(i);
    entering[dst[i]].push(i);
  }
  // The vertex next to each end of edge i: after its src, before its dst.
  const afterSrc = (i) => chainItems[chainStart[i] + 1];
  const beforeDst = (i) => chainItems[chainStart[i + 1] - 2];
  for (let v = 0; v < n; v++) {
    if (leaving[v].length) spread(leaving[v], portOut, (e) => centre[afterSrc(e)], centre[v]);
    if (entering[v].length) spread(entering[v], portIn, (e) => centre[beforeDst(e)], centre[v]);
  }
  // The y of edge i at vertex k of its chain: at a port for its ends, else the placeholder's.
  const yAt = (i, k) => {
    if (k === 0) return portOut[i];
    if (k === chainStart[i + 1] - chainStart[i] - 1) return portIn[i];
    return centre[chainItems[chainStart[i] + k]];
  };

  // Gaps between layers: wider where many edges cross, and steeply.
  const steepest = new Float64Array(Math.max(0, layerCount - 1));
  const crossing = new Int32Array(Math.max(0, layerCount - 1));
  for (let i = 0; i < E; i++) {
    const length = chainStart[i + 1] - chainStart[i];
    for (let k = 0; k + 1 < length; k++) {
      const l = layerOf[chainItems[chainStart[i] + k]];
      steepest[l] = Math.max(steepest[l], Math.abs(yAt(i, k + 1) - yAt(i, k)));
      crossing[l]++;
    }
  }
  const left = new Float64Array(layerCount);
  for (let l = 1; l < layerCount; l++) {
    const extra = Math.min(4 * SPACING.betweenLayers, 0.03 * steepest[l - 1] + 2 * Math.sqrt(crossing[l - 1]));
    left[l] = left[l - 1] + nodeW + Math.round(SPACING.betweenLayers + extra);
  }

  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    x[v] = left[nodeLayer[v]];
    y[v] = centre[v] - nodeH / 2;
  }
  // Edge i's polyline is points[lineStart[i] .. lineStart[i+1]), only its bends: a level run
  // through placeholders is one segment.
  const lineStart = new Int32Array(E + 1);
  let points = new Float64Array(8 * E + 64);
  let at = 0;
  const put = (x1, y1) => {
    // A point on the level run of the two before it moves the last one instead.
    if (at - lineStart[current] >= 4 && points[at - 1] === y1 && points[at - 3] === y1) {
      points[at - 2] = x1;
      return;
    }
    if (at + 2 > points.length) {
      const bigger = new Float64Array(2 * points.length);
      bigger.set(points);
      points = bigger;
    }
    points[at++] = x1;
    points[at++] = y1;
  };
  // Where a long edge may pass each of its placeholders' layers: up to a box's gap from the
  // boxes beside it, and up to halfway to the lines beside it.
  const lo = new Float64Array(g.total).fill(-Infinity);
  const hi = new Float64Array(g.total).fill(Infinity);
  for (const layer of layers) {
    for (let k = 0; k < layer.length; k++) {
      const v = layer[k];
      if (v < n) continue;
      const room = (w) => (w < n ? nodeH / 2 + SPACING.passGap : Math.abs(centre[v] - centre[w]) / 2);
      if (k > 0) lo[v] = centre[layer[k - 1]] + room(layer[k - 1]);
      if (k + 1 < layer.length) hi[v] = centre[layer[k + 1]] - room(layer[k + 1]);
    }
  }
  // One edge's candidate points: its port, its stub's end, where it enters and leaves each
  // layer it passes (with the window there), the stub's start at its dst and its port.
  const cx = [];
  const cy = [];
  const cv = []; // the placeholder whose window holds at the point, or -1
  // The furthest candidate b that a straight line from a reaches within every window between
  // them: one scan that narrows the slopes the windows so far allow, stopping when none is left.
  const furthest = (a, last) => {
    let low = -Infinity;
    let high = Infinity;
    let b = a + 1;
    for (let k = a + 1; k <= last; k++) {
      const dx = cx[k] - cx[a];
      const slope = dx > 0 ? (cy[k] - cy[a]) / dx : 0;
      if (k > a + 1 && slope >= low && slope <= high) b = k;
      if (cv[k] < 0) continue;
      if (dx > 0) {
        low = Math.max(low, (lo[cv[k]] - cy[a]) / dx);
        high = Math.min(high, (hi[cv[k]] - cy[a]) / dx);
      } else if (cy[a] < lo[cv[k]] || cy[a] > hi[cv[k]]) break;
      if (low > high) break;
    }
    return b;
  };
  let current = 0;
  for (let i = 0; i < E; i++) {
    current = i;
    lineStart[i] = at;
    const length = chainStart[i + 1] - chainStart[i];
    const x0 = left[nodeLayer[src[i]]] + nodeW;
    const x1 = left[nodeLayer[dst[i]]];
    const y0 = yAt(i, 0);
    const y1 = yAt(i, length - 1);
    cx.length = cy.length = cv.length = 0;
    const candidate = (px, py, v) => {
      cx.push(px);
      cy.push(py);
      cv.push(v);
    };
    const stub = Math.min(SPACING.stub, (left[nodeLayer[src[i]] + 1] - x0) / 4);
    candidate(x0, y0, -1);
    candidate(x0 + stub, y0, -1);
    for (let k = 1; k + 1 < length; k++) {
      const v = chainItems[chainStart[i] + k];
      // A stub's length before and after the layer too, so a steep line clears its boxes' corners.
      candidate(left[layerOf[v]] - stub, centre[v], v);
      candidate(left[layerOf[v]] + nodeW + stub, centre[v], v);
    }
    candidate(x1 - stub, y1, -1);
    candidate(x1, y1, -1);
    // From the stub's end, each time as far as a straight line stays within the windows.
    put(cx[0], cy[0]);
    let a = 1;
    put(cx[a], cy[a]);
    const last = cx.length - 2;
    while (a < last) {
      const b = furthest(a, last);
      put(cx[b], cy[b]);
      a = b;
    }
    put(cx[last + 1], cy[last + 1]);
    if (reversed[i]) {
      // Drawn from "from" to "to", so the arrow head stays at the dependency.
      for (let a = lineStart[i], b = at - 2; a < b; a += 2, b -= 2) {
        let t = points[a];
        points[a] = points[b];
        points[b] = t;
        t = points[a + 1];
        points[a + 1] = points[b + 1];
        points[b + 1] = t;
      }
    }
  }
  lineStart[E] = at;
  return { x, y, points, lineStart, width: left[layerCount - 1] + nodeW, height: bottomY };
}
