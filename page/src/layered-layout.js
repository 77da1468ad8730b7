// A layered drawing of a dependency graph, left to right: each node left of everything it
// depends on. Each connected group is laid out on its own, phase by phase (src/layered/):
//   1. cycles     turn round few edges so the rest has no cycle            cycles.js
//   2. layers     layers with the shortest edges; long edges through placeholders  layers.js
//   3. order      each layer's order, with few crossings                   order.js
//   4. placement  places along the layers: long edges straight             placement.js
//   5. routing    ports, stubs, polylines and the gaps between layers      routing.js
// and then 6. packing puts the groups side by side and under each other (packing.js), so
// no edge of one group crosses another group.
// Plain code without the page, so it runs the same in a worker, in the page and under node's
// tests.
//
// Input:  { n, edges: [[from, to], ...], nodeW, nodeH,   (node indices; from depends on to)
//           previous }   (optional: the drawing the user has, for these nodes and edges, in the
//           output's form { x, y, points, offsets }, NaN and empty lines where new; the
//           order of the layers starts from it and changes only where it must, so the
//           picture the user knows stays: layered/previous.js)
// Output: { x: Float64Array(n), y: Float64Array(n)        (top-left corner of each box)
//           points: Float64Array, offsets: Uint32Array(e+1)   (edge i's polyline is
//           points[offsets[i] .. offsets[i+1]) as x,y pairs, from its "from" to its "to")
//           edgeFrom, edgeTo: Int32Array(e)                (the drawn edges, as given, deduplicated)
//           width, height }
import { cleanEdges, connectedGroups } from './layered/graph.js';
import { backEdges, orient } from './layered/cycles.js';
import { assignLayers, splitLongEdges } from './layered/layers.js';
import { orderLayers, SEEDED_MOST } from './layered/order.js';
import { placeVertices } from './layered/placement.js';
import { routeEdges } from './layered/routing.js';
import { pack, joinGroups } from './layered/packing.js';
import { SPACING } from './layered/spacing.js';
import { groupPrevious, drawingKeptTop, heldHeights, cornerRoom, moved } from './layered/previous.js';

export { SPACING, SEEDED_MOST };

/**
 * One connected group with at least one edge, from its own origin; drawingNodes: the whole
 * drawing's; previous: its nodes' places in the drawing the user has, or null. `held` says
 * whether the boxes kept their heights there.
 */
function layoutGroup(n, from, to, nodeW, nodeH, drawingNodes, previous) {
  const reversed = backEdges(n, from, to);
  const { src, dst } = orient(from, to, reversed);
  const { layer, layerCount } = assignLayers(n, src, dst);
  const g = splitLongEdges(n, src, dst, layer, layerCount);
  const { layers } = orderLayers(g, drawingNodes, previous);
  const held = previous && heldHeights(layers, previous, n);
  const centre = placeVertices(g, layers, nodeH, held);
  return { ...routeEdges(g, layers, centre, reversed, nodeW, nodeH), held: Boolean(held) };
}

/** The text that tells two groups' shapes apart: node count and edges in their order. */
function shapeKey(n, src, dst) {
  let key = `${n}`;
  for (let k = 0; k < src.length; k++) key += ` ${src[k]}>${dst[k]}`;
  return key;
}

export function layeredLayout({ n, edges, nodeW, nodeH, previous = null }) {
  const { from, to, given } = cleanEdges(n, edges);
  const groups = connectedGroups(n, from, to);
  const befores = [];
  // A workspace often holds the same small shape many times (a repository and the one it
  // uses, side by side with others alike): groups with the same edges, in the same order
  // between the same local nodes, get one drawing, as laying one out depends on nothing else.
  // Only a group whose node and edge counts another group shares needs its key made: a large
  // group beside lone nodes would otherwise spell out all its edges for nothing.
  const sizeOf = (g) => `${groups.members[g].length}/${groups.edgesOf[g].length}`;
  const sizes = new Map();
  groups.members.forEach((nodes, g) => nodes.length > 1 && sizes.set(sizeOf(g), (sizes.get(sizeOf(g)) || 0) + 1));
  const alike = new Map();
  const keptTop = drawingKeptTop(previous);
  const drawings = groups.members.map((nodes, g) => {
    if (nodes.length === 1) return { x: [0], y: [0], points: null, lineStart: null, width: nodeW, height: nodeH };
    const list = groups.edgesOf[g];
    const src = new Int32Array(list.length);
    const dst = new Int32Array(list.length);
    for (let k = 0; k < list.length; k++) {
      src[k] = groups.local[from[list[k]]];
      dst[k] = groups.local[to[list[k]]];
    }
    const before = groupPrevious(previous, nodes, list.map((e) => given[e]), nodeW, nodeH, keptTop, SPACING.padding);
    const key = !before && sizes.get(sizeOf(g)) > 1 ? shapeKey(nodes.length, src, dst) : null;
    if (key !== null && alike.has(key)) return alike.get(key);
    const d = layoutGroup(nodes.length, src, dst, nodeW, nodeH, n, before);
    if (d.held) befores[g] = before;
    if (key !== null) alike.set(key, d);
    return d;
  });
  const packOf = () => pack(drawings.map((d) => ({ w: d.width, h: d.height })), SPACING.groupGap);
  let packed = packOf();
  // The group in the drawing's top left corner keeps its boxes where they were when the box at
  // its top or its first layer went, with room left above or before it: larger, it stays there.
  const first = packed.at.findIndex((c, k) => k % 2 === 0 && c === 0 && packed.at[k + 1] === 0) / 2;
  const room = befores[first] ? cornerRoom(drawings[first], befores[first], nodeW, nodeH, SPACING.padding) : null;
  if (room && room.dx + room.dy > 0) {
    drawings[first] = moved(drawings[first], room.dx, room.dy);
    packed = packOf();
  }
  return joinGroups(n, from, to, groups, drawings, packed, SPACING.padding);
}
