// A made-up graph for warming the layout up before the first real one: shaped like a real
// workspace's status, so each phase's code runs on it and is compiled by the time a real graph
// comes: layers of nodes with one to three dependencies on the next layer or the one after,
// long edges across several layers, a hub that many depend on, a node that depends on many, a
// cycle, groups of one shape side by side, and lone nodes. Deterministic: each page warms alike.

/** { n, edges, nodeW, nodeH } of about `size` nodes, for boxes of nodeW by nodeH. */
export function warmGraph(size, nodeW, nodeH) {
  let seed = 11;
  const rnd = (k) => (seed = (seed * 16807) % 2147483647) % k;
  const layerCount = Math.max(4, Math.round(Math.sqrt(size) / 1.5));
  const per = Math.max(2, Math.floor(size / layerCount));
  const main = per * layerCount;
  const at = (layer, k) => layer * per + (k % per);
  const edges = [];
  for (let l = 0; l + 1 < layerCount; l++) {
    for (let k = 0; k < per; k++) {
      const from = at(l, k);
      const deps = 1 + rnd(3);
      for (let d = 0; d < deps; d++) edges.push([from, at(Math.min(layerCount - 1, l + 1 + rnd(2)), rnd(per))]);
      // One node in five has a long edge, several layers on.
      if (k % 5 === 0 && l + 3 < layerCount) edges.push([from, at(l + 3 + rnd(layerCount - l - 3), rnd(per))]);
    }
  }
  // A hub in the middle that a tenth of the nodes before it depend on, and a node that depends
  // on a whole layer.
  const mid = Math.floor(layerCount / 2);
  const hub = at(mid, 0);
  for (let i = 0; i < at(mid, 0); i += 10) edges.push([i, hub]);
  for (let k = 1; k < per; k++) edges.push([at(mid - 1, 1), at(mid, k)]);
  // A cycle through three layers.
  edges.push([at(layerCount - 1, 1), at(layerCount - 3, 2)]);
  // Three groups of the same small shape, and three lone nodes.
  let n = main;
  for (let g = 0; g < 3; g++, n += 3) edges.push([n, n + 1], [n + 1, n + 2], [n, n + 2]);
  return { n: n + 3, edges, nodeW, nodeH };
}
