// A layered drawing of a dependency graph, left to right: each node left of everything it
// depends on. Each connected group is laid out on its own and the groups are then packed
// side by side and under each other, so the whole fits a landscape window and no edge of one
// group crosses another group. Within a group:
//   1. cycles are broken by turning round few edges (the greedy order of Eades, Lin and
//      Smyth), so a cyclic graph keeps few layers;
//   2. layers by longest path, then nodes moved to the side where most of their edges are
//      (shorter edges, fewer placeholders);
//   3. edges that span several layers pass through placeholders, so they bend around boxes;
//   4. crossings reduced by barycentre sweeps, each layer then improved by swapping
//      neighbours while that removes crossings (more sweeps, and restarts from shuffled
//      orders, for small graphs);
//   5. vertical places: least squares towards each vertex's neighbours within the layer's order
//      and gaps, a few rounds each way, no gap more than twice its least, so columns stay
//      compact and nothing drifts;
//   6. each edge leaves and enters its box at a port of its own, spread along the box's side in
//      the order of the edges' other ends; edges leave and enter with a short level stub, and
//      the gap between two layers grows with how many edges cross it and how steep they are.
// Plain code without the page, so it runs the same in a worker, in the page and under node's
// tests; a thousand nodes take a few tens of milliseconds.
//
// Input:  { n, edges: [[from, to], ...], nodeW, nodeH }   (node indices; from depends on to)
// Output: { x: Float64Array(n), y: Float64Array(n)        (top-left corner of each box)
//           points: Float64Array, offsets: Uint32Array(e+1)   (edge i's polyline is
//           points[offsets[i] .. offsets[i+1]) as x,y pairs, from its "from" to its "to")
//           edgeFrom, edgeTo: Int32Array(e)                (the drawn edges, as given, deduplicated)
//           width, height }

export const SPACING = {
  padding: 12,
  betweenLayers: 48, // the least gap between two layers
  nodeGap: 14, // between two boxes of one layer
  passGap: 12, // next to an edge passing through a layer
  groupGap: 40, // between two connected groups
  stub: 10, // the level run of an edge next to its box
  portStep: 12, // the most room between two ports on one side of a box
};
// Packing aims at a window this many times as wide as high.
const LANDSCAPE = 1.6;
const PLACEMENT_ROUNDS = 4; // straightening: down-and-up rounds

/** Keeps each [from, to] once, drops self references and indices out of range. */
function cleanEdges(n, edges) {
  const from = [];
  const to = [];
  const seen = new Set();
  for (const [a, b] of edges) {
    if (!(a >= 0 && a < n && b >= 0 && b < n) || a === b) continue;
    const k = a * n + b;
    if (seen.has(k)) continue;
    seen.add(k);
    from.push(a);
    to.push(b);
  }
  return { from: Int32Array.from(from), to: Int32Array.from(to) };
}

/** Adjacency as offsets into one array: list of v is items[start[v] .. start[v+1]). */
function adjacency(n, keys, values) {
  const start = new Int32Array(n + 1);
  for (let i = 0; i < keys.length; i++) start[keys[i] + 1]++;
  for (let v = 0; v < n; v++) start[v + 1] += start[v];
  const fill = start.slice(0, n);
  const items = new Int32Array(keys.length);
  for (let i = 0; i < keys.length; i++) items[fill[keys[i]]++] = values[i];
  return { start, items };
}

/**
 * Which edges to turn round so the rest has no cycle: those that point backwards in the greedy
 * order of Eades, Lin and Smyth (nodes nothing depends on first, nodes that depend on nothing
 * last, otherwise the node with the most outgoing over incoming edges next).
 */
