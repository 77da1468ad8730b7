// A fresh start for the order search, taken from the shape of the graph rather than from one
// walk of it: each vertex's place in its layer is averaged with its neighbours' places over and
// over, so that vertices joined by many short paths end near each other (the values head for
// the graph's second eigenvector, a one-dimensional picture of the graph in which its tight
// parts stand apart). Sorted by these values, each layer starts where the median rounds that
// follow can reach a deeper minimum than from a walk's order, which leaves whole fans crossed
// that no sequence of single moves untangles.

/**
 * The layers (not changed) sorted each by the values `rounds` rounds of averaging give, from
 * each vertex's place in its layer in `order` (spread to -0.5 .. 0.5). Each round a vertex
 * takes the mean of its own value and its neighbours' mean, then all values are centred and
 * scaled to unit length, so that only the slowest-fading shape of the start is left. Ties keep
 * the order they had, so the result depends on the graph and on `order` alone.
 */
export function smoothedOrder({ total, up, down }, order, rounds) {
  // Each vertex's neighbours on both sides in one list, those above first.
  const start = new Int32Array(total + 1);
  for (let v = 0; v < total; v++) start[v + 1] = start[v] + up.start[v + 1] - up.start[v] + down.start[v + 1] - down.start[v];
  const items = new Int32Array(start[total]);
  for (let v = 0, at = 0; v < total; v++) {
    for (let k = up.start[v]; k < up.start[v + 1]; k++) items[at++] = up.items[k];
    for (let k = down.start[v]; k < down.start[v + 1]; k++) items[at++] = down.items[k];
  }
  let value = new Float64Array(total);
  let next = new Float64Array(total);
  for (const layer of order) layer.forEach((v, i) => (value[v] = layer.length > 1 ? i / (layer.length - 1) - 0.5 : 0));
  for (let round = 0; round < rounds; round++) {
    let mean = 0;
    for (let v = 0; v < total; v++) {
      const count = start[v + 1] - start[v];
      let sum = 0;
      for (let k = start[v]; k < start[v + 1]; k++) sum += value[items[k]];
      next[v] = count ? (value[v] + sum / count) / 2 : value[v];
      mean += next[v];
    }
    mean /= total;
    let size = 0;
    for (let v = 0; v < total; v++) {
      next[v] -= mean;
      size += next[v] * next[v];
    }
    size = Math.sqrt(size) || 1;
    for (let v = 0; v < total; v++) next[v] /= size;
    const t = value;
    value = next;
    next = t;
  }
  return order.map((layer) => layer.slice().sort((a, b) => value[a] - value[b]));
}
