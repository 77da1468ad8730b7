// The page's layered layout against other layouts on the same graphs, in node, printed as
// key: value lines. Each layout gets exactly what the page gives its own: a status through
// parseGraph and graphShape, boxes of 190 by 58. The layouts:
//   ours          src/layered-layout.js
//   main          the layout of the baseline commit (LAYOUT_BASELINE, else 9b5c0eb), read
//                 from git into temporary modules: speed and stability against it
//   elk_former    ELK layered under the settings the page used before its own layout
//                 (bench/elk-engine.js)
//   elk_quality   ELK layered at its careful settings: network-simplex layering, Brandes-Koepf
//                 placement, layer sweep with two-sided greedy switch at thoroughness 7,
//                 greedy cycle breaking, connected groups laid out apart
//   dot           Graphviz dot (bench/dot-engine.mjs), DOT_LIMIT_MS (10000) a run, else
//                 "timeout"
// Families in bench/layout-families.mjs (the figures are means over a family's seeds). For
// each, each layout's figures from its drawn boxes and polylines (bench/drawing-measures.mjs):
//   layout_<family>_<layout>_crossings, _group_crossings, _group_overlaps, _length, _width,
//   _height, _aspect, _column_gap, _grazing, _layers, _overlaps, _shared_heads, _bends,
//   _interior_bends, _ms (bench/layout-timing.mjs: every layout but dot warmed on the graph
//   itself, then the median of rounds that run each in turn; dot one run)
// for real graphs also _moved (the share of the other boxes that move by more than a box's
// height when one node and its edges go, each drawing laid out from scratch, mean of three such
// removals) and _moved_widths (their mean move in box widths), and for ours
// _moved_with_previous (the same, the graph without the node laid out from the drawing of the
// whole graph, as the page lays out a changed status), and for ours and main _moved_all (as
// _moved, the mean over every one-node removal, on graphs of up to 300 nodes, else n/a) with
// layout_<family>_moved_all_ratio_main; then ours against the others as
// layout_<family>_<figure>_ratio_<layout>, and the worst seed's crossings ratio.
//   node bench/layout-bench.mjs [FAMILY_PREFIX...]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { parseGraph } from '../src/model.js';
import { graphShape, NODE_W, NODE_H, previousDrawing } from '../src/layout.js';
import { layeredLayout } from '../src/layered-layout.js';
import { OPTIONS as FORMER, QUALITY, elkGraph, fromElk } from './elk-engine.js';
import { dotLayout } from './dot-engine.mjs';
import { timeTogether, timedCall, timedElk } from './layout-timing.mjs';
import { measureDrawing } from './drawing-measures.mjs';
import { FAMILIES } from './layout-families.mjs';
import { bigStatus } from '../test/harness.mjs';

const DOT_LIMIT_MS = Number(process.env.DOT_LIMIT_MS || 10000);
const BASELINE = process.env.LAYOUT_BASELINE || '9b5c0eb';
// The most nodes a real graph may have for _moved_all (a layout for every one of its nodes).
const ALL_REMOVALS_MOST = 300;

const line = (key, value, digits = 0) => console.log(`${key}: ${Number.isFinite(value) ? value.toFixed(digits) : value}`);

