// Phase 5, routing: where each edge meets its boxes and the polyline it runs along. Each edge
// has a port of its own on its box's side, in the order of the edges' other ends (no two
// arrow heads at one point) and as near the y its line heads for as that order allows, so an
// edge level with its next point leaves level. It leaves and enters with a short level stub (a
// steep line keeps clear of the neighbouring boxes), and between the stubs takes the shortest
// line through the windows of the layers it passes (a box's gap from the boxes beside it, its
// own lane between the lines beside it): bends only at a window's corner. Layers stand a fixed
// gap apart.
import { SPACING } from './spacing.js';
import { placeInOrder } from './in-order.js';
import { portOffset, portReach, portStep } from './ports.js';

// Between the lanes of two long edges passing one layer side by side.
const LANE_MARGIN = 2;
// Up to this many vertices (boxes and placeholders) in a group, a long edge may turn once in a
// layer it passes; larger groups keep every line to its lanes (the shortest line through wide
// windows takes longer to find, and the checks between lines add up).
const TURN_ONCE_LIMIT = 3000;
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
  const spread = (list, at, yOf, centreY) => {
    const m = list.length;
    const step = portStep(m, nodeH);
    const wanted = new Float64Array(m);
    const offset = new Float64Array(m);
    const top = centreY - reach;
    const free = 2 * reach - (m - 1) * step; // room left over for the whole row to slide
    list.forEach((e, k) => {
      offset[k] = k * step;
      wanted[k] = Math.min(top + free, Math.max(top, yOf(e) - offset[k])) + offset[k];
    });
    placeInOrder(wanted, new Float64Array(m).fill(1), offset, wanted);
    list.forEach((e, k) => (at[e] = wanted[k]));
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
  // Each side's ports in the order of the other ends; where a port would sit with its row
  // centred on the side (the placement aimed the lines there), so a line between two boxes
  // heads for the other box's port, not its middle.
  const naturalOut = new Float64Array(E);
  const naturalIn = new Float64Array(E);
  for (let v = 0; v < n; v++) {
    const out = leaving[v];
    const into = entering[v];
    out.sort((a, b) => centre[afterSrc(a)] - centre[afterSrc(b)] || a - b);
    into.sort((a, b) => centre[beforeDst(a)] - centre[beforeDst(b)] || a - b);
    out.forEach((e, k) => (naturalOut[e] = centre[v] + portOffset(k, out.length, nodeH)));
    into.forEach((e, k) => (naturalIn[e] = centre[v] + portOffset(k, into.length, nodeH)));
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
    const length = chainStart[i + 1] - chainStart[i];
    for (let k = 0; k + 1 < length; k++) {
      const l = layerOf[chainItems[chainStart[i] + k]];
      steepest[l] = Math.max(steepest[l], Math.abs(yAt(i, k + 1) - yAt(i, k)));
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
  // boxes beside it, and up to nearly halfway to the lines beside it (each line its own lane,
  // so two never run along each other).
  const lo = new Float64Array(g.total);
  const hi = new Float64Array(g.total);
  // And where it may pass a layer's edges, clear of the boxes alone (the lines beside it are
  // kept apart where they pass in and out, below).
  const boxLo = new Float64Array(g.total).fill(-Infinity);
  const boxHi = new Float64Array(g.total).fill(Infinity);
  const boxRoom = nodeH / 2 + SPACING.passGap;
  for (const layer of layers) {
    for (let k = 0; k < layer.length; k++) {
      const v = layer[k];
      if (v < n) continue;
      const room = (w) => (w < n ? boxRoom : Math.max(0, Math.abs(centre[v] - centre[w]) / 2 - LANE_MARGIN));
      lo[v] = k > 0 ? Math.min(centre[v], centre[layer[k - 1]] + room(layer[k - 1])) : -Infinity;
      hi[v] = k + 1 < layer.length ? Math.max(centre[v], centre[layer[k + 1]] - room(layer[k + 1])) : Infinity;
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
  // Each edge's line between its stubs, from its first stub's end to the last one's start.
  // A long edge turns once at each layer it passes where it can: through its lane at the
  // layer's middle, clear of the boxes where it passes in and out. Where that brings two lines
  // side by side in a layer too close or round each other where they pass in or out, both
  // keep to their lanes across the whole layer instead (each line its own lane: they cannot
  // meet), and so on until no two meet.
  const stubOf = (i) => Math.min(SPACING.stub, (left[nodeLayer[src[i]] + 1] - (left[nodeLayer[src[i]]] + nodeW)) / 4);
  // 1: the line keeps to this placeholder's lane across its layer.
  const lanes = new Uint8Array(g.total).fill(g.total > TURN_ONCE_LIMIT ? 1 : 0);
  const lines = new Array(E);
  const gx = [];
  const glo = [];
  const ghi = [];
  const route = (i) => {
    const length = chainStart[i + 1] - chainStart[i];
    const x0 = left[nodeLayer[src[i]]] + nodeW;
    const stub = stubOf(i);
    gx.length = glo.length = ghi.length = 0;
    const gate = (gateX, low, high) => {
      gx.push(gateX);
      glo.push(low);
      ghi.push(high);
    };
    for (let k = 1; k + 1 < length; k++) {
      const v = chainItems[chainStart[i] + k];
      const l = left[layerOf[v]];
      if (lanes[v]) {
        gate(l - stub, lo[v], hi[v]);
        gate(l + nodeW + stub, lo[v], hi[v]);
      } else {
        gate(l - stub, boxLo[v], boxHi[v]);
        gate(l + nodeW / 2, lo[v], hi[v]);
        gate(l + nodeW + stub, boxLo[v], boxHi[v]);
      }
    }
    const y1 = yAt(i, length - 1);
    gate(left[nodeLayer[dst[i]]] - stub, y1, y1);
    const line = [x0 + stub, yAt(i, 0)];
    funnel(x0 + stub, yAt(i, 0), gx, glo, ghi, (bx, by) => line.push(bx, by));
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
  const edgeOf = new Int32Array(g.total).fill(-1);
  for (let i = 0; i < E; i++) {
    for (let c = chainStart[i] + 1; c + 1 < chainStart[i + 1]; c++) edgeOf[chainItems[c]] = i;
    route(i);
  }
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
  const toCheck = [];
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
  while (toCheck.length) {
    for (const u of toCheck.splice(0)) {
      waiting[u] = 0;
      const v = below[u];
      if (lanes[u] && lanes[v]) continue;
      const a = edgeOf[u];
      const b = edgeOf[v];
      const l = left[layerOf[v]];
      const apart = (atX) => yOn(lines[b], atX) - yOn(lines[a], atX) >= 2 * LANE_MARGIN;
      if (apart(l - stubOf(a)) && apart(l - stubOf(b)) && apart(l + nodeW + stubOf(a)) && apart(l + nodeW + stubOf(b))) continue;
      // The line that leaves its lane where it passes in or out keeps to it (both, if both do).
      const leavesLane = (i, w) => [l - stubOf(i), l + nodeW + stubOf(i)].some((atX) => {
        const y = yOn(lines[i], atX);
        return y < lo[w] - 1e-9 || y > hi[w] + 1e-9;
      });
      const out = [[a, u], [b, v]].filter(([i, w]) => !lanes[w] && leavesLane(i, w));
      for (const [i, w] of out.length ? out : [[a, u], [b, v]]) keepLane(i, w);
    }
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

/**
 * The shortest line from (ax, ay) through vertical gates (gx[j], from glo[j] to ghi[j]), at
 * growing x, to the last one (a point): a funnel of the slopes every gate so far allows, and
 * where a gate falls outside it, a bend at the corner that closed it. Each point is given to
 * put(x, y), the last gate's too.
 */
export function funnel(ax, ay, gx, glo, ghi, put) {
  const count = gx.length;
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
