// The graph's shape (which nodes, which dependency edges) and its layout: node boxes in layers
// from left to right, each node left of what it depends on (layered-layout.js, run off the
// page's thread by layout-engine.js).
import { runLayout, warmUp as warmEngine } from './layout-engine.js';
import { runSteps, STEP_NODES as STEP } from './steps.js';
import { SEEDED_MOST } from './layered-layout.js';

export { cancelLayout } from './layout-engine.js';

export const NODE_W = 190;
export const NODE_H = 58;

/** Starts the layout's worker and warms it with a made-up graph of the page's boxes. */
export const warmUp = () => warmEngine(NODE_W, NODE_H);

/**
 * The edges a graph's deps make, as node indices, and the node keys in order. Edges run
 * from a node to each of its dependencies in the graph (named by id, or else by key);
 * unknown dependencies, repeats and self references are left out.
 */
export function graphShape(nodes) {
  return runSteps(graphShapeSteps(nodes));
}

/** graphShape as steps: a generator that pauses (yields) after every STEP nodes. */
export function* graphShapeSteps(nodes) {
  const index = new Map();
  // Every id first: a key is looked up only where no node has that id.
  const byId = new Map();
  for (let i = 0; i < nodes.length; i++) {
    if (i % STEP === STEP - 1) yield;
    const n = nodes[i];
    index.set(n.key, i);
    if (n.id && !byId.has(n.id)) byId.set(n.id, n.key);
  }
  for (const n of nodes) if (!byId.has(n.key)) byId.set(n.key, n.key);
  const edges = [];
  const pairs = new Set();
  for (let i = 0; i < nodes.length; i++) {
    if (i % STEP === STEP - 1) yield;
    const n = nodes[i];
    for (const dep of n.deps) {
      const target = byId.get(dep);
      if (target === undefined || target === n.key) continue;
      const j = index.get(target);
      const pair = i * nodes.length + j;
      if (pairs.has(pair)) continue;
      pairs.add(pair);
      edges.push([i, j]);
    }
  }
  return { keys: nodes.map((n) => n.key), edges, sorted: null };
}

/**
 * Whether two node lists, as listed, have the same keys, ids and deps in the same order: all
 * that graphShape reads, so their shapes are the same. A refresh from the tool usually lists
 * its graph so, and is then known to keep the shape on screen without building its own.
 */
export function sameLinks(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x.key !== y.key || x.id !== y.id || x.deps.length !== y.deps.length) return false;
    for (let d = 0; d < x.deps.length; d++) if (x.deps[d] !== y.deps[d]) return false;
  }
  return true;
}

/** Two graphs with the same node keys and the same edges, in whatever order. */
export function sameShape(a, b) {
  if (a.keys.length !== b.keys.length || a.edges.length !== b.edges.length) return false;
  // A refresh usually lists the nodes and their deps in the same order: compared as they are.
  const inOrder = a.keys.every((k, i) => k === b.keys[i]) && a.edges.every(([i, j], e) => i === b.edges[e][0] && j === b.edges[e][1]);
  return inOrder || sortedForm(a) === sortedForm(b);
}

// Keys are unique, so edges can be written as pairs of places among the sorted keys.
function sortedForm(shape) {
  if (shape.sorted === null) {
    const keys = [...shape.keys].sort();
    const place = new Map(keys.map((k, i) => [k, i]));
    const rank = shape.keys.map((k) => place.get(k));
    const pairs = Float64Array.from(shape.edges, ([i, j]) => rank[i] * keys.length + rank[j]).sort();
    shape.sorted = `${JSON.stringify(keys)}${pairs.join(',')}`;
  }
  return shape.sorted;
}

/**
 * The drawing `before` (a layout of nodes keyed `beforeKeys`), for a new graph of nodes keyed
 * `keys` with `edges`: in the layout's result form, where each of its nodes and edges was
 * (NaN and an empty line where new). The layout starts from it, so a changed graph keeps the
 * picture the user knows.
 */
