// The layered layout's phases on their own (src/layered/), on small graphs whose best answer
// is known, and the whole layout on real dependency graphs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { layeredLayout } from '../src/layered-layout.js';
import { previousDrawing, graphShape } from '../src/layout.js';
import { backEdges, orient } from '../src/layered/cycles.js';
import { assignLayers, longestPath, splitLongEdges } from '../src/layered/layers.js';
import { orderLayers, reduceCrossings } from '../src/layered/order.js';
import { placeVertices } from '../src/layered/placement.js';
import { funnel, routeEdges } from '../src/layered/routing.js';
import { staggerFans } from '../src/layered/fan-turns.js';
import { shortestSpans } from '../src/layered/spans.js';
import { bandsOf } from '../src/layered/straight-places.js';
import { measureDrawing, turnsOf } from '../bench/drawing-measures.mjs';
import { FAMILIES } from '../bench/layout-families.mjs';
import { parseGraph } from '../src/model.js';

const W = 190;
const H = 58;
const i32 = (a) => Int32Array.from(a);

/** Total length in layers of an acyclic edge list's edges, every edge checked to point right. */
function lengthOf(edges, layer) {
  let length = 0;
  edges.forEach(([a, b]) => {
    assert.ok(layer[b] - layer[a] >= 1, `${a}->${b} points right`);
    length += layer[b] - layer[a];
  });
  return length;
}

function layersOf(n, edges) {
  const src = i32(edges.map((e) => e[0]));
  const dst = i32(edges.map((e) => e[1]));
  const { layer, layerCount } = assignLayers(n, src, dst);
  const longest = longestPath(n, src, dst);
  return { layer, layerCount, src, dst, length: lengthOf(edges, layer), longest: lengthOf(edges, longest), longestCount: Math.max(...longest) + 1 };
}

test('layers keep edges short: the least total length on graphs where it is known', () => {
  const cases = [
    // y is depended on only by the chain's start: next to it, not in the last layer.
    { name: 'one far dependency', n: 6, edges: [[0, 1], [1, 2], [2, 3], [3, 4], [0, 5]], length: 5, longest: 8 },
    // A diamond with a shortcut, shortest already by the longest path: it stays so.
    { name: 'diamond with a shortcut', n: 5, edges: [[0, 1], [1, 2], [2, 3], [0, 4], [4, 3], [1, 4]], length: 7, longest: 7 },
    // A chain pulled as a whole: 5 -> 6 -> 7 hangs from 0, its end far from the other sink.
    { name: 'a second chain', n: 8, edges: [[0, 1], [1, 2], [2, 3], [3, 4], [0, 5], [5, 6], [6, 7]], length: 7, longest: 8 },
    // The chain's last link stays short: 3 beside 2, not with the other sink in the last layer.
    { name: 'fan-in from several layers', n: 7, edges: [[0, 1], [1, 2], [2, 3], [0, 6], [1, 6], [2, 6], [6, 4], [5, 4]], length: 11, longest: 12 },
  ];
  for (const c of cases) {
    const r = layersOf(c.n, c.edges);
    assert.deepEqual([r.length, r.longest], [c.length, c.longest], c.name);
    assert.ok(r.layerCount <= r.longestCount, `${c.name}: no more layers than the longest path`);
  }
});

test('layers: every edge points right, never longer in all than the longest-path layers, on random acyclic graphs', () => {
  let seed = 3;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  let shorter = 0;
  for (let round = 0; round < 60; round++) {
    const n = 3 + Math.floor(random() * 40);
    const edges = [];
    for (let v = 1; v < n; v++) edges.push([Math.floor(random() * v), v]);
    for (let k = 0; k < n; k++) {
      const a = Math.floor(random() * n);
      const b = Math.floor(random() * n);
      if (a < b) edges.push([a, b]);
    }
    const r = layersOf(n, edges);
    assert.ok(r.length <= r.longest, `graph ${round}`);
    if (r.length < r.longest) shorter++;
  }
  assert.ok(shorter > 30, `shorter than the longest path on ${shorter} of 60`);
});

test('cycles are broken by turning round one edge of each simple cycle, and the rest has no cycle', () => {
  const cases = [
    { name: 'two-cycle', n: 2, edges: [[0, 1], [1, 0]], turned: 1 },
    { name: 'ring of 6', n: 6, edges: [[0, 1], [1, 2], [2, 3], [3, 4], [4, 5], [5, 0]], turned: 1 },
    { name: 'two rings sharing a node', n: 5, edges: [[0, 1], [1, 0], [0, 2], [2, 3], [3, 4], [4, 0]], turned: 2 },
    { name: 'no cycle', n: 4, edges: [[0, 1], [1, 2], [0, 3], [3, 2]], turned: 0 },
  ];
  for (const c of cases) {
    const from = i32(c.edges.map((e) => e[0]));
    const to = i32(c.edges.map((e) => e[1]));
    const reversed = backEdges(c.n, from, to);
    assert.equal(reversed.reduce((a, b) => a + b, 0), c.turned, c.name);
    const { src, dst } = orient(from, to, reversed);
    // Acyclic: the layers put every src left of its dst.
    const { layer } = assignLayers(c.n, src, dst);
    for (let e = 0; e < src.length; e++) assert.ok(layer[src[e]] < layer[dst[e]], `${c.name}: edge ${e}`);
  }
});

