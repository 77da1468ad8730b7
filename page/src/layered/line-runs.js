// The run of each edge between its stubs: the shortest line through the windows of the layers
// it passes, at least a gap off their boxes and each line in its own lane between the lines
// beside it (2 units short of halfway to them). A long edge's lane holds at its layer's middle
// only, where the lines beside it let it, so a steep line turns once there and not at both
// corners of a narrow lane. A line leaves a box or a layer it passes by a short level run, just
// clear of the boxes beside it, and enters by the full stub its arrow head needs: the lines of a
// fan open across as much of the gap as they can.
import { SPACING } from './spacing.js';

// Between the lanes of two long edges passing one layer side by side.
const LANE_MARGIN = 2;
// Up to this many vertices (boxes and placeholders) in a group, a long edge may turn once in a
// layer it passes; larger groups keep every line to its lanes (the shortest line through wide
// windows takes longer to find, and the checks between lines add up).
const TURN_ONCE_LIMIT = 3000;

/**
 * Each edge's run as [x, y, x, y, ...], from its first stub's end to its last stub's start.
 * left: each layer's x; yAt(i, k): edge i's y at vertex k of its chain (its ports at the ends);
 * Level runs of edge i: stubOf(i) into a box or a layer it passes; leaveOf(l) out of a box of
 * layer l or of layer l where a line passes it. edgeOf[u]: the edge of placeholder u.
 */
