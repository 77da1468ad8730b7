// Phase 5, routing: where each edge meets its boxes and the polyline it runs along. Each edge
// has a port of its own on its box's side, in the order of the edges' other ends (no two
// arrow heads at one point) and as near the y its line heads for as that order allows, so an
// edge level with its next point leaves level. It leaves and enters with a short level stub (a
// steep line keeps clear of the neighbouring boxes; the one at the arrow head is the longer),
// and between the stubs takes the shortest line through the windows of the layers it passes (a
// box's gap from the boxes beside it, its own lane between the lines beside it; line-runs.js):
// bends only at a window's corner. Layers stand a fixed gap apart.
import { SPACING } from './spacing.js';
import { placeInOrder } from './in-order.js';
import { portOffset, portReach, portStep } from './ports.js';
import { lineRuns } from './line-runs.js';
import { staggerFanIns, staggerFans } from './fan-turns.js';

export { funnel } from './line-runs.js';
// The level run a line leaves its box by (and each layer it passes), where no arrow head sits
// on it: just clear of the boxes beside, so a hub's lines turn near its side.
const LEAVE = 5;
// The steepest an edge may run between two layers before their gap widens.
const MAX_SLOPE = 30;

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
  // Each port as near the y its edge heads for as the order, the least step between ports and
  // the box's side allow: an edge level with the next point of its line leaves level.
  const reach = portReach(nodeH);
  let ones = new Float64Array(0); // every port counts the same
  const spread = (list, at, yOf, centreY) => {
    const m = list.length;
    const top = centreY - reach;
    if (m === 1) {
      // One port: where its edge heads for, within the side.
      at[list[0]] = Math.min(top + 2 * reach, Math.max(top, yOf(list[0])));
      return;
    }
    const step = portStep(m, nodeH);
    const wanted = new Float64Array(m);
    const offset = new Float64Array(m);
    const free = 2 * reach - (m - 1) * step; // room left over for the whole row to slide
    for (let k = 0; k < m; k++) {
      offset[k] = k * step;
      wanted[k] = Math.min(top + free, Math.max(top, yOf(list[k]) - offset[k])) + offset[k];
    }
    if (ones.length < m) ones = new Float64Array(2 * m).fill(1);
    placeInOrder(wanted, ones, offset, wanted);
    for (let k = 0; k < m; k++) at[list[k]] = wanted[k];
  };
  const leaving = new Array(n);
  const entering = new Array(n);
  for (let v = 0; v < n; v++) {
    leaving[v] = [];
    entering[v] = [];
  }
  for (let i = 0; i < E; i++) {
    leaving[src[i]].push(i);
    entering[dst[i]].push(i);
  }
  // The vertex next to each end of edge i: after its src, before its dst.
  const afterSrc = (i) => chainItems[chainStart[i] + 1];
  const beforeDst = (i) => chainItems[chainStart[i + 1] - 2];
  // Each side's ports in the order of the other ends; where a port would sit with its row
  // centred on the side (the placement aimed the lines there), so a line between two boxes
  // heads for the other box's port, not its middle.
  const naturalOut = new Float64Array(E);
  const naturalIn = new Float64Array(E);
  const nearOut = new Float64Array(E); // the y of the vertex after edge i's src
  const nearIn = new Float64Array(E); // and before its dst
  for (let i = 0; i < E; i++) {
    nearOut[i] = centre[afterSrc(i)];
    nearIn[i] = centre[beforeDst(i)];
  }
  for (let v = 0; v < n; v++) {
    const out = leaving[v];
    const into = entering[v];
    sortByKey(out, nearOut);
    sortByKey(into, nearIn);
    for (let k = 0; k < out.length; k++) naturalOut[out[k]] = centre[v] + portOffset(k, out.length, nodeH);
    for (let k = 0; k < into.length; k++) naturalIn[into[k]] = centre[v] + portOffset(k, into.length, nodeH);
  }
  const nextY = (e) => (afterSrc(e) < n ? naturalIn[e] : centre[afterSrc(e)]);
  const previousY = (e) => (beforeDst(e) < n ? naturalOut[e] : centre[beforeDst(e)]);
  for (let v = 0; v < n; v++) {
    if (leaving[v].length) spread(leaving[v], portOut, nextY, centre[v]);
    if (entering[v].length) spread(entering[v], portIn, previousY, centre[v]);
  }
  // The y of edge i at vertex k of its chain: at a port for its ends, else the placeholder's.
  const yAt = (i, k) => {
    if (k === 0) return portOut[i];
    if (k === chainStart[i + 1] - chainStart[i] - 1) return portIn[i];
    return centre[chainItems[chainStart[i] + k]];
  };

  // Layers a fixed gap apart, wider only where an edge would run nearly upright (steeper
  // than MAX_SLOPE between the layers' stubs, up to four times the gap): a bundle of such lines
  // into one box would read as one thick line. Wider gaps for every steep or crowded gap made
  // every edge longer and the drawing wider than it needs to be.
  const steepest = new Float64Array(Math.max(0, layerCount - 1));
  for (let i = 0; i < E; i++) {
    const first = chainStart[i];
    const last = chainStart[i + 1] - 1;
    let yk = portOut[i];
    for (let c = first; c < last; c++) {
      const yNext = c + 1 === last ? portIn[i] : centre[chainItems[c + 1]];
      const l = layerOf[chainItems[c]];
      steepest[l] = Math.max(steepest[l], Math.abs(yNext - yk));
      yk = yNext;
    }
  }
  const left = new Float64Array(layerCount);
  for (let l = 1; l < layerCount; l++) {
    const upright = steepest[l - 1] / MAX_SLOPE - SPACING.betweenLayers;
    left[l] = left[l - 1] + nodeW + SPACING.betweenLayers + Math.round(Math.min(4 * SPACING.betweenLayers, Math.max(0, upright)));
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
  let points = null;
  let at = 0;
  const put = (x1, y1) => {
    // A point on the level run of the two before it moves the last one instead.
    if (at - lineStart[current] >= 4 && points[at - 1] === y1 && points[at - 3] === y1) {
      points[at - 2] = x1;
      return;
    }
    points[at++] = x1;
    points[at++] = y1;
  };
  // A stub's length: up to a quarter of the gap after the edge's src. A line leaves its box (and
  // each layer it passes) by a shorter level run, just clear of the boxes beside it, so the lines
  // of a hub's fan turn towards their other ends near its side and open across the gap, not from
  // a comb of long stubs. An edge drawn backwards has its arrow head at its src: every line out
  // of that layer leaves by the full stub, so the head ends on its level run, not past the line's
  // first turn, and no line leaving the layer beside it turns across it.
  const stubOf = (i) => Math.min(SPACING.stub, (left[nodeLayer[src[i]] + 1] - (left[nodeLayer[src[i]]] + nodeW)) / 4);
  const headLayer = new Uint8Array(layerCount);
  for (let i = 0; i < E; i++) if (reversed[i]) headLayer[nodeLayer[src[i]]] = 1;
  const leaveOf = (l) => Math.min(headLayer[l] ? SPACING.stub : LEAVE, (left[l + 1] - (left[l] + nodeW)) / 4);
  // The edge of each placeholder.
  const edgeAt = new Int32Array(g.total).fill(-1);
  for (let i = 0; i < E; i++) for (let c = chainStart[i] + 1; c + 1 < chainStart[i + 1]; c++) edgeAt[chainItems[c]] = i;
  // Each edge's run between its stubs, through the layers it passes (line-runs.js).
  const lines = lineRuns(g, layers, centre, left, nodeW, nodeH, yAt, stubOf, leaveOf, edgeAt);
  // A box's fan turns off its level runs in steps, not in one thick bundle (fan-turns.js).
  staggerFans(g, layers, leaving, edgeAt, lines, left, nodeW, leaveOf);
  staggerFanIns(g, layers, entering, edgeAt, lines, left, nodeW, (l) => Math.min(SPACING.stub, (left[l] - (left[l - 1] + nodeW)) / 4));
  // Room for every line's run and its two ends (put drops points on a level run).
  let size = 0;
  for (let i = 0; i < E; i++) size += lines[i].length + 4;
  points = new Float64Array(size);
  let current = 0;
  for (let i = 0; i < E; i++) {
    current = i;
    lineStart[i] = at;
    const line = lines[i];
    put(left[nodeLayer[src[i]]] + nodeW, line[1]);
    for (let k = 0; k < line.length; k += 2) put(line[k], line[k + 1]);
    put(left[nodeLayer[dst[i]]], yAt(i, chainStart[i + 1] - chainStart[i] - 1));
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

/** Sorts edges by key[e], equal keys by edge: in place, by insertion where the list is short. */
function sortByKey(list, key) {
  const m = list.length;
  if (m > 32) {
    list.sort((a, b) => key[a] - key[b] || a - b);
    return;
  }
  for (let k = 1; k < m; k++) {
    const e = list[k];
    let j = k - 1;
    while (j >= 0 && (key[list[j]] > key[e] || (key[list[j]] === key[e] && list[j] > e))) {
      list[j + 1] = list[j];
      j--;
    }
    list[j + 1] = e;
  }
}
