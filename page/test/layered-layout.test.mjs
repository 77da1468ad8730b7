// The layered layout on its own, without a browser: where boxes and edges go.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { layeredLayout, SPACING } from '../src/layered-layout.js';
import { bigStatus } from './harness.mjs';
import { measureDrawing, polyline } from '../bench/drawing-measures.mjs';

const W = 190;
const H = 58;

function lay(n, edges) {
  return layeredLayout({ n, edges, nodeW: W, nodeH: H });
}

function edgesOf(status) {
  const index = new Map(status.nodes.map((x, i) => [x.id, i]));
  const edges = [];
  status.nodes.forEach((x, i) => x.deps.forEach((d) => edges.push([i, index.get(d)])));
  return edges;
}

test('a large graph: layers left of their dependencies, no overlapping boxes, edges that end on their boxes and pass between the others', () => {
  const status = bigStatus(300);
  const n = status.nodes.length;
  const r = lay(n, edgesOf(status));
  const columns = new Map();
  for (let i = 0; i < n; i++) {
    assert.ok(r.x[i] >= SPACING.padding && r.y[i] >= SPACING.padding - 1e-9, `node ${i} inside the padding`);
    assert.ok(r.x[i] + W <= r.width && r.y[i] + H <= r.height + 1e-9, `node ${i} inside the size`);
    if (!columns.has(r.x[i])) columns.set(r.x[i], []);
    columns.get(r.x[i]).push(r.y[i]);
  }
  for (const ys of columns.values()) {
    ys.sort((a, b) => a - b);
    for (let k = 1; k < ys.length; k++) assert.ok(ys[k] - ys[k - 1] >= H + SPACING.nodeGap - 1e-6, 'boxes of a layer keep their gap');
  }
  assert.ok(r.edgeFrom.length > n, 'the generator makes more edges than nodes');
  for (let e = 0; e < r.edgeFrom.length; e++) {
    const a = r.edgeFrom[e];
    const b = r.edgeTo[e];
    assert.ok(r.x[a] < r.x[b], `edge ${a}->${b} runs to the right (the generator makes no cycle)`);
    const pts = polyline(r, e);
    assert.equal(pts[0][0], r.x[a] + W, 'starts on the right side of its node');
    assert.ok(pts[0][1] > r.y[a] && pts[0][1] < r.y[a] + H, 'within its height');
    assert.equal(pts[pts.length - 1][0], r.x[b], 'ends on the left side of its dependency');
    assert.ok(pts[pts.length - 1][1] > r.y[b] && pts[pts.length - 1][1] < r.y[b] + H, 'within its height');
    // Where it runs through a layer (level or on a slant), it keeps clear of that layer's boxes.
    for (let k = 0; k + 1 < pts.length; k++) {
      const [[x0, y0], [x1, y1]] = [pts[k], pts[k + 1]];
      assert.ok(x1 > x0, `edge ${a}->${b} runs to the right`);
      const yAt = (x) => y0 + ((y1 - y0) * (x - x0)) / (x1 - x0);
      for (const [left, tops] of columns) {
        if (!(x0 < left + W && x1 > left)) continue;
        const ends = [yAt(Math.max(x0, left)), yAt(Math.min(x1, left + W))];
        const [low, high] = [Math.min(...ends), Math.max(...ends)];
        for (const top of tops) assert.ok(high <= top - SPACING.passGap + 1e-6 || low >= top + H + SPACING.passGap - 1e-6, `edge ${a}->${b} clear of a box`);
      }
    }
  }
});

