// Phase 2, layers: the layer of each node, every edge pointing right, with the edges as short
// as they can be (network simplex, Gansner, Koutsofios, North and Vo), and then the long edges
// cut into one link a layer through placeholders.
import { adjacency, edgeIds, identity, incidence, rehang } from './graph.js';

/**
 * Longest-path layers: nodes that depend on nothing in the last layer, every other node one
 * layer left of its furthest-left dependency. Also the nodes in the order they were given layers.
 */
export function longestPath(n, src, dst, ins = adjacency(n, dst, edgeIds(src.length))) {
  const outdegree = new Int32Array(n);
  for (let i = 0; i < src.length; i++) outdegree[src[i]]++;
  const height = new Int32Array(n);
  const queue = [];
  for (let v = 0; v < n; v++) if (outdegree[v] === 0) queue.push(v);
  for (let head = 0; head < queue.length; head++) {
    const v = queue[head];
    for (let k = ins.start[v]; k < ins.start[v + 1]; k++) {
      const u = src[ins.items[k]];
      if (height[v] + 1 > height[u]) height[u] = height[v] + 1;
      if (--outdegree[u] === 0) queue.push(u);
    }
  }
  let top = 0;
  for (let v = 0; v < n; v++) top = Math.max(top, height[v]);
  const layer = new Int32Array(n);
  for (let v = 0; v < n; v++) layer[v] = top - height[v];
  return layer;
}

// A round costs about one step a node: the rounds stop after this many steps in all. A
// graph of 100 nodes or fewer usually reaches the shortest edges before that; on larger ones
// the first few tens of rounds win nearly all there is to win, and the rest costs more than
// the other phases together (40 rounds on 1,000 nodes). But every placeholder costs the later
// phases about as much as a node: where the longest-path layers would need many, each buys
// PLACEHOLDER_WORK steps more (a random cyclic graph of 1,000 nodes and 3,000 edges: 36,000
// placeholders after 40 rounds, 28,000 after 400, and the whole layout a quarter faster).
const WORK = 40000;
const PLACEHOLDER_WORK = 10;

/**
 * Layers with the least total edge length for one connected, acyclic group: network simplex from
 * the longest-path layers. Each round swaps one edge of a spanning tree of tight edges for a
 * slack one where that shortens the edges; the rounds stop when none does or after `rounds`
 * (by default from WORK and the placeholders; every round leaves valid layers, so a cut short
 * run is only less short).
 */
export function assignLayers(n, src, dst, rounds) {
  const E = src.length;
  const ids = edgeIds(E);
  const ins = adjacency(n, dst, ids);
  const longest = longestPath(n, src, dst, ins);
  if (rounds === undefined) {
    let placeholders = 0;
    for (let e = 0; e < E; e++) placeholders += longest[dst[e]] - longest[src[e]] - 1;
    rounds = Math.min(50 + 4 * n, Math.floor((WORK + PLACEHOLDER_WORK * placeholders) / Math.max(1, n)));
  }
  const span = (layer) => {
    let low = Infinity;
    let high = -Infinity;
    for (let v = 0; v < n; v++) {
      low = Math.min(low, layer[v]);
      high = Math.max(high, layer[v]);
    }
    for (let v = 0; v < n; v++) layer[v] -= low;
    return n ? high - low + 1 : 0;
  };
  const layerCount = span(longest);
  const rank = longest.slice();
  if (n > 1) networkSimplex(n, src, dst, rank, rounds);
  const count = span(rank);
  if (count <= layerCount) return { layer: rank, layerCount: count };
  // The shortest edges would need more layers than the longest path: within its layers, each
  // node moves instead to the side where more of its edges are.
  pullTowardsEdges(n, src, dst, longest, layerCount, ins, adjacency(n, src, ids));
  return { layer: longest, layerCount };
}

/** Moves each node, within its neighbours' layers and [0, count), to the side with more edges. */
function pullTowardsEdges(n, src, dst, layer, count, ins, outs) {
  const order = identity(n).sort((a, b) => layer[a] - layer[b] || a - b);
  for (let round = 0; round < 3; round++) {
    let moved = false;
    for (const v of order) {
      const inCount = ins.start[v + 1] - ins.start[v];
      const outCount = outs.start[v + 1] - outs.start[v];
      if (inCount === outCount) continue;
      let lo = 0;
      for (let k = ins.start[v]; k < ins.start[v + 1]; k++) lo = Math.max(lo, layer[src[ins.items[k]]] + 1);
      let hi = count - 1;
      for (let k = outs.start[v]; k < outs.start[v + 1]; k++) hi = Math.min(hi, layer[dst[outs.items[k]]] - 1);
      const want = inCount > outCount ? lo : hi;
      if (want !== layer[v]) {
        layer[v] = want;
        moved = true;
      }
    }
    if (!moved) break;
  }
}

