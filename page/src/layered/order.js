// Phase 3, order: the order of the vertices in each layer, with few crossings.
import { previousOrder } from './previous.js';
import { smoothedOrder } from './smoothing.js';

/** Crossings between two neighbouring layers (accumulator tree, Barth, Jünger and Mutzel). */
function crossingsBetween(upper, lowerPos, down, tree, first, ends) {
  tree.fill(0, 0, 2 * first);
  let crossings = 0;
  for (let u = 0; u < upper.length; u++) {
    const v = upper[u];
    const s0 = down.start[v];
    const m = down.start[v + 1] - s0;
    // The ends of this vertex's edges, in order (insertion sort: they are few).
    for (let k = 0; k < m; k++) {
      const p = lowerPos[down.items[s0 + k]];
      let j = k;
      while (j > 0 && ends[j - 1] > p) {
        ends[j] = ends[j - 1];
        j--;
      }
      ends[j] = p;
    }
    for (let k = 0; k < m; k++) {
      let index = ends[k] + first;
      tree[index]++;
      while (index > 1) {
        // Earlier edges that end further down cross this one.
        if ((index & 1) === 0) crossings += tree[index + 1];
        index >>= 1;
        tree[index]++;
      }
    }
  }
  return crossings;
}

/**
 * How many more crossings u before v makes with their neighbours on one side than v before u,
 * given the sorted positions of u's neighbours (vals[a0..a1)) and of v's (vals[b0..b1)): pairs
 * of a neighbour of u below one of v, less pairs the other way round (one pass for both).
 */
function pairDifference(vals, a0, a1, b0, b1) {
  if (a0 === a1 || b0 === b1) return 0;
  // Each list wholly on one side of the other: every pair counts, one way.
  if (vals[a1 - 1] < vals[b0]) return -(a1 - a0) * (b1 - b0);
  if (vals[b1 - 1] < vals[a0]) return (a1 - a0) * (b1 - b0);
  let d = 0;
  let above = a0;
  let notBelow = a0;
  for (let k = b0; k < b1; k++) {
    const q = vals[k];
    while (above < a1 && vals[above] < q) above++;
    while (notBelow < a1 && vals[notBelow] <= q) notBelow++;
    d += a1 - notBelow - (above - a0);
  }
  return d;
}

