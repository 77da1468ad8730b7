// Phase 4, placement: where each vertex sits along its layer (the y of its centre). First by
// the method of Brandes and Köpf: four alignments of each vertex with a median neighbour, the
// placeholders of one long edge kept in one line where no other such line crosses them, each
// alignment packed as tight as the order and the gaps allow; then the two middle values of
// the four for every vertex, averaged. A long edge so runs straight, and a node sits level
// with what it depends on where its neighbours let it. Then each column is kept compact (no
// more than ROOM spare between two boxes), a round of least squares draws each layer back
// towards its neighbours, and each long edge's placeholders go on one line where there is room.
// Last, a global solve from those places: the least weighted sum of the links' heights (port
// to port), which straightens long edges and shortens edges together where the medians' local
// steps leave small stairs (straight-places.js); on larger groups by bands of layers.
import { SPACING } from './spacing.js';
import { identity } from './graph.js';
import { placeInOrder } from './in-order.js';
import { solveStraight, solveInBands, worthSolving, worthBands, SOLVE_LIMIT } from './straight-places.js';

// The most free room between two boxes of a column beyond the least their gaps need.
const ROOM = SPACING.columnRoom;
const SETTLE_ROUNDS = 1;

/**
 * Centre of every vertex along its layer, from 0 down. g: the layered graph (layers.js),
 * layers: the order of each layer (order.js), nodeH: a box's height (placeholders have none),
 * held: where each node's centre was in the drawing the user has (y, NaN for a new one) and
 * the highest a box's top may go (top), or null.
 */
export function placeVertices(g, layers, nodeH, held = null) {
  const { n, total, up, down } = g;
  const size = (v) => (v < n ? nodeH : 0);
  // The least distance between the centres of a and b, neighbours in one layer.
  const separation = (a, b) => (size(a) + size(b)) / 2 + (a < n && b < n ? SPACING.nodeGap : SPACING.passGap);
  const pos = new Int32Array(total);
  for (const layer of layers) layer.forEach((v, i) => (pos[v] = i));
  const marked = conflicts(g, layers, pos);

  const results = [];
  // The places in a layer seen from its other end, and the room the four compactions share.
  const atBack = new Int32Array(total);
  for (const layer of layers) for (let i = 0; i < layer.length; i++) atBack[layer[i]] = layer.length - 1 - i;
  const blocks = blockScratch(layers, total);
  for (const downward of [true, false]) {
    for (const backward of [false, true]) {
      // Seen from the other end, the layers and their orders are reversed.
      const vertical = downward ? layers : [...layers].reverse();
      const lists = backward ? vertical.map((l) => [...l].reverse()) : vertical;
      const at = backward ? atBack : pos;
      const { root, align } = downward ? alignVertically(lists, up, marked.upMarks, at, total) : alignVertically(lists, down, marked.downMarks, at, total);
      const xs = compact(lists, root, align, separation, total, blocks);
      if (backward) for (let v = 0; v < total; v++) xs[v] = -xs[v];
      results.push(xs);
    }
  }
  const centre = balance(results, layers, size, total);
  let longest = 0;
  for (const layer of layers) longest = Math.max(longest, layer.length);
  // One layer's working arrays, shared by every layer's compression and least squares.
  const line = { a: new Float64Array(longest), b: new Float64Array(longest) };
  for (const layer of layers) compress(layer, centre, separation, n, line);
  // Compressed columns bend some lines again: a few rounds draw each layer towards its
  // neighbours (least squares, keeping the order and the gaps), a long edge's placeholders
  // held hardest.
  const wanted = new Float64Array(total);
  const weight = new Float64Array(total);
  const settle = (layer, first, second) => {
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      let sum = 0;
      let k = 0;
      for (let j = first.start[v]; j < first.start[v + 1]; j++, k++) sum += centre[first.items[j]];
      if (k === 0) for (let j = second.start[v]; j < second.start[v + 1]; j++, k++) sum += centre[second.items[j]];
      wanted[i] = k ? sum / k : centre[v];
      weight[i] = k ? (v < n ? 1 : 4) : 0.05;
    }
    placeLayer(layer, wanted, weight, separation, centre, line);
    compress(layer, centre, separation, n, line);
  };
  for (let round = 0; round < SETTLE_ROUNDS; round++) {
    for (let i = 1; i < layers.length; i++) settle(layers[i], up, down);
    for (let i = layers.length - 2; i >= 0; i--) settle(layers[i], down, up);
  }
  straighten(g, layers, centre, separation);
  // A changed graph always takes the solve, its boxes held to where they were.
  if (held ? total <= SOLVE_LIMIT : worthSolving(n, total)) solveStraight(g, layers, centre, separation, nodeH, held);
  else if (worthBands(n, total)) solveInBands(g, layers, centre, separation, nodeH, held);
  return top(centre, size, total);
}

