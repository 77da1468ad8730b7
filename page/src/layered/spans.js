// The least weighted sum of spans under difference constraints: values r[v] with
// r[head[e]] - r[tail[e]] >= minlen[e] for every edge e, and the sum of weight[e] times
// (r[head[e]] - r[tail[e]]) as small as it can be. Network simplex (Gansner, Koutsofios, North
// and Vo): a spanning tree of tight edges, and rounds that swap a tree edge whose cut says the
// sum would shrink for the slack edge that closes the cut again. The placement uses it for
// the places along the layers, where it straightens long edges and shortens edges at once.
import { adjacency } from './graph.js';

// How many tree edges with a negative cut a round compares before it picks one.
const SEARCH = 30;

/**
 * rank: a feasible start (Float64Array, changed in place; values that differ by whole or half
 * units keep the sums exact). The graph must be connected. Stops after `rounds` swaps at most:
 * every round leaves a feasible answer, so a cut short run is only less good.
 */
export function shortestSpans(count, tail, head, minlen, weight, rank, rounds, root = 0) {
  const E = tail.length;
  const ends = new Int32Array(2 * E);
  const endEdge = new Int32Array(2 * E);
  for (let e = 0; e < E; e++) {
    ends[2 * e] = tail[e];
    ends[2 * e + 1] = head[e];
    endEdge[2 * e] = endEdge[2 * e + 1] = e;
  }
  const incident = adjacency(count, ends, endEdge);
  const slack = (e) => rank[head[e]] - rank[tail[e]] - minlen[e];
  // Each vertex's weight leaving minus weight entering: a subtree's sum is the weight leaving
  // it minus the weight entering it, which gives every cut value in one pass.
  const net = new Float64Array(count);
  for (let e = 0; e < E; e++) {
    net[tail[e]] += weight[e];
    net[head[e]] -= weight[e];
  }
  const tree = new Uint8Array(E);
  if (!tightTree(count, tail, head, incident, slack, rank, tree, root)) return rank;

  // The tree's edges at each vertex, in the room its incident edges take (a tree edge is one
  // of them), so renumbering walks the tree alone.
  const treeItems = new Int32Array(incident.items.length);
  const treeCount = new Int32Array(count);
  const joinTree = (e) => {
    treeItems[incident.start[tail[e]] + treeCount[tail[e]]++] = e;
    treeItems[incident.start[head[e]] + treeCount[head[e]]++] = e;
  };
  const leaveTree = (e) => {
    for (const v of [tail[e], head[e]]) {
      const last = incident.start[v] + --treeCount[v];
      for (let j = incident.start[v]; j < last; j++) if (treeItems[j] === e) treeItems[j] = treeItems[last];
    }
  };
  for (let e = 0; e < E; e++) if (tree[e]) joinTree(e);
  const parentEdge = new Int32Array(count).fill(-1);
  const low = new Int32Array(count);
  const lim = new Int32Array(count);
  const sum = new Float64Array(count);
  const stack = new Int32Array(count);
  const cursor = new Int32Array(count);
  const byLim = new Int32Array(count); // the vertex of each post-order number
  // Post-order numbers (lim) of the subtree from root, from low[root] on, the least in each
  // subtree (low), the tree edge to each vertex's parent, and each subtree's sum of net. A
  // swap changes only the subtree where its two edges' paths meet: that is all it renumbers.
  const number = (root) => {
    let depth = 0;
    let next = low[root];
    stack[0] = root;
    cursor[root] = incident.start[root];
    low[root] = next;
    sum[root] = net[root];
    while (depth >= 0) {
      const v = stack[depth];
      let pushed = false;
      while (cursor[v] < incident.start[v] + treeCount[v]) {
        const e = treeItems[cursor[v]++];
        if (e === parentEdge[v]) continue;
        const w = tail[e] === v ? head[e] : tail[e];
        parentEdge[w] = e;
        cursor[w] = incident.start[w];
        low[w] = next;
        sum[w] = net[w];
        stack[++depth] = w;
        pushed = true;
        break;
      }
      if (pushed) continue;
      lim[v] = next;
      byLim[next++] = v;
      if (depth > 0) sum[stack[depth - 1]] += sum[v];
      depth--;
    }
  };
  const parentOf = (v) => (tail[parentEdge[v]] === v ? head[parentEdge[v]] : tail[parentEdge[v]]);
  // The child end of tree edge e, and its cut value: the weight from its tail's side to its
  // head's side less the weight back. Negative: moving the child's side shortens the sum.
  const child = (e) => (parentEdge[tail[e]] === e ? tail[e] : head[e]);
  const cut = (e) => (child(e) === tail[e] ? sum[tail[e]] : -sum[head[e]]);

  low[root] = 0;
  number(root);
  let start = 0;
  let round = 0;
  for (; round < rounds; round++) {
    // The most negative cut of the first SEARCH negative ones from where the last search
    // stopped: fewer rounds than the first one found, and cheaper than the best of all.
    let leave = -1;
    let found = 0;
    for (let k = 0; k < E && found < SEARCH; k++) {
      const e = (start + k) % E;
      if (tree[e] && cut(e) < 0) {
        found++;
        if (leave < 0 || cut(e) < cut(leave)) leave = e;
        if (found === SEARCH) start = e + 1;
      }
    }
    if (leave < 0) break;
    const c = child(leave);
    const lo = low[c];
    const hi = lim[c];
    const inside = (v) => lo <= lim[v] && lim[v] <= hi;
    // The child's side is the leaving edge's tail side: an edge into it from outside closes the
    // cut again; else one out of it. The least slack one, so nothing else goes infeasible.
    // Every such edge touches the child's side: the smaller side's edges are searched.
    const tailInside = tail[leave] === c;
    let enter = -1;
    let least = Infinity;
    const look = (v) => {
      for (let j = incident.start[v]; j < incident.start[v + 1]; j++) {
        const e = incident.items[j];
        if (tree[e]) continue;
        const fits = tailInside ? inside(head[e]) && !inside(tail[e]) : inside(tail[e]) && !inside(head[e]);
        if (fits && slack(e) < least) {
          least = slack(e);
          enter = e;
        }
      }
    };
    if (2 * (hi - lo + 1) <= count) for (let l = lo; l <= hi; l++) look(byLim[l]);
    else {
      for (let l = 0; l < lo; l++) look(byLim[l]);
      for (let l = hi + 1; l < count; l++) look(byLim[l]);
    }
    if (enter < 0) break;
    const shift = tailInside ? -least : least;
    if (shift !== 0) for (let l = lo; l <= hi; l++) rank[byLim[l]] += shift;
    // The subtree where the paths from the entering edge's ends meet holds every change.
    let top = tail[enter];
    while (!(low[top] <= lim[head[enter]] && lim[head[enter]] <= lim[top])) top = parentOf(top);
    tree[leave] = 0;
    tree[enter] = 1;
    leaveTree(leave);
    joinTree(enter);
    number(top);
  }
  return rank;
}

/**
 * A spanning tree of tight edges (in `tree`): grown over tight edges, and where it stops, the
 * whole tree shifted so the least slack edge leaving it becomes tight. False if not connected.
 */
function tightTree(count, tail, head, incident, slack, rank, tree, root) {
  const E = tail.length;
  const inTree = new Uint8Array(count);
  const members = [root];
  inTree[root] = 1;
  let grown = 0;
  for (;;) {
    for (; grown < members.length; grown++) {
      const v = members[grown];
      for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
        const e = incident.items[k];
        const w = tail[e] === v ? head[e] : tail[e];
        if (!inTree[w] && slack(e) === 0) {
          inTree[w] = 1;
          tree[e] = 1;
          members.push(w);
        }
      }
    }
    if (members.length === count) return true;
    let best = -1;
    for (let e = 0; e < E; e++) {
      if (inTree[tail[e]] !== inTree[head[e]] && (best < 0 || slack(e) < slack(best))) best = e;
    }
    if (best < 0) return false;
    const delta = inTree[tail[best]] ? slack(best) : -slack(best);
    for (const v of members) rank[v] += delta;
    // The edges that became tight bring their outer ends in; the tree grows on from them.
    grown = 0;
  }
}