// Starts times sweeps times vertices: graphs of up to about 75 vertices get a second start.
const STARTS_WORK = 3000;
// The second way's rounds: at most MEDIAN_ROUNDS, and fewer where rounds times vertices would
// pass MEDIAN_WORK; not at all where fewer than MEDIAN_LEAST rounds would be left (above 1,500
// vertices, where it gains little for several times the first way's time). Each round's swaps
// go over all layers at most SWAP_ROUNDS times.
const MEDIAN_ROUNDS = 12;
const MEDIAN_QUIT = 4;
const MEDIAN_WORK = 12000;
const MEDIAN_LEAST = 8;
const SWAP_ROUNDS = 2;
// Nor in a drawing of more than this many nodes, however small the group: most workspaces are
// far smaller, where time is cheap, and a drawing of 1,000 nodes in many groups would pay the
// second way once for each group (about three times the first way's time in all).
const MEDIAN_DRAWING = 600;
/** The most nodes a drawing may have for its order to start from the drawing the user has. */
export const SEEDED_MOST = MEDIAN_DRAWING;
// Groups of up to SEARCH_LINKS links between layers (in a drawing of at most MEDIAN_DRAWING
// nodes) search further: the second way swaps until no swap gains, runs up to SEARCH_ROUNDS
// rounds and quits after SEARCH_QUIT without a gain, and the best end is polished by sifting.
// Not in larger groups: on the 300-node status (700 links) the polish alone took 4,511
// crossings to 3,911 but cost twice the whole layout's time, past a tenth of ELK's.
// More starts (breadth-first orders from either end, shuffled orders, or perturbations of the
// best order) found fewer crossings on real graphs (gulp 104 to 61, karma 65 to 51), but which
// start wins changes when one node goes, and then most of the picture moves.
const SEARCH_LINKS = 400;
const SEARCH_ROUNDS = 24;
const SEARCH_QUIT = 6;
const POLISH_TIMES = 4;
const SEARCH_SWAP_ROUNDS = 20;
// From the drawing the user has, a search from scratch replaces the order it seeds only when
// it has at most this share of its crossings: a clear gain, worth a changed picture.
const CLEAR_GAIN = 0.8;
const MEAN = 0;
const MEDIAN = 1;
const WEIGHTED = 2;
const POLISH_RULES = [MEAN, MEDIAN, WEIGHTED];
// Groups too large to search further start the second way from the first way's best order
// smoothed by this many rounds: the 300-node statuses end with 3 to 4 % fewer crossings than
// from the first order (4,511 to 4,381 and 3,873 to 3,765), for no more work. Not the smaller
// groups: there, where a search reaches deeper minima from the smoothed start (gulp 104
// crossings to 51, puppeteer 32 to 27), a graph without one node ends in another of them, and
// most of the picture moves (gulp without is-glob: 35 crossings, 81 of 143 boxes moved).
const SMOOTH_ROUNDS = 100;
// The smoothed restart after the polish (small groups) replaces the best order only at this
// share of its crossings or fewer. Its rounds stop after RESTART_STALL rounds that bring its own
// fewest crossings no lower (as well as after the search's usual rounds without a new best): a
// start that has stalled above the best does not come back, and the winners on the bench's
// graphs all gain within 3 rounds of their last low (puppeteer: 29 crossings, three rounds
// around 40, then 28; a stall of 3 would end it at 29).
// Below RESTART_LEAST crossings left it is not tried: a gain there is a crossing or two, and a
// graph without one node that ends in the other minimum moves most of its picture (webpack,
// 27 crossings: over all its one-node removals, 31 % of the boxes moved, with it 36 %).
const RESTART_GAIN = 0.95;
const RESTART_STALL = 4;
const RESTART_LEAST = 30;

/**
 * Orders the layers two ways from the same first order and keeps the order with the fewest
 * crossings seen (the first way's on a tie); `seeded`: the layers are in the order of the
 * drawing the user has, which is only settled (see settle); small groups try the smoothed
 * restart after the polish (restartSmoothed) where the best has at most `restartAt` crossings
 * left. Returns the crossings left.
 */
