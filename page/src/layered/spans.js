// The least weighted sum of spans under difference constraints: values r[v] with
// r[head[e]] - r[tail[e]] >= minlen[e] for every edge e, and the sum of weight[e] times
// (r[head[e]] - r[tail[e]]) as small as it can be. Network simplex (Gansner, Koutsofios, North
// and Vo): a spanning tree of tight edges, and rounds that swap a tree edge whose cut says the
// sum would shrink for the slack edge that closes the cut again. The placement uses it for
// the places along the layers, where it straightens long edges and shortens edges at once.
import { adjacency, identity, incidence, rehang } from './graph.js';

// How many tree edges with a negative cut a round takes from the queue and compares before it
// picks one: fewer rounds than the first one, at little cost.
const SEARCH = 5;

/**
 * rank: a feasible start (Float64Array, changed in place; values that differ by whole or half
 * units keep the sums exact). The graph must be connected. Stops after `rounds` swaps at most:
 * every round leaves a feasible answer, so a cut short run is only less good. root: where the
 * tree hangs from (a vertex joined to many, so the paths from it are short).
 */
export function shortestSpans(count, tail, head, minlen, weight, rank, rounds, root = 0) {
  const E = tail.length;
  const incident = incidence(count, tail, head);
  // The edges into and out of each vertex, for the search of an entering edge.
  const ids = identity(E);
  const into = adjacency(count, head, ids);
  const outOf = adjacency(count, tail, ids);
  // Each vertex's weight leaving minus weight entering: a subtree's sum is the weight leaving
  // it minus the weight entering it, which gives every cut value in one pass.
  const net = new Float64Array(count);
  for (let e = 0; e < E; e++) {
    net[tail[e]] += weight[e];
    net[head[e]] -= weight[e];
  }
  const tree = new Uint8Array(E);
  if (!tightTree(count, tail, head, minlen, incident, rank, tree, root)) return rank;

  // The tree's edges at each vertex, in the room its incident edges take (a tree edge is one
  // of them), so walks of the tree see the tree alone. treeSlot[2e] is where tree edge e sits
  // in its tail's list, treeSlot[2e + 1] in its head's: leaving takes it out in one step, the
  // last of the list put in its place.
  const treeItems = new Int32Array(incident.items.length);
  const treeCount = new Int32Array(count);
  const treeSlot = new Int32Array(2 * E);
  const joinTree = (e) => {
    treeItems[(treeSlot[2 * e] = incident.start[tail[e]] + treeCount[tail[e]]++)] = e;
    treeItems[(treeSlot[2 * e + 1] = incident.start[head[e]] + treeCount[head[e]]++)] = e;
  };
  const dropAt = (v, slot) => {
    const last = incident.start[v] + --treeCount[v];
    const moved = treeItems[last];
    treeItems[slot] = moved;
    treeSlot[2 * moved + (tail[moved] === v ? 0 : 1)] = slot;
  };
  const leaveTree = (e) => {
    dropAt(tail[e], treeSlot[2 * e]);
    dropAt(head[e], treeSlot[2 * e + 1]);
  };
  for (let e = 0; e < E; e++) if (tree[e]) joinTree(e);
  // The end of e that is not v. The walks below, the hottest loops, write it out as
  // tail[e] ^ head[e] ^ v (v is one of the two), which needs no branch.
  const other = (e, v) => (tail[e] === v ? head[e] : tail[e]);

  // The tree hangs from root: each vertex's tree edge to its parent, and each tree edge's cut
  // value (the weight from its tail's side to its head's side less the weight back; negative:
  // moving one side shortens the sum), first from the subtrees' sums of net.
  const parentEdge = new Int32Array(count).fill(-1);
  const cut = new Float64Array(E);
  // How many vertices hang from each (itself too): a round knows which side is smaller
  // without walking both.
  const below = new Int32Array(count).fill(1);
  {
    const order = [root];
    for (let k = 0; k < order.length; k++) {
      const v = order[k];
      for (let j = incident.start[v]; j < incident.start[v] + treeCount[v]; j++) {
        const e = treeItems[j];
        if (e === parentEdge[v]) continue;
        parentEdge[other(e, v)] = e;
        order.push(other(e, v));
      }
    }
    const sum = net.slice();
    for (let k = order.length - 1; k > 0; k--) {
      const v = order[k];
      const e = parentEdge[v];
      cut[e] = tail[e] === v ? sum[v] : -sum[v];
      sum[other(e, v)] += sum[v];
      below[other(e, v)] += below[v];
    }
  }

  // Each round splits the tree at the leaving edge and walks only the smaller side (the
  // child's subtree or the rest): that side alone is searched and moved. The queue is the list
  // of its vertices, the mark (the round) says who is in.
  const mark = new Int32Array(count).fill(-1);
  const small = new Int32Array(count);
  const climbed = new Int32Array(count).fill(-1); // the round that last climbed from a vertex
  // The tree edges whose cut may be negative, first in first out, each at most once: all of
  // them at first, then those a round's cut updates turn negative.
  const waiting = new Int32Array(E);
  const queued = new Uint8Array(E);
  let first = 0;
  let queueLength = 0;
  const wait = (e) => {
    if (queued[e]) return;
    queued[e] = 1;
    waiting[(first + queueLength++) % E] = e;
  };
  for (let e = 0; e < E; e++) if (tree[e] && cut[e] < 0) wait(e);
  const held = new Int32Array(SEARCH);
  for (let round = 0; round < rounds; round++) {
    // The most negative of the next SEARCH that still are; the others wait again.
    let taken = 0;
    while (queueLength > 0 && taken < SEARCH) {
      const e = waiting[first];
      first = first + 1 === E ? 0 : first + 1;
      queueLength--;
      queued[e] = 0;
      if (tree[e] && cut[e] < 0) held[taken++] = e;
    }
    if (taken === 0) break;
    let leave = held[0];
    for (let k = 1; k < taken; k++) if (cut[held[k]] < cut[leave]) leave = held[k];
    for (let k = 0; k < taken; k++) if (held[k] !== leave) wait(held[k]);
    // Side A is the child's subtree, side B the rest.
    const c = parentEdge[tail[leave]] === leave ? tail[leave] : head[leave];
    const p = other(leave, c);
    const sizeA = below[c];
    const smallIsA = 2 * sizeA <= count;
    small[0] = smallIsA ? c : p;
    mark[small[0]] = round;
    let size = 1;
    for (let k = 0; k < size; k++) {
      const v = small[k];
      for (let j = incident.start[v], last = j + treeCount[v]; j < last; j++) {
        const e = treeItems[j];
        const w = tail[e] ^ head[e] ^ v;
        if (e !== leave && mark[w] !== round) {
          mark[w] = round;
          small[size++] = w;
        }
      }
    }
    // The entering edge runs from the leaving edge's head side into its tail side, so the cut
    // closes again; the least slack one, so nothing else goes infeasible (the first that is
    // tight ends the search: none has less).
    const smallHasTail = mark[tail[leave]] === round;
    const { start: at, items } = smallHasTail ? into : outOf;
    const far = smallHasTail ? tail : head;
    let enter = -1;
    let least = Infinity;
    for (let k = 0; k < size && least > 0; k++) {
      const v = small[k];
      for (let j = at[v], last = at[v + 1]; j < last; j++) {
        const e = items[j];
        if (tree[e] || mark[far[e]] === round) continue;
        const s = rank[head[e]] - rank[tail[e]] - minlen[e];
        if (s < least) {
          least = s;
          enter = e;
          if (s <= 0) break;
        }
      }
    }
    if (enter < 0) break;
    // The tail side moves by -least, or the head side by least: the small side moves.
    if (least !== 0) {
      const by = smallHasTail ? -least : least;
      for (let k = 0; k < size; k++) rank[small[k]] += by;
    }
    // The cut values on the cycle the entering edge closes change by the leaving edge's: up
    // from the entering edge's tail adding where the path runs with the tree edge, up from its
    // head the other way round, to where the two paths meet.
    const delta = cut[leave];
    for (let v = tail[enter]; v >= 0; v = parentEdge[v] < 0 ? -1 : tail[parentEdge[v]] ^ head[parentEdge[v]] ^ v) climbed[v] = round;
    let meet = head[enter];
    while (climbed[meet] !== round) meet = tail[parentEdge[meet]] ^ head[parentEdge[meet]] ^ meet;
    for (let v = tail[enter]; v !== meet; ) {
      const e = parentEdge[v];
      cut[e] += v === tail[e] ? delta : -delta;
      if (cut[e] < 0) wait(e);
      v = other(e, v);
    }
    for (let v = head[enter]; v !== meet; ) {
      const e = parentEdge[v];
      cut[e] -= v === tail[e] ? delta : -delta;
      if (cut[e] < 0) wait(e);
      v = other(e, v);
    }
    cut[enter] = -delta;
    // The child's side hangs from the entering edge now: the parents on the path from its end
    // there up to the child turn round.
    const tailInA = smallIsA === (mark[tail[enter]] === round);
    rehang(parentEdge, below, other, c, p, enter, tailInA ? tail[enter] : head[enter], sizeA);
    tree[leave] = 0;
    tree[enter] = 1;
    leaveTree(leave);
    joinTree(enter);
  }
  return rank;
}