/** The centres moved so the topmost box or line starts at 0. */
function top(centre, size, total) {
  let first = Infinity;
  for (let v = 0; v < total; v++) first = Math.min(first, centre[v] - size(v) / 2);
  for (let v = 0; v < total; v++) centre[v] -= first;
  return centre;
}

/**
 * Puts the placeholders of each long edge on one line where their neighbours leave room: at
 * the middle one's place, or as near it as the gaps allow.
 */
function straighten(g, layers, centre, separation) {
  const { E, chainStart, chainItems } = g;
  const before = new Int32Array(g.total).fill(-1);
  const after = new Int32Array(g.total).fill(-1);
  for (const layer of layers) {
    for (let i = 1; i < layer.length; i++) {
      before[layer[i]] = layer[i - 1];
      after[layer[i - 1]] = layer[i];
    }
  }
  // One chain's places, sorted by insertion (chains are short; stable, as a sort by p - q).
  const ys = new Float64Array(g.layerCount ?? chainItems.length);
  for (let pass = 0; pass < 2; pass++) {
    for (let e = 0; e < E; e++) {
      const a = chainStart[e] + 1;
      const b = chainStart[e + 1] - 1;
      if (b - a < 1) continue;
      let count = 0;
      for (let k = a; k < b; k++) {
        const y = centre[chainItems[k]];
        let i = count++;
        for (; i > 0 && ys[i - 1] - y > 0; i--) ys[i] = ys[i - 1];
        ys[i] = y;
      }
      const goal = ys[(count - 1) >> 1];
      for (let k = a; k < b; k++) {
        const v = chainItems[k];
        const lo = before[v] < 0 ? -Infinity : centre[before[v]] + separation(before[v], v);
        const hi = after[v] < 0 ? Infinity : centre[after[v]] - separation(v, after[v]);
        if (lo <= hi) centre[v] = Math.min(hi, Math.max(lo, goal));
      }
    }
  }
}

/** Centres within one layer closest (least squares) to the wanted ones, keeping the order and the gaps. */
function placeLayer(layer, wanted, weight, separation, centre, line) {
  const m = layer.length;
  const offset = line.a.subarray(0, m);
  offset[0] = 0;
  for (let i = 1; i < m; i++) offset[i] = offset[i - 1] + separation(layer[i - 1], layer[i]);
  const out = placeInOrder(wanted.subarray(0, m), weight.subarray(0, m), offset, line.b.subarray(0, m));
  for (let i = 0; i < m; i++) centre[layer[i]] = out[i];
}

/**
 * Keeps a column compact: between two boxes that follow each other in it, at most ROOM
 * units more than the least their gaps need, the excess taken out of each gap in share of its
 * slack and from both sides, so the column stays where its neighbours put it.
 */
function compress(layer, centre, separation, n, line) {
  const m = layer.length;
  if (m < 2) return;
  const slack = line.a;
  for (let i = 1; i < m; i++) slack[i] = Math.max(0, centre[layer[i]] - centre[layer[i - 1]] - separation(layer[i - 1], layer[i]));
  const cut = line.b.fill(0, 0, m);
  let total = 0;
  let from = -1; // the last box
  for (let i = 0; i < m; i++) {
    if (layer[i] >= n) continue;
    if (from >= 0) {
      let free = 0;
      for (let j = from + 1; j <= i; j++) free += slack[j];
      if (free > ROOM) {
        const share = (free - ROOM) / free;
        for (let j = from + 1; j <= i; j++) {
          cut[j] = slack[j] * share;
          total += cut[j];
        }
      }
    }
    from = i;
  }
  if (total === 0) return;
  let above = 0;
  for (let i = 0; i < m; i++) {
    above += cut[i];
    centre[layer[i]] += (total - 2 * above) / 2;
  }
}

