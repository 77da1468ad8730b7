// The graphs the layout benchmark draws: generated families (several seeds where it says so)
// and real dependency graphs (bench/graphs/*.json, each saying where it came from).
import { readFileSync, readdirSync } from 'node:fs';
import { bigStatus } from '../test/harness.mjs';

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

/** A real graph from bench/graphs: its nodes' names and [from, to] edges as a status. */
function realGraph(file) {
  const g = JSON.parse(readFileSync(new URL(`graphs/${file}`, import.meta.url), 'utf8'));
  const nodes = g.nodes.map((name) => node(name, []));
  for (const [a, b] of g.edges) nodes[a].deps.push(g.nodes[b]);
  return { nodes };
}

const SEEDS = [7, 11, 13];
/** Each family: its name, one maker a seed, and whether the bench moves its nodes for stability. */
export const FAMILIES = [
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
  ...readdirSync(new URL('graphs/', import.meta.url))
    .filter((f) => f.endsWith('.json'))
    .sort()
    .map((f) => ({ name: `real_${f.slice(0, -5).replace(/[^a-z0-9]+/gi, '_')}`, make: [() => realGraph(f)], real: true })),
];