/**
 * A spanning tree of tight edges (in `tree`): grown over tight edges, and where it stops, the
 * vertices outside it shifted so the least slack edge between the two becomes tight (of equal
 * ones, the one met first going through the outside vertices and their edges in order). False
 * if not connected. The edges between the tree and the rest wait in two heaps, by the side
 * their outside end is on: a shift of the outside changes the slack of all edges of one heap by
 * the same amount, so each heap keeps its order and only the shift is summed. Each vertex
 * outside has moved by that sum, added when it joins.
 */
function tightTree(count, tail, head, minlen, incident, rank, tree, root) {
  const inTree = new Uint8Array(count);
  const members = [root];
  inTree[root] = 1;
  let grown = 0;
  let shift = 0; // how far every vertex outside the tree has moved
  const outsideHead = new EdgeHeap(); // edges whose head is outside: slack grows with the shift
  const outsideTail = new EdgeHeap(); // edges whose tail is outside: slack shrinks with it
  const join = (v) => {
    inTree[v] = 1;
    rank[v] += shift;
    members.push(v);
  };
  const at = (v) => (inTree[v] ? rank[v] : rank[v] + shift);
  // Where each edge sits in the incident list of its tail (2e) and of its head (2e + 1).
  const slot = new Int32Array(2 * tail.length);
  for (let v = 0; v < count; v++) {
    for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
      const e = incident.items[k];
      slot[2 * e + (head[e] === v ? 1 : 0)] = k;
    }
  }
  for (;;) {
    for (; grown < members.length; grown++) {
      const v = members[grown];
      for (let k = incident.start[v]; k < incident.start[v + 1]; k++) {
        const e = incident.items[k];
        const w = tail[e] === v ? head[e] : tail[e];
        if (inTree[w]) continue;
        const s = at(head[e]) - at(tail[e]) - minlen[e];
        if (s === 0) {
          tree[e] = 1;
          join(w);
        } else {
          // Kept by slack, then by its outside end and its place in that end's list: of equal
          // ones, the first a walk through the outside vertices and their edges meets.
          if (w === head[e]) outsideHead.push(s - shift, w, slot[2 * e + 1], e);
          else outsideTail.push(s + shift, w, slot[2 * e], e);
        }
      }
    }
    if (members.length === count) return true;
    outsideHead.drop(inTree);
    outsideTail.drop(inTree);
    const hasHead = outsideHead.size > 0;
    const hasTail = outsideTail.size > 0;
    if (!hasHead && !hasTail) return false;
    let fromHead = hasHead;
    if (hasHead && hasTail) {
      const a = outsideHead.topKey() + shift;
      const b = outsideTail.topKey() - shift;
      fromHead = a < b || (a === b && (outsideHead.topVertex() < outsideTail.topVertex() || (outsideHead.topVertex() === outsideTail.topVertex() && outsideHead.topPlace() < outsideTail.topPlace())));
    }
    const heap = fromHead ? outsideHead : outsideTail;
    const least = fromHead ? heap.topKey() + shift : heap.topKey() - shift;
    const best = heap.topEdge();
    heap.pop();
    // The vertices outside move so that edge becomes tight (as if the tree moved the other
    // way); its outer end joins, and the tree grows on from it.
    shift += fromHead ? -least : least;
    tree[best] = 1;
    join(fromHead ? head[best] : tail[best]);
  }
}