function backEdges(n, from, to) {
  const E = from.length;
  const ids = Int32Array.from({ length: E }, (_, i) => i);
  const outs = adjacency(n, from, ids);
  const ins = adjacency(n, to, ids);
  const indeg = new Int32Array(n);
  const outdeg = new Int32Array(n);
  for (let e = 0; e < E; e++) {
    outdeg[from[e]]++;
    indeg[to[e]]++;
  }
  const removed = new Uint8Array(n);
  const rank = new Int32Array(n);
  let left = 0;
  let right = n - 1;
  const sinks = [];
  const sources = [];
  // Nodes by outgoing minus incoming edges; each bucket taken from its front, so of equal
  // nodes the one filed first goes first (taking the last filed would follow one path
  // deep into the graph and make a long chain of layers).
  const buckets = Array.from({ length: 2 * n + 1 }, () => []);
  const heads = new Int32Array(2 * n + 1);
  let top = 0;
  const file = (v) => {
    if (outdeg[v] === 0) sinks.push(v);
    else if (indeg[v] === 0) sources.push(v);
    else {
      const d = outdeg[v] - indeg[v] + n;
      buckets[d].push(v);
      if (d > top) top = d;
    }
  };
  for (let v = n - 1; v >= 0; v--) file(v);
  const remove = (v, atLeft) => {
    removed[v] = 1;
    rank[v] = atLeft ? left++ : right--;
    for (let k = outs.start[v]; k < outs.start[v + 1]; k++) {
      const w = to[outs.items[k]];
      if (!removed[w]) {
        indeg[w]--;
        file(w);
      }
    }
    for (let k = ins.start[v]; k < ins.start[v + 1]; k++) {
      const u = from[ins.items[k]];
      if (!removed[u]) {
        outdeg[u]--;
        file(u);
      }
    }
  };
  let done = 0;
  while (done < n) {
    if (sinks.length) {
      const v = sinks.pop();
      if (!removed[v]) {
        remove(v, false);
        done++;
      }
      continue;
    }
    if (sources.length) {
      const v = sources.pop();
      if (!removed[v] && indeg[v] === 0) {
        remove(v, true);
        done++;
      }
      continue;
    }
    // The node with the most outgoing over incoming edges (entries checked as taken).
    let v = -1;
    while (v < 0 && top >= 0) {
      const bucket = buckets[top];
      while (heads[top] < bucket.length) {
        const w = bucket[heads[top]++];
        if (!removed[w] && outdeg[w] - indeg[w] + n === top && outdeg[w] > 0 && indeg[w] > 0) {
          v = w;
          break;
        }
      }
      if (v < 0) top--;
    }
    if (v < 0) break;
    remove(v, true);
    done++;
  }
  const reversed = new Uint8Array(E);
  for (let e = 0; e < E; e++) reversed[e] = rank[from[e]] > rank[to[e]] ? 1 : 0;
  return reversed;
}

/**
 * Layer of each node: first by longest path (nodes that depend on nothing in the last layer,
 * every other node one layer left of its furthest-left dependency), then each node moved, within
 * its neighbours' layers, to the side where more of its edges are.
 */