export function reduceCrossings(layers, up, down, pos, total, drawingNodes = 0, seeded = false, restartAt = Infinity) {
  let widest = 1;
  for (const l of layers) widest = Math.max(widest, l.length);
  let first = 1;
  while (first < widest) first *= 2;
  const tree = new Int32Array(2 * first);
  let most = 1;
  for (let v = 0; v < total; v++) most = Math.max(most, down.start[v + 1] - down.start[v]);
  const ends = new Float64Array(most);
  const count = () => {
    let c = 0;
    for (let i = 0; i + 1 < layers.length; i++) c += crossingsBetween(layers[i], pos, down, tree, first, ends);
    return c;
  };
  // Swaps and sifting read only a layer and its two neighbours: a layer where they found
  // nothing to do is not searched again until one of the three changes. `changed` stamps when
  // a layer last changed (by swaps, sifting or sorting), `clean` when swaps (or sifting) last
  // found nothing there, and `reordered` when a layer was placed anew (restoring, shuffling:
  // any layer).
  let stamp = 0;
  let reordered = 0;
  const changed = new Int32Array(layers.length);
  const swapsClean = new Int32Array(layers.length).fill(-1);
  const siftClean = new Int32Array(layers.length).fill(-1);
  const unchangedSince = (i, at) =>
    at > reordered && at > changed[i] && (i === 0 || at > changed[i - 1]) && (i + 1 === layers.length || at > changed[i + 1]);
  const place = (layer) => {
    for (let i = 0; i < layer.length; i++) pos[layer[i]] = i;
    reordered = ++stamp;
  };
  const key = new Float64Array(total);
  const codes = new Float64Array(widest);
  const held = new Int32Array(widest);
  const buckets = widest > WIDE ? new Int32Array(widest + 1) : null;
  const spare = widest > WIDE ? new Float64Array(widest) : null;
  // The key a vertex is sorted by: the mean of its neighbours' places, their median (the mean
  // of the middle two of an even count), or the weighted median, whose middle two are weighted
  // towards the side where the neighbours lie closer together (Gansner, Koutsofios, North and Vo).
  let rule = MEAN;
  let most2 = 1;
  for (let v = 0; v < total; v++) most2 = Math.max(most2, up.start[v + 1] - up.start[v], down.start[v + 1] - down.start[v]);
  const around = new Float64Array(most2);
  const sortBy = (i0, neighbours) => {
    const layer = layers[i0];
    let free = 0;
    const { start, items } = neighbours;
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      const s0 = start[v];
      const s1 = start[v + 1];
      if (s0 === s1) {
        key[v] = -1; // keeps its place; the others are sorted around it
        free++;
        continue;
      }
      if (rule !== MEAN && s1 - s0 > 2) {
        const m = s1 - s0;
        for (let k = 0; k < m; k++) around[k] = pos[items[s0 + k]];
        sortRun(around, 0, m);
        const p = around;
        const h = m >> 1;
        const left = p[h - 1] - p[0];
        const right = p[m - 1] - p[h];
        if (m % 2) key[v] = p[h];
        else if (rule === WEIGHTED && left + right > 0) key[v] = (p[h - 1] * right + p[h] * left) / (left + right);
        else key[v] = (p[h - 1] + p[h]) / 2;
        continue;
      }
      let sum = 0;
      for (let k = s0; k < s1; k++) sum += pos[items[k]];
      key[v] = sum / (s1 - s0);
    }
    // Sorted as numbers, each the key (to a millionth where the numbers allow) and then the
    // place: far quicker than a sort that calls back for each comparison. Vertices without
    // neighbours on that side keep their slots; the others are sorted around them.
    const m = layer.length;
    let room = 4096;
    while (room < m) room *= 2;
    let scale = 1048576;
    while (scale > 1 && (widest + 1) * scale * room > 2 ** 52) scale /= 2;
    let c = 0;
    for (let i = 0; i < m; i++) {
      held[i] = layer[i];
      if (free === 0 || key[layer[i]] >= 0) codes[c++] = Math.round(key[layer[i]] * scale) * room + i;
    }
    // After the first sweeps most layers are nearly in order already: insertion finishes those
    // in a pass or two, and a layer that needs many moves is sorted in full.
    if (!nearlySorted(codes, c)) {
      if (c > WIDE) sortByWhole(codes, c, scale * room, widest, buckets, spare);
      else codes.subarray(0, c).sort();
    }
    // The codes are not negative, and room a power of two: the place is the code less the
    // whole multiples of room, exactly, without a floating-point remainder.
    let moved = false;
    for (let i = 0, j = 0; i < m; i++) {
      if (free === 0 || key[held[i]] >= 0) {
        const code = codes[j++];
        const v = held[code - Math.floor(code / room) * room];
        if (v !== layer[i]) {
          layer[i] = v;
          pos[v] = i;
          moved = true;
        }
      }
    }
    // A layer the sort left as it was changes nothing for the swaps around it.
    if (moved) changed[i0] = ++stamp;
  };
  // Scratch for transpose: the sorted positions of each vertex's neighbours on either side.
  // Room for every list of one layer on both sides: at most all the links, counted from either end.
  const vals = new Float64Array(Math.max(1, up.items.length + down.items.length));
  const lo = [new Int32Array(widest), new Int32Array(widest)];
  const hi = [new Int32Array(widest), new Int32Array(widest)];
  const fillEnds = (layer, neighbours, side, at) => {
    const from = lo[side];
    const to = hi[side];
    const m = layer.length;
    if (!neighbours) {
      from.fill(at, 0, m);
      to.fill(at, 0, m);
      return at;
    }
    const { start, items } = neighbours;
    for (let k = 0; k < m; k++) {
      const v = layer[k];
      const s0 = start[v];
      const s1 = start[v + 1];
      from[k] = at;
      for (let j = s0; j < s1; j++) vals[at++] = pos[items[j]];
      if (s1 - s0 > 1) sortRun(vals, at - (s1 - s0), at);
      to[k] = at;
    }
    return at;
  };
  // Whether the sorted lists vals[a0..a1) and vals[b0..b1) make no crossing in this order.
  const apart = (a0, a1, b0, b1) => a0 === a1 || b0 === b1 || vals[a1 - 1] <= vals[b0];
  const swap = (arr, k) => {
    const t = arr[k];
    arr[k] = arr[k + 1];
    arr[k + 1] = t;
  };
  // Swaps neighbours of one layer while that removes crossings with the layers either side,
  // for at most `passes` passes; with `equal`, also pairs whose swap keeps their crossings on
  // the first pass, which can open the way for other swaps. Returns the crossings removed.
  // Each place's pair as a pass of transpose last left it in place, to skip it the next pass.
  const keptA = new Int32Array(widest);
  const keptB = new Int32Array(widest);
  const transpose = (i, passes = 4, equal = false) => {
    if (!equal && unchangedSince(i, swapsClean[i])) return 0;
    const layer = layers[i];
    let swapped = false;
    // The other layers stay as they are: their positions are read once.
    fillEnds(layer, down && i + 1 < layers.length ? down : null, 1, fillEnds(layer, i > 0 ? up : null, 0, 0));
    const [la, lb] = lo;
    const [ha, hb] = hi;
    let improved = true;
    let gain = 0;
    keptA.fill(-1, 0, layer.length);
    for (let pass = 0; improved && pass < passes; pass++) {
      improved = false;
      for (let k = 0; k + 1 < layer.length; k++) {
        // The same two vertices, in the same order, as when an earlier pass left them: the
        // same answer (their neighbours' places have not moved), so not worked out again.
        if (keptA[k] === layer[k] && keptB[k] === layer[k + 1]) continue;
        keptA[k] = layer[k];
        keptB[k] = layer[k + 1];
        // No crossing between the two (each side's neighbours of the first all above the
        // second's): nothing to gain, read from the ends of the sorted lists alone.
        if (apart(la[k], ha[k], la[k + 1], ha[k + 1]) && apart(lb[k], hb[k], lb[k + 1], hb[k + 1])) continue;
        // Their crossings now less those after a swap, both sides in one pass each.
        const gained = pairDifference(vals, la[k], ha[k], la[k + 1], ha[k + 1]) + pairDifference(vals, lb[k], hb[k], lb[k + 1], hb[k + 1]);
        if (gained > 0 || (equal && pass === 0 && gained === 0)) {
          swap(layer, k);
          pos[layer[k]] = k;
          pos[layer[k + 1]] = k + 1;
          swap(la, k);
          swap(lb, k);
          swap(ha, k);
          swap(hb, k);
          swapped = true;
          if (gained > 0) {
            gain += gained;
            improved = true;
          }
        }
      }
    }
    if (swapped) changed[i] = ++stamp;
    else if (!equal) swapsClean[i] = ++stamp;
    return gain;
  };
  // Moves each vertex of a layer, one at a time, to the place in its layer where it crosses the
  // fewest edges to both neighbouring layers (sifting, Matuszewski, Schönfeld and Molitor):
  // unlike a swap of neighbours it passes a vertex over others it crosses as much either way.
  // A vertex moves only to a strictly better place. Returns the crossings removed.
  const sift = (i) => {
    const layer = layers[i];
    const m = layer.length;
    if (m < 3 || unchangedSince(i, siftClean[i])) return 0;
    fillEnds(layer, down && i + 1 < layers.length ? down : null, 1, fillEnds(layer, i > 0 ? up : null, 0, 0));
    const [la, lb] = lo;
    const [ha, hb] = hi;
    let gain = 0;
    for (const v of layer.slice()) {
      const k0 = pos[v];
      // v's own lists on either side, the same at every place it is tried.
      const a0 = la[k0];
      const a1 = ha[k0];
      const b0 = lb[k0];
      const b1 = hb[k0];
      // Without neighbours it crosses nothing anywhere: no place is better.
      if (a0 === a1 && b0 === b1) continue;
      // The crossings of v at each place, against v first: v walks down past the others
      // (each one's crossings before v less those after it, on both sides).
      let cost = 0;
      let here = 0;
      let bestCost = 0;
      let bestAt = 0;
      for (let k = 0; k < m; k++) {
        if (k === k0) {
          here = cost;
          continue;
        }
        cost += pairDifference(vals, la[k], ha[k], a0, a1) + pairDifference(vals, lb[k], hb[k], b0, b1);
        if (cost < bestCost) {
          bestCost = cost;
          bestAt = k < k0 ? k + 1 : k;
        }
      }
      if (bestCost >= here) continue;
      gain += here - bestCost;
      for (const arr of [layer, la, lb, ha, hb]) moveTo(arr, k0, bestAt);
      for (let k = Math.min(k0, bestAt); k <= Math.max(k0, bestAt); k++) pos[layer[k]] = k;
    }
    if (gain > 0) changed[i] = ++stamp;
    else siftClean[i] = ++stamp;
    return gain;
  };
  let best = count();
  let bestOrder = layers.map((l) => l.slice());
  const keep = (c) => {
    if (c >= best) return false;
    best = c;
    bestOrder = layers.map((l) => l.slice());
    return true;
  };
  const start = bestOrder.map((l) => l.slice());
  const thorough = small(down, drawingNodes);
  // A search from another start whose best stands only if it beats the best so far clearly.
  let standing = [];
  const trial = (search) => {
    standing = [best, bestOrder];
    best = count();
    bestOrder = layers.map((l) => l.slice());
    search();
    if (best > RESTART_GAIN * standing[0]) [best, bestOrder] = standing;
  };
  const way = { layers, up, down, place, sortBy, transpose, sift, keep, count, total, thorough, trial, best: () => best, standing: () => standing[0], bestOrder: () => bestOrder, setRule: (r) => (rule = r) };
  if (seeded) {
    settle(way);
    restore(layers, bestOrder, place);
    return best;
  }
  sweepBoth(way);
  // The second way where it is cheap: from the first order (in larger groups, from the first
  // way's best order smoothed over the graph instead, see smoothing.js), and then from the best
  // order found.
  if (Math.floor(MEDIAN_WORK / total) >= MEDIAN_LEAST && drawingNodes <= MEDIAN_DRAWING) {
    const first = bestOrder;
    restore(layers, thorough ? start : smoothedOrder({ total, up, down }, first, SMOOTH_ROUNDS), place);
    medianRounds(way);
    restore(layers, first, place);
    medianRounds(way);
    // In small groups the best end is polished by sifting (after the rounds: sifting in every
    // round costs several times the rounds and ends no better), and the rounds then run again
    // from the polished order, which can leave the plateau it stood on, for as long as that
    // gains, at most POLISH_TIMES times, each time sorting by another rule (mean, median,
    // weighted median), as each ends where another can still gain (karma 58 crossings to 52).
    if (thorough) {
      polish(way);
      if (best >= RESTART_LEAST && best <= restartAt) restartSmoothed(way);
    }
  }
  restore(layers, bestOrder, place);
  return best;
}