test('small cases: nothing, one node, repeats, self references, unknown indices and cycles', () => {
  const cases = [
    { name: 'empty', n: 0, edges: [], drawn: [], size: [0, 0] },
    { name: 'one node', n: 1, edges: [], drawn: [], size: [W + 2 * SPACING.padding, H + 2 * SPACING.padding] },
    { name: 'repeat and self', n: 2, edges: [[0, 1], [0, 1], [1, 1]], drawn: [[0, 1]] },
    { name: 'out of range', n: 2, edges: [[0, 2], [-1, 0], [0, 1]], drawn: [[0, 1]] },
    { name: 'two-cycle', n: 2, edges: [[0, 1], [1, 0]], drawn: [[0, 1], [1, 0]] },
    { name: 'three-cycle', n: 3, edges: [[0, 1], [1, 2], [2, 0]], drawn: [[0, 1], [1, 2], [2, 0]] },
  ];
  for (const c of cases) {
    const r = lay(c.n, c.edges);
    const drawn = [...r.edgeFrom].map((a, e) => [a, r.edgeTo[e]]);
    assert.deepEqual(drawn, c.drawn, c.name);
    if (c.size) assert.deepEqual([r.width, r.height], c.size, c.name);
    for (let e = 0; e < drawn.length; e++) {
      const [a, b] = drawn[e];
      const pts = polyline(r, e);
      const onBox = ([px, py], v) => (px === r.x[v] || px === r.x[v] + W) && py > r.y[v] && py < r.y[v] + H;
      assert.ok(onBox(pts[0], a) && onBox(pts[pts.length - 1], b), `${c.name}: edge ${a}->${b} runs from box to box`);
    }
  }
});

test('crossings are taken out where an order without them exists, and the result does not depend on chance', () => {
  // Two chains given in an order that crosses them: a->b and c->d with the targets swapped.
  const r = lay(4, [[0, 3], [1, 2]]);
  assert.equal(Math.sign(r.y[0] - r.y[1]), Math.sign(r.y[3] - r.y[2]), 'the chains do not cross');
  // The order the first sweep finds has none: it is kept, not traded for a worse one.
  assert.equal(measureDrawing(lay(4, [[0, 2], [0, 3], [1, 2]]), 4, W, H).crossings, 0);
  // A chain is drawn as a straight line.
  const chain = lay(3, [[0, 1], [1, 2]]);
  assert.deepEqual([...chain.y], [chain.y[0], chain.y[0], chain.y[0]]);
  const status = bigStatus(120, 3);
  assert.deepEqual(lay(120, edgesOf(status)), lay(120, edgesOf(status)));
});

// The drawing as drawn: crossings, groups, heads and overlaps counted from the polylines.
const drawn = (r, n) => measureDrawing(r, n, W, H);

test('two copies of one graph: twice one copy\'s crossings, apart from each other', () => {
  const copy = [[2, 1], [2, 0], [3, 1], [3, 0], [4, 2], [4, 1]];
  const one = drawn(lay(5, copy), 5);
  const both = drawn(lay(10, [...copy, ...copy.map(([a, b]) => [a + 5, b + 5])]), 10);
  assert.equal(both.groups, 2);
  assert.equal(both.crossings, 2 * one.crossings);
  assert.equal(both.groupCrossings, 0);
  assert.equal(both.groupOverlaps, 0, 'the groups\' rectangles are disjoint');
});

test('groups side by side are each drawn as they are alone, whether their shapes are the same, turned round or listed in another order', () => {
  const copy = [[2, 1], [2, 0], [3, 1], [3, 0], [4, 2], [4, 1]];
  const shapes = [
    copy,
    copy,
    copy.map(([a, b]) => [b, a]),
    [...copy].reverse(),
    copy.map(([a, b]) => [(a + 1) % 5, (b + 1) % 5]),
    copy.slice(1),
  ];
  const edges = shapes.flatMap((shape, k) => shape.map(([a, b]) => [a + 5 * k, b + 5 * k]));
  const whole = lay(5 * shapes.length, edges);
  // Boxes and lines relative to the group's first box.
  const relative = (r, first, lines) => {
    const at = [r.x[first], r.y[first]];
    const boxes = [0, 1, 2, 3, 4].map((v) => [r.x[first + v] - at[0], r.y[first + v] - at[1]]);
    return { boxes, lines: lines.map((e) => polyline(r, e).map(([x, y]) => [x - at[0], y - at[1]])) };
  };
  let line = 0;
  shapes.forEach((shape, k) => {
    const alone = lay(5, shape);
    const own = shape.map((_, i) => line + i);
    line += shape.length;
    const a = relative(alone, 0, shape.map((_, i) => i));
    const b = relative(whole, 5 * k, own);
    assert.deepEqual(b, a, `group ${k} drawn as alone`);
  });
});

