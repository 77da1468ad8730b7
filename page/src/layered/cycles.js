// Phase 1, cycles: which edges to turn round so the rest has no cycle, turning few of them so a
// cyclic graph keeps few layers.
import { adjacency, edgeIds } from './graph.js';

/**
 * Which edges to turn round so the rest has no cycle: those that point backwards in the greedy
 * order of Eades, Lin and Smyth (nodes nothing depends on first, nodes that depend on nothing
 * last, otherwise the node with the most outgoing over incoming edges next).
 */
export function backEdges(n, from, to) {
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
  // deep into the graph and make a long chain of layers).
  const buckets = Array.from({ length: 2 * n + 1 }, () => []);
  const heads = new Int32Array(2 * n + 1);
  let top = 0;
  const file = (v) => {
    if (outdeg[v] === 0) sinks.push(v);
    else if (indeg[v] === 0) sources.push(v);
    else {
      const d = outdeg[v] - indeg[v] + n;
      buckets[d].push(v);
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
      while (heads[top] < bucket.length) {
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