/**
 * Links that cross a link between two placeholders (type 1 conflicts): an alignment never
 * uses them, so the inner lines of long edges stay straight. Kept as a mark on each link,
 * once in the up lists (upMarks) and once in the down lists (downMarks).
 */
function conflicts(g, layers, pos) {
  const { n, up, down } = g;
  const upMarks = new Uint8Array(up.items.length);
  const downMarks = new Uint8Array(down.items.length);
  const innerUpper = (v) => {
    if (v < n) return -1;
    for (let k = up.start[v]; k < up.start[v + 1]; k++) if (up.items[k] >= n) return up.items[k];
    return -1;
  };
  for (let i = 1; i + 1 < layers.length; i++) {
    const lower = layers[i + 1];
    const upperCount = layers[i].length;
    let k0 = 0;
    let scan = 0;
    for (let l1 = 0; l1 < lower.length; l1++) {
      const inner = innerUpper(lower[l1]);
      if (l1 !== lower.length - 1 && inner < 0) continue;
      const k1 = inner >= 0 ? pos[inner] : upperCount - 1;
      for (; scan <= l1; scan++) {
        const v = lower[scan];
        for (let k = up.start[v]; k < up.start[v + 1]; k++) {
          const u = up.items[k];
          if ((pos[u] < k0 || pos[u] > k1) && !(u >= n && v >= n)) {
            upMarks[k] = 1;
            for (let j = down.start[u]; j < down.start[u + 1]; j++) if (down.items[j] === v) downMarks[j] = 1;
          }
        }
      }
      k0 = k1;
    }
  }
  return { upMarks, downMarks };
}

/** Blocks: each vertex aligned with a median neighbour in the layer before, where the order allows. */
function alignVertically(lists, neighbours, marks, at, total) {
  const root = identity(total);
  const align = identity(total);
  const { start, items } = neighbours;
  const sorted = [];
  const byPlace = (a, b) => at[items[a]] - at[items[b]];
  for (const layer of lists) {
    let r = -1;
    for (const v of layer) {
      const s0 = start[v];
      const d = start[v + 1] - s0;
      if (d === 0) continue;
      // The links to v's neighbours (as places in items), in the order of those neighbours;
      // one link (most vertices: every placeholder) needs no list.
      if (d > 1) {
        sorted.length = 0;
        for (let k = 0; k < d; k++) sorted.push(s0 + k);
        sorted.sort(byPlace);
      }
      for (let m = (d - 1) >> 1; m <= d >> 1; m++) {
        if (align[v] !== v) break;
        const link = d > 1 ? sorted[m] : s0;
        const u = items[link];
        if (!marks[link] && r < at[u]) {
          align[u] = v;
          root[v] = root[u];
          align[v] = root[v];
          r = at[u];
        }
      }
    }
  }
  return { root, align };
}

/**
 * Places the blocks as close as the order and the gaps allow: each block as far up as its
 * neighbours above let it, then down towards those below it where nothing holds it up.
 */