test('a long edge runs straight: its placeholders line up, in a graph where nothing stands in its way', () => {
  // 0 -> 1 -> 2 -> 3 -> 4 and 0 -> 4: three placeholders between 0 and 4; also 5 -> 1 beside.
  const edges = [[0, 1], [1, 2], [2, 3], [3, 4], [0, 4], [5, 1]];
  const { layer, layerCount, src, dst } = layersOf(6, edges);
  const g = splitLongEdges(6, src, dst, layer, layerCount);
  const { layers } = orderLayers(g);
  const centre = placeVertices(g, layers, H);
  const chain = [...g.chainItems.subarray(g.chainStart[4] + 1, g.chainStart[5] - 1)];
  assert.equal(chain.length, 3);
  assert.deepEqual(chain.map((v) => centre[v]), chain.map(() => centre[chain[0]]), 'one line');
});

test('a line through the layers it passes: straight where the windows let it, else bent only at a window\'s corner', () => {
  const cases = [
    { name: 'open windows', gates: [[10, -5, 5], [20, -5, 5], [30, 3, 3]], points: [[30, 3]] },
    { name: 'one window above the straight line', gates: [[10, 8, 12], [20, 0, 0]], points: [[10, 8], [20, 0]] },
    { name: 'one below, then one above', gates: [[10, 8, 12], [20, -12, -8], [30, 0, 0]], points: [[10, 8], [20, -8], [30, 0]] },
    // The window that closes the funnel last decides: the line runs to the far corner at once.
    { name: 'two windows, the second tighter', gates: [[10, 2, 20], [20, 8, 20], [30, 0, 0]], points: [[20, 8], [30, 0]] },
  ];
  for (const c of cases) {
    const points = [];
    funnel(0, 0, c.gates.map((q) => q[0]), c.gates.map((q) => q[1]), c.gates.map((q) => q[2]), (x, y) => points.push([x, y]));
    assert.deepEqual(points, c.points, c.name);
  }
});

test('lines side by side through a layer of lines run straight from stub to stub where their lanes at its middle let them, and keep apart', () => {
  // Boxes 0 and 1 in layer 0, two lines 12 apart through layer 1 (placeholders 4 and 5, lanes
  // 8 tall), boxes 2 and 3 in layer 2. Held to their lanes where they pass in and out as well,
  // the steep lines turned at a lane's corner.
  const cases = [
    { name: 'level', centre: [0, 70, 0, 70, 29, 41] },
    { name: 'steep', centre: [0, 70, 340, 410, 170, 182] },
    { name: 'steeper', centre: [0, 70, 500, 570, 250, 262] },
    { name: 'up', centre: [400, 470, 0, 70, 200, 212] },
  ];
  const g = {
    n: 4, total: 6, E: 2, src: i32([0, 1]), dst: i32([2, 3]), nodeLayer: i32([0, 0, 2, 2]), layerOf: i32([0, 0, 2, 2, 1, 1]), layerCount: 3,
    chainStart: i32([0, 3, 6]), chainItems: i32([0, 4, 2, 1, 5, 3]),
  };
  for (const c of cases) {
    const r = routeEdges(g, [[0, 1], [4, 5], [2, 3]], Float64Array.from(c.centre), [false, false], W, H);
    const line = (e) => [...r.points.subarray(r.lineStart[e], r.lineStart[e + 1])];
    for (let e = 0; e < 2; e++) {
      assert.equal(turnsOf(r.points, r.lineStart[e], r.lineStart[e + 1]).interior, 0, `${c.name}: edge ${e} turns only at its stubs: ${line(e)}`);
    }
    // Straight between the stubs (x1 to x2): apart all the way if apart at both ends.
    const yOn = (p, x) => {
      for (let k = 2; k < p.length; k += 2) if (p[k] >= x) return p[k - 1] + ((p[k + 1] - p[k - 1]) * (x - p[k - 2])) / (p[k] - p[k - 2]);
      return NaN;
    };
    const [x1, x2] = [line(0)[2], line(0)[line(0).length - 4]];
    for (const x of [x1, x2]) assert.ok(yOn(line(1), x) - yOn(line(0), x) >= 4, `${c.name}: apart at x ${x}`);
  }
});

test('ports: in the order of the other ends, apart, on the box\'s side; an edge level with its other end runs level', () => {
  // A hub 0 with six dependencies, and a chain 7 -> 8 -> 9 beside it.
  const edges = [[0, 1], [0, 2], [0, 3], [0, 4], [0, 5], [0, 6], [7, 8], [8, 9]];
  const r = layeredLayout({ n: 10, edges, nodeW: W, nodeH: H });
  const first = (e) => r.points[r.offsets[e] + 1];
  const hub = [0, 1, 2, 3, 4, 5].sort((a, b) => r.y[edges[a][1]] - r.y[edges[b][1]]).map(first);
  for (let k = 1; k < hub.length; k++) assert.ok(hub[k] - hub[k - 1] >= 4, `port ${k} below the one before, apart`);
  assert.ok(hub[0] >= r.y[0] + 6 && hub[hub.length - 1] <= r.y[0] + H - 6, 'on the side of the box');
  for (const e of [6, 7]) {
    assert.equal(r.y[edges[e][0]], r.y[edges[e][1]], 'the chain is level');
    assert.equal(turnsOf(r.points, r.offsets[e], r.offsets[e + 1]).bends, 0, `edge ${e} runs level`);
  }
});

