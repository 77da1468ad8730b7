// Phase 1, cycles: which edges to turn round so the rest has no cycle, turning few of them so a
// cyclic graph keeps few layers.
import { adjacency, edgeIds, incidence } from './graph.js';

/**
 * Which edges to turn round so the rest has no cycle. Which edge of a cycle turns decides how
 * long the longest path is, and so the number of layers: of four answers (the greedy order
 * below, the same on the graph read backwards, and the edges back up a depth-first walk either
 * way), of those that turn no more edges than the greedy one, the one that leaves the fewest
 * layers, then the fewest turned edges, then the first; and then within each small cycle, the
 * order of its nodes that leaves the fewest layers on the same terms. An edge drawn backwards
 * costs more than a layer, so no answer turns more edges than the greedy one. Only for groups
 * of up to CHOICE_LIMIT nodes.
 */
export function backEdges(n, from, to) {
  const greedy = greedyBackEdges(n, from, to);
  let turned = 0;
  for (let e = 0; e < greedy.length; e++) turned += greedy[e];
  if (turned === 0 || n > CHOICE_LIMIT) return greedy;
  let best = null;
  const judge = judgeOf(n, from, to);
  for (const reversed of [greedy, greedyBackEdges(n, to, from), walkBackEdges(n, from, to), walkBackEdges(n, to, from)]) {
    const { layers, count } = judge(reversed);
    if (!best || (count <= turned && (layers < best.layers || (layers === best.layers && count < best.count)))) best = { reversed, layers, count, most: turned };
  }
  return orderSmallCycles(n, from, to, best, judge);
}

// Larger groups keep the greedy answer: on a real graph of 1,287 nodes another answer left 19
// layers instead of 21 but half as many crossings again, as the order phase, which has less
// time per vertex there, found a worse order; and which answer wins flips when one node goes.
const CHOICE_LIMIT = 300;

/**
 * Judges choices of turned edges: the longest-path layers (as layers.js counts them) and the
 * turned edges of one choice. Its lists and counts are made once, as a small cycle's every
 * order is judged on the whole group.
 */
function judgeOf(n, from, to) {
  const E = from.length;
  const incident = incidence(n, from, to);
  const outdegree = new Int32Array(n);
  const height = new Int32Array(n);
  const queue = new Int32Array(n);
  return (reversed) => {
    outdegree.fill(0);
    height.fill(0);
    let count = 0;
    for (let e = 0; e < E; e++) {
      outdegree[reversed[e] ? to[e] : from[e]]++;
      count += reversed[e];
    }
    // Heights from the nodes that depend on nothing, each node once all it depends on is done.
    let tail = 0;
    for (let v = 0; v < n; v++) if (outdegree[v] === 0) queue[tail++] = v;
    let top = 0;
    for (let head = 0; head < tail; head++) {
      const v = queue[head];
      for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
        const e = incident.items[k];
        const turned = reversed[e];
        if ((turned ? from[e] : to[e]) !== v) continue;
        const u = turned ? to[e] : from[e];
        if (height[v] + 1 > height[u]) height[u] = height[v] + 1;
        if (--outdegree[u] === 0) queue[tail++] = u;
      }
    }
    for (let v = 0; v < n; v++) top = Math.max(top, height[v]);
    return { layers: n ? top + 1 : 0, count };
  };
}

// Strongly connected groups of up to this many nodes get every order of their nodes tried.
const SMALL_CYCLE = 5;

/**
 * Within each small strongly connected group (nodes that reach each other) in turn, the order
 * of its nodes whose backward edges, turned, leave the fewest layers and then the fewest turned
 * edges, turning no more edges in all than best.most; the rest of the choice stays.
 */
function orderSmallCycles(n, from, to, best, judge) {
  const { group, size } = strongGroups(n, from, to);
  const inside = new Map();
  for (let e = 0; e < from.length; e++) {
    const g = group[from[e]];
    if (g !== group[to[e]] || size[g] > SMALL_CYCLE) continue;
    if (!inside.has(g)) inside.set(g, []);
    inside.get(g).push(e);
  }
  const reversed = best.reversed.slice();
  let { layers, count } = best;
  const rank = new Int32Array(n);
  for (const edges of inside.values()) {
    const nodes = [...new Set(edges.flatMap((e) => [from[e], to[e]]))];
    let keep = edges.map((e) => reversed[e]);
    for (const order of permutations(nodes)) {
      order.forEach((v, i) => (rank[v] = i));
      for (const e of edges) reversed[e] = rank[from[e]] > rank[to[e]] ? 1 : 0;
      const j = judge(reversed);
      if (j.count <= best.most && (j.layers < layers || (j.layers === layers && j.count < count))) {
        ({ layers, count } = j);
        keep = edges.map((e) => reversed[e]);
      }
    }
    edges.forEach((e, i) => (reversed[e] = keep[i]));
  }
  return reversed;
}

function* permutations(items) {
  if (items.length <= 1) {
    yield items.slice();
    return;
  }
  for (let i = 0; i < items.length; i++) {
    const rest = items.slice(0, i).concat(items.slice(i + 1));
    for (const p of permutations(rest)) yield [items[i], ...p];
  }
}

