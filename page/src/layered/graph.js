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