test('no crossings where an order without them exists', () => {
  const cases = [
    { name: 'two chains given crossed', n: 6, edges: [[0, 3], [1, 2], [3, 4], [2, 5]] },
    // A tree listed so its first order crosses.
    { name: 'tree in a shuffled order', n: 10, edges: [[0, 5], [0, 2], [0, 7], [5, 9], [2, 4], [7, 1], [5, 3], [2, 8], [7, 6]] },
    // A ladder: two chains with rungs from one to the next layer of the other.
    { name: 'ladder', n: 8, edges: [[0, 2], [2, 4], [4, 6], [1, 3], [3, 5], [5, 7], [0, 3], [2, 5], [4, 7]] },
    { name: 'two fans sharing a bottom', n: 7, edges: [[0, 2], [0, 3], [1, 4], [1, 5], [2, 6], [3, 6], [4, 6], [5, 6]] },
    // Layered graphs built crossing-free (each layer joined to the next as a staircase) and
    // then numbered at random: mean and median sweeps alone leave 5, 3 and 1 crossings.
    {
      name: 'staircase of 22',
      n: 22,
      edges: [[5, 11], [5, 8], [17, 8], [9, 8], [9, 2], [1, 2], [10, 2], [19, 2], [11, 3], [11, 13], [11, 6], [11, 18], [8, 18], [2, 18], [2, 20], [3, 14], [13, 14], [6, 14], [6, 12], [6, 4], [18, 4], [20, 4], [14, 16], [14, 15], [14, 0], [12, 0], [12, 7], [4, 7], [4, 21]],
    },
    {
      name: 'staircase of 18',
      n: 18,
      edges: [[1, 9], [5, 9], [14, 9], [14, 11], [14, 12], [14, 15], [14, 4], [14, 3], [9, 8], [9, 6], [9, 7], [9, 13], [9, 2], [11, 2], [12, 2], [15, 2], [15, 0], [4, 0], [3, 0], [8, 17], [6, 17], [7, 17], [13, 17], [13, 10], [13, 16], [2, 16], [0, 16]],
    },
    {
      name: 'staircase of 24',
      n: 24,
      edges: [[9, 5], [17, 5], [20, 5], [6, 5], [6, 14], [6, 21], [6, 1], [18, 1], [19, 1], [19, 4], [19, 22], [5, 13], [5, 11], [5, 0], [14, 0], [21, 0], [1, 0], [4, 0], [22, 0], [13, 2], [13, 8], [11, 8], [0, 8], [0, 12], [2, 7], [8, 7], [12, 7], [12, 10], [12, 16], [12, 15], [12, 23], [12, 3]],
    },
  ];
  for (const c of cases) {
    const m = measureDrawing(layeredLayout({ n: c.n, edges: c.edges, nodeW: W, nodeH: H }), c.n, W, H);
    assert.equal(m.crossings, 0, c.name);
    assert.equal(m.grazing, 0, c.name);
  }
});

/** A small generator of numbers in [0, 1) from a seed, so the cases are the same each run. */
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/**
 * A layered graph built without crossings and numbered at random: `layers` layers of about
 * `width` nodes, each joined to the next as a staircase (a walk from the top pair to the bottom
 * pair, one or both sides a step down each time, every pair it visits an edge).
 */
function staircase(seed, layers, width) {
  const next = random(seed);
  const sizes = Array.from({ length: layers }, () => width - Math.floor(next() * 5));
  const ids = [];
  let n = 0;
  for (const size of sizes) ids.push(Array.from({ length: size }, () => n++));
  const number = Array.from({ length: n }, (_, i) => i);
  for (let i = n - 1; i > 0; i--) {
    const j = Math.floor(next() * (i + 1));
    [number[i], number[j]] = [number[j], number[i]];
  }
  const edges = [];
  for (let l = 0; l + 1 < layers; l++) {
    let j = 0;
    let k = 0;
    edges.push([ids[l][0], ids[l + 1][0]]);
    while (j < sizes[l] - 1 || k < sizes[l + 1] - 1) {
      const r = next();
      if (j < sizes[l] - 1 && (k === sizes[l + 1] - 1 || r < 0.33)) j++;
      else if (k < sizes[l + 1] - 1 && (j === sizes[l] - 1 || r < 0.66)) k++;
      else {
        j++;
        k++;
      }
      edges.push([ids[l][j], ids[l + 1][k]]);
    }
  }
  return { n, edges: edges.map(([a, b]) => [number[a], number[b]]) };
}

test('a large graph with an order without crossings: the search from the smoothed start finds it', () => {
  // 14 layers of up to 26 nodes, 474 edges: more than the further search takes, so the second
  // way starts from the first way's order smoothed over the graph. From the first order, the
  // rounds stop with 56 crossings.
  const { n, edges } = staircase(25, 14, 26);
  assert.ok(edges.length > 400, `${edges.length} edges`);
  const m = measureDrawing(layeredLayout({ n, edges, nodeW: W, nodeH: H }), n, W, H);
  assert.equal(m.crossings, 0);
});

test('real dependency graphs whose search ends with whole fans crossed: one more start from the best order smoothed reaches far fewer crossings', () => {
  // Without that start gulp ends at 104 crossings and puppeteer at 32 (dot: 52 and 27).
  for (const [name, most] of [['npm-gulp', 52], ['npm-puppeteer', 28]]) {
    const data = JSON.parse(readFileSync(new URL(`../bench/graphs/${name}.json`, import.meta.url), 'utf8'));
    const n = data.nodes.length;
    const m = measureDrawing(layeredLayout({ n, edges: data.edges, nodeW: W, nodeH: H }), n, W, H);
    assert.ok(m.crossings <= most, `${name}: ${m.crossings} crossings`);
  }
});

