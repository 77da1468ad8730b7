// A layered drawing of a dependency graph, left to right: the nodes that depend on nothing in
// the last layer, each other node left of everything it depends on. Edges that
// span several layers pass through placeholders, so they bend around the boxes instead of
// crossing them. Plain code without the page, so it runs the same in a worker, in the page and
// under node's tests; a thousand nodes take a few tens of milliseconds.
//
// Input:  { n, edges: [[from, to], ...], nodeW, nodeH }   (node indices; from depends on to)
// Output: { x: Float64Array(n), y: Float64Array(n)        (top-left corner of each box)
//           points: Float64Array, offsets: Uint32Array(e+1)   (edge i's polyline is
//           points[offsets[i] .. offsets[i+1]) as x,y pairs, from its "from" to its "to")
//           edgeFrom, edgeTo: Int32Array(e)                (the drawn edges, as given, deduplicated)
//           width, height }

export const SPACING = {
  padding: 12,
  betweenLayers: 48,
  nodeGap: 14, // between two boxes of one layer
  passGap: 8, // next to an edge passing through a layer
};
const SWEEPS = 6; // crossing reduction: down-and-up sweeps at most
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

/**
 * Which edges to turn round so the rest has no cycle: the edges that close a cycle in a
 * depth-first walk that starts from the nodes in their given order.
 */
function backEdges(n, from, to) {
  const out = Array.from({ length: n }, () => []);
  for (let i = 0; i < from.length; i++) out[from[i]].push(i);
  const state = new Uint8Array(n); // 0 new, 1 on the walk's path, 2 done
  const reversed = new Uint8Array(from.length);
  const stack = [];
  for (let root = 0; root < n; root++) {
    if (state[root]) continue;
    state[root] = 1;
    stack.push([root, 0]);
    while (stack.length) {
      const top = stack[stack.length - 1];
      const [v, next] = top;
      if (next < out[v].length) {
        top[1]++;
        const e = out[v][next];
        const w = to[e];
        if (state[w] === 1) reversed[e] = 1;
        else if (state[w] === 0) {
          state[w] = 1;
          stack.push([w, 0]);
        }
      } else {
        state[v] = 2;
        stack.pop();
      }
    }
  }
  return reversed;
}

/**
 * Layer of each node: sinks (nodes that depend on nothing here) in the last layer, every other
 * node one layer left of its furthest-left dependency.
 */
function assignLayers(n, src, dst) {
  const outdegree = new Int32Array(n);
  const into = Array.from({ length: n }, () => []);
  for (let i = 0; i < src.length; i++) {
    outdegree[src[i]]++;
    into[dst[i]].push(src[i]);
  }
  const height = new Int32Array(n);
  const queue = [];
  for (let v = 0; v < n; v++) if (outdegree[v] === 0) queue.push(v);
  for (let head = 0; head < queue.length; head++) {
    const v = queue[head];
    for (const u of into[v]) {
      if (height[v] + 1 > height[u]) height[u] = height[v] + 1;
      if (--outdegree[u] === 0) queue.push(u);
    }
  }
  let top = 0;
  for (let v = 0; v < n; v++) top = Math.max(top, height[v]);
  const layer = new Int32Array(n);
  for (let v = 0; v < n; v++) layer[v] = top - height[v];
  return layer;
}

/** Crossings between two neighbouring layers (accumulator tree, Barth, Jünger and Mutzel). */
function crossingsBetween(upper, lowerPos, lowerSize, down) {
  const targets = [];
  for (const v of upper) {
    const ends = down[v].map((w) => lowerPos[w]).sort((a, b) => a - b);
    for (const p of ends) targets.push(p);
  }
  let first = 1;
  while (first < lowerSize) first *= 2;
  const tree = new Int32Array(2 * first);
  let crossings = 0;
  for (const p of targets) {
    let index = p + first;
    tree[index]++;
    while (index > 1) {
      if (index % 2) crossings += tree[index - 1];
      index = Math.floor(index / 2);
      tree[index]++;
    }
  }
  return crossings;
}

