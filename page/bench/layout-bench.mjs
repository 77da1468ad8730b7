// The page's layered layout against ELK (elkjs, a development package) on the same graphs, in
// node, printed as key: value lines. Each layout gets exactly what the page gives its own: a
// status through parseGraph and graphShape, boxes of 190 by 58. Three layouts:
//   ours          src/layered-layout.js
//   elk_former    ELK layered under the settings the page used before its own layout
//                 (bench/elk-engine.js)
//   elk_quality   ELK layered at its careful settings: network-simplex layering, Brandes-Koepf
//                 placement, layer sweep with two-sided greedy switch at thoroughness 7,
//                 greedy cycle breaking, connected groups laid out apart
// For each family of graphs (several seeds where it says so: the figures are their means),
// each layout's figures from its drawn boxes and polylines (bench/drawing-measures.mjs):
//   layout_<family>_<layout>_crossings, _group_crossings, _group_overlaps, _length, _width,
//   _height, _aspect, _column_gap, _grazing, _layers, _overlaps, _shared_heads, _ms
// and ours against each ELK: layout_<family>_<figure>_ratio_former / _ratio_quality, with
// layout_<family>_crossings_worst_seed_ratio_quality (the highest of the seeds' ratios).
//   node bench/layout-bench.mjs [FAMILY_PREFIX...]
import ELK from 'elkjs/lib/elk.bundled.js';
import { parseGraph } from '../src/model.js';
import { graphShape, NODE_W, NODE_H } from '../src/layout.js';
import { layeredLayout } from '../src/layered-layout.js';
import { OPTIONS as FORMER, elkGraph, fromElk } from './elk-engine.js';
import { measureDrawing } from './drawing-measures.mjs';
import { bigStatus } from '../test/harness.mjs';

const QUALITY = {
  ...FORMER,
  'elk.layered.layering.strategy': 'NETWORK_SIMPLEX',
  'elk.layered.nodePlacement.strategy': 'BRANDES_KOEPF',
  'elk.layered.crossingMinimization.strategy': 'LAYER_SWEEP',
  'elk.layered.crossingMinimization.greedySwitch.type': 'TWO_SIDED',
  'elk.layered.thoroughness': '7',
  'elk.layered.cycleBreaking.strategy': 'GREEDY',
  'elk.separateConnectedComponents': 'true',
};

const line = (key, value, digits = 0) => console.log(`${key}: ${Number.isFinite(value) ? value.toFixed(digits) : value}`);

function random(seed) {
  let s = seed;
  return () => (s = (s * 16807) % 2147483647) / 2147483647;
}

const node = (id, deps) => ({ id, name: id, branch: 'main', deps, missing: false, dirty: false });

function chain(n) {
  return { nodes: Array.from({ length: n }, (_, i) => node(`c${i}`, i + 1 < n ? [`c${i + 1}`] : [])) };
}

/** One node depending on k nodes that all depend on one more. */
function fan(k) {
  const mids = Array.from({ length: k }, (_, i) => `m${i}`);
  return { nodes: [node('top', mids), ...mids.map((m) => node(m, ['bottom'])), node('bottom', [])] };
}

/** A k by k lattice: each node depends on its right and lower neighbours. */
function lattice(k) {
  const id = (i, j) => `l${i}-${j}`;
  const nodes = [];
  for (let i = 0; i < k; i++) {
    for (let j = 0; j < k; j++) {
      const deps = [];
      if (i + 1 < k) deps.push(id(i + 1, j));
      if (j + 1 < k) deps.push(id(i, j + 1));
      nodes.push(node(id(i, j), deps));
    }
  }
  return { nodes };
}

/** `count` generated groups of `size` nodes each, and `lone` nodes without deps, interleaved. */
function groups(count, size, lone, seed) {
  const lists = [];
  for (let g = 0; g < count; g++) {
    lists.push(bigStatus(size, seed + g * 31).nodes.map((x) => node(`g${g}-${x.id}`, x.deps.map((d) => `g${g}-${d}`))));
  }
  const nodes = [];
  for (let i = 0; i < size; i++) for (const list of lists) nodes.push(list[i]);
  for (let i = 0; i < lone; i++) nodes.splice((i * 37) % nodes.length, 0, node(`lone${i}`, []));
  return { nodes };
}

/** A hub depending on 50 nodes of five chains of ten: its deps sit at depths 1 to 10. */
function hub() {
  const nodes = [];
  const deps = [];
  for (let c = 0; c < 5; c++) {
    for (let i = 0; i < 10; i++) {
      nodes.push(node(`h${c}-${i}`, i + 1 < 10 ? [`h${c}-${i + 1}`] : []));
      deps.push(`h${c}-${i}`);
    }
  }
  return { nodes: [node('hub', deps), ...nodes] };
}

/** bigStatus with a tenth of its deps turned round. */
function reversed(n, seed) {
  const status = bigStatus(n, seed);
  const rnd = random(seed * 7 + 1);
  const byId = new Map(status.nodes.map((x) => [x.id, x]));
  const turned = [];
  for (const x of status.nodes) {
    x.deps = x.deps.filter((d) => {
      if (rnd() >= 0.1) return true;
      turned.push([d, x.id]);
      return false;
    });
  }
  for (const [a, b] of turned) byId.get(a).deps.push(b);
  return status;
}

/** n nodes and m deps between random pairs: cycles everywhere. */
function cyclic(n, m, seed) {
  const rnd = random(seed);
  const deps = Array.from({ length: n }, () => []);
  for (let e = 0; e < m; e++) deps[Math.floor(rnd() * n)].push(`r${Math.floor(rnd() * n)}`);
  return { nodes: deps.map((d, i) => node(`r${i}`, d)) };
}