test('a layer of hundreds of vertices is put in order like a narrow one: no crossings where one sort leaves none', () => {
  // 300 vertices above; below, for each k, one vertex joined to k and one to k and k + 1 (two
  // keys in each whole place), listed at random: sorted by their neighbours' mean place, the
  // vertices below cross nothing. Larger than a drawing that searches further, so this is the
  // sweeps' sort alone.
  const wide = 300;
  const lists = [];
  for (let k = 0; k < wide; k++) lists.push([k], k + 1 < wide ? [k, k + 1] : [k]);
  const total = wide + lists.length;
  const down = Array.from({ length: total }, () => []);
  const up = Array.from({ length: total }, () => []);
  lists.forEach((above, j) => {
    for (const u of above) {
      down[u].push(wide + j);
      up[wide + j].push(u);
    }
  });
  const csr = (adj) => {
    const start = new Int32Array(total + 1);
    adj.forEach((l, v) => (start[v + 1] = start[v] + l.length));
    return { start, items: Int32Array.from(adj.flat()) };
  };
  const next = random(9);
  const below = lists.map((_, j) => wide + j);
  for (let i = below.length - 1; i > 0; i--) {
    const j = Math.floor(next() * (i + 1));
    [below[i], below[j]] = [below[j], below[i]];
  }
  const layers = [Array.from({ length: wide }, (_, i) => i), below];
  const pos = new Float64Array(total);
  layers.forEach((l) => l.forEach((v, i) => (pos[v] = i)));
  assert.equal(reduceCrossings(layers, csr(up), csr(down), pos, total, 100000), 0);
  assert.deepEqual([...layers[1]].sort((a, b) => a - b), lists.map((_, j) => wide + j), 'each vertex once');
  assert.deepEqual(layers[1], lists.map((_, j) => wide + j), 'in the order of their keys');
});

test('the global solve of the placement reaches the least weighted sum on small systems, checked against every whole answer', () => {
  // Four values, a chain that joins them and random extra edges, each edge's least length
  // taken from a hidden answer so the system has one; the least sum of weight times span is
  // whole (the constraints are differences) and near the hidden answer, so a search of every
  // whole answer within 15 of value 0 finds it.
  for (let seed = 1; seed <= 40; seed++) {
    const next = random(seed);
    const count = 4;
    const hidden = Array.from({ length: count }, () => Math.floor(next() * 9) - 4);
    const pairs = [[0, 1], [1, 2], [2, 3]];
    for (let k = 0; k < 4; k++) pairs.push([Math.floor(next() * count), Math.floor(next() * count)]);
    const edges = pairs.filter(([a, b]) => a !== b).map(([a, b]) => ({ a, b, least: hidden[b] - hidden[a] - Math.floor(next() * 3), w: Math.floor(next() * 3) }));
    const sum = (r) => edges.reduce((t, e) => t + e.w * (r[e.b] - r[e.a]), 0);
    const fits = (r) => edges.every((e) => r[e.b] - r[e.a] >= e.least);
    let best = Infinity;
    const r = [0, 0, 0, 0];
    for (r[1] = -15; r[1] <= 15; r[1]++) for (r[2] = -15; r[2] <= 15; r[2]++) for (r[3] = -15; r[3] <= 15; r[3]++) if (fits(r)) best = Math.min(best, sum(r));
    const rank = Float64Array.from(hidden);
    shortestSpans(count, i32(edges.map((e) => e.a)), i32(edges.map((e) => e.b)), Float64Array.from(edges, (e) => e.least), Float64Array.from(edges, (e) => e.w), rank, 1000);
    assert.ok(fits(rank), `seed ${seed}: every least length kept`);
    assert.equal(sum(rank), best, `seed ${seed}: the least sum`);
  }
});

test('real dependency graphs: long edges run straighter and edges are shorter than with places from medians alone', () => {
  // Interior bends (turns but those at the stubs) and total edge length. Before the global
  // solve of the places: express 155 and 48,917, gulp 111 and 59,285, karma 203 and 118,353.
  for (const [name, bends, length] of [['npm-express', 125, 48500], ['npm-gulp', 95, 56000], ['npm-karma', 160, 108000]]) {
    const data = JSON.parse(readFileSync(new URL(`../bench/graphs/${name}.json`, import.meta.url), 'utf8'));
    const n = data.nodes.length;
    const m = measureDrawing(layeredLayout({ n, edges: data.edges, nodeW: W, nodeH: H }), n, W, H);
    assert.ok(m.interiorBends <= bends, `${name}: ${m.interiorBends} interior bends`);
    assert.ok(m.length <= length, `${name}: length ${Math.round(m.length)}`);
  }
});