/** The best order polished by sifting, and the rounds again from it while that gains. */
function polish(way) {
  const { layers, place, bestOrder, best } = way;
  restore(layers, bestOrder(), place);
  settle(way);
  for (let time = 0; time < POLISH_TIMES && best() > 0; time++) {
    const before = best();
    restore(layers, bestOrder(), place);
    medianRounds(way, POLISH_RULES[time % POLISH_RULES.length]);
    restore(layers, bestOrder(), place);
    settle(way);
    if (best() === before) break;
  }
}

/**
 * One more start after the polish: the best order smoothed over the graph (see smoothing.js),
 * searched by the median rounds and polished. Its end differs from the best order in where
 * whole fans lie, so it replaces it only for a clear gain (RESTART_GAIN): otherwise a graph
 * without one node could end in the other minimum, and most of the picture would move.
 */
function restartSmoothed(way) {
  const { layers, up, down, total, place, trial, bestOrder } = way;
  trial(() => {
    restore(layers, smoothedOrder({ total, up, down }, bestOrder(), SMOOTH_ROUNDS), place);
    medianRounds(way, WEIGHTED, RESTART_STALL);
    // Where no round came below the best, the search's best is still the standing order, which
    // the polish has settled already: settling it again would find nothing.
    if (way.best() >= way.standing()) return;
    restore(layers, way.bestOrder(), place);
    settle(way);
  });
}