test('a lone node does not stretch the drawing: its height is what the column it stands in needs', () => {
  const r = lay(5, [[0, 2], [0, 3], [1, 2]]);
  const column = [0, 1, 2, 3, 4].filter((v) => r.x[v] === r.x[4]);
  const needs = column.length * H + (column.length - 1) * SPACING.groupGap + 2 * SPACING.padding;
  assert.ok(r.height <= needs, `height ${r.height}, its column needs ${needs}`);
  assert.equal(drawn(r, 5).columnGap <= SPACING.groupGap, true, 'no hole in any column');
});

test('a and b depending on each other: two lines that neither overlap nor cross, each with its own head', () => {
  const r = lay(2, [[0, 1], [1, 0]]);
  const m = drawn(r, 2);
  assert.equal(m.overlaps, 0);
  assert.equal(m.crossings, 0);
  assert.equal(m.sharedHeads, 0);
  const [ab, ba] = [polyline(r, 0), polyline(r, 1)];
  assert.notDeepEqual(ab, [...ba].reverse(), 'not one line drawn both ways');
  const ends = (pts, v) => pts[pts.length - 1][1] > r.y[v] && pts[pts.length - 1][1] < r.y[v] + H;
  assert.ok(ends(ab, 1) && ends(ba, 0), 'each ends at its dependency');
});

test('a fan of 1 to 100 to 1: no two arrow heads at one point', () => {
  const edges = [];
  for (let i = 1; i <= 100; i++) edges.push([0, i], [i, 101]);
  const m = drawn(lay(102, edges), 102);
  assert.equal(m.sharedHeads, 0);
  assert.equal(m.crossings, 0);
});

test('a cyclic graph keeps few layers: the ring is cut into its short cycles, not drawn along', () => {
  // 0 -> 1 -> ... -> 39 -> 0, and i+7 -> i every fourth node: every cycle but the ring is
  // eight nodes long. Followed along the ring, the cycles give forty layers.
  const edges = [];
  for (let i = 0; i < 40; i++) edges.push([i, (i + 1) % 40]);
  for (let i = 0; i < 40; i += 4) edges.push([(i + 7) % 40, i]);
  const m = drawn(lay(40, edges), 40);
  assert.ok(m.layers <= 10, `${m.layers} layers`);
});

test('columns stay compact: between two boxes of a column, at most 48 units free where no line needs the room', () => {
  for (const seed of [7, 11, 13]) {
    const status = bigStatus(30, seed);
    const r = lay(status.nodes.length, edgesOf(status));
    const gap = drawn(r, status.nodes.length).columnGap;
    assert.ok(gap <= 48 + 1e-6, `seed ${seed}: column gap ${gap}`);
  }
});

test('a fan-in of 600 lines into one box from far above and below: they stay apart, none along another', () => {
  // Each of 300 nodes depends on the sink directly and through a node of its own, so the direct
  // lines pass the middle column and come into the sink nearly upright.
  const k = 300;
  const edges = [];
  for (let i = 1; i <= k; i++) edges.push([i, 0], [i, k + i], [k + i, 0]);
  const m = drawn(lay(2 * k + 1, edges), 2 * k + 1);
  assert.deepEqual([m.overlaps, m.grazing, m.sharedHeads], [0, 0, 0]);
});

