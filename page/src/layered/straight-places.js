// The last step of the placement: the places along the layers with the least weighted sum of
// the links' heights, from port to port, under the layers' orders and gaps and a bound on the
// free room in a column. Network simplex (spans.js) on the auxiliary graph of Gansner,
// Koutsofios, North and Vo. The medians' places (placement.js) straighten each layer only
// towards its neighbours and leave long edges in small stairs; this weighs every link at once,
// so long edges run straight and edges short. A group too large for one solve is solved by
// bands of layers, each with the places around it held.
import { SPACING } from './spacing.js';
import { shortestSpans } from './spans.js';
import { portOffset } from './ports.js';
import { adjacency, identity } from './graph.js';

const ROOM = SPACING.columnRoom;
// The weight of a link between two layers in the global solve: a long edge's inner links
// count most, so it runs straight, then those that touch one placeholder.
const LINK_WEIGHT = [1, 3, 12];
// The pull of each node towards its place before the solve, or, for a changed graph, towards
// where it was in the drawing the user has: stronger, so boxes move only where links need it.
// Twice a short edge's weight: where links pull a box both ways about equally, it stays where
// the medians put it, so one node more or less moves few boxes.
const ANCHOR_WEIGHT = 2;
// Held to the drawing the user has, a box outweighs the links of a small hub: at 8, two boxes
// of express's with eight links between them closed the gap a box left above them.
const HELD_WEIGHT = 12;
// Up to this many vertices (nodes and placeholders) the global solve runs, for at most
// SOLVE_ROUNDS rounds a vertex of its graph (it usually ends well before, at about 0.4), and
// for at most LARGE_ROUNDS a vertex in groups of over LARGE vertices, whose rounds cost more
// each: cut short, a solve is only less straight. Larger drawings are solved by bands.
export const SOLVE_LIMIT = 1500;
const SOLVE_ROUNDS = 2;
const LARGE = 1000;
const LARGE_ROUNDS = 0.25;
// The solve by bands: about BAND vertices a band and at most BAND_ROUNDS rounds a vertex of a
// band's graph down the layers, then bands of BACK_BAND at BACK_ROUNDS back up (the way back
// mends only what the later bands undid, and larger bands pay each solve's set-up fewer times;
// 900-vertex bands at a quarter of a round both ways cost about a fifth more on a real graph
// of 1,287 nodes for 0.4 % fewer bends), and each node's pull to its place before (BAND_ANCHOR), or to where it was in
// the drawing the user has (BAND_HELD), stronger than in the whole solve: a band's
// change reaches the next ones, and without it one node fewer moved a fifth more of the other
// boxes of a real graph of 1,287 nodes. Above BANDS_LIMIT vertices (a graph whose long edges
// far outnumber its nodes) the bands cost more than the rest of the layout together, and the
// medians' places are kept.
const BAND = 600;
const BAND_ROUNDS = 0.2;
const BACK_BAND = 1200;
const BACK_ROUNDS = 0.15;
// Under this many vertices, one band: the whole solve cut short, cheaper than three bands and
// straighter.
const ONE_BAND = 2025;
const BAND_ANCHOR = 8;
const BAND_HELD = 32;
const BANDS_LIMIT = 12000;
// Where fewer long edges pass than this many placeholders a node, the medians' places are
// kept: there are few stairs to take out, and the solve would cost more than the rest.
const FEW_LINES = 0.15;
const MOST_ROOM = 130;
const ROOM_PER_LINE = 200;
// A box with many links on one side (a hub) gets more room from its column neighbours, so it
// can stand nearer the middle of its fan instead of at its end: HUB_STEP for each link beyond
// HUB_FAN, up to HUB_MOST free units in all between two boxes.
const HUB_FAN = 8;
const HUB_STEP = 36;
const HUB_MOST = 300;

// Places in half units: every separation and port step is a whole or half unit, so the
// solve's sums stay exact.
const halves = (y) => Math.round(2 * y) / 2;

/** Whether the global solve runs on a group of n nodes and total vertices. */
export const worthSolving = (n, total) => total <= SOLVE_LIMIT && total - n > FEW_LINES * n;
/** Whether a group too large for the global solve is solved by bands. */
export const worthBands = (n, total) => total > SOLVE_LIMIT && total <= BANDS_LIMIT && total - n > FEW_LINES * n;