function assignLayers(n, src, dst) {
  const E = src.length;
  const ids = Int32Array.from({ length: E }, (_, i) => i);
  const outs = adjacency(n, src, ids);
  const ins = adjacency(n, dst, ids);
  const outdegree = new Int32Array(n);
  for (let i = 0; i < E; i++) outdegree[src[i]]++;
  const height = new Int32Array(n);
  const queue = [];
  for (let v = 0; v < n; v++) if (outdegree[v] === 0) queue.push(v);
  for (let head = 0; head < queue.length; head++) {
    const v = queue[head];
    for (let k = ins.start[v]; k < ins.start[v + 1]; k++) {
      const u = src[ins.items[k]];
      if (height[v] + 1 > height[u]) height[u] = height[v] + 1;
      if (--outdegree[u] === 0) queue.push(u);
    }
  }
  let top = 0;
  for (let v = 0; v < n; v++) top = Math.max(top, height[v]);
  const layer = new Int32Array(n);
  for (let v = 0; v < n; v++) layer[v] = top - height[v];
  // queue holds the nodes right to left; moved left to right, so a node sees its left
  // neighbours' new layers.
  for (let round = 0; round < 3; round++) {
    let moved = false;
    for (let q = queue.length - 1; q >= 0; q--) {
      const v = queue[q];
      const inCount = ins.start[v + 1] - ins.start[v];
      const outCount = outs.start[v + 1] - outs.start[v];
      if (inCount === outCount) continue;
      let lo = 0;
      for (let k = ins.start[v]; k < ins.start[v + 1]; k++) lo = Math.max(lo, layer[src[ins.items[k]]] + 1);
      let hi = top;
      for (let k = outs.start[v]; k < outs.start[v + 1]; k++) hi = Math.min(hi, layer[dst[outs.items[k]]] - 1);
      const want = inCount > outCount ? lo : hi;
      if (want !== layer[v]) {
        layer[v] = want;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return { layer, layerCount: top + 1 };
}

/** Crossings between two neighbouring layers (accumulator tree, Barth, Jünger and Mutzel). */
function crossingsBetween(upper, lowerPos, down, tree, first, ends) {
  tree.fill(0, 0, 2 * first);
  let crossings = 0;
  for (let u = 0; u < upper.length; u++) {
    const v = upper[u];
    const s0 = down.start[v];
    const m = down.start[v + 1] - s0;
    // The ends of this vertex's edges, in order (insertion sort: they are few).
    for (let k = 0; k < m; k++) {
      const p = lowerPos[down.items[s0 + k]];
      let j = k;
      while (j > 0 && ends[j - 1] > p) {
        ends[j] = ends[j - 1];
        j--;
      }
      ends[j] = p;
    }
    for (let k = 0; k < m; k++) {
      let index = ends[k] + first;
      tree[index]++;
      while (index > 1) {
        // Earlier edges that end further down cross this one.
        if ((index & 1) === 0) crossings += tree[index + 1];
        index >>= 1;
        tree[index]++;
      }
    }
  }
  return crossings;
}

/**
 * Crossings that u before v makes with their neighbours on one side, given the sorted
 * positions of u's neighbours (vals[a0..a1)) and of v's (vals[b0..b1)): pairs of a neighbour
 * of u below one of v.
 */
function pairCrossings(vals, a0, a1, b0, b1) {
  if (a0 === a1 || b0 === b1) return 0;
  let c = 0;
  let i = a0;
  for (let k = b0; k < b1; k++) {
    const q = vals[k];
    while (i < a1 && vals[i] <= q) i++;
    c += a1 - i;
  }
  return c;
}

/** Orders the layers: barycentre sweeps, each layer improved by swaps; keeps the best order seen. */
function reduceCrossings(layers, up, down, pos, total) {
  let widest = 1;
  for (const l of layers) widest = Math.max(widest, l.length);
  let first = 1;
  while (first < widest) first *= 2;
  const tree = new Int32Array(2 * first);
  let most = 1;
  for (let v = 0; v < total; v++) most = Math.max(most, down.start[v + 1] - down.start[v]);
  const ends = new Float64Array(most);
  const count = () => {
    let c = 0;
    for (let i = 0; i + 1 < layers.length; i++) c += crossingsBetween(layers[i], pos, down, tree, first, ends);
    return c;
  };
  const place = (layer) => {
    for (let i = 0; i < layer.length; i++) pos[layer[i]] = i;
  };
  const key = new Float64Array(total);
  const codes = new Float64Array(widest);
  const held = new Int32Array(widest);
  const sortBy = (layer, neighbours) => {
    let free = 0;
    const { start, items } = neighbours;
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      const s0 = start[v];
      const s1 = start[v + 1];
      if (s0 === s1) {
        key[v] = -1; // keeps its place; the others are sorted around it
        free++;
        continue;
      }
      let sum = 0;
      for (let k = s0; k < s1; k++) sum += pos[items[k]];
      key[v] = sum / (s1 - s0);
    }
    const byKey = (a, b) => key[a] - key[b] || pos[a] - pos[b];
    if (free === 0 && layer.length <= 4096) {
      // Sorted as numbers, each the key (to a millionth) and then the place: far quicker than
      // a sort that calls back for each comparison.
      const m = layer.length;
      for (let i = 0; i < m; i++) {
        codes[i] = Math.round(key[layer[i]] * 1048576) * 4096 + i;
        held[i] = layer[i];
      }
      const sorted = codes.subarray(0, m).sort();
      for (let i = 0; i < m; i++) layer[i] = held[sorted[i] % 4096];
    } else if (free === 0) layer.sort(byKey);
    else {
      const movable = layer.filter((v) => key[v] >= 0).sort(byKey);
      let m = 0;
      // Slot i still holds its old vertex when it is read.
      for (let i = 0; i < layer.length; i++) if (key[layer[i]] >= 0) layer[i] = movable[m++];
    }
    place(layer);
  };
  // Scratch for transpose: the sorted positions of each vertex's neighbours on either side.
  let vals = new Float64Array(1024);
  const lo = [new Int32Array(widest), new Int32Array(widest)];
  const hi = [new Int32Array(widest), new Int32Array(widest)];
  const fillEnds = (layer, neighbours, side, at) => {
    for (let k = 0; k < layer.length; k++) {
      const v = layer[k];
      const s0 = neighbours ? neighbours.start[v] : 0;
      const m = neighbours ? neighbours.start[v + 1] - s0 : 0;
      if (at + m > vals.length) {
        const bigger = new Float64Array(Math.max(2 * vals.length, at + m));
        bigger.set(vals);
        vals = bigger;
      }
      lo[side][k] = at;
      for (let j = 0; j < m; j++) vals[at + j] = pos[neighbours.items[s0 + j]];
      if (m > 1) vals.subarray(at, at + m).sort();
      at += m;
      hi[side][k] = at;
    }
    return at;
  };
  const swap = (arr, k) => {
    const t = arr[k];
    arr[k] = arr[k + 1];
    arr[k + 1] = t;
  };
  // Swaps neighbours of one layer while that removes crossings with the layers either side.
  const transpose = (i) => {
    const layer = layers[i];
    // The other layers stay as they are: their positions are read once.
    fillEnds(layer, down && i + 1 < layers.length ? down : null, 1, fillEnds(layer, i > 0 ? up : null, 0, 0));
    const [la, lb] = lo;
    const [ha, hb] = hi;
    let improved = true;
    for (let pass = 0; improved && pass < 4; pass++) {
      improved = false;
      for (let k = 0; k + 1 < layer.length; k++) {
        const before = pairCrossings(vals, la[k], ha[k], la[k + 1], ha[k + 1]) + pairCrossings(vals, lb[k], hb[k], lb[k + 1], hb[k + 1]);
        if (before === 0) continue;
        const after = pairCrossings(vals, la[k + 1], ha[k + 1], la[k], ha[k]) + pairCrossings(vals, lb[k + 1], hb[k + 1], lb[k], hb[k]);
        if (after < before) {
          swap(layer, k);
          pos[layer[k]] = k;
          pos[layer[k + 1]] = k + 1;
          swap(la, k);
          swap(lb, k);
          swap(ha, k);
          swap(hb, k);
          improved = true;
        }
      }
    }
  };
  // More sweeps, and more starts from shuffled orders, where they cost little.
  const sweeps = Math.max(3, Math.min(16, Math.floor(3000 / total)));
  const starts = Math.max(1, Math.min(24, Math.floor(3000 / (total * sweeps))));
  // Swaps cost as much again as a sweep: left out of the largest drawings.
  const swaps = total <= 20000;
  let best = count();
  let bestOrder = layers.map((l) => l.slice());
  let seed = 12345;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  for (let start = 0; start < starts && best > 0; start++) {
    if (start > 0) {
      // A shuffled order of every layer (the same every time: the layout does not depend on chance).
      for (const layer of layers) {
        for (let i = layer.length - 1; i > 0; i--) {
          const j = Math.floor(random() * (i + 1));
          const t = layer[i];
          layer[i] = layer[j];
          layer[j] = t;
        }
        place(layer);
      }
    }
    let stale = 0;
    for (let sweep = 0; sweep < sweeps && best > 0 && stale < 3; sweep++) {
      for (let i = 1; i < layers.length; i++) {
        sortBy(layers[i], up);
        if (swaps) transpose(i);
      }
      for (let i = layers.length - 2; i >= 0; i--) {
        sortBy(layers[i], down);
        if (swaps) transpose(i);
      }
      const c = count();
      if (c < best) {
        best = c;
        bestOrder = layers.map((l) => l.slice());
        stale = 0;
      } else stale++;
    }
  }
  bestOrder.forEach((l, i) => {
    layers[i] = l;
    place(l);
  });
}

/**
 * Centres within one layer closest (least squares) to the wanted ones, keeping the order and
 * the gaps: pool-adjacent-violators on the centres shifted by their minimum offsets.
 */
function placeLayer(layer, wanted, weight, size, gapAfter, centre) {
  const m = layer.length;
  const offset = new Float64Array(m);
  for (let i = 1; i < m; i++) {
    offset[i] = offset[i - 1] + (size[layer[i - 1]] + size[layer[i]]) / 2 + gapAfter(layer[i - 1], layer[i]);
  }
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
    for (let k = 0; k < count[b]; k++, i++) centre[layer[i]] = value[b] + offset[i];
  }
}

/**
 * One connected group (at least one edge), from its own origin: { x, y, lines, width, height },
 * lines[i] the polyline of edge i from its "from" to its "to".
 */
function layoutGroup(n, from, to, nodeW, nodeH) {
  const reversed = backEdges(n, from, to);
  // The acyclic direction of every edge: source left of target.
  const E = from.length;
  const src = new Int32Array(E);
  const dst = new Int32Array(E);
  for (let i = 0; i < E; i++) {
    src[i] = reversed[i] ? to[i] : from[i];
    dst[i] = reversed[i] ? from[i] : to[i];
  }
  const { layer: nodeLayer, layerCount } = assignLayers(n, src, dst);

  // Vertices: the nodes, then one placeholder per layer that a long edge passes. Edge i's
  // chain of vertices from src to dst is chainItems[chainStart[i] .. chainStart[i+1]).
  const chainStart = new Int32Array(E + 1);
  for (let i = 0; i < E; i++) chainStart[i + 1] = chainStart[i] + nodeLayer[dst[i]] - nodeLayer[src[i]] + 1;
  const total = n + chainStart[E] - 2 * E;
  const chainItems = new Int32Array(chainStart[E]);
  const layerOf = new Int32Array(total);
  layerOf.set(nodeLayer);
  const links = chainStart[E] - E;
  const linkA = new Int32Array(links); // left end of each link between neighbouring layers
  const linkB = new Int32Array(links); // its right end
  let next = n;
  let link = 0;
  for (let i = 0; i < E; i++) {
    let at = chainStart[i];
    chainItems[at++] = src[i];
    let prev = src[i];
    for (let l = nodeLayer[src[i]] + 1; l < nodeLayer[dst[i]]; l++) {
      const d = next++;
      layerOf[d] = l;
      chainItems[at++] = d;
      linkA[link] = prev;
      linkB[link++] = d;
      prev = d;
    }
    chainItems[at] = dst[i];
    linkA[link] = prev;
    linkB[link++] = dst[i];
  }
  // Neighbours as offsets into one array: down.items[down.start[v] .. down.start[v+1]).
  const down = adjacency(total, linkA, linkB);
  const up = adjacency(total, linkB, linkA);

  // First order: a depth-first walk from the first layer, so related vertices start close.
  const layers = Array.from({ length: layerCount }, () => []);
  const seen = new Uint8Array(total);
  const stack = [];
  const visit = (root) => {
    stack.push(root);
    while (stack.length) {
      const v = stack.pop();
      if (seen[v]) continue;
      seen[v] = 1;
      layers[layerOf[v]].push(v);
      for (let k = down.start[v + 1] - 1; k >= down.start[v]; k--) if (!seen[down.items[k]]) stack.push(down.items[k]);
      for (let k = up.start[v + 1] - 1; k >= up.start[v]; k--) if (!seen[up.items[k]]) stack.push(up.items[k]);
    }
  };
  for (let v = 0; v < n; v++) if (nodeLayer[v] === 0) visit(v);
  for (let v = 0; v < total; v++) if (!seen[v]) visit(v);
  const pos = new Float64Array(total);
  layers.forEach((l) => l.forEach((v, i) => (pos[v] = i)));
  reduceCrossings(layers, up, down, pos, total);

  // Vertical places: stacked first, then drawn towards their neighbours a few rounds.
  const size = new Float64Array(total);
  for (let v = 0; v < total; v++) size[v] = v < n ? nodeH : 0;
  const gapAfter = (a, b) => (a < n && b < n ? SPACING.nodeGap : SPACING.passGap);
  const centre = new Float64Array(total);
  for (const layer of layers) {
    let y = 0;
    layer.forEach((v, i) => {
      if (i) y += gapAfter(layer[i - 1], v);
      centre[v] = y + size[v] / 2;
      y += size[v];
    });
  }
  // Each layer's stack starts centred on the tallest one.
  const extent = (layer) => (layer.length ? centre[layer[layer.length - 1]] + size[layer[layer.length - 1]] / 2 : 0);
  let tallest = 0;
  for (const layer of layers) tallest = Math.max(tallest, extent(layer));
  for (const layer of layers) {
    const shift = (tallest - extent(layer)) / 2;
    for (const v of layer) centre[v] += shift;
  }
  // Places a layer towards its neighbours on the `first` side, or on the other side where it
  // has none there; with `both`, towards all its neighbours.
  const settle = (layer, first, second, both) => {
    const wanted = new Float64Array(layer.length);
    const weight = new Float64Array(layer.length);
    for (let i = 0; i < layer.length; i++) {
      const v = layer[i];
      let sum = 0;
      let k = 0;
      for (let j = first.start[v]; j < first.start[v + 1]; j++, k++) sum += centre[first.items[j]];
      if (both || k === 0) {
        for (let j = second.start[v]; j < second.start[v + 1]; j++, k++) sum += centre[second.items[j]];
      }
      wanted[i] = k ? sum / k : centre[v];
      weight[i] = k ? (v < n ? 1 : 2) : 0.05;
    }
    placeLayer(layer, wanted, weight, size, gapAfter, centre);
    compress(layer);
  };
  // Columns stay compact: no gap more than twice its least, the excess taken out from both
  // sides so the column stays where its neighbours put it.
  const compress = (layer) => {
    const m = layer.length;
    if (m < 2) return;
    let below = 0;
    const excess = new Float64Array(m);
    for (let i = 1; i < m; i++) {
      const a = layer[i - 1];
      const b = layer[i];
      const least = gapAfter(a, b);
      const gap = centre[b] - centre[a] - (size[a] + size[b]) / 2;
      excess[i] = Math.max(0, gap - 2 * least);
      below += excess[i];
    }
    if (below === 0) return;
    let above = 0;
    for (let i = 0; i < m; i++) {
      above += excess[i];
      below -= excess[i];
      centre[layer[i]] += (below - above) / 2;
    }
  };
  const rounds = total < 20000 ? PLACEMENT_ROUNDS : 2;
  for (let round = 0; round < rounds; round++) {
    for (let i = 1; i < layerCount; i++) settle(layers[i], up, down, false);
    for (let i = layerCount - 2; i >= 0; i--) settle(layers[i], down, up, false);
  }
  for (const layer of layers) settle(layer, up, down, true);

  let topY = Infinity;
  let bottomY = -Infinity;
  for (let v = 0; v < total; v++) {
    topY = Math.min(topY, centre[v] - size[v] / 2);
    bottomY = Math.max(bottomY, centre[v] + size[v] / 2);
  }
  for (let v = 0; v < total; v++) centre[v] -= topY;

  // Ports: on each side of a box, its edges in the order of their other ends.
  const portOut = new Float64Array(E); // y where edge i leaves its src (or passes)
  const portIn = new Float64Array(E); // y where edge i enters its dst
  const spread = (list, at, yOf, centreY) => {
    list.sort((a, b) => yOf(a) - yOf(b) || a - b);
    const m = list.length;
    const step = m > 1 ? Math.min(SPACING.portStep, (nodeH - 12) / (m - 1)) : 0;
    list.forEach((e, k) => (at[e] = centreY + (k - (m - 1) / 2) * step));
  };
  const leaving = Array.from({ length: n }, () => []);
  const entering = Array.from({ length: n }, () => []);
  for (let i = 0; i < E; i++) {
    leaving[src[i]].push(i);
    entering[dst[i]].push(i);
  }
  // The vertex next to each end of edge i: after its src, before its dst.
  const afterSrc = (i) => chainItems[chainStart[i] + 1];
  const beforeDst = (i) => chainItems[chainStart[i + 1] - 2];
  for (let v = 0; v < n; v++) {
    if (leaving[v].length) spread(leaving[v], portOut, (e) => centre[afterSrc(e)], centre[v]);
    if (entering[v].length) spread(entering[v], portIn, (e) => centre[beforeDst(e)], centre[v]);
  }
  // The y of edge i at vertex k of its chain: at a port for its ends, else the placeholder's.
  const yAt = (i, k) => {
    if (k === 0) return portOut[i];
    if (k === chainStart[i + 1] - chainStart[i] - 1) return portIn[i];
    return centre[chainItems[chainStart[i] + k]];
  };

  // Gaps between layers: wider where many edges cross, and steeply.
  const steepest = new Float64Array(Math.max(0, layerCount - 1));
  const crossing = new Int32Array(Math.max(0, layerCount - 1));
  for (let i = 0; i < E; i++) {
    const length = chainStart[i + 1] - chainStart[i];
    for (let k = 0; k + 1 < length; k++) {
      const l = layerOf[chainItems[chainStart[i] + k]];
      steepest[l] = Math.max(steepest[l], Math.abs(yAt(i, k + 1) - yAt(i, k)));
      crossing[l]++;
    }
  }
  const left = new Float64Array(layerCount);
  for (let l = 1; l < layerCount; l++) {
    const extra = Math.min(4 * SPACING.betweenLayers, 0.03 * steepest[l - 1] + 2 * Math.sqrt(crossing[l - 1]));
    left[l] = left[l - 1] + nodeW + Math.round(SPACING.betweenLayers + extra);
  }

  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    x[v] = left[nodeLayer[v]];
    y[v] = centre[v] - nodeH / 2;
  }
  // Edge i's polyline is points[lineStart[i] .. lineStart[i+1]), only its bends: a level run
  // through placeholders is one segment.
  const lineStart = new Int32Array(E + 1);
  let points = new Float64Array(8 * E + 64);
  let at = 0;
  const put = (x1, y1) => {
    // A point on the level run of the two before it moves the last one instead.
    if (at - lineStart[current] >= 4 && points[at - 1] === y1 && points[at - 3] === y1) {
      points[at - 2] = x1;
      return;
    }
    if (at + 2 > points.length) {
      const bigger = new Float64Array(2 * points.length);
      bigger.set(points);
      points = bigger;
    }
    points[at++] = x1;
    points[at++] = y1;
  };
  let current = 0;
  for (let i = 0; i < E; i++) {
    current = i;
    lineStart[i] = at;
    const length = chainStart[i + 1] - chainStart[i];
    let px = left[nodeLayer[src[i]]] + nodeW;
    let py = yAt(i, 0);
    put(px, py);
    for (let k = 1; k < length; k++) {
      const qx = left[layerOf[chainItems[chainStart[i] + k]]];
      const qy = yAt(i, k);
      if (qy !== py) {
        // Level stubs next to the boxes: a steep line starts and ends clear of their neighbours.
        const stub = Math.min(SPACING.stub, (qx - px) / 4);
        put(px + stub, py);
        put(qx - stub, qy);
      }
      if (k === length - 1) put(qx, qy);
      px = qx + nodeW;
      py = qy;
    }
    if (reversed[i]) {
      // Drawn from "from" to "to", so the arrow head stays at the dependency.
      for (let a = lineStart[i], b = at - 2; a < b; a += 2, b -= 2) {
        let t = points[a];
        points[a] = points[b];
        points[b] = t;
        t = points[a + 1];
        points[a + 1] = points[b + 1];
        points[b + 1] = t;
      }
    }
  }
  lineStart[E] = at;
  return { x, y, points, lineStart, width: left[layerCount - 1] + nodeW, height: bottomY - topY };
}