/** The baseline commit's layout (its layered-layout.js and layered/ folder), from git, as modules of their own. */
async function baselineLayout() {
  const dir = mkdtempSync(join(tmpdir(), 'layout-baseline-'));
  const git = (...args) => execFileSync('git', args, { encoding: 'utf8', maxBuffer: 1 << 24 });
  try {
    writeFileSync(join(dir, 'package.json'), '{ "type": "module" }');
    const files = git('ls-tree', '-r', '--name-only', '--full-tree', BASELINE, '--', 'page/src/layered-layout.js', 'page/src/layered/').split('\n').filter(Boolean);
    for (const file of files) {
      const target = join(dir, file.slice('page/src/'.length));
      mkdirSync(dirname(target), { recursive: true });
      writeFileSync(target, git('show', `${BASELINE}:${file}`));
    }
    return (await import(join(dir, 'layered-layout.js'))).layeredLayout;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const mainLayout = await baselineLayout();
const FIGURES = ['crossings', 'groupCrossings', 'groupOverlaps', 'length', 'width', 'height', 'aspect', 'columnGap', 'grazing', 'layers', 'overlaps', 'sharedHeads', 'bends', 'interiorBends', 'ms'];
const snake = (s) => s.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);

const elkDraw = timedElk();
// Each layout: draw(g) => [result, ms] (layout-timing.mjs: how each is timed); dot runs once
// a graph, as a child process of its own, with a time limit.
const LAYOUTS = {
  ours: timedCall(layeredLayout),
  main: timedCall(mainLayout),
  elk_former: async (g) => {
    const [r, ms] = await elkDraw(elkGraph(g, FORMER));
    return [fromElk(r, g), ms];
  },
  elk_quality: async (g) => {
    const [r, ms] = await elkDraw(elkGraph(g, QUALITY));
    return [fromElk(r, g), ms];
  },
  dot: timedCall((g) => dotLayout(g, DOT_LIMIT_MS)),
};
const drawn = async (name, g) => (await LAYOUTS[name](g))[0];

/** The graph without node `drop` and its edges, and each kept node's old index. */
function without(g, drop) {
  const kept = [];
  const index = new Int32Array(g.n).fill(-1);
  for (let v = 0; v < g.n; v++) if (v !== drop) index[v] = kept.push(v) - 1;
  const edges = g.edges.filter(([a, b]) => a !== drop && b !== drop).map(([a, b]) => [index[a], index[b]]);
  return { graph: { ...g, n: kept.length, edges }, kept };
}

/**
 * How much of a drawing moves when one node goes: the share of the other boxes that move by
 * more than a box's height, and their mean move in box widths; the mean over three removals
 * (or over the removals `drops`). With `fromBefore`, the smaller graph is laid out from the
 * drawing `before`, as the page does.
 */
async function stability(name, g, before, fromBefore = false, drops = [1, 2, 3].map((k) => Math.floor((k * g.n) / 4))) {
  let moved = 0;
  let widths = 0;
  for (const drop of drops) {
    const { graph, kept } = without(g, drop);
    const previous = fromBefore ? previousDrawing(before, Array.from({ length: g.n }, (_, v) => v), kept, graph.edges) : null;
    const after = await drawn(name, previous ? { ...graph, previous } : graph);
    if (after === null) return null;
    let count = 0;
    let sum = 0;
    kept.forEach((v, i) => {
      const d = Math.hypot(after.x[i] - before.x[v], after.y[i] - before.y[v]);
      if (d > NODE_H) count++;
      sum += d / NODE_W;
    });
    moved += count / kept.length / drops.length;
    widths += sum / kept.length / drops.length;
  }
  return { moved, movedWidths: widths };
}

// Warm-up: every layout on a middling graph first, so the first family's figures do not pay for
// compiling what every graph reaches (each graph then warms what it alone reaches).
{
  const nodes = parseGraph(bigStatus(300, 3)).nodes;
  const g = { n: nodes.length, edges: graphShape(nodes).edges, nodeW: NODE_W, nodeH: NODE_H };
  for (let k = 0; k < 5; k++) for (const [name, draw] of Object.entries(LAYOUTS)) if (name !== 'dot') await draw(g);
}

/** a / b, 1 when both are zero, and "timeout" when either is. */
function ratio(a, b) {
  if (!Number.isFinite(a) || !Number.isFinite(b)) return 'timeout';
  if (a === 0 && b === 0) return 1;
  return a / b;
}

const only = process.argv.slice(2);
for (const family of FAMILIES) {
  if (only.length && !only.some((p) => family.name.startsWith(p))) continue;
  const names = Object.keys(LAYOUTS);
  const figures = family.real ? [...FIGURES, 'moved', 'movedWidths'] : FIGURES;
  const sums = Object.fromEntries(names.map((k) => [k, Object.fromEntries(figures.map((f) => [f, 0]))]));
  const worst = { elk_quality: 0, dot: 0 };
  let movedWithPrevious = 0;
  const movedAll = { ours: 0, main: 0 };
  for (const make of family.make) {
    const { nodes } = parseGraph(make());
    const g = { n: nodes.length, edges: graphShape(nodes).edges, nodeW: NODE_W, nodeH: NODE_H };
    const crossings = {};
    const timed = await timeTogether(Object.fromEntries(names.filter((k) => k !== 'dot').map((k) => [k, LAYOUTS[k]])), g, ['elk_former', 'elk_quality']);
    const [dotResult, dotMs] = await LAYOUTS.dot(g);
    timed.dot = { result: dotResult, ms: dotMs };
    for (const name of names) {
      const { result: r, ms } = timed[name];
      // A timed-out run makes every figure of its family "timeout".
      const m = r === null ? { ms: NaN } : { ...measureDrawing(r, g.n, NODE_W, NODE_H), ms };
      // Stability costs three more runs: ELK's and dot's only up to 300 nodes.
      const steady = family.real && r !== null && (g.n <= 300 || name === 'ours' || name === 'main');
      if (family.real) Object.assign(m, (steady && (await stability(name, g, r))) || { moved: NaN, movedWidths: NaN });
      if (family.real && name === 'ours') movedWithPrevious += (await stability(name, g, r, true)).moved / family.make.length;
      // Which three nodes go is luck: a node whose group stacks its boxes tight moves whole
      // columns. Every removal, for ours and main on graphs small enough to pay n more runs.
      if (family.real && name in movedAll) {
        const all = r !== null && g.n <= ALL_REMOVALS_MOST && (await stability(name, g, r, false, Array.from({ length: g.n }, (_, v) => v)));
        movedAll[name] += (all ? all.moved : NaN) / family.make.length;
      }
      for (const f of figures) sums[name][f] += (r === null ? NaN : m[f]) / family.make.length;
      crossings[name] = r === null ? NaN : m.crossings;
    }
    for (const other of Object.keys(worst)) {
      const q = ratio(crossings.ours, crossings[other]);
      worst[other] = typeof q === 'number' && typeof worst[other] === 'number' ? Math.max(worst[other], q) : 'timeout';
    }
  }
  for (const [name, values] of Object.entries(sums)) {
    for (const f of figures) {
      const v = values[f];
      line(`layout_${family.name}_${name}_${snake(f)}`, Number.isNaN(v) ? (name === 'dot' ? 'timeout' : 'n/a') : v, f === 'aspect' || f.startsWith('moved') ? 2 : f === 'ms' ? 1 : 0);
    }
  }
  if (family.real) {
    line(`layout_${family.name}_ours_moved_with_previous`, movedWithPrevious, 2);
    line(`layout_${family.name}_moved_with_previous_ratio_main`, ratio(movedWithPrevious, sums.main.moved), 2);
    for (const name of Object.keys(movedAll)) line(`layout_${family.name}_${name}_moved_all`, Number.isNaN(movedAll[name]) ? 'n/a' : movedAll[name], 2);
    line(`layout_${family.name}_moved_all_ratio_main`, Number.isNaN(movedAll.ours) ? 'n/a' : ratio(movedAll.ours, movedAll.main), 2);
  }
  const ratios = {
    elk_former: ['crossings', 'length', 'columnGap', 'grazing', 'layers', 'ms'],
    elk_quality: ['crossings', 'length', 'columnGap', 'grazing', 'layers', 'bends', 'interiorBends', 'ms'],
    dot: ['crossings', 'length', 'bends', 'interiorBends', 'ms'],
    main: ['crossings', 'length', 'ms'],
  };
  if (family.real) {
    ratios.elk_quality.push('moved');
    ratios.dot.push('moved');
    ratios.main.push('moved', 'movedWidths');
  }
  for (const [other, list] of Object.entries(ratios)) {
    const suffix = other.replace('elk_', '');
    for (const f of list) line(`layout_${family.name}_${snake(f)}_ratio_${suffix}`, ratio(sums.ours[f], sums[other][f]), 2);
  }
  if (family.make.length > 1) for (const [other, w] of Object.entries(worst)) line(`layout_${family.name}_crossings_worst_seed_ratio_${other.replace('elk_', '')}`, w, 2);
}
