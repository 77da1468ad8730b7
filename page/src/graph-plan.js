// The plan of a new drawing, made before any of it is: an item for each node (its box's bounds)
// and for each edge (its line's bounds), each planned into its tile (graph-tiles.js). A large
// graph is planned in slices, the drawing on screen staying as it is and the page answering
// input meanwhile.
import { NODE_W, NODE_H } from './layout.js';
import { planTile } from './graph-tiles.js';

// What one box costs to draw, against one point of an edge's line.
export const BOX_WORK = 4;

/** The work of drawing a layout: its boxes, and the points of its edges' lines. */
export function drawingWork(layout) {
  return layout.x.length * BOX_WORK + layout.points.length / 2;
}

/**
 * Plans `nodes` laid out by `layout` (layout.js: x, y, edgeFrom, edgeTo, offsets, points, width,
 * height). `isDim(node)` says which boxes are dimmed. With a `pacer` (frame-slices.js) it works
 * in its slices, and resolves to null as soon as the pacer says the drawing is not wanted any
 * more. Resolves to { items (key -> item, in the nodes' order), edges (Incidence: the edges at
 * each item's `index`), nodeTiles, edgeTiles, work, width, height, firstLayerMiddle }.
 */
export async function planDrawing(nodes, layout, { isDim, pacer = null }) {
  const items = new Map();
  const nodeTiles = new Map();
  const edgeTiles = new Map();
  const list = new Array(nodes.length);
  const column = new FirstColumn();
  const paused = async (i) => pacer !== null && (i & 127) === 0 && pacer.due() && !(await pacer.pause());
  for (let i = 0; i < nodes.length; i++) {
    if (await paused(i)) return null;
    const node = nodes[i];
    const x = layout.x[i];
    const y = layout.y[i];
    // x0, y0 are the box's place. g is null until the box is made, face (what the box shows,
    // node-face.js) until it is next written; a busy text is set again by whoever knows what
    // runs (setBusy). Nothing of its own beyond this object: a graph of 20,000 nodes plans
    // 20,000 of them, and every further object each is more work for the garbage collector.
    const item = { key: node.key, index: i, node, x0: x, y0: y, x1: x + NODE_W, y1: y + NODE_H, tile: null, g: null, face: null, cls: '', busy: '', selected: false, dim: isDim(node), texts: null, written: null, label: '', stale: false };
    item.tile = planTile(nodeTiles, x, y, item);
    column.add(x, y);
    items.set(node.key, item);
    list[i] = item;
  }
  const { offsets, points, edgeFrom, edgeTo } = layout;
  const edges = new Incidence(nodes.length, offsets.length - 1);
  for (let e = 0; e + 1 < offsets.length; e++) {
    if (await paused(e)) return null;
    const start = offsets[e];
    const end = offsets[e + 1];
    if (end - start < 4) continue;
    let x0 = points[start];
    let y0 = points[start + 1];
    let x1 = x0;
    let y1 = y0;
    for (let i = start + 2; i + 1 < end; i += 2) {
      x0 = Math.min(x0, points[i]);
      x1 = Math.max(x1, points[i]);
      y0 = Math.min(y0, points[i + 1]);
      y1 = Math.max(y1, points[i + 1]);
    }
    // An edge lives in its tile, and among its two boxes' edges for the selected look; its
    // path is null until it is made. Its points are those of the layout's own array from
    // `start` to `end` (no view of the array for each edge: tens of thousands of them are work
    // for the garbage collector).
    const edge = { from: list[edgeFrom[e]].key, to: list[edgeTo[e]].key, points, start, end, x0, y0, x1, y1, tile: null, path: null };
    edge.tile = planTile(edgeTiles, points[start], points[start + 1], edge);
    edges.add(edge, edgeFrom[e], edgeTo[e]);
  }
  edges.sum();
  for (let e = 0; e < edges.all.length; e++) {
    if (await paused(e)) return null;
    edges.place(e);
  }
  return { items, edges, nodeTiles, edgeTiles, work: drawingWork(layout), width: layout.width, height: layout.height, firstLayerMiddle: column.middle() };
}

/**
 * The edges at each node, by the node's index: one list of them all in the order of the nodes
 * they touch and where each node's begin, instead of a list for each node (20,000 more objects
 * in a graph of 20,000 nodes).
 */
export class Incidence {
  constructor(nodeCount, edgeCount) {
    this.all = [];
    this.ends = new Int32Array(edgeCount * 2);
    // first[i + 1] counts node i's edges as they are added; sum() makes first[i] the place in
    // `list` where node i's begin, and place(e) then puts each edge there (both in a slice of
    // their own in a large graph: a pass over every edge at once is a long task).
    this.first = new Int32Array(nodeCount + 1);
    this.next = null;
    this.list = [];
  }

  add(edge, from, to) {
    const e = this.all.length;
    this.all.push(edge);
    this.ends[2 * e] = from;
    this.ends[2 * e + 1] = to;
    this.first[from + 1]++;
    if (to !== from) this.first[to + 1]++;
  }

  sum() {
    const { first } = this;
    for (let i = 1; i < first.length; i++) first[i] += first[i - 1];
    this.next = first.slice(0, -1);
    this.list = new Array(first[first.length - 1]);
  }

  place(e) {
    const a = this.ends[2 * e];
    const b = this.ends[2 * e + 1];
    this.list[this.next[a]++] = this.all[e];
    if (b !== a) this.list[this.next[b]++] = this.all[e];
  }

  /** The edges that start or end at node `index`. */
  of(index) {
    return this.list.slice(this.first[index], this.first[index + 1]);
  }
}

/**
 * The vertical middle of the leftmost column of boxes, found as the boxes are planned (a pass
 * of its own over a large graph's places would lengthen the task that puts the drawing in).
 */
class FirstColumn {
  constructor() {
    this.left = Infinity;
    this.top = Infinity;
    this.bottom = -Infinity;
  }

  add(x, y) {
    if (x < this.left - 0.5) {
      this.left = x;
      this.top = y;
      this.bottom = y + NODE_H;
    } else if (x <= this.left + 0.5) {
      this.top = Math.min(this.top, y);
      this.bottom = Math.max(this.bottom, y + NODE_H);
    }
  }

  middle() {
    return this.left === Infinity ? 0 : (this.top + this.bottom) / 2;
  }
}