export function previousDrawing(before, beforeKeys, keys, edges) {
  const at = new Map(beforeKeys.map((k, i) => [k, i]));
  const was = keys.map((k) => at.get(k) ?? -1);
  const x = Float64Array.from(was, (p) => (p < 0 ? NaN : before.x[p]));
  const y = Float64Array.from(was, (p) => (p < 0 ? NaN : before.y[p]));
  const count = beforeKeys.length;
  const lineOf = new Map();
  for (let e = 0; e < before.edgeFrom.length; e++) lineOf.set(before.edgeFrom[e] * count + before.edgeTo[e], e);
  const offsets = new Uint32Array(edges.length + 1);
  const lines = edges.map(([i, j], e) => {
    const old = was[i] < 0 || was[j] < 0 ? undefined : lineOf.get(was[i] * count + was[j]);
    const line = old === undefined ? null : before.points.subarray(before.offsets[old], before.offsets[old + 1]);
    offsets[e + 1] = offsets[e] + (line ? line.length : 0);
    return line;
  });
  const points = new Float64Array(offsets[edges.length]);
  lines.forEach((line, e) => line && points.set(line, offsets[e]));
  return { x, y, points, offsets };
}

const EMPTY = { x: new Float64Array(0), y: new Float64Array(0), edgeFrom: new Int32Array(0), edgeTo: new Int32Array(0), offsets: Uint32Array.of(0), points: new Float64Array(0), width: 0, height: 0 };

// The last drawing the layout gave, and its nodes' keys: the next layout of a changed graph
// starts from it.
let shown = null;

/**
 * Positions for `nodes` with their `shape`, as the layout gives them, without an object for
 * each node or point: { x, y, edgeFrom, edgeTo, offsets, points, width, height }. The box of
 * nodes[i] has its top left corner at (x[i], y[i]); edge e runs from nodes[edgeFrom[e]] to
 * nodes[edgeTo[e]] along the x, y pairs of points from offsets[e] to offsets[e + 1].
 */
export async function layoutGraph(nodes, shape = graphShape(nodes)) {
  if (nodes.length === 0) return EMPTY;
  // A larger drawing is laid out from scratch, so its previous one is not sent.
  const previous = shown && nodes.length <= SEEDED_MOST ? previousDrawing(shown.drawing, shown.keys, shape.keys, shape.edges) : null;
  const r = await runLayout({ n: nodes.length, edges: shape.edges, nodeW: NODE_W, nodeH: NODE_H, previous });
  shown = { keys: shape.keys, drawing: r };
  return { x: r.x, y: r.y, edgeFrom: r.edgeFrom, edgeTo: r.edgeTo, offsets: r.offsets, points: r.points, width: r.width, height: r.height };
}

/**
 * Positions for `nodes` without the layered layout, in layoutGraph's form: a grid in their
 * order, each edge a straight line between its boxes' borders. What the page draws when the
 * layout failed.
 */
export function plainLayout(nodes, shape = graphShape(nodes)) {
  const GAP_X = 50;
  const GAP_Y = 22;
  const n = nodes.length;
  const columns = Math.max(1, Math.ceil(Math.sqrt(n)));
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    x[i] = 24 + (i % columns) * (NODE_W + GAP_X);
    y[i] = 24 + Math.floor(i / columns) * (NODE_H + GAP_Y);
  }
  const m = shape.edges.length;
  const points = new Float64Array(m * 4);
  const offsets = new Uint32Array(m + 1);
  shape.edges.forEach(([i, j], e) => {
    points.set(straight(x[i], y[i], x[j], y[j]), e * 4);
    offsets[e + 1] = (e + 1) * 4;
  });
  const rows = Math.ceil(n / columns);
  return {
    x,
    y,
    edgeFrom: Int32Array.from(shape.edges, (e) => e[0]),
    edgeTo: Int32Array.from(shape.edges, (e) => e[1]),
    offsets,
    points,
    width: 48 + columns * (NODE_W + GAP_X) - GAP_X,
    height: n ? 48 + rows * (NODE_H + GAP_Y) - GAP_Y : 0,
  };
}

/** The line between the middles of two boxes, from the border of the first to the border of the second. */
function straight(x0, y0, x1, y1) {
  const ax = x0 + NODE_W / 2;
  const ay = y0 + NODE_H / 2;
  const dx = x1 - x0;
  const dy = y1 - y0;
  // The share of the line inside a box: where it meets the nearer of the box's sides.
  const t = Math.min(dx ? NODE_W / 2 / Math.abs(dx) : Infinity, dy ? NODE_H / 2 / Math.abs(dy) : Infinity);
  return [ax + dx * t, ay + dy * t, ax + dx * (1 - t), ay + dy * (1 - t)];
}
