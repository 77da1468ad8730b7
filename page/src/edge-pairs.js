// A layout job crosses to the worker with its edges as one flat array of node indices (from,
// to, from, to, ...) whose memory is handed over, not copied: tens of thousands of [from, to]
// pairs would be cloned one by one on the page's thread, some 15 ms for a graph of 20,000 nodes.

/** `graph` ({n, edges: [[from, to], ...], ...}) as a message and the buffers to hand over. */
export function packEdges(graph) {
  const { edges, ...rest } = graph;
  const flat = new Int32Array(edges.length * 2);
  for (let e = 0; e < edges.length; e++) {
    flat[2 * e] = edges[e][0];
    flat[2 * e + 1] = edges[e][1];
  }
  return { graph: { ...rest, flatEdges: flat }, transfer: [flat.buffer] };
}

/** The graph packEdges packed, with its edges as pairs again; anything else as it came. */
export function unpackEdges(graph) {
  if (!graph || !(graph.flatEdges instanceof Int32Array)) return graph;
  const { flatEdges, ...rest } = graph;
  const edges = new Array(flatEdges.length / 2);
  for (let e = 0; e < edges.length; e++) edges[e] = [flatEdges[2 * e], flatEdges[2 * e + 1]];
  return { ...rest, edges };
}
