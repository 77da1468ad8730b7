// Graphviz dot (the Debian package graphviz, a development tool for this comparison only) as
// a comparison layout: the same boxes and spacing, left to right, polyline edges, run as a
// child process with a time limit. Answers in the shape of src/layered-layout.js's result, or
// null when dot did not finish in time.
import { spawnSync } from 'node:child_process';

const INCH = 72;

/** The graph in dot's language: boxes of nodeW by nodeH, 14 apart in a layer, 48 between layers. */
export function dotSource({ n, edges, nodeW, nodeH }) {
  const lines = [
    'digraph g {',
    `  graph [rankdir=LR, splines=polyline, nodesep=${14 / INCH}, ranksep=${48 / INCH}];`,
    `  node [shape=box, fixedsize=true, width=${nodeW / INCH}, height=${nodeH / INCH}, label=""];`,
    '  edge [arrowhead=none];',
  ];
  for (let i = 0; i < n; i++) lines.push(`  n${i};`);
  for (const [a, b] of edges) lines.push(`  n${a} -> n${b};`);
  lines.push('}');
  return lines.join('\n');
}

/** dot's drawing of the graph, or null after `limitMs` without an answer. */
export function dotLayout(graph, limitMs) {
  const run = spawnSync('dot', ['-Tjson'], { input: dotSource(graph), timeout: limitMs, maxBuffer: 1 << 28, encoding: 'utf8' });
  if (run.error && run.error.code === 'ETIMEDOUT') return null;
  if (run.status !== 0) throw new Error(`dot failed: ${run.stderr || run.error}`);
  return fromDot(JSON.parse(run.stdout), graph);
}

/** dot's JSON answer, its y axis turned to point down, as the layout's result shape. */
function fromDot(out, { n, edges, nodeW, nodeH }) {
  const bb = out.bb.split(',').map(Number);
  const flip = (y) => bb[3] - y;
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  const nodeOf = new Map();
  for (const o of out.objects || []) {
    const i = Number(o.name.slice(1));
    nodeOf.set(o._gvid, i);
    const [cx, cy] = o.pos.split(',').map(Number);
    x[i] = cx - nodeW / 2;
    y[i] = flip(cy) - nodeH / 2;
  }
  // dot keeps the edges in the order given; each is the polyline through its drawn points.
  const lines = (out.edges || []).map((e) => {
    const pts = [];
    for (const op of e._draw_ || []) {
      if (op.op !== 'b' && op.op !== 'B' && op.op !== 'L') continue;
      for (const [px, py] of op.points) {
        const qy = flip(py);
        if (pts.length && pts[pts.length - 2] === px && pts[pts.length - 1] === qy) continue;
        pts.push(px, qy);
      }
    }
    return { from: nodeOf.get(e.tail), to: nodeOf.get(e.head), pts };
  });
  const offsets = new Uint32Array(edges.length + 1);
  const points = [];
  edges.forEach(([a, b], i) => {
    const line = lines[i] && lines[i].from === a && lines[i].to === b ? lines[i] : lines.find((l) => l.from === a && l.to === b);
    if (line) points.push(...line.pts);
    offsets[i + 1] = points.length;
  });
  return {
    x,
    y,
    points: Float64Array.from(points),
    offsets,
    edgeFrom: Int32Array.from(edges, (e) => e[0]),
    edgeTo: Int32Array.from(edges, (e) => e[1]),
    width: bb[2] - bb[0],
    height: bb[3] - bb[1],
  };
}
