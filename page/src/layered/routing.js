// Phase 5, routing: where each edge meets its boxes and the polyline it runs along. Each edge
// has a port of its own on its box's side, in the order of the edges' other ends (no two
// arrow heads at one point), leaves and enters with a short level stub (a steep line keeps
// clear of the neighbouring boxes), and runs level through the layers it passes, at its
// placeholders. The gap between two layers grows with how many edges cross it and how steeply.
import { SPACING } from './spacing.js';

/**
 * Boxes and lines of one group: { x, y, points, lineStart, width, height }, edge i's polyline
 * points[lineStart[i] .. lineStart[i+1]) from its "from" to its "to" (reversed[i]: drawn
 * against its src-to-dst direction). centre: each vertex's centre from placement.js.
 */
export function routeEdges(g, centre, reversed, nodeW, nodeH) {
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
  let current = 0;
  for (let i = 0; i < E; i++) {
    current = i;
    lineStart[i] = at;
    const length = chainStart[i + 1] - chainStart[i];
    let px = left[nodeLayer[src[i]]] + nodeW;
    let py = yAt(i, 0);
    put(px, py);
    for (let k = 1; k < length; k++) {
      const qx = left[layerOf[chainItems[chainStart[i] + k]]];
      const qy = yAt(i, k);
      if (qy !== py) {
        // Level stubs next to the boxes: a steep line starts and ends clear of their neighbours.
        const stub = Math.min(SPACING.stub, (qx - px) / 4);
        put(px + stub, py);
        put(qx - stub, qy);
      }
      if (k === length - 1) put(qx, qy);
      px = qx + nodeW;
      py = qy;
    }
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
