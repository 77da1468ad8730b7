// The graph as the phases read it: edges kept once, adjacency lists in flat arrays, and the
// connected groups.

/**
 * Keeps each [from, to] once, drops self references and indices out of range; given[e] is
 * the index among `edges` of kept edge e.
 */
export function cleanEdges(n, edges) {
  const from = [];
  const to = [];
  const given = [];
  const seen = new Set();
  edges.forEach(([a, b], e) => {
    if (!(a >= 0 && a < n && b >= 0 && b < n) || a === b) return;
    const k = a * n + b;
    if (seen.has(k)) return;
    seen.add(k);
    from.push(a);
    to.push(b);
    given.push(e);
  });
  return { from: Int32Array.from(from), to: Int32Array.from(to), given };
}

/** Adjacency as offsets into one array: list of v is items[start[v] .. start[v+1]). */
export function adjacency(n, keys, values) {
  const start = new Int32Array(n + 1);
  for (let i = 0; i < keys.length; i++) start[keys[i] + 1]++;
  for (let v = 0; v < n; v++) start[v + 1] += start[v];
  const fill = start.slice(0, n);
  const items = new Int32Array(keys.length);
  for (let i = 0; i < keys.length; i++) items[fill[keys[i]]++] = values[i];
  return { start, items };
}

/** Every edge at both its ends: the edges at v are items[start[v] .. start[v+1]), in edge order. */
export function incidence(n, a, b) {
  const E = a.length;
  const ends = new Int32Array(2 * E);
  const endEdge = new Int32Array(2 * E);
  for (let e = 0; e < E; e++) {
    ends[2 * e] = a[e];
    ends[2 * e + 1] = b[e];
    endEdge[2 * e] = endEdge[2 * e + 1] = e;
  }
  return adjacency(n, ends, endEdge);
}

/**
 * A network simplex's spanning tree after a swap, kept as each vertex's parent edge and how
 * many vertices hang from it (itself too): the subtree under `child` (`size` vertices), cut
 * from `parent`, hangs from edge `enter` at its end `inner` now. The path from `inner` up to
 * `child` turns round; the rest loses the subtree above its old parent and gains it above its
 * new one. other(e, v): e's end that is not v.
 */
export function rehang(parentEdge, below, other, child, parent, enter, inner, size) {
  const up = (v) => (parentEdge[v] < 0 ? -1 : other(parentEdge[v], v));
  for (let v = parent; v >= 0; v = up(v)) below[v] -= size;
  for (let v = other(enter, inner); v >= 0; v = up(v)) below[v] += size;
  let prevEdge = enter;
  let before = 0;
  for (let v = inner; ; ) {
    const was = parentEdge[v];
    parentEdge[v] = prevEdge;
    const held = below[v];
    below[v] = size - before;
    before = held;
    if (v === child) break;
    prevEdge = was;
    v = other(was, v);
  }
}

/** 0, 1, ..., count - 1, as the edge ids of adjacency lists of edges (a plain loop: Int32Array.from over a length is many times slower). */
export function identity(count) {
  const a = new Int32Array(count);
  for (let i = 0; i < count; i++) a[i] = i;
  return a;
}
export const edgeIds = identity;

/**
 * Connected groups, numbered by their first node: groupOf[v], the members of each group in
 * node order, local[v] (v's index among its group's members) and each group's edges in order.
 */
export function connectedGroups(n, from, to) {
  const parent = identity(n);
  const find = (v) => {
    while (parent[v] !== v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (let e = 0; e < from.length; e++) {
    const a = find(from[e]);
    const b = find(to[e]);
    if (a !== b) parent[Math.max(a, b)] = Math.min(a, b);
  }
  const groupOf = new Int32Array(n);
  const members = [];
  const local = new Int32Array(n);
  const rootGroup = new Map();
  for (let v = 0; v < n; v++) {
    const r = find(v);
    let g = rootGroup.get(r);
    if (g === undefined) {
      g = members.length;
      rootGroup.set(r, g);
      members.push([]);
    }
    groupOf[v] = g;
    local[v] = members[g].length;
    members[g].push(v);
  }
  const edgesOf = members.map(() => []);
  for (let e = 0; e < from.length; e++) edgesOf[groupOf[from[e]]].push(e);
  return { groupOf, members, local, edgesOf };
}