test('a hub\'s steep lines turn off their level runs 4 units apart sideways, the furthest nearest its side, and end on a stub its arrow head fits', () => {
  // Eight lines out of hub 0, or into it; box 9 stands beside the hub in its column, tied to
  // the last of the eight, beside the hub's lines that fall. Each line is looked at from the
  // hub's end: the side it meets, where it turns off its level run there, and its far point.
  const cases = [
    { name: 'fan out', edges: [[0, 1], [0, 2], [0, 3], [0, 4], [0, 5], [0, 6], [0, 7], [0, 8], [9, 8]], fromHub: (pts) => pts, least: 4 },
    { name: 'fan in', edges: [[1, 0], [2, 0], [3, 0], [4, 0], [5, 0], [6, 0], [7, 0], [8, 0], [8, 9]], fromHub: (pts) => [...pts].reverse(), least: SPACING.stub },
  ];
  for (const c of cases) {
    const r = lay(10, c.edges);
    assert.deepEqual(['grazing', 'overlaps', 'sharedHeads', 'crossings'].map((k) => drawn(r, 10)[k]), [0, 0, 0, 0], c.name);
    const steep = { up: [], down: [] };
    for (let e = 0; e < 8; e++) {
      const pts = polyline(r, e);
      const [xa, ya] = pts[pts.length - 2];
      const [xb, yb] = pts[pts.length - 1];
      assert.ok(ya === yb && xb - xa >= SPACING.stub, `${c.name}: edge ${e} ends on a level stub of ${xb - xa} for its arrow head`);
      if (pts.length !== 4) continue; // level all the way
      const [[x0, y0], [x1, y1], [x2, y2]] = c.fromHub(pts);
      assert.equal(Math.min(x0 - r.x[0], r.x[0] + W - x0), 0, `${c.name}: edge ${e} meets the hub's side`);
      // At the hub level, then one turn: clear of the boxes beside the hub (and past the arrow
      // head's stub into it), and within 24 units, where it still reads as the port's stub.
      const run = Math.abs(x1 - x0);
      assert.equal(y1, y0, `${c.name}: edge ${e} level at the hub`);
      assert.ok(run >= c.least && run <= 24, `${c.name}: edge ${e} turns ${run} units off the side`);
      // Its distance from the hub's side where it passes height y, past its turn.
      const out = (y) => run + ((y - y0) / (y2 - y0)) * (Math.abs(x2 - x0) - run);
      if (Math.abs(y2 - y1) > 2 * Math.abs(x2 - x1)) steep[y2 > y1 ? 'down' : 'up'].push({ e, run, y0, out, far: Math.abs(y2 - y0) });
    }
    for (const [way, lines] of Object.entries(steep)) {
      assert.ok(lines.length >= 2, `${c.name}: ${lines.length} steep lines ${way}`);
      // The one that goes furthest turns nearest the side; each next passes the height where the
      // one before it turns at least 4 units further out (less a rounding).
      lines.sort((a, b) => b.far - a.far);
      for (let k = 1; k < lines.length; k++) {
        const apart = lines[k].out(lines[k - 1].y0) - lines[k - 1].run;
        assert.ok(apart >= 3.99, `${c.name}, ${way}: edge ${lines[k].e} passes ${apart} beyond the turn of edge ${lines[k - 1].e}`);
      }
    }
  }
});

test('in cyclic graphs every line ends on a level run its arrow head fits, edges drawn backwards too', () => {
  // The bench's chain of 20 with every other link both ways and three pairs on their own; a
  // 3-cycle; a hub in a cycle with its dependencies (each depends back on the hub's caller).
  const chain = [];
  for (let i = 0; i + 1 < 20; i++) chain.push([i, i + 1]);
  for (let i = 0; i + 1 < 20; i += 2) chain.push([i + 1, i]);
  for (let p = 0; p < 3; p++) chain.push([20 + 2 * p, 21 + 2 * p], [21 + 2 * p, 20 + 2 * p]);
  const hub = [[0, 1], ...[2, 3, 4, 5, 6, 7].flatMap((v) => [[1, v], [v, 0]])];
  const cases = [
    { name: 'two cycles', n: 26, edges: chain },
    { name: 'three-cycle', n: 3, edges: [[0, 1], [1, 2], [2, 0]] },
    { name: 'hub in a cycle', n: 8, edges: hub },
  ];
  for (const c of cases) {
    const r = lay(c.n, c.edges);
    let backwards = 0;
    for (let e = 0; e < r.edgeFrom.length; e++) {
      const pts = polyline(r, e);
      const [xa, ya] = pts[pts.length - 2];
      const [xb, yb] = pts[pts.length - 1];
      if (xb < xa) backwards++;
      assert.ok(ya === yb && Math.abs(xb - xa) >= SPACING.stub, `${c.name}: edge ${r.edgeFrom[e]}->${r.edgeTo[e]} ends on a level run of ${Math.abs(xb - xa)}${ya === yb ? '' : ' with a turn'}`);
    }
    assert.ok(backwards > 0, `${c.name}: some edge is drawn backwards`);
  }
});
