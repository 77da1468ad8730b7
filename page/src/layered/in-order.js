// Places items along a line in a fixed order, each as near as it can be to where it wants to
// be while keeping the least distances between neighbours: the weighted least-squares answer,
// found by pooling adjacent violators. Used for a layer's vertices and for a box side's ports.

/**
 * wanted[i], weight[i]: item i's wish and how much it counts; offset[i]: the least distance
 * from item 0 (growing with i). Writes each item's place to out[i] (out may be wanted).
 */
export function placeInOrder(wanted, weight, offset, out) {
  const m = wanted.length;
  // Blocks of consecutive items that sit tight against each other.
  const value = [];
  const mass = [];
  const count = [];
  for (let i = 0; i < m; i++) {
    let v = wanted[i] - offset[i];
    let w = weight[i];
    let c = 1;
    while (value.length && value[value.length - 1] > v) {
      const pv = value.pop();
      const pw = mass.pop();
      c += count.pop();
      v = (v * w + pv * pw) / (w + pw);
      w += pw;
    }
    value.push(v);
    mass.push(w);
    count.push(c);
  }
  let i = 0;
  for (let b = 0; b < value.length; b++) {
    for (let k = 0; k < count[b]; k++, i++) out[i] = value[b] + offset[i];
  }
  return out;
}