/**
 * Places rectangles (w, h) in rows no wider than `limit`, tallest first; a rectangle that fits
 * under the last one of its row, within the row's height, goes there. Returns their corners
 * and the whole size.
 */
function shelves(items, limit, gap) {
  const at = new Float64Array(2 * items.length);
  let rowY = 0;
  let rowH = -1; // no row yet
  let rowX = 0;
  let col = null; // the last column of the row: { x, w, bottom }
  let width = 0;
  for (const it of items) {
    if (col && it.w <= col.w && col.bottom + gap + it.h <= rowY + rowH) {
      at[2 * it.i] = col.x;
      at[2 * it.i + 1] = col.bottom + gap;
      col.bottom += gap + it.h;
      continue;
    }
    if (rowH < 0 || (rowX + gap + it.w > limit && rowX > 0)) {
      if (rowH >= 0) rowY += rowH + gap;
      rowH = it.h;
      rowX = 0;
      col = { x: 0, w: it.w, bottom: rowY + it.h };
    } else {
      rowX += gap;
      col = { x: rowX, w: it.w, bottom: rowY + it.h };
      rowH = Math.max(rowH, it.h);
    }
    at[2 * it.i] = rowX;
    at[2 * it.i + 1] = rowY;
    rowX += it.w;
    width = Math.max(width, rowX);
  }
  return { at, width, height: rowY + Math.max(rowH, 0) };
}