/**
 * The places with the least weighted sum of the links' heights (a long edge's inner links the
 * heaviest), keeping each layer's order and gaps and each column compact (no more than
 * roomFor() spare between two boxes, more beside a hub): network simplex on the auxiliary
 * graph of Gansner et al., a vertex for each link that sits at or above both its ends, so the
 * sum is of |y(a) - y(b)|.
 * Started from the medians' places, which already keep every bound but the room.
 */
export function solveStraight(g, layers, centre, separation, nodeH, held = null) {
  solveLayers(linksOf(g, layers, centre, nodeH, held), g, layers, 0, layers.length, centre, separation, nodeH, held);
}

/**
 * The same solve on a group too large for it whole: by bands of layers of about BAND
 * vertices, each band solved with the places outside it held, one band after the other down
 * the layers and back, the bands half over each other so a long edge lines up across their
 * edges. Each band's solve costs about the square of its size, so the whole costs about the
 * group's size times BAND, not its square.
 */
export function solveInBands(g, layers, centre, separation, nodeH, held = null) {
  const links = linksOf(g, layers, centre, nodeH, held);
  const bands = bandsOf(layers, BAND, ONE_BAND);
  for (const [lo, hi] of bands) solveLayers(links, g, layers, lo, hi, centre, separation, nodeH, held, BAND_ROUNDS);
  for (const [lo, hi] of bandsOf(layers, BACK_BAND, ONE_BAND).slice(0, -1).reverse()) solveLayers(links, g, layers, lo, hi, centre, separation, nodeH, held, BACK_ROUNDS);
}

/**
 * Layer ranges [lo, hi) of about `size` vertices each, each band's second half the next one's
 * first half (a band holds at least two layers). Under `one` vertices in all (by default about
 * two bands' vertices, a quarter more), one band: one solve of the whole, cut short, costs less
 * than three bands and straightens more.
 */
export function bandsOf(layers, size, one = 2.25 * size) {
  let total = 0;
  for (const layer of layers) total += layer.length;
  if (total < one) return [[0, layers.length]];
  const half = Math.max(1, size >> 1);
  // Where each half band starts: layers gathered until they hold half a band's vertices.
  const starts = [0];
  let count = 0;
  for (let i = 0; i < layers.length; i++) {
    if (count >= half && i > starts[starts.length - 1]) {
      starts.push(i);
      count = 0;
    }
    count += layers[i].length;
  }
  starts.push(layers.length);
  const bands = [];
  for (let k = 0; k + 2 < starts.length; k++) bands.push([starts[k], starts[k + 2]]);
  if (bands.length === 0) bands.push([0, layers.length]);
  return bands;
}

/** Every link between two layers with its ports (half units from the middle of a box's side). */
function linksOf(g, layers, centre, nodeH, held) {
  const { n, total, E, chainStart, chainItems } = g;
  const count = chainStart[E] - E;
  const a = new Int32Array(count);
  const b = new Int32Array(count);
  const edgeOf = new Int32Array(count);
  let k = 0;
  for (let e = 0; e < E; e++) {
    for (let c = chainStart[e]; c + 1 < chainStart[e + 1]; c++, k++) {
      a[k] = chainItems[c];
      b[k] = chainItems[c + 1];
      edgeOf[k] = e;
    }
  }
  const pos = new Int32Array(total);
  for (const layer of layers) layer.forEach((v, i) => (pos[v] = i));
  const fromLayer = adjacency(g.layerCount ?? layers.length, Array.from(a, (v) => g.layerOf[v]), identity(count));
  return {
    count,
    a,
    b,
    offA: sideOffsets(n, a, b, edgeOf, pos, nodeH),
    offB: sideOffsets(n, b, a, edgeOf, pos, nodeH),
    all: identity(count),
    fromLayer,
    local: new Int32Array(total).fill(-1), // each vertex's number in the band being solved, else -1
    hubRoom: hubRooms(g),
    // Where the drawing the user has starts in the places before the solve: one frame for
    // every band, so they all pull towards the same drawing.
    frame: held ? frameShift(centre, held.y, n) : 0,
  };
}