/**
 * A binary heap of edges, least first by key, then by vertex, then by place: the edges waiting
 * between a growing tree and the rest (tightTree), each with its outside end.
 */
class EdgeHeap {
  constructor() {
    this.key = [];
    this.vertex = [];
    this.place = [];
    this.edge = [];
    this.size = 0;
  }

  before(i, j) {
    const { key, vertex, place } = this;
    return key[i] < key[j] || (key[i] === key[j] && (vertex[i] < vertex[j] || (vertex[i] === vertex[j] && place[i] < place[j])));
  }

  swap(i, j) {
    swapItems(this.key, i, j);
    swapItems(this.vertex, i, j);
    swapItems(this.place, i, j);
    swapItems(this.edge, i, j);
  }

  push(key, vertex, place, edge) {
    let i = this.size++;
    this.key[i] = key;
    this.vertex[i] = vertex;
    this.place[i] = place;
    this.edge[i] = edge;
    while (i > 0) {
      const parent = (i - 1) >> 1;
      if (!this.before(i, parent)) break;
      this.swap(i, parent);
      i = parent;
    }
  }

  pop() {
    const last = --this.size;
    if (last > 0) this.swap(0, last);
    let i = 0;
    for (;;) {
      const a = 2 * i + 1;
      const b = a + 1;
      let least = i;
      if (a < last && this.before(a, least)) least = a;
      if (b < last && this.before(b, least)) least = b;
      if (least === i) return;
      this.swap(i, least);
      i = least;
    }
  }

  /** Pops the edges whose outside end has joined the tree since they were pushed. */
  drop(inTree) {
    while (this.size > 0 && inTree[this.vertex[0]]) this.pop();
  }

  topKey() {
    return this.key[0];
  }

  topVertex() {
    return this.vertex[0];
  }

  topPlace() {
    return this.place[0];
  }

  topEdge() {
    return this.edge[0];
  }
}

function swapItems(list, i, j) {
  const t = list[i];
  list[i] = list[j];
  list[j] = t;
}