// How many tree edges with a negative cut value a round compares before it picks one.
const SEARCH = 30;

function networkSimplex(n, src, dst, rank, rounds) {
  const E = src.length;
  const incident = incidence(n, src, dst);
  const slack = (e) => rank[dst[e]] - rank[src[e]] - 1;
  const other = (e, v) => (src[e] === v ? dst[e] : src[e]);
  const tree = new Uint8Array(E);

  // A spanning tree of tight edges: grown over tight edges, and where it stops, the whole tree
  // shifted so the least slack edge leaving it becomes tight.
  const inTree = new Uint8Array(n);
  const members = [0];
  inTree[0] = 1;
  let grown = 0;
  while (members.length < n) {
    for (; grown < members.length; grown++) {
      const v = members[grown];
      for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
        const e = incident.items[k];
        const w = other(e, v);
        if (!inTree[w] && slack(e) === 0) {
          inTree[w] = 1;
          tree[e] = 1;
          members.push(w);
        }
      }
    }
    if (members.length === n) break;
    let best = -1;
    for (let e = 0; e < E; e++) {
      if (inTree[src[e]] !== inTree[dst[e]] && (best < 0 || slack(e) < slack(best))) best = e;
    }
    if (best < 0) return; // not connected: the longest-path layers stay
    const delta = inTree[src[best]] ? slack(best) : -slack(best);
    for (const v of members) rank[v] += delta;
    // The edges that became tight bring their outer ends in; the tree grows on from those.
    for (let e = 0; e < E; e++) {
      if (inTree[src[e]] === inTree[dst[e]] || slack(e) !== 0) continue;
      const w = inTree[src[e]] ? dst[e] : src[e];
      if (inTree[w]) continue;
      inTree[w] = 1;
      tree[e] = 1;
      members.push(w);
    }
  }

  // The tree hangs from node 0: each node's parent edge and how many nodes hang from it (itself
  // too). The cut value of each tree edge: the edges from its tail's side to its head's side,
  // less those back, once it is cut. Each node's tree edges are kept as the tree changes, so
  // walks of the tree read only the tree, in the same order every time.
  const parentEdge = new Int32Array(n).fill(-1);
  const below = new Int32Array(n).fill(1);
  const cut = new Float64Array(E);
  const stack = new Int32Array(n);
  const next = new Int32Array(n);
  const treeEdges = Array.from({ length: n }, () => []);
  for (let e = 0; e < E; e++) {
    if (!tree[e]) continue;
    treeEdges[src[e]].push(e);
    treeEdges[dst[e]].push(e);
  }
  const parentOf = (v) => (parentEdge[v] < 0 ? -1 : other(parentEdge[v], v));
  const mark = new Int32Array(n).fill(-1);
  const side = new Int32Array(n);
  /**
   * Lists the nodes hanging from root, not through edge `skip`, in postorder (each node's
   * tree edges in their order), marks them with `stamp` and sets their parent edges; how many.
   */
  const listUnder = (root, skip, stamp) => {
    let top = 0;
    let count = 0;
    stack[top++] = root;
    next[root] = 0;
    while (top > 0) {
      const v = stack[top - 1];
      const list = treeEdges[v];
      if (next[v] < list.length) {
        const e = list[next[v]++];
        if (e === parentEdge[v] || e === skip) continue;
        const w = other(e, v);
        parentEdge[w] = e;
        next[w] = 0;
        stack[top++] = w;
      } else {
        top--;
        mark[v] = stamp;
        side[count++] = v;
      }
    }
    return count;
  };
  listUnder(0, -1, -1);
  for (let i = 0; i < n; i++) {
    const v = side[i];
    const pe = parentEdge[v];
    if (pe < 0) continue;
    below[other(pe, v)] += below[v];
    const childIsTail = src[pe] === v;
    let value = 1;
    for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
      const e = incident.items[k];
      if (e === pe) continue;
      // Does e run the way of the tree edge (from the tail's side to the head's side)?
      const sameWay = (src[e] === v) === childIsTail;
      value += sameWay ? 1 : -1;
      if (tree[e]) value += sameWay ? -cut[e] : cut[e];
    }
    cut[pe] = value;
  }
  // The round that last marked each node on its way up to the root (where two paths meet).
  const climbed = new Int32Array(n).fill(-1);
  let from = 0;
  for (let round = 0; round < rounds; round++) {
    // A tree edge whose cut value is negative: cutting it and adding an edge back across
    // shortens the edges.
    // Of the first few found (from where the last search stopped), the most negative.
    let leave = -1;
    let found = 0;
    for (let k = 0; k < n && found < SEARCH; k++) {
      const v = (from + k) % n;
      if (parentEdge[v] >= 0 && cut[parentEdge[v]] < 0) {
        found++;
        if (leave < 0 || cut[parentEdge[v]] < cut[parentEdge[leave]]) leave = v;
        from = v + 1;
      }
    }
    if (leave < 0) break;
    const e0 = parentEdge[leave];
    // The entering edge crosses the cut the other way, with the least slack. Every edge across
    // the cut has one end on each side, so only the smaller side (the nodes under `leave`, or
    // the rest) is listed, marked with the round and read. Of equally slack edges, the first
    // met in the subtree's postorder when it is the smaller side, else the lowest numbered:
    // these ties decide which of equally short layerings comes out, and so the drawing.
    const childIsTail = src[e0] === leave;
    const sizeA = below[leave];
    const smallIsA = 2 * sizeA < n;
    const size = smallIsA ? listUnder(leave, e0, round) : listUnder(0, e0, round);
    const inA = (v) => (mark[v] === round) === smallIsA;
    let enter = -1;
    let least = Infinity;
    // No slack is below 0: where the first such edge is the answer, the first tight one ends
    // the search.
    const firstWins = smallIsA;
    for (let i = 0; i < size && !(firstWins && least === 0); i++) {
      const v = side[i];
      for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
        const e = incident.items[k];
        if (tree[e]) continue;
        const s = inA(src[e]);
        if (s === inA(dst[e]) || s === childIsTail) continue;
        const sl = slack(e);
        if (sl < least || (!firstWins && sl === least && e < enter)) {
          least = sl;
          enter = e;
        }
      }
    }
    if (enter < 0) break;
    // The side under `leave` moves so the entering edge is tight (or the rest the other way:
    // only differences count).
    const delta = inA(src[enter]) ? least : -least;
    if (delta !== 0) for (let i = 0; i < size; i++) rank[side[i]] += smallIsA ? delta : -delta;
    // The cut values on the cycle the entering edge closes change by the leaving edge's: up
    // from each of its ends to where the two paths meet.
    const cv = cut[e0];
    for (let v = src[enter]; v >= 0; v = parentOf(v)) climbed[v] = round;
    let meet = dst[enter];
    while (climbed[meet] !== round) meet = parentOf(meet);
    for (let v = src[enter]; v !== meet; v = parentOf(v)) {
      const e = parentEdge[v];
      cut[e] += v === src[e] ? cv : -cv;
    }
    for (let v = dst[enter]; v !== meet; v = parentOf(v)) {
      const e = parentEdge[v];
      cut[e] += v === src[e] ? -cv : cv;
    }
    cut[enter] = -cv;
    cut[e0] = 0;
    tree[e0] = 0;
    tree[enter] = 1;
    for (const v of [src[e0], dst[e0]]) treeEdges[v].splice(treeEdges[v].indexOf(e0), 1);
    treeEdges[src[enter]].push(enter);
    treeEdges[dst[enter]].push(enter);
    // The subtree under `leave` hangs from the entering edge now, at its end on that side.
    rehang(parentEdge, below, other, leave, other(e0, leave), enter, inA(src[enter]) ? src[enter] : dst[enter], sizeA);
  }
}