/** Corners for the groups (w, h), packed to need the least zoom in a landscape window. */
function pack(sizes, gap) {
  const items = sizes.map((s, i) => ({ ...s, i })).sort((a, b) => b.h - a.h || b.w - a.w || a.i - b.i);
  let area = 0;
  let widest = 0;
  let sum = 0;
  for (const s of sizes) {
    area += (s.w + gap) * (s.h + gap);
    widest = Math.max(widest, s.w);
    sum += s.w + gap;
  }
  const ideal = Math.sqrt(area * LANDSCAPE);
  let best = null;
  for (const f of [0.5, 0.7, 0.85, 1, 1.2, 1.5, 2, 3, Infinity]) {
    const limit = Math.max(widest, f === Infinity ? sum : ideal * f);
    const p = shelves(items, limit, gap);
    // The zoom a landscape window needs to show it all: the smaller the better.
    p.score = Math.max(p.width / LANDSCAPE, p.height);
    if (!best || p.score < best.score - 1e-9) best = p;
  }
  return best;
}

export function layeredLayout({ n, edges, nodeW, nodeH }) {
  const { from, to } = cleanEdges(n, edges);
  const E = from.length;
  // Connected groups.
  const parent = Int32Array.from({ length: n }, (_, i) => i);
  const find = (v) => {
    while (parent[v] !== v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (let e = 0; e < E; e++) {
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
  const groupEdges = members.map(() => []);
  for (let e = 0; e < E; e++) groupEdges[groupOf[from[e]]].push(e);
  const drawings = members.map((nodes, g) => {
    if (nodes.length === 1) return { x: [0], y: [0], points: null, lineStart: null, width: nodeW, height: nodeH };
    const list = groupEdges[g];
    return layoutGroup(nodes.length, Int32Array.from(list, (e) => local[from[e]]), Int32Array.from(list, (e) => local[to[e]]), nodeW, nodeH);
  });
  const pad = SPACING.padding;
  const packed = pack(drawings.map((d) => ({ w: d.width, h: d.height })), SPACING.groupGap);

  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    const g = groupOf[v];
    x[v] = drawings[g].x[local[v]] + packed.at[2 * g] + pad;
    y[v] = drawings[g].y[local[v]] + packed.at[2 * g + 1] + pad;
  }
  // Each group's polylines, moved to where the group went, in the order of the edges.
  const offsets = new Uint32Array(E + 1);
  const slot = new Int32Array(E); // edge e is the slot[e]-th of its group's
  const seenIn = new Int32Array(members.length);
  for (let e = 0; e < E; e++) slot[e] = seenIn[groupOf[from[e]]]++;
  for (let e = 0; e < E; e++) {
    const d = drawings[groupOf[from[e]]];
    offsets[e + 1] = offsets[e] + d.lineStart[slot[e] + 1] - d.lineStart[slot[e]];
  }
  const points = new Float64Array(offsets[E]);
  for (let e = 0; e < E; e++) {
    const g = groupOf[from[e]];
    const d = drawings[g];
    const dx = packed.at[2 * g] + pad;
    const dy = packed.at[2 * g + 1] + pad;
    let to2 = offsets[e];
    for (let k = d.lineStart[slot[e]]; k < d.lineStart[slot[e] + 1]; k += 2) {
      points[to2++] = d.points[k] + dx;
      points[to2++] = d.points[k + 1] + dy;
    }
  }
  return {
    x,
    y,
    points,
    offsets,
    edgeFrom: from,
    edgeTo: to,
    width: n ? packed.width + 2 * pad : 0,
    height: n ? packed.height + 2 * pad : 0,
  };
}