/**
 * Sorts a[from..to) in place, ascending: by insertion where the run is short (most vertices
 * have few neighbours, and a typed array's sort would first need a view of the run, a new
 * object each time), by that sort where it is long (a hub's).
 */
function sortRun(a, from, to) {
  if (to - from > 24) {
    a.subarray(from, to).sort();
    return;
  }
  for (let k = from + 1; k < to; k++) {
    const x = a[k];
    let j = k;
    while (j > from && a[j - 1] > x) {
      a[j] = a[j - 1];
      j--;
    }
    a[j] = x;
  }
}

/**
 * Sorts a[0..n) by insertion if that takes at most a few moves per item, and says whether it
 * did; else leaves the items in some order for a full sort (which gives the same order, as
 * all items differ).
 */
function nearlySorted(a, n) {
  let moves = 4 * n + 16;
  for (let k = 1; k < n; k++) {
    const x = a[k];
    let j = k;
    while (j > 0 && a[j - 1] > x) {
      if (--moves < 0) {
        a[j] = x;
        return false;
      }
      a[j] = a[j - 1];
      j--;
    }
    a[j] = x;
  }
  return true;
}

// Layers wider than this (a large drawing's layers of long edges' points) are sorted by the
// whole part of their keys first, in one counting pass, and then within each whole part.
const WIDE = 256;