test('a hub stands away from its column neighbours, nearer the middle of its fan, and its lines are shorter', () => {
  // Node 3 depends on 16 nodes stacked in the next layer; its column neighbours 1 and 2 above it
  // depend on one node each, and a few long edges make the global solve run. With the column
  // held to its usual room the hub sits 380 units above its fan's middle (length 8,336).
  const fan = Array.from({ length: 16 }, (_, i) => 6 + i);
  const z = 22;
  const n = z + 1;
  const edges = [[0, 1], [0, 2], [0, 3], [1, 4], [2, 5], ...fan.map((f) => [3, f]), [0, z], [1, z], [2, z], [4, z], [5, z]];
  const r = layeredLayout({ n, edges, nodeW: W, nodeH: H });
  const ys = fan.map((f) => r.y[f]).sort((a, b) => a - b);
  const middle = (ys[7] + ys[8]) / 2;
  assert.ok(r.x[1] === r.x[3] && r.x[2] === r.x[3] && r.y[2] < r.y[3], 'the hub below its two column neighbours');
  assert.ok(middle - r.y[3] <= 250, `hub ${Math.round(middle - r.y[3])} above its fan's middle`);
  const m = measureDrawing(r, n, W, H);
  assert.ok(m.length <= 7500, `length ${Math.round(m.length)}`);
  assert.equal(m.grazing, 0);
  assert.equal(m.overlaps, 0);
  // Room is bounded even at a hub: no free run in a column over HUB_MOST and a box gap.
  assert.ok(m.columnGap <= 314, `column gap ${m.columnGap}`);
});

test('a group of over 1,000 vertices takes the global solve too, cut short: long edges run straighter', () => {
  // The first of the bench's reversed_300 graphs (299 nodes, 1,085 nodes and placeholders).
  // Laid out with the places from the medians alone it has 1,326 interior bends.
  const { nodes } = parseGraph(FAMILIES.find((f) => f.name === 'reversed_300').make[0]());
  const n = nodes.length;
  const m = measureDrawing(layeredLayout({ n, edges: graphShape(nodes).edges, nodeW: W, nodeH: H }), n, W, H);
  assert.ok(m.interiorBends <= 1100, `${m.interiorBends} interior bends`);
  assert.equal(m.grazing, 0);
  assert.equal(m.overlaps, 0);
});

test('a group too large for the whole solve is solved by bands of layers (one, cut short, where it is under about two bands): long edges run straighter, edges shorter, gaps kept', () => {
  // With the places from the medians alone: bigstatus_1000's first graph (1,000 nodes, 1,821
  // nodes and placeholders) 1,542 interior bends and length 1,874,941; react-scripts (1,287
  // nodes, 8,981) 14,877 and 12,640,602.
  const cases = [
    { name: 'bigstatus_1000', nodes: parseGraph(FAMILIES.find((f) => f.name === 'bigstatus_1000').make[0]()).nodes, bends: 1500, length: 1860000 },
    { name: 'react-scripts', nodes: parseGraph(FAMILIES.find((f) => f.name === 'real_npm_react_scripts').make[0]()).nodes, bends: 12500, length: 11500000 },
  ];
  for (const c of cases) {
    const n = c.nodes.length;
    const r = layeredLayout({ n, edges: graphShape(c.nodes).edges, nodeW: W, nodeH: H });
    const m = measureDrawing(r, n, W, H);
    assert.ok(m.interiorBends <= c.bends, `${c.name}: ${m.interiorBends} interior bends`);
    assert.ok(m.length <= c.length, `${c.name}: length ${Math.round(m.length)}`);
    assert.deepEqual([m.grazing, m.overlaps], [0, 0], c.name);
    // Boxes of one column keep their gap, and the free room between two stays bounded.
    const columns = new Map();
    for (let v = 0; v < n; v++) columns.set(r.x[v], [...(columns.get(r.x[v]) || []), r.y[v]]);
    for (const ys of columns.values()) {
      ys.sort((a, b) => a - b);
      for (let i = 1; i < ys.length; i++) assert.ok(ys[i] - ys[i - 1] >= H + 14, `${c.name}: boxes ${ys[i - 1]} and ${ys[i]} of one column apart`);
    }
    assert.ok(m.columnGap <= 2000, `${c.name}: column gap ${m.columnGap}`);
  }
});

test('bands of layers: about the given number of vertices each, each half over the next, one band where the vertices are few', () => {
  const cases = [
    { sizes: [300, 300, 300, 300], size: 500, bands: [[0, 2], [1, 3], [2, 4]] },
    { sizes: [500, 500, 500], size: 600, bands: [[0, 2], [1, 3]] },
    { sizes: [100, 100, 100, 100, 100, 100], size: 250, bands: [[0, 4], [2, 6]] },
    { sizes: [600, 600, 600], size: 900, bands: [[0, 3]] },
    { sizes: [1000, 5, 5, 1000, 1000], size: 600, bands: [[0, 4], [1, 5]] },
    { sizes: [10, 10], size: 600, bands: [[0, 2]] },
    // One band below a given count of vertices, whatever the band's size.
    { sizes: [300, 300, 300, 300], size: 500, one: 1300, bands: [[0, 4]] },
    { sizes: [500, 500, 500], size: 600, one: 1500, bands: [[0, 2], [1, 3]] },
  ];
  for (const c of cases) {
    const layers = c.sizes.map((k) => new Array(k).fill(0));
    assert.deepEqual(bandsOf(layers, c.size, c.one), c.bands, `layers of ${c.sizes.join(', ')}`);
  }
});