/**
 * The solve on layers [lo, hi): their vertices move, every other vertex stays where it is (a
 * link to one is a link to a fixed height). On all the layers, the whole group's solve.
 */
function solveLayers(links, g, layers, lo, hi, centre, separation, nodeH, held, bandRounds = 0) {
  const { n, total } = g;
  const whole = lo === 0 && hi === layers.length;
  // The band's vertices, numbered in the order of the group's (on all layers, as they are).
  let global;
  if (whole) global = identity(total);
  else {
    let size = 0;
    for (let l = lo; l < hi; l++) size += layers[l].length;
    global = new Int32Array(size);
    size = 0;
    for (let l = lo; l < hi; l++) for (const v of layers[l]) global[size++] = v;
    global.sort();
  }
  const size = global.length;
  const local = links.local;
  for (let i = 0; i < size; i++) local[global[i]] = i;
  let nodes = 0;
  while (nodes < size && global[nodes] < n) nodes++;
  // The links with an end in the band: those from the layer before it to its last layer.
  let inner = links.all;
  if (!whole) {
    inner = [];
    for (let l = Math.max(0, lo - 1); l < hi; l++) for (let k = links.fromLayer.start[l]; k < links.fromLayer.start[l + 1]; k++) inner.push(links.fromLayer.items[k]);
  }
  // The most edges the graph below takes: a gap and a room bound at each vertex, two at each
  // link, two at each node's tie, and the top bound at each vertex for a changed graph.
  const most = 3 * size + 2 * inner.length + 2 * nodes;
  const tail = new Int32Array(most);
  const head = new Int32Array(most);
  const minlen = new Float64Array(most);
  const weight = new Float64Array(most);
  let edges = 0;
  const edge = (a, b, least, w) => {
    tail[edges] = a;
    head[edges] = b;
    minlen[edges] = least;
    weight[edges++] = w;
  };
  // One more vertex stands for the places above, and one for each node ties it to its place
  // there: a light pull that settles ties as before, so a small change to the graph moves little.
  const anchor = size + inner.length;
  const count = anchor + 1 + nodes;
  const rank = new Float64Array(count);
  for (let i = 0; i < size; i++) rank[i] = halves(centre[global[i]]);
  const room = roomFor(n, total);
  const { hubRoom } = links;
  for (let l = lo; l < hi; l++) {
    const layer = layers[l];
    let box = -1;
    let sinceBox = 0;
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      if (i > 0) {
        const gap = separation(layer[i - 1], v);
        edge(local[layer[i - 1]], local[v], gap, 0);
        sinceBox += gap;
      }
      if (v >= n) continue;
      if (box >= 0) {
        const spare = Math.min(Math.max(room, HUB_MOST), room + hubRoom[v] + hubRoom[box]);
        // A changed graph keeps the room two boxes that stay had between them: where a box
        // left, its gap stays, instead of the boxes on one side closing it up.
        edge(local[v], local[box], -(sinceBox + (held ? Math.max(spare, heldGap(held.y, box, v) - sinceBox) : spare)), 0);
      }
      box = v;
      sinceBox = 0;
    }
  }
  if (held) rank[anchor] = links.frame;
  // The links, each from port to port: a link's height is from port to port, so a line can
  // leave a box level even where the box has many ports. An end outside the band is a fixed
  // height from the anchor.
  const { a: linkA, b: linkB, offA, offB } = links;
  const end = (v, off, z, w) => {
    if (local[v] >= 0) {
      edge(z, local[v], -off, w);
      return rank[local[v]] + off;
    }
    const at = halves(centre[v]) - rank[anchor] + off;
    edge(z, anchor, -at, w);
    return rank[anchor] + at;
  };
  inner.forEach((k, j) => {
    const a = linkA[k];
    const b = linkB[k];
    const z = size + j;
    const w = LINK_WEIGHT[(a >= n) + (b >= n)];
    const ya = end(a, offA[k], z, w);
    rank[z] = Math.min(ya, end(b, offB[k], z, w));
  });
  for (let i = 0; i < nodes; i++) {
    const v = global[i];
    const z = anchor + 1 + i;
    const kept = held && !Number.isNaN(held.y[v]);
    const w = held ? (kept ? (whole ? HELD_WEIGHT : BAND_HELD) : 0) : whole ? ANCHOR_WEIGHT : BAND_ANCHOR;
    const at = kept ? halves(held.y[v]) : rank[i];
    edge(z, i, 0, w);
    edge(z, anchor, -at, w);
    rank[z] = Math.min(rank[i], rank[anchor] + at);
  }
  // A changed graph grows down: nothing goes above the drawing's top there, as the drawing
  // would move down under every box that stays (held.top: see previous.js).
  const top = held ? halves(held.top) : 0;
  if (held) for (let i = 0; i < size; i++) edge(anchor, i, top + (global[i] < n ? nodeH / 2 : 0), 0);
  const T = tail.subarray(0, edges);
  const H = head.subarray(0, edges);
  const M = minlen.subarray(0, edges);
  const from = rank[anchor];
  feasible(T, H, M, rank);
  const rounds = Math.round((whole ? (size > LARGE ? LARGE_ROUNDS : SOLVE_ROUNDS) : bandRounds) * count);
  shortestSpans(count, T, H, M, weight.subarray(0, edges), rank, rounds, anchor);
  // The anchor back where it was, so the band meets the fixed places around it.
  const shift = from - rank[anchor];
  for (let i = 0; i < size; i++) {
    centre[global[i]] = rank[i] + shift;
    local[global[i]] = -1;
  }
}