/**
 * Sorts codes[0..n) ascending, where each code's whole multiple of `unit` (a power of two) is
 * below `wholes`: the codes are dealt to one bucket for each multiple (kept in `buckets`, via
 * `spare`), and each bucket is sorted on its own (the codes all differ: the same order as one
 * sort of all).
 */
function sortByWhole(codes, n, unit, wholes, buckets, spare) {
  // A key is a place's mean or median, below the widest layer's width; the last bucket takes
  // any code past it all the same, as the largest.
  const whole = (code) => Math.min(wholes - 1, Math.floor(code / unit));
  buckets.fill(0);
  for (let k = 0; k < n; k++) buckets[whole(codes[k]) + 1]++;
  for (let b = 1; b <= wholes; b++) buckets[b] += buckets[b - 1];
  for (let k = 0; k < n; k++) spare[buckets[whole(codes[k])]++] = codes[k];
  // buckets[b] is now where bucket b ends.
  for (let b = 0, from = 0; b < wholes && from < n; b++) {
    const to = buckets[b];
    if (to - from > 1) sortRun(spare, from, to);
    from = to;
  }
  codes.set(spare.subarray(0, n));
}

/** Whether a group searches further: few links, in a drawing of few nodes. */
const small = (down, drawingNodes) => down.items.length <= SEARCH_LINKS && drawingNodes <= MEDIAN_DRAWING;