/** Orders layers by the barycentre of each vertex's neighbours, keeping the best order seen. */
function reduceCrossings(layers, up, down, pos) {
  const count = () => {
    let c = 0;
    for (let i = 0; i + 1 < layers.length; i++) c += crossingsBetween(layers[i], pos, layers[i + 1].length, down);
    return c;
  };
  const place = (layer) => layer.forEach((v, i) => (pos[v] = i));
  const sortBy = (layer, neighbours, fixedSize) => {
    const size = layer.length;
    const key = new Map();
    for (const v of layer) {
      const ns = neighbours[v];
      if (ns.length === 0) {
        key.set(v, (pos[v] + 0.5) / size);
        continue;
      }
      let sum = 0;
      for (const w of ns) sum += pos[w] + 0.5;
      key.set(v, sum / ns.length / fixedSize);
    }
    layer.sort((a, b) => key.get(a) - key.get(b) || pos[a] - pos[b]);
    place(layer);
  };
  let best = count();
  let bestOrder = layers.map((l) => l.slice());
  let stale = 0;
  for (let sweep = 0; sweep < SWEEPS && best > 0 && stale < 2; sweep++) {
    for (let i = 1; i < layers.length; i++) sortBy(layers[i], up, layers[i - 1].length);
    for (let i = layers.length - 2; i >= 0; i--) sortBy(layers[i], down, layers[i + 1].length);
    const c = count();
    if (c < best) {
      best = c;
      bestOrder = layers.map((l) => l.slice());
      stale = 0;
    } else stale++;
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

export function layeredLayout({ n, edges, nodeW, nodeH }) {
  const { from, to } = cleanEdges(n, edges);
  const reversed = backEdges(n, from, to);
  // The acyclic direction of every edge: source left of target.
  const src = new Int32Array(from.length);
  const dst = new Int32Array(from.length);
  for (let i = 0; i < from.length; i++) {
    src[i] = reversed[i] ? to[i] : from[i];
    dst[i] = reversed[i] ? from[i] : to[i];
  }
  const nodeLayer = n ? assignLayers(n, src, dst) : new Int32Array(0);

  // Vertices: the nodes, then one placeholder per layer that a long edge passes.
  const layerOf = Array.from(nodeLayer);
  const up = Array.from({ length: n }, () => []);
  const down = Array.from({ length: n }, () => []);
  const chains = []; // per edge: the vertices from src to dst
  for (let i = 0; i < src.length; i++) {
    const chain = [src[i]];
    let prev = src[i];
    for (let l = nodeLayer[src[i]] + 1; l < nodeLayer[dst[i]]; l++) {
      const d = layerOf.length;
      layerOf.push(l);
      up.push([prev]);
      down.push([]);
      down[prev].push(d);
      chain.push(d);
      prev = d;
    }
    down[prev].push(dst[i]);
    up[dst[i]].push(prev);
    chain.push(dst[i]);
    chains.push(chain);
  }
  const total = layerOf.length;
  let layerCount = 0;
  for (let v = 0; v < n; v++) layerCount = Math.max(layerCount, nodeLayer[v] + 1);

  // First order: a depth-first walk from the first layer, so related vertices start close.
  const layers = Array.from({ length: layerCount }, () => []);
  const seen = new Uint8Array(total);
  const visit = (root) => {
    const stack = [root];
    while (stack.length) {
      const v = stack.pop();
      if (seen[v]) continue;
      seen[v] = 1;
      layers[layerOf[v]].push(v);
      for (let k = down[v].length - 1; k >= 0; k--) if (!seen[down[v][k]]) stack.push(down[v][k]);
    }
  };
  for (let v = 0; v < n; v++) if (nodeLayer[v] === 0) visit(v);
  for (let v = 0; v < total; v++) if (!seen[v]) visit(v);
  const pos = new Float64Array(total);
  layers.forEach((l) => l.forEach((v, i) => (pos[v] = i)));
  reduceCrossings(layers, up, down, pos);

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
  const tallest = Math.max(0, ...layers.map(extent));
  for (const layer of layers) {
    const shift = (tallest - extent(layer)) / 2;
    for (const v of layer) centre[v] += shift;
  }
  const settle = (layer, sides) => {
    const wanted = new Float64Array(layer.length);
    const weight = new Float64Array(layer.length);
    layer.forEach((v, i) => {
      let sum = 0;
      let k = 0;
      for (const side of sides) {
        for (const w of side[v]) {
          sum += centre[w];
          k++;
        }
      }
      // Without neighbours on that side a vertex stays put, but gives way easily.
      wanted[i] = k ? sum / k : centre[v];
      weight[i] = k ? (v < n ? 1 : 2) : 0.05;
    });
    placeLayer(layer, wanted, weight, size, gapAfter, centre);
  };
  for (let round = 0; round < PLACEMENT_ROUNDS; round++) {
    for (let i = 1; i < layerCount; i++) settle(layers[i], [up]);
    for (let i = layerCount - 2; i >= 0; i--) settle(layers[i], [down]);
  }
  for (const layer of layers) settle(layer, [up, down]);

  let top = Infinity;
  let bottom = -Infinity;
  for (let v = 0; v < total; v++) {
    top = Math.min(top, centre[v] - size[v] / 2);
    bottom = Math.max(bottom, centre[v] + size[v] / 2);
  }
  if (!total) top = bottom = 0;
  const pad = SPACING.padding;
  const left = (l) => pad + l * (nodeW + SPACING.betweenLayers);
  const yOf = (v) => centre[v] - top + pad;

  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    x[v] = left(nodeLayer[v]);
    y[v] = yOf(v) - nodeH / 2;
  }
  const offsets = new Uint32Array(chains.length + 1);
  const pts = [];
  chains.forEach((chain, i) => {
    const line = [left(layerOf[chain[0]]) + nodeW, yOf(chain[0])];
    for (let k = 1; k < chain.length - 1; k++) {
      const d = chain[k];
      line.push(left(layerOf[d]), yOf(d), left(layerOf[d]) + nodeW, yOf(d));
    }
    const last = chain[chain.length - 1];
    line.push(left(layerOf[last]), yOf(last));
    if (reversed[i]) {
      // Drawn from "from" to "to", so the arrow head stays at the dependency.
      for (let a = 0, b = line.length - 2; a < b; a += 2, b -= 2) {
        [line[a], line[b]] = [line[b], line[a]];
        [line[a + 1], line[b + 1]] = [line[b + 1], line[a + 1]];
      }
    }
    for (const p of line) pts.push(p);
    offsets[i + 1] = pts.length;
  });
  return {
    x,
    y,
    points: Float64Array.from(pts),
    offsets,
    edgeFrom: from,
    edgeTo: to,
    width: layerCount ? left(layerCount - 1) + nodeW + pad : 0,
    height: total ? bottom - top + 2 * pad : 0,
  };
}