/** A chain of 20 where every other link goes both ways, and pairs a<->b on their own. */
function twoCycles() {
  const nodes = Array.from({ length: 20 }, (_, i) => node(`t${i}`, i + 1 < 20 ? [`t${i + 1}`] : []));
  for (let i = 0; i + 1 < 20; i += 2) nodes[i + 1].deps.push(`t${i}`);
  for (let p = 0; p < 3; p++) nodes.push(node(`a${p}`, [`b${p}`]), node(`b${p}`, [`a${p}`]));
  return { nodes };
}

/** Two small cases: two copies of one graph, and a lone node beside a small graph. */
function fromEdges(n, edges) {
  const nodes = Array.from({ length: n }, (_, i) => node(`v${i}`, []));
  for (const [a, b] of edges) nodes[a].deps.push(`v${b}`);
  return { nodes };
}
const COPY = [[2, 1], [2, 0], [3, 1], [3, 0], [4, 2], [4, 1]];

const SEEDS = [7, 11, 13];
const FAMILIES = [
  ...[30, 100, 300, 1000].map((n) => ({ name: `bigstatus_${n}`, make: SEEDS.map((s) => () => bigStatus(n, s)) })),
  { name: 'chain_100', make: [() => chain(100)] },
  { name: 'fan_100', make: [() => fan(100)] },
  { name: 'lattice_10x10', make: [() => lattice(10)] },
  { name: 'groups_8x15_lone_10', make: SEEDS.map((s) => () => groups(8, 15, 10, s)) },
  { name: 'hub_50', make: [() => hub()] },
  { name: 'reversed_100', make: SEEDS.map((s) => () => reversed(100, s)) },
  { name: 'reversed_300', make: SEEDS.map((s) => () => reversed(300, s)) },
  { name: 'cyclic_1000_3000', make: [() => cyclic(1000, 3000, 5)] },
  { name: 'two_cycles', make: [() => twoCycles()] },
  { name: 'two_copies', make: [() => fromEdges(10, [...COPY, ...COPY.map(([a, b]) => [a + 5, b + 5])])] },
  { name: 'lone_node', make: [() => fromEdges(5, [[0, 2], [0, 3], [1, 2]])] },
];

const elk = new ELK();
const FIGURES = ['crossings', 'groupCrossings', 'groupOverlaps', 'length', 'width', 'height', 'aspect', 'columnGap', 'grazing', 'layers', 'overlaps', 'sharedHeads', 'ms'];
const snake = (s) => s.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);

/** A layout's result and its time; the fastest of `runs` runs (after a warm-up elsewhere). */
async function timed(run, runs) {
  let best = Infinity;
  let result;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    result = await run();
    best = Math.min(best, performance.now() - t0);
  }
  return [result, best];
}

const LAYOUTS = {
  ours: (g, runs) => timed(() => layeredLayout(g), runs),
  elk_former: (g, runs) => timed(async () => fromElk(await elk.layout(elkGraph(g, FORMER)), g), runs),
  elk_quality: (g, runs) => timed(async () => fromElk(await elk.layout(elkGraph(g, QUALITY)), g), runs),
};

// Warm-up: each engine once on a middling graph, so no figure pays for compiling.
{
  const nodes = parseGraph(bigStatus(300, 3)).nodes;
  const g = { n: nodes.length, edges: graphShape(nodes).edges, nodeW: NODE_W, nodeH: NODE_H };
  for (const run of Object.values(LAYOUTS)) await run(g, 2);
}

const only = process.argv.slice(2);
for (const family of FAMILIES) {
  if (only.length && !only.some((p) => family.name.startsWith(p))) continue;
  const sums = Object.fromEntries(Object.keys(LAYOUTS).map((k) => [k, Object.fromEntries(FIGURES.map((f) => [f, 0]))]));
  let worst = 0;
  for (const make of family.make) {
    const { nodes } = parseGraph(make());
    const g = { n: nodes.length, edges: graphShape(nodes).edges, nodeW: NODE_W, nodeH: NODE_H };
    const crossings = {};
    for (const [name, run] of Object.entries(LAYOUTS)) {
      const runs = name === 'ours' ? 5 : g.n > 300 ? 1 : 2;
      const [r, ms] = await run(g, runs);
      const m = { ...measureDrawing(r, g.n, NODE_W, NODE_H), ms };
      for (const f of FIGURES) sums[name][f] += m[f] / family.make.length;
      crossings[name] = m.crossings;
    }
    worst = Math.max(worst, ratio(crossings.ours, crossings.elk_quality));
  }
  for (const [name, figures] of Object.entries(sums)) {
    for (const f of FIGURES) line(`layout_${family.name}_${name}_${snake(f)}`, figures[f], f === 'aspect' ? 2 : f === 'ms' ? 1 : 0);
  }
  for (const f of ['crossings', 'length', 'columnGap', 'grazing', 'layers', 'ms']) {
    line(`layout_${family.name}_${snake(f)}_ratio_former`, ratio(sums.ours[f], sums.elk_former[f]), 2);
    line(`layout_${family.name}_${snake(f)}_ratio_quality`, ratio(sums.ours[f], sums.elk_quality[f]), 2);
  }
  if (family.make.length > 1) line(`layout_${family.name}_crossings_worst_seed_ratio_quality`, worst, 2);
}

/** a / b, and 1 when both are zero. */
function ratio(a, b) {
  if (a === 0 && b === 0) return 1;
  return a / b;
}