export function lineRuns(g, layers, centre, left, nodeW, nodeH, yAt, stubOf, leaveOf, edgeOf) {
  const { n, E, src, dst, nodeLayer, layerOf, chainStart, chainItems } = g;
  // Where a long edge may pass each of its placeholders' layers: up to a box's gap from the
  // boxes beside it, and up to nearly halfway to the lines beside it (each line its own lane,
  // so two never run along each other).
  const lo = new Float64Array(g.total);
  const hi = new Float64Array(g.total);
  // And where it may pass a layer's edges, clear of the boxes alone (the lines beside it are
  // kept apart where they pass in and out, below).
  const boxLo = new Float64Array(g.total).fill(-Infinity);
  const boxHi = new Float64Array(g.total).fill(Infinity);
  const boxRoom = nodeH / 2 + SPACING.passGap;
  // Placeholder v's room towards its neighbour w: a box's gap, or its lane's half.
  const room = (v, w) => (w < n ? boxRoom : Math.max(0, Math.abs(centre[v] - centre[w]) / 2 - LANE_MARGIN));
  for (const layer of layers) {
    for (let k = 0; k < layer.length; k++) {
      const v = layer[k];
      if (v < n) continue;
      lo[v] = k > 0 ? Math.min(centre[v], centre[layer[k - 1]] + room(v, layer[k - 1])) : -Infinity;
      hi[v] = k + 1 < layer.length ? Math.max(centre[v], centre[layer[k + 1]] - room(v, layer[k + 1])) : Infinity;
    }
    for (let k = 0, box = -1; k < layer.length; k++) {
      if (layer[k] < n) box = layer[k];
      else if (box >= 0) boxLo[layer[k]] = Math.min(centre[layer[k]], centre[box] + boxRoom);
    }
    for (let k = layer.length - 1, box = -1; k >= 0; k--) {
      if (layer[k] < n) box = layer[k];
      else if (box >= 0) boxHi[layer[k]] = Math.max(centre[layer[k]], centre[box] - boxRoom);
    }
  }
  // A long edge turns once at each layer it passes where it can: through its lane at the
  // layer's middle, clear of the boxes where it passes in and out. Where that brings two lines
  // side by side in a layer within 2 * LANE_MARGIN of each other (or round each other) where
  // they pass in or out, the one that leaves its lane there keeps to it across that layer (both,
  // if both do; two lines in their lanes cannot meet), and so on until no two meet.
  // 1: the line keeps to this placeholder's lane across its layer.
  const lanes = new Uint8Array(g.total).fill(g.total > TURN_ONCE_LIMIT ? 1 : 0);
  const lines = new Array(E);
  // The gates of the line being routed: up to three a layer it passes, and its end.
  let longest = 2;
  for (let i = 0; i < E; i++) longest = Math.max(longest, chainStart[i + 1] - chainStart[i]);
  const gx = new Float64Array(3 * longest);
  const glo = new Float64Array(3 * longest);
  const ghi = new Float64Array(3 * longest);
  let gates = 0;
  const gate = (gateX, low, high) => {
    gx[gates] = gateX;
    glo[gates] = low;
    ghi[gates++] = high;
  };
  let line = null;
  const bend = (bx, by) => line.push(bx, by);
  const route = (i) => {
    const length = chainStart[i + 1] - chainStart[i];
    const x0 = left[nodeLayer[src[i]]] + nodeW;
    const stub = stubOf(i);
    gates = 0;
    for (let k = 1; k + 1 < length; k++) {
      const v = chainItems[chainStart[i] + k];
      const l = left[layerOf[v]];
      const leave = leaveOf(layerOf[v]);
      if (lanes[v]) {
        gate(l - stub, lo[v], hi[v]);
        gate(l + nodeW + leave, lo[v], hi[v]);
      } else {
        gate(l - stub, boxLo[v], boxHi[v]);
        gate(l + nodeW / 2, lo[v], hi[v]);
        gate(l + nodeW + leave, boxLo[v], boxHi[v]);
      }
    }
    const y1 = yAt(i, length - 1);
    gate(left[nodeLayer[dst[i]]] - stub, y1, y1);
    const start = leaveOf(nodeLayer[src[i]]);
    line = [x0 + start, yAt(i, 0)];
    funnel(x0 + start, yAt(i, 0), gx, glo, ghi, bend, gates);
    lines[i] = line;
  };
  // The y of a line at x (within its run): the first point at or past x, by halving.
  const yOn = (line, atX) => {
    let lowK = 1;
    let highK = line.length / 2 - 1;
    while (lowK < highK) {
      const mid = (lowK + highK) >> 1;
      if (line[2 * mid] < atX) lowK = mid + 1;
      else highK = mid;
    }
    const k = 2 * lowK;
    const xa = line[k - 2];
    const xb = line[k];
    return xb === xa ? line[k + 1] : line[k - 1] + ((line[k + 1] - line[k - 1]) * (atX - xa)) / (xb - xa);
  };
  for (let i = 0; i < E; i++) route(i);
  // Pairs of lines side by side in a layer still to check, each by its upper placeholder; a
  // line routed again has its pairs checked again.
  const below = new Int32Array(g.total).fill(-1);
  const above = new Int32Array(g.total).fill(-1);
  for (const layer of layers) {
    for (let k = 1; k < layer.length; k++) {
      below[layer[k - 1]] = layer[k];
      above[layer[k]] = layer[k - 1];
    }
  }
  let toCheck = [];
  const waiting = new Uint8Array(g.total);
  const check = (u) => {
    if (u < n || below[u] < n || waiting[u]) return;
    waiting[u] = 1;
    toCheck.push(u);
  };
  if (g.total <= TURN_ONCE_LIMIT) for (let u = g.total - 1; u >= n; u--) check(u);
  // A round checks every pair waiting, then routes again each line that has to keep to a lane
  // somewhere more, once.
  const again = [];
  const marked = new Uint8Array(E);
  const keepLane = (i, w) => {
    if (lanes[w]) return;
    lanes[w] = 1;
    if (!marked[i]) again.push(i);
    marked[i] = 1;
  };
  // Lines a and b (b below) stand 2 * LANE_MARGIN apart at x.
  const apart = (a, b, atX) => yOn(lines[b], atX) - yOn(lines[a], atX) >= 2 * LANE_MARGIN;
  // Line i leaves placeholder w's lane where it passes in (at inX) or out (at outX).
  const outside = (i, w, atX) => {
    const y = yOn(lines[i], atX);
    return y < lo[w] - 1e-9 || y > hi[w] + 1e-9;
  };
  const leavesLane = (i, w, inX, outX) => !lanes[w] && (outside(i, w, inX) || outside(i, w, outX));
  let checking = [];
  while (toCheck.length) {
    [checking, toCheck] = [toCheck, checking];
    for (const u of checking) {
      waiting[u] = 0;
      const v = below[u];
      if (lanes[u] && lanes[v]) continue;
      const a = edgeOf[u];
      const b = edgeOf[v];
      const l = left[layerOf[v]];
      const outX = l + nodeW + leaveOf(layerOf[v]);
      const inA = l - stubOf(a);
      const inB = l - stubOf(b);
      if (apart(a, b, inA) && apart(a, b, inB) && apart(a, b, outX)) continue;
      // The line that leaves its lane where it passes in or out keeps to it (both, if both do).
      const outA = leavesLane(a, u, inA, outX);
      const outB = leavesLane(b, v, inB, outX);
      if (outA || !outB) keepLane(a, u);
      if (outB || !outA) keepLane(b, v);
    }
    checking.length = 0;
    for (const i of again.splice(0)) {
      marked[i] = 0;
      route(i);
      for (let c = chainStart[i] + 1; c + 1 < chainStart[i + 1]; c++) {
        const x = chainItems[c];
        check(x);
        if (above[x] >= 0) check(above[x]);
      }
    }
  }
  return lines;
}

/**
 * The shortest line from (ax, ay) through vertical gates (gx[j], from glo[j] to ghi[j]), at
 * growing x, to the last one (a point): a funnel of the slopes every gate so far allows, and
 * where a gate falls outside it, a bend at the corner that closed it. Each point is given to
 * put(x, y), the last gate's too. count: how many of the gates to take (all by default).
 */
export function funnel(ax, ay, gx, glo, ghi, put, count = gx.length) {
  let k = 0;
  while (k < count) {
    let low = -Infinity;
    let high = Infinity;
    let jLow = -1;
    let jHigh = -1;
    let bend = -1;
    for (let j = k; j < count; j++) {
      const dx = gx[j] - ax;
      const sLo = (glo[j] - ay) / dx;
      const sHi = (ghi[j] - ay) / dx;
      if (sLo > high) {
        bend = jHigh;
        ay = ghi[jHigh];
        break;
      }
      if (sHi < low) {
        bend = jLow;
        ay = glo[jLow];
        break;
      }
      if (sLo >= low) {
        low = sLo;
        jLow = j;
      }
      if (sHi <= high) {
        high = sHi;
        jHigh = j;
      }
    }
    if (bend < 0) break;
    ax = gx[bend];
    put(ax, ay);
    k = bend + 1;
  }
  put(gx[count - 1], glo[count - 1]);
}