function compact(lists, root, align, separation, total, blocks) {
  // The blocks' graph: root a before root b with the least distance between them.
  const { m, keys, values, dist, outStart, inStart, outs, ins, outFill, inFill, indeg, topo } = blocks;
  outStart.fill(0);
  inStart.fill(0);
  indeg.fill(0);
  let at = 0;
  for (const layer of lists) {
    for (let i = 1; i < layer.length; i++, at++) {
      keys[at] = root[layer[i - 1]];
      values[at] = root[layer[i]];
      dist[at] = separation(layer[i - 1], layer[i]);
    }
  }
  for (let k = 0; k < m; k++) {
    outStart[keys[k] + 1]++;
    inStart[values[k] + 1]++;
  }
  for (let v = 0; v < total; v++) {
    outStart[v + 1] += outStart[v];
    inStart[v + 1] += inStart[v];
  }
  outFill.set(outStart.subarray(0, total));
  inFill.set(inStart.subarray(0, total));
  for (let k = 0; k < m; k++) {
    outs[outFill[keys[k]]++] = k;
    ins[inFill[values[k]]++] = k;
  }
  // Blocks in an order where each comes after all above it (Kahn).
  for (let k = 0; k < m; k++) indeg[values[k]]++;
  let size = 0;
  for (let v = 0; v < total; v++) if (root[v] === v && indeg[v] === 0) topo[size++] = v;
  for (let h = 0; h < size; h++) {
    const b = topo[h];
    for (let j = outStart[b]; j < outStart[b + 1]; j++) if (--indeg[values[outs[j]]] === 0) topo[size++] = values[outs[j]];
  }
  const xs = new Float64Array(total);
  for (let h = 0; h < size; h++) {
    const b = topo[h];
    let x = 0;
    for (let j = inStart[b]; j < inStart[b + 1]; j++) x = Math.max(x, xs[keys[ins[j]]] + dist[ins[j]]);
    xs[b] = x;
  }
  for (let h = size - 1; h >= 0; h--) {
    const b = topo[h];
    if (inStart[b] === inStart[b + 1] && outStart[b] === outStart[b + 1]) continue;
    let x = Infinity;
    for (let j = outStart[b]; j < outStart[b + 1]; j++) x = Math.min(x, xs[values[outs[j]]] - dist[outs[j]]);
    if (x !== Infinity) xs[b] = Math.max(xs[b], x);
  }
  for (let v = 0; v < total; v++) xs[v] = xs[root[v]];
  return xs;
}

/** The arrays compact() fills for each of the four alignments: their sizes do not change. */
function blockScratch(layers, total) {
  let m = 0;
  for (const layer of layers) m += Math.max(0, layer.length - 1);
  return {
    m,
    keys: new Int32Array(m),
    values: new Int32Array(m),
    dist: new Float64Array(m),
    outStart: new Int32Array(total + 1),
    inStart: new Int32Array(total + 1),
    outs: new Int32Array(m),
    ins: new Int32Array(m),
    outFill: new Int32Array(total),
    inFill: new Int32Array(total),
    indeg: new Int32Array(total),
    topo: new Int32Array(total),
  };
}

/**
 * The four placements lined up on the narrowest (the upward ones by their tops, the others
 * by their bottoms), and each vertex at the mean of its two middle values.
 */
function balance(results, layers, size, total) {
  const spans = results.map((xs) => {
    let lo = Infinity;
    let hi = -Infinity;
    for (const layer of layers) {
      if (!layer.length) continue;
      lo = Math.min(lo, xs[layer[0]], xs[layer[layer.length - 1]]);
      hi = Math.max(hi, xs[layer[0]], xs[layer[layer.length - 1]]);
    }
    return { lo, hi };
  });
  let narrowest = 0;
  spans.forEach((s, i) => {
    if (s.hi - s.lo < spans[narrowest].hi - spans[narrowest].lo) narrowest = i;
  });
  const goal = spans[narrowest];
  results.forEach((xs, i) => {
    const shift = i % 2 === 0 ? goal.lo - spans[i].lo : goal.hi - spans[i].hi;
    for (let v = 0; v < total; v++) xs[v] += shift;
  });
  // The two middle values of four are the larger of the two pairs' smaller ones and the
  // smaller of their larger ones; ordered as a numeric sort orders them (-0 before 0), so
  // their sum is that of the second and third of the four sorted.
  const centre = new Float64Array(total);
  const [r0, r1, r2, r3] = results;
  for (let v = 0; v < total; v++) {
    const a = r0[v];
    const b = r1[v];
    const c = r2[v];
    const d = r3[v];
    const abLow = before(a, b) ? a : b;
    const abHigh = before(a, b) ? b : a;
    const cdLow = before(c, d) ? c : d;
    const cdHigh = before(c, d) ? d : c;
    centre[v] = ((before(abLow, cdLow) ? cdLow : abLow) + (before(abHigh, cdHigh) ? abHigh : cdHigh)) / 2;
  }
  return centre;
}

/** Whether a comes before b in a numeric sort (where -0 comes before 0). */
function before(a, b) {
  return a < b || (a === 0 && b === 0 && 1 / a < 1 / b);
}