/** Moves item `from` of arr to place `to`, the items between shifting by one. */
function moveTo(arr, from, to) {
  const t = arr[from];
  if (from < to) for (let k = from; k < to; k++) arr[k] = arr[k + 1];
  else for (let k = from; k > to; k--) arr[k] = arr[k - 1];
  arr[to] = t;
}

/**
 * Only swaps and sifting, each taken only where it removes crossings, until neither removes
 * any: from an order the user has seen it changes where it must and nowhere else, and it
 * polishes the best end of a search.
 */
function settle({ layers, transpose, sift, keep, count }) {
  for (let pass = 0; pass < SEARCH_SWAP_ROUNDS; pass++) {
    let gain = 0;
    for (let i = 0; i < layers.length; i++) gain += transpose(i) + sift(i);
    if (gain === 0) break;
  }
  keep(count());
}

function restore(layers, order, place) {
  order.forEach((l, i) => {
    layers[i] = l.slice();
    place(layers[i]);
  });
}

/**
 * The first way: sweeps down and up, each layer sorted by the mean of its neighbours' places
 * (by their median on every other sweep, as each undoes some of the other's crossings) and
 * improved by swaps; more sweeps where they cost little, and more starts from shuffled orders
 * only for the smallest graphs, as the best of several starts swings to another drawing when
 * one node comes or goes, and a user loses the picture they knew.
 */
function sweepBoth({ layers, up, down, place, sortBy, transpose, keep, count, total, best, setRule }) {
  const sweeps = Math.max(3, Math.min(20, Math.floor(5000 / total)));
  const starts = Math.max(1, Math.min(24, Math.floor(STARTS_WORK / (total * sweeps))));
  // Swaps cost as much again as a sweep: left out of the largest drawings.
  const swaps = total <= 20000;
  let seed = 12345;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  for (let start = 0; start < starts && best() > 0; start++) {
    if (start > 0) {
      // A shuffled order of every layer (the same every time: the layout does not depend on chance).
      for (const layer of layers) {
        for (let i = layer.length - 1; i > 0; i--) {
          const j = Math.floor(random() * (i + 1));
          const t = layer[i];
          layer[i] = layer[j];
          layer[j] = t;
        }
        place(layer);
      }
    }
    let stale = 0;
    for (let sweep = 0; sweep < sweeps && best() > 0 && stale < 3; sweep++) {
      setRule(sweep % 2 === 1 ? MEDIAN : MEAN);
      for (let i = 1; i < layers.length; i++) {
        sortBy(i, up);
        if (swaps) transpose(i);
      }
      for (let i = layers.length - 2; i >= 0; i--) {
        sortBy(i, down);
        if (swaps) transpose(i);
      }
      if (keep(count())) stale = 0;
      else stale++;
    }
  }
}

/**
 * The second way (Gansner, Koutsofios, North and Vo): rounds that each sort every layer by the
 * weighted median of its neighbours (or by `rule`), down and up in turn, and then swap neighbours in every
 * layer until no swap removes a crossing; on every other pair of rounds a swap that keeps the
 * crossings is taken too, so the order can leave a plateau. It stops after MEDIAN_QUIT rounds
 * without a gain of half a percent (of the best so far), and after `stall` rounds that bring
 * its own fewest crossings no lower by half a percent. It starts from a given order rather than shuffled ones,
 * and sort ties keep their order, so that one node more or less changes its answer less (a
 * tie-reversing sort on every other pair of rounds moved about twice the boxes on real graphs).
 */