/** How far box b was below box a in the drawing the user has (0 where either is new, or b was higher). */
function heldGap(y, a, b) {
  const gap = halves(y[b]) - halves(y[a]);
  return gap > 0 ? gap : 0;
}

/** Where the drawing the user has starts in the medians' places: the median of the kept boxes' moves. */
function frameShift(centre, held, n) {
  const moves = [];
  for (let v = 0; v < n; v++) if (!Number.isNaN(held[v])) moves.push(halves(centre[v]) - halves(held[v]));
  moves.sort((a, b) => a - b);
  return moves.length ? moves[moves.length >> 1] : 0;
}

/**
 * The port of each link at its `near` end, from the middle of that box's side (0 at a
 * placeholder), in half units: the side's links in the order of their far ends, as the routing
 * puts them.
 */
function sideOffsets(n, near, far, linkEdge, pos, nodeH) {
  const links = near.length;
  const offsets = new Float64Array(links);
  // Each box's links at this side, in link order (placeholders' all under one extra key, n).
  const keys = new Int32Array(links);
  for (let k = 0; k < links; k++) keys[k] = Math.min(near[k], n);
  const { start, items } = adjacency(n + 1, keys, identity(links));
  const byFarEnd = (a, b) => pos[far[a]] - pos[far[b]] || linkEdge[a] - linkEdge[b];
  for (let v = 0; v < n; v++) {
    const count = start[v + 1] - start[v];
    if (count < 2) continue;
    const side = items.subarray(start[v], start[v + 1]).sort(byFarEnd);
    for (let i = 0; i < count; i++) offsets[side[i]] = halves(portOffset(i, count, nodeH));
  }
  return offsets;
}

/**
 * The most spare room between two boxes of a column in the global solve: ROOM where most
 * edges are short, more where many long edges pass the layers (placeholders per node), up to
 * MOST_ROOM, so their lines can run straight where a column has to open for them.
 */
function roomFor(n, total) {
  return Math.min(MOST_ROOM, ROOM + Math.round(ROOM_PER_LINE * Math.max(0, (total - n) / n - FEW_LINES)));
}

/** The room each box adds to the gaps beside it for its fan (0 but at hubs). */
function hubRooms(g) {
  const { n, up, down } = g;
  const extra = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    const fan = Math.max(up.start[v + 1] - up.start[v], down.start[v + 1] - down.start[v]);
    extra[v] = HUB_STEP * Math.max(0, fan - HUB_FAN);
  }
  return extra;
}

/** Raises values until every edge keeps its least length (rounding may break a bound by a half). */
function feasible(tail, head, minlen, rank) {
  for (let pass = 0; pass < tail.length; pass++) {
    let changed = false;
    for (let e = 0; e < tail.length; e++) {
      const want = rank[tail[e]] + minlen[e];
      if (rank[head[e]] < want) {
        rank[head[e]] = want;
        changed = true;
      }
    }
    if (!changed) return;
  }
}
