// Phase 2, layers: the layer of each node, every edge pointing right, with the edges as short
// as they can be (network simplex, Gansner, Koutsofios, North and Vo), and then the long edges
// cut into one link a layer through placeholders.
import { adjacency, edgeIds, identity } from './graph.js';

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
  // Every edge at both its ends.
  const ends = new Int32Array(2 * E);
  for (let e = 0; e < E; e++) {
    ends[2 * e] = src[e];
    ends[2 * e + 1] = dst[e];
  }
  const endEdge = new Int32Array(2 * E);
  for (let k = 0; k < 2 * E; k++) endEdge[k] = k >> 1;
  const incident = adjacency(n, ends, endEdge);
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

  // The tree rooted at node 0: each node's parent edge, postorder number (lim) and the least
  // postorder number below it (low), so "w is under v" is low[v] <= lim[w] <= lim[v]. The cut
  // value of each tree edge: the edges from its tail's side to its head's side, less those
  // back, once it is cut.
  const parentEdge = new Int32Array(n).fill(-1);
  const lim = new Int32Array(n);
  const low = new Int32Array(n);
  const order = new Int32Array(n); // nodes by lim
  const cut = new Float64Array(E);
  const stack = new Int32Array(n);
  const next = new Int32Array(n);
  // Numbers the subtree under root (reached from its parent by edge up) from count on.
  // Each node's tree edges, kept as the tree changes, so numbering reads only the tree.
  const treeEdges = Array.from({ length: n }, () => []);
  for (let e = 0; e < E; e++) {
    if (!tree[e]) continue;
    treeEdges[src[e]].push(e);
    treeEdges[dst[e]].push(e);
  }
  const number = (root, up, count) => {
    let top = 0;
    stack[top++] = root;
    next[root] = 0;
    low[root] = count;
    parentEdge[root] = up;
    while (top > 0) {
      const v = stack[top - 1];
      const list = treeEdges[v];
      if (next[v] < list.length) {
        const e = list[next[v]++];
        if (e === parentEdge[v]) continue;
        const w = other(e, v);
        parentEdge[w] = e;
        low[w] = count;
        next[w] = 0;
        stack[top++] = w;
      } else {
        top--;
        lim[v] = count;
        order[count++] = v;
      }
    }
  };
  number(0, -1, 0);
  for (let i = 0; i < n; i++) {
    const v = order[i];
    const pe = parentEdge[v];
    if (pe < 0) continue;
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
  const under = (w, v) => low[v] <= lim[w] && lim[w] <= lim[v];
  // Walks up from v to the first node above w, changing the cut values on the way by cv.
  const climb = (v, w, cv, forward) => {
    while (!under(w, v)) {
      const e = parentEdge[v];
      cut[e] += (v === src[e]) === forward ? cv : -cv;
      v = lim[src[e]] > lim[dst[e]] ? src[e] : dst[e];
    }
    return v;
  };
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
    // The entering edge crosses the cut the other way, with the least slack.
    const childIsTail = src[e0] === leave;
    let enter = -1;
    const consider = (e) => {
      if (tree[e]) return;
      const s = under(src[e], leave);
      if (s === under(dst[e], leave) || s === childIsTail) return;
      if (enter < 0 || slack(e) < slack(enter)) enter = e;
    };
    // Every edge across the cut has one end under `leave`: a small side is read on its own.
    if (2 * (lim[leave] - low[leave] + 1) < n) {
      for (let i = low[leave]; i <= lim[leave]; i++) {
        const v = order[i];
        for (let k = incident.start[v]; k < incident.start[v + 1]; k++) consider(incident.items[k]);
      }
    } else for (let e = 0; e < E; e++) consider(e);
    if (enter < 0) break;
    // The side under `leave` moves so the entering edge is tight.
    const delta = under(src[enter], leave) ? slack(enter) : -slack(enter);
    if (delta !== 0) for (let i = low[leave]; i <= lim[leave]; i++) rank[order[i]] += delta;
    const cv = cut[e0];
    const top = climb(src[enter], dst[enter], cv, true);
    climb(dst[enter], src[enter], cv, false);
    cut[enter] = -cv;
    cut[e0] = 0;
    tree[e0] = 0;
    tree[enter] = 1;
    for (const v of [src[e0], dst[e0]]) treeEdges[v].splice(treeEdges[v].indexOf(e0), 1);
    treeEdges[src[enter]].push(enter);
    treeEdges[dst[enter]].push(enter);
    number(top, parentEdge[top], low[top]);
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