function medianRounds({ layers, up, down, sortBy, transpose, keep, count, total, thorough, best, setRule }, rule = WEIGHTED, stall = Infinity) {
  const rounds = thorough ? SEARCH_ROUNDS : Math.min(MEDIAN_ROUNDS, Math.floor(MEDIAN_WORK / total));
  const quit = thorough ? SEARCH_QUIT : MEDIAN_QUIT;
  const swapRounds = thorough ? SEARCH_SWAP_ROUNDS : SWAP_ROUNDS;
  setRule(rule);
  let quiet = 0;
  let stalled = 0;
  let least = Infinity;
  let c = count();
  for (let round = 0; round < rounds && c > 0 && quiet++ < quit && stalled++ < stall; round++) {
    if (round % 2 === 0) for (let i = 1; i < layers.length; i++) sortBy(i, up);
    else for (let i = layers.length - 2; i >= 0; i--) sortBy(i, down);
    const equal = round % 4 < 2;
    for (let pass = 0; pass < swapRounds; pass++) {
      let gain = 0;
      for (let i = 0; i < layers.length; i++) gain += transpose(i, 4, equal && pass === 0);
      if (gain === 0) break;
    }
    const before = best();
    c = count();
    if (keep(c) && c < 0.995 * before) quiet = 0;
    if (c < 0.995 * least) stalled = 0;
    least = Math.min(least, c);
  }
}

/**
 * The vertices of each layer in order, and each vertex's place in its layer: first a
 * depth-first walk from the first layer, so related vertices start close, then
 * reduceCrossings. drawingNodes: the nodes of the whole drawing this group is part of;
 * previous: where the drawing the user has put each node (see previousOrder), or null.
 */
export function orderLayers(g, drawingNodes = g.n, previous = null) {
  const { n, total, layerCount, layerOf, nodeLayer, up, down } = g;
  const layers = Array.from({ length: layerCount }, () => []);
  const seen = new Uint8Array(total);
  const stack = [];
  const visit = (root) => {
    stack.push(root);
    while (stack.length) {
      const v = stack.pop();
      if (seen[v]) continue;
      seen[v] = 1;
      layers[layerOf[v]].push(v);
      for (let k = down.start[v + 1] - 1; k >= down.start[v]; k--) if (!seen[down.items[k]]) stack.push(down.items[k]);
      for (let k = up.start[v + 1] - 1; k >= up.start[v]; k--) if (!seen[up.items[k]]) stack.push(up.items[k]);
    }
  };
  for (let v = 0; v < n; v++) if (nodeLayer[v] === 0) visit(v);
  for (let v = 0; v < total; v++) if (!seen[v]) visit(v);
  const pos = new Float64Array(total);
  const placeAll = (order) => order.forEach((l) => l.forEach((v, i) => (pos[v] = i)));
  placeAll(layers);
  if (!previous || !small(down, drawingNodes)) {
    reduceCrossings(layers, up, down, pos, total, drawingNodes);
    return { layers, pos };
  }
  // The drawing the user has seeds the order, which changes only where it must, unless a
  // search from scratch gains clearly (only in small groups: it costs the search once more,
  // and sifting is quadratic in a layer's width). That search takes the smoothed restart only
  // where it gains clearly without it (and so ends as from scratch): its deeper minima would
  // replace the user's order far more often (webpack, over all its one-node removals: 10 % of
  // the boxes moved, with it 14 %).
  const fresh = layers.map((l) => l.slice());
  const seeded = previousOrder(g, layers, previous);
  placeAll(seeded);
  const kept = reduceCrossings(seeded, up, down, pos, total, drawingNodes, true);
  placeAll(fresh);
  const found = reduceCrossings(fresh, up, down, pos, total, drawingNodes, false, CLEAR_GAIN * kept);
  const chosen = found <= CLEAR_GAIN * kept ? fresh : seeded;
  placeAll(chosen);
  return { layers: chosen, pos };
}