test('real dependency graphs: groups apart, no grazing, no edge along another, no shared arrow heads', () => {
  for (const name of ['npm-express', 'npm-karma']) {
    const data = JSON.parse(readFileSync(new URL(`../bench/graphs/${name}.json`, import.meta.url), 'utf8'));
    const n = data.nodes.length;
    const r = layeredLayout({ n, edges: data.edges, nodeW: W, nodeH: H });
    const m = measureDrawing(r, n, W, H);
    assert.equal(m.grazing, 0, name);
    assert.equal(m.groupCrossings, 0, name);
    assert.equal(m.groupOverlaps, 0, name);
    assert.equal(m.overlaps, 0, name);
    assert.equal(m.sharedHeads, 0, name);
    for (let e = 0; e < r.edgeFrom.length; e++) {
      const a = r.edgeFrom[e];
      const b = r.edgeTo[e];
      // Ends on the boxes' sides, whichever way the edge was turned.
      const x0 = r.points[r.offsets[e]];
      const x1 = r.points[r.offsets[e + 1] - 2];
      assert.ok([r.x[a], r.x[a] + W].includes(x0) && [r.x[b], r.x[b] + W].includes(x1), `${name}: edge ${e} from box to box`);
    }
  }
});

/** The fewest layers any order of the nodes gives whose backward edges number at most `most`. */
function fewestLayers(n, edges, most) {
  let best = Infinity;
  const rank = new Int32Array(n);
  const order = [];
  const used = new Uint8Array(n);
  const visit = () => {
    if (order.length === n) {
      order.forEach((v, i) => (rank[v] = i));
      const turned = edges.filter(([a, b]) => rank[a] > rank[b]).length;
      if (turned > most) return;
      const src = i32(edges.map(([a, b]) => (rank[a] < rank[b] ? a : b)));
      const dst = i32(edges.map(([a, b]) => (rank[a] < rank[b] ? b : a)));
      best = Math.min(best, Math.max(...longestPath(n, src, dst)) + 1);
      return;
    }
    for (let v = 0; v < n; v++) {
      if (used[v]) continue;
      used[v] = 1;
      order.push(v);
      visit();
      order.pop();
      used[v] = 0;
    }
  };
  visit();
  return best;
}

test('cycles: the edges turned round leave the fewest layers that as few turned edges can give', () => {
  // Small cyclic graphs where the greedy order alone leaves one layer more.
  const cases = [
    [5, [[3, 0], [2, 3], [0, 4], [2, 1], [3, 4], [0, 3]]],
    [5, [[0, 4], [0, 3], [1, 2], [3, 0], [4, 1], [0, 1]]],
    [6, [[0, 4], [5, 3], [0, 1], [3, 2], [2, 3], [3, 5], [5, 0]]],
    [5, [[1, 2], [3, 0], [0, 4], [0, 3]]],
    [6, [[4, 5], [5, 1], [1, 4], [2, 3], [2, 4], [4, 0]]],
  ];
  for (const [n, edges] of cases) {
    const from = i32(edges.map((e) => e[0]));
    const to = i32(edges.map((e) => e[1]));
    const reversed = backEdges(n, from, to);
    const turned = reversed.reduce((a, b) => a + b, 0);
    const { src, dst } = orient(from, to, reversed);
    const layers = Math.max(...longestPath(n, src, dst)) + 1;
    assert.equal(layers, fewestLayers(n, edges, turned), JSON.stringify(edges));
    const drawn = measureDrawing(layeredLayout({ n, edges, nodeW: W, nodeH: H }), n, W, H);
    assert.equal(drawn.layers, layers, `${JSON.stringify(edges)}: drawn in as many layers`);
  }
});

test('removing one node moves few of the other boxes, on real graphs', () => {
  // The share of the other boxes that move by more than a box's height when one node and its
  // edges go (three removals each). Before the order's second way, gulp moved 79 % and 58 %.
  for (const [name, most] of [['npm-gulp', 0.3], ['npm-webpack', 0.15], ['npm-puppeteer', 0.1]]) {
    const data = JSON.parse(readFileSync(new URL(`../bench/graphs/${name}.json`, import.meta.url), 'utf8'));
    const n = data.nodes.length;
    const before = layeredLayout({ n, edges: data.edges, nodeW: W, nodeH: H });
    for (const drop of [1, 2, 3].map((k) => Math.floor((k * n) / 4))) {
      const index = (v) => (v < drop ? v : v - 1);
      const edges = data.edges.filter(([a, b]) => a !== drop && b !== drop).map(([a, b]) => [index(a), index(b)]);
      const after = layeredLayout({ n: n - 1, edges, nodeW: W, nodeH: H });
      let moved = 0;
      for (let v = 0; v < n; v++) {
        if (v === drop) continue;
        if (Math.hypot(after.x[index(v)] - before.x[v], after.y[index(v)] - before.y[v]) > H) moved++;
      }
      assert.ok(moved / (n - 1) <= most, `${name} without node ${drop}: ${moved} of ${n - 1} boxes moved`);
    }
  }
});

/** A real graph from the bench's fixtures: { n, edges, names }. */
function realGraph(name) {
  const data = JSON.parse(readFileSync(new URL(`../bench/graphs/${name}.json`, import.meta.url), 'utf8'));
  return { n: data.nodes.length, edges: data.edges, names: data.nodes };
}

/** Pairs of boxes that stand in one column before and after, the other way round after. */
function turnedPairs(before, after, names, afterNames) {
  const at = new Map(afterNames.map((k, i) => [k, i]));
  const turned = [];
  names.forEach((a, u) => {
    names.forEach((b, v) => {
      const [p, q] = [at.get(a), at.get(b)];
      if (p === undefined || q === undefined || before.x[u] !== before.x[v] || after.x[p] !== after.x[q]) return;
      if (before.y[u] < before.y[v] && after.y[p] > after.y[q]) turned.push(`${a} / ${b}`);
    });
  });
  return turned;
}

