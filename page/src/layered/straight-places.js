// The last step of the placement, on groups that are not too large: the places along the
// layers with the least weighted sum of the links' heights, from port to port, under the
// layers' orders and gaps and a bound on the free room in a column. Network simplex
// (spans.js) on the auxiliary graph of Gansner, Koutsofios, North and Vo. The medians' places
// (placement.js) straighten each layer only towards its neighbours and leave long edges in
// small stairs; this weighs every link at once, so long edges run straight and edges short.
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
// each: cut short, a solve is only less straight. Larger drawings keep the medians' places.
export const SOLVE_LIMIT = 1500;
const SOLVE_ROUNDS = 2;
const LARGE = 1000;
const LARGE_ROUNDS = 0.25;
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

/** Whether the global solve runs on a group of n nodes and total vertices. */
export const worthSolving = (n, total) => total <= SOLVE_LIMIT && total - n > FEW_LINES * n;

/**
 * The places with the least weighted sum of the links' heights (a long edge's inner links the
 * heaviest), keeping each layer's order and gaps and each column compact (no more than
 * roomFor() spare between two boxes, more beside a hub): network simplex on the auxiliary graph of Gansner et al., a
 * vertex for each link that sits at or above both its ends, so the sum is of |y(a) - y(b)|.
 * Started from the medians' places, which already keep every bound but the room.
 */
export function solveStraight(g, layers, centre, separation, nodeH, held = null) {
  const { n, total, E, chainStart, chainItems } = g;
  const links = chainStart[E] - E;
  // The most edges the graph below takes: a gap and a room bound at each vertex, two at each
  // link, two at each node's tie, and the top bound at each vertex for a changed graph.
  const most = 3 * total + 2 * links + 2 * n;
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
  const anchor = total + links;
  const count = anchor + 1 + n;
  const rank = new Float64Array(count);
  // Half units: every separation and port step is a whole or half unit, so the sums stay exact.
  for (let v = 0; v < total; v++) rank[v] = Math.round(2 * centre[v]) / 2;
  const room = roomFor(n, total);
  const hubRoom = hubRooms(g);
  for (const layer of layers) {
    let box = -1;
    let sinceBox = 0;
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      if (i > 0) {
        const gap = separation(layer[i - 1], v);
        edge(layer[i - 1], v, gap, 0);
        sinceBox += gap;
      }
      if (v >= n) continue;
      if (box >= 0) {
        const spare = Math.min(Math.max(room, HUB_MOST), room + hubRoom[v] + hubRoom[box]);
        // A changed graph keeps the room two boxes that stay had between them: where a box
        // left, its gap stays, instead of the boxes on one side closing it up.
        edge(v, box, -(sinceBox + (held ? Math.max(spare, heldGap(held.y, box, v) - sinceBox) : spare)), 0);
      }
      box = v;
      sinceBox = 0;
    }
  }
  // The links, each with the ports it joins: a link's height is from port to port, so a line
  // can leave a box level even where the box has many ports.
  const linkA = new Int32Array(links);
  const linkB = new Int32Array(links);
  const linkEdge = new Int32Array(links);
  let k = 0;
  for (let e = 0; e < E; e++) {
    for (let c = chainStart[e]; c + 1 < chainStart[e + 1]; c++, k++) {
      linkA[k] = chainItems[c];
      linkB[k] = chainItems[c + 1];
      linkEdge[k] = e;
    }
  }
  const pos = new Int32Array(total);
  for (const layer of layers) layer.forEach((v, i) => (pos[v] = i));
  const offA = sideOffsets(n, linkA, linkB, linkEdge, pos, nodeH);
  const offB = sideOffsets(n, linkB, linkA, linkEdge, pos, nodeH);
  for (k = 0; k < links; k++) {
    const a = linkA[k];
    const b = linkB[k];
    const z = total + k;
    const w = LINK_WEIGHT[(a >= n) + (b >= n)];
    edge(z, a, -offA[k], w);
    edge(z, b, -offB[k], w);
    rank[z] = Math.min(rank[a] + offA[k], rank[b] + offB[k]);
  }
  if (held) rank[anchor] = frameShift(rank, held.y, n);
  for (let v = 0; v < n; v++) {
    const z = anchor + 1 + v;
    const kept = held && !Number.isNaN(held.y[v]);
    const w = held ? (kept ? HELD_WEIGHT : 0) : ANCHOR_WEIGHT;
    const at = kept ? Math.round(2 * held.y[v]) / 2 : rank[v];
    edge(z, v, 0, w);
    edge(z, anchor, -at, w);
    rank[z] = Math.min(rank[v], rank[anchor] + at);
  }
  // A changed graph grows down: nothing goes above the drawing's top there, as the drawing
  // would move down under every box that stays (held.top: see previous.js).
  const top = held ? Math.round(2 * held.top) / 2 : 0;
  if (held) for (let v = 0; v < total; v++) edge(anchor, v, top + (v < n ? nodeH / 2 : 0), 0);
  const T = tail.subarray(0, edges);
  const H = head.subarray(0, edges);
  const M = minlen.subarray(0, edges);
  feasible(T, H, M, rank);
  const rounds = Math.round((total > LARGE ? LARGE_ROUNDS : SOLVE_ROUNDS) * count);
  shortestSpans(count, T, H, M, weight.subarray(0, edges), rank, rounds, anchor);
  for (let v = 0; v < total; v++) centre[v] = rank[v];
}

/** How far box b was below box a in the drawing the user has (0 where either is new, or b was higher). */
function heldGap(y, a, b) {
  const gap = Math.round(2 * y[b]) / 2 - Math.round(2 * y[a]) / 2;
  return gap > 0 ? gap : 0;
}

/** Where the drawing the user has starts in the medians' places: the median of the kept boxes' moves. */
function frameShift(rank, held, n) {
  const moves = [];
  for (let v = 0; v < n; v++) if (!Number.isNaN(held[v])) moves.push(rank[v] - Math.round(2 * held[v]) / 2);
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
    for (let i = 0; i < count; i++) offsets[side[i]] = Math.round(2 * portOffset(i, count, nodeH)) / 2;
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