/**
 * The layered graph with one link a layer: vertices are the nodes, then one placeholder per
 * layer that a long edge passes. Edge i's chain of vertices from src to dst is
 * chainItems[chainStart[i] .. chainStart[i+1]); up and down list each vertex's neighbours in
 * the layer left and right of it.
 */
export function splitLongEdges(n, src, dst, nodeLayer, layerCount) {
  const E = src.length;
  const chainStart = new Int32Array(E + 1);
  for (let i = 0; i < E; i++) chainStart[i + 1] = chainStart[i] + nodeLayer[dst[i]] - nodeLayer[src[i]] + 1;
  const total = n + chainStart[E] - 2 * E;
  const chainItems = new Int32Array(chainStart[E]);
  const layerOf = new Int32Array(total);
  layerOf.set(nodeLayer);
  const links = chainStart[E] - E;
  const linkA = new Int32Array(links); // left end of each link between neighbouring layers
  const linkB = new Int32Array(links); // its right end
  let next = n;
  let link = 0;
  for (let i = 0; i < E; i++) {
    let at = chainStart[i];
    chainItems[at++] = src[i];
    let prev = src[i];
    for (let l = nodeLayer[src[i]] + 1; l < nodeLayer[dst[i]]; l++) {
      const d = next++;
      layerOf[d] = l;
      chainItems[at++] = d;
      linkA[link] = prev;
      linkB[link++] = d;
      prev = d;
    }
    chainItems[at] = dst[i];
    linkA[link] = prev;
    linkB[link++] = dst[i];
  }
  return {
    n,
    E,
    src,
    dst,
    total,
    layerCount,
    nodeLayer,
    layerOf,
    chainStart,
    chainItems,
    down: adjacency(total, linkA, linkB),
    up: adjacency(total, linkB, linkA),
  };
}