/**
 * A real graph's drawing, and the drawing of the graph without node `drop` (a number, or 'top':
 * the box at the top) laid out from it, as the page lays out a changed status.
 */
function seededWithout(name, drop) {
  const { n, edges, names } = realGraph(name);
  const before = layeredLayout({ n, edges, nodeW: W, nodeH: H });
  const gone = drop === 'top' ? before.y.indexOf(Math.min(...before.y)) : drop;
  const index = (v) => (v < gone ? v : v - 1);
  const fewer = edges.filter(([a, b]) => a !== gone && b !== gone).map(([a, b]) => [index(a), index(b)]);
  const keys = names.filter((_, v) => v !== gone);
  const after = layeredLayout({ n: n - 1, edges: fewer, nodeW: W, nodeH: H, previous: previousDrawing(before, names, keys, fewer) });
  return { n, names, keys, before, after, gone, index };
}

test('laid out from the drawing the user has, a graph without one node keeps the others in their order', () => {
  // Laid out from scratch, these graphs without that node turn 10, 150, 36 and 1,145 pairs of
  // boxes of a column round.
  for (const [name, drop] of [['npm-express', 17], ['npm-express', 41], ['npm-webpack', 16], ['npm-gulp', 51]]) {
    const { names, keys, before, after } = seededWithout(name, drop);
    assert.deepEqual(turnedPairs(before, after, names, keys), [], `${name} without ${names[drop]}`);
  }
});

test('laid out from the drawing the user has, a graph without one node moves few of the other boxes', () => {
  // With the order kept but the places found anew, the columns closed up round the gap: of the
  // other boxes, karma moved 133 (node 118), express 13 (node 17), eslint 50 (node 57) and gulp
  // 37 (node 72) by more than a box's height; without their top box, 112, 66 and 134, the
  // whole drawing a slot up. The drawing stays as clean as one from scratch,
  // with no crossing more.
  const cases = [
    ['npm-karma', 118],
    ['npm-karma', 'top'],
    ['npm-express', 17],
    ['npm-express', 'top'],
    ['npm-eslint', 57],
    ['npm-gulp', 72],
    ['npm-gulp', 'top'],
  ];
  for (const [name, drop] of cases) {
    const { n, names, before, after, gone, index } = seededWithout(name, drop);
    let moved = 0;
    for (let v = 0; v < n; v++) {
      if (v !== gone && Math.hypot(after.x[index(v)] - before.x[v], after.y[index(v)] - before.y[v]) > H) moved++;
    }
    const label = `${name} without ${names[gone]}`;
    assert.ok(moved <= 0.06 * (n - 1), `${label}: ${moved} of ${n - 1} boxes moved`);
    const m = measureDrawing(after, n - 1, W, H);
    assert.deepEqual([m.overlaps, m.grazing, m.sharedHeads, m.groupCrossings, m.groupOverlaps], [0, 0, 0, 0, 0], label);
    assert.ok(m.crossings <= measureDrawing(before, n, W, H).crossings, `${label}: no crossing more than with it`);
  }
});

test('laid out from the drawing the user has, a column with a gap where a box went keeps its other boxes where they were', () => {
  // r depends on a0..a5 (one column), each a_i on b_i (the next); in the drawing the user has a
  // box stood in the column's slot `gap` (slots 72 apart) and is gone. A new box c, which r
  // and b_by depend on, joins the column beside b_by: the box next to the gap on c's side takes
  // it. Before, the gap's side could not go above the highest box left (c at the top: a1 to a5
  // moved down a slot), and the column was closed up to its usual room (a3 and b3 34 up).
  const k = 6;
  const cases = [
    { gap: 0, by: 0, moved: ['a0'] },
    { gap: 0, by: 2, moved: ['a0', 'a1', 'a2'] },
    { gap: 3, by: null, moved: [] },
    { gap: 3, by: 1, moved: ['a2'] },
  ];
  for (const { gap, by, moved } of cases) {
    const a = Array.from({ length: k }, (_, i) => `a${i}`);
    const names = ['r', ...a, ...a.map((_, i) => `b${i}`), ...(by === null ? [] : ['c'])];
    const edges = a.flatMap((_, i) => [[0, 1 + i], [1 + i, 1 + k + i]]);
    if (by !== null) edges.push([0, 1 + 2 * k], [1 + 2 * k, 1 + k + by]);
    const slot = (i) => 12 + 72 * i;
    const ys = a.map((_, i) => slot(i < gap ? i : i + 1));
    const x = Float64Array.from([12, ...a.map(() => 250), ...a.map(() => 488), NaN]);
    const y = Float64Array.from([slot(k / 2), ...ys, ...ys, NaN]);
    const previous = { x, y, points: new Float64Array(0), offsets: new Uint32Array(edges.length + 1) };
    const after = layeredLayout({ n: names.length, edges, nodeW: W, nodeH: H, previous });
    const label = `gap at slot ${gap}, new box by ${by === null ? 'none' : `b${by}`}`;
    const shifted = names.filter((_, v) => v <= 2 * k && Math.hypot(after.x[v] - x[v], after.y[v] - y[v]) > 1);
    assert.deepEqual(shifted, moved, label);
    for (const name of moved) assert.equal(Math.abs(after.y[names.indexOf(name)] - y[names.indexOf(name)]), 72, `${label}: ${name} moves one slot`);
  }
});