/** Strongly connected groups (Tarjan, without recursion): each node's group and each group's size. */
function strongGroups(n, from, to) {
  const outs = adjacency(n, from, to);
  const index = new Int32Array(n).fill(-1);
  const low = new Int32Array(n);
  const onStack = new Uint8Array(n);
  const group = new Int32Array(n);
  const size = [];
  const held = [];
  const path = [];
  const next = new Int32Array(n);
  let counter = 0;
  for (let root = 0; root < n; root++) {
    if (index[root] >= 0) continue;
    path.push(root);
    index[root] = low[root] = counter++;
    next[root] = outs.start[root];
    held.push(root);
    onStack[root] = 1;
    while (path.length) {
      const v = path[path.length - 1];
      if (next[v] < outs.start[v + 1]) {
        const w = outs.items[next[v]++];
        if (index[w] < 0) {
          index[w] = low[w] = counter++;
          next[w] = outs.start[w];
          held.push(w);
          onStack[w] = 1;
          path.push(w);
        } else if (onStack[w]) low[v] = Math.min(low[v], index[w]);
        continue;
      }
      path.pop();
      if (path.length) low[path[path.length - 1]] = Math.min(low[path[path.length - 1]], low[v]);
      if (low[v] === index[v]) {
        let w;
        let count = 0;
        do {
          w = held.pop();
          onStack[w] = 0;
          group[w] = size.length;
          count++;
        } while (w !== v);
        size.push(count);
      }
    }
  }
  return { group, size };
}

/** The edges that lead back to a node still open on a depth-first walk, from the nodes in order. */
function walkBackEdges(n, from, to) {
  const E = from.length;
  const outs = adjacency(n, from, edgeIds(E));
  const state = new Uint8Array(n); // 0 not reached, 1 open, 2 done
  const next = new Int32Array(n);
  const stack = new Int32Array(n);
  const reversed = new Uint8Array(E);
  for (let root = 0; root < n; root++) {
    if (state[root]) continue;
    let top = 0;
    stack[top++] = root;
    state[root] = 1;
    next[root] = outs.start[root];
    while (top > 0) {
      const v = stack[top - 1];
      if (next[v] === outs.start[v + 1]) {
        state[v] = 2;
        top--;
        continue;
      }
      const e = outs.items[next[v]++];
      const w = to[e];
      if (state[w] === 1) reversed[e] = 1;
      else if (state[w] === 0) {
        state[w] = 1;
        next[w] = outs.start[w];
        stack[top++] = w;
      }
    }
  }
  return reversed;
}

/**
 * The edges that point backwards in the greedy order of Eades, Lin and Smyth (nodes nothing
 * depends on first, nodes that depend on nothing last, otherwise the node with the most
 * outgoing over incoming edges next).
 */
function greedyBackEdges(n, from, to) {
  const E = from.length;
  const ids = edgeIds(E);
  const outs = adjacency(n, from, ids);
  const ins = adjacency(n, to, ids);
  const indeg = new Int32Array(n);
  const outdeg = new Int32Array(n);
  for (let e = 0; e < E; e++) {
    outdeg[from[e]]++;
    indeg[to[e]]++;
  }
  const removed = new Uint8Array(n);
  const rank = new Int32Array(n);
  let left = 0;
  let right = n - 1;
  const sinks = [];
  const sources = [];
  // Nodes by outgoing minus incoming edges; each bucket taken from its front, so of equal
  // nodes the one filed first goes first (taking the last filed would follow one path
  // deep into the graph and make a long chain of layers). A bucket is made when first needed:
  // few of the 2n + 1 differences occur.
  const buckets = new Array(2 * n + 1);
  const heads = new Int32Array(2 * n + 1);
  let top = 0;
  const file = (v) => {
    if (outdeg[v] === 0) sinks.push(v);
    else if (indeg[v] === 0) sources.push(v);
    else {
      const d = outdeg[v] - indeg[v] + n;
      (buckets[d] || (buckets[d] = [])).push(v);
      if (d > top) top = d;
    }
  };
  for (let v = n - 1; v >= 0; v--) file(v);
  const remove = (v, atLeft) => {
    removed[v] = 1;
    rank[v] = atLeft ? left++ : right--;
    for (let k = outs.start[v]; k < outs.start[v + 1]; k++) {
      const w = to[outs.items[k]];
      if (!removed[w]) {
        indeg[w]--;
        file(w);
      }
    }
    for (let k = ins.start[v]; k < ins.start[v + 1]; k++) {
      const u = from[ins.items[k]];
      if (!removed[u]) {
        outdeg[u]--;
        file(u);
      }
    }
  };
  let done = 0;
  while (done < n) {
    if (sinks.length) {
      const v = sinks.pop();
      if (!removed[v]) {
        remove(v, false);
        done++;
      }
      continue;
    }
    if (sources.length) {
      const v = sources.pop();
      if (!removed[v] && indeg[v] === 0) {
        remove(v, true);
        done++;
      }
      continue;
    }
    // The node with the most outgoing over incoming edges (entries checked as taken).
    let v = -1;
    while (v < 0 && top >= 0) {
      const bucket = buckets[top];
      while (bucket && heads[top] < bucket.length) {
        const w = bucket[heads[top]++];
        if (!removed[w] && outdeg[w] - indeg[w] + n === top && outdeg[w] > 0 && indeg[w] > 0) {
          v = w;
          break;
        }
      }
      if (v < 0) top--;
    }
    if (v < 0) break;
    remove(v, true);
    done++;
  }
  const reversed = new Uint8Array(E);
  for (let e = 0; e < E; e++) reversed[e] = rank[from[e]] > rank[to[e]] ? 1 : 0;
  return reversed;
}

/** Every edge pointed the acyclic way (source left of target): src and dst of each edge. */
export function orient(from, to, reversed) {
  const E = from.length;
  const src = new Int32Array(E);
  const dst = new Int32Array(E);
  for (let i = 0; i < E; i++) {
    src[i] = reversed[i] ? to[i] : from[i];
    dst[i] = reversed[i] ? from[i] : to[i];
  }
  return { src, dst };
}