test('laid out from the drawing the user has, a graph with one node more grows down and moves only part of it', () => {
  // The new node takes room in its column; when that pushed a box above the drawing's top, the
  // whole drawing moved down a slot under the user: gulp 127 of 143, express 60 of 67, eslint
  // 73 of 75 boxes moved.
  for (const [name, added] of [['npm-gulp', 72], ['npm-express', 51], ['npm-eslint', 57]]) {
    const { n, edges, names } = realGraph(name);
    const index = (v) => (v < added ? v : v - 1);
    const fewer = edges.filter(([a, b]) => a !== added && b !== added).map(([a, b]) => [index(a), index(b)]);
    const keys = names.filter((_, v) => v !== added);
    const before = layeredLayout({ n: n - 1, edges: fewer, nodeW: W, nodeH: H });
    const after = layeredLayout({ n, edges, nodeW: W, nodeH: H, previous: previousDrawing(before, keys, names, edges) });
    let moved = 0;
    for (let v = 0; v < n; v++) {
      if (v !== added && Math.hypot(after.x[v] - before.x[index(v)], after.y[v] - before.y[index(v)]) > H) moved++;
    }
    assert.ok(moved <= 0.4 * (n - 1), `${name} with ${names[added]}: ${moved} of ${n - 1} boxes moved`);
  }
});

test('a previous drawing far worse than a new search is not kept: the drawing is the one from scratch', () => {
  for (const name of ['npm-gulp', 'npm-express', 'npm-webpack']) {
    const { n, edges, names } = realGraph(name);
    const fresh = layeredLayout({ n, edges, nodeW: W, nodeH: H });
    // The same columns, each in an order that has nothing to do with the graph.
    const scrambled = { ...fresh, y: fresh.y.map((_, v) => ((v * 7919) % 101) * 100), points: new Float64Array(0), offsets: new Uint32Array(edges.length + 1) };
    const again = layeredLayout({ n, edges, nodeW: W, nodeH: H, previous: previousDrawing(scrambled, names, names, edges) });
    assert.deepEqual([...again.x, ...again.y], [...fresh.x, ...fresh.y], name);
  }
});

test('the previous drawing for a changed graph: by key, new nodes and edges unknown, lines as they were', () => {
  const before = {
    x: Float64Array.of(0, 300, 600),
    y: Float64Array.of(10, 20, 30),
    edgeFrom: Int32Array.of(0, 1),
    edgeTo: Int32Array.of(1, 2),
    offsets: Uint32Array.of(0, 4, 8),
    points: Float64Array.of(190, 39, 300, 49, 490, 49, 600, 59),
  };
  // b goes, d comes, the nodes are listed in another order, and c -> a is new.
  const after = previousDrawing(before, ['a', 'b', 'c'], ['c', 'd', 'a'], [[2, 1], [0, 2], [1, 0]]);
  assert.deepEqual([...after.x], [600, NaN, 0]);
  assert.deepEqual([...after.y], [30, NaN, 10]);
  assert.deepEqual([...after.offsets], [0, 0, 0, 0]);
  const moved = previousDrawing(before, ['a', 'b', 'c'], ['b', 'c'], [[0, 1]]);
  assert.deepEqual([...moved.points], [490, 49, 600, 59]);
  assert.deepEqual([...moved.offsets], [0, 4]);
});

test('a fan turns its lines apart, but no level run reaches a line passing its box', () => {
  // Box 0 above hub 1 in one layer (boxes' right side at x 190, the next layer at 238); each
  // run [x, y, ...] starts where the line turns off its level run (5 units out) and goes to its
  // next point at 228. The hub's three lines fall steeply; box 0's line, where there is one,
  // falls past the hub's ports 10 units out.
  const steep = [[195, 108, 228, 380], [195, 104, 228, 330], [195, 100, 228, 280]];
  const passing = [195, 40, 228, 400];
  for (const other of [null, passing]) {
    const lines = [...steep, ...(other ? [other] : [])].map((line) => [...line]);
    const leaving = [other ? [3] : [], [0, 1, 2]];
    staggerFans({ n: 2, total: 2 }, [[0, 1], []], leaving, new Int32Array(2).fill(-1), lines, [0, 238], 190, () => 5);
    const turns = [0, 1, 2].map((i) => lines[i][0]);
    const name = other ? 'a line passing in front' : 'alone';
    // The line that falls furthest keeps its turn; the others turn later, apart.
    assert.equal(turns[0], 195, name);
    for (let k = 1; k < 3; k++) assert.ok(turns[k] >= turns[k - 1] + 1, `${name}: turns ${turns}`);
    if (!other) assert.ok(turns[2] - 195 >= 7, `alone, the lines stand about 4 apart sideways: turns ${turns}`);
    // Every other line passes the height of each level run only beyond its end.
    for (let i = 0; i < 3; i++) {
      for (let j = 0; j < lines.length; j++) {
        const [x0, y0, x1, y1] = lines[j];
        const y = lines[i][1];
        if (i === j || (y - y0) * (y - y1) > 0) continue;
        const x = x0 + ((y - y0) / (y1 - y0)) * (x1 - x0);
        assert.ok(x > lines[i][0], `${name}: line ${j} passes height ${y} at ${x}, before line ${i} turns at ${lines[i][0]}`);
      }
    }
  }
});
