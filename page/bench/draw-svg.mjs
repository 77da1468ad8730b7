// Pictures of one graph as each layout draws it, to look at side by side (run by hand):
//   node bench/draw-svg.mjs GRAPH [OUT_DIR]
// GRAPH: a file of bench/graphs without .json (e.g. npm-express). Writes OUT_DIR/GRAPH-ours.svg,
// -dot.svg and -elk_quality.svg (OUT_DIR: /tmp); `rsvg-convert -o x.png x.svg` makes pictures.
import ELK from 'elkjs/lib/elk.bundled.js';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { layeredLayout } from '../src/layered-layout.js';
import { NODE_W, NODE_H } from '../src/layout.js';
import { QUALITY, elkGraph, fromElk } from './elk-engine.js';
import { dotLayout } from './dot-engine.mjs';

const [name, out = '/tmp'] = process.argv.slice(2);
const data = JSON.parse(readFileSync(new URL(`graphs/${name}.json`, import.meta.url), 'utf8'));
const g = { n: data.nodes.length, edges: data.edges, nodeW: NODE_W, nodeH: NODE_H };
const escape = (s) => s.replace(/[<>&"]/g, (c) => `&#${c.charCodeAt(0)};`);

function svg(r, title) {
  let w = 0;
  let h = 0;
  for (let v = 0; v < g.n; v++) {
    w = Math.max(w, r.x[v] + NODE_W);
    h = Math.max(h, r.y[v] + NODE_H);
  }
  for (let k = 0; k + 1 < r.points.length; k += 2) {
    w = Math.max(w, r.points[k]);
    h = Math.max(h, r.points[k + 1]);
  }
  const parts = [`<svg xmlns="http://www.w3.org/2000/svg" width="${w + 40}" height="${h + 60}" viewBox="-20 -40 ${w + 40} ${h + 60}">`];
  parts.push('<rect x="-20" y="-40" width="100%" height="100%" fill="white"/>');
  parts.push(`<text x="0" y="-14" font-size="24" font-family="sans-serif">${escape(title)}</text>`);
  for (let e = 0; e + 1 < r.offsets.length; e++) {
    const pts = [];
    for (let k = r.offsets[e]; k + 1 < r.offsets[e + 1]; k += 2) pts.push(`${r.points[k].toFixed(1)},${r.points[k + 1].toFixed(1)}`);
    parts.push(`<polyline points="${pts.join(' ')}" fill="none" stroke="#345" stroke-opacity="0.6" stroke-width="1.5"/>`);
  }
  for (let v = 0; v < g.n; v++) {
    parts.push(`<rect x="${r.x[v]}" y="${r.y[v]}" width="${NODE_W}" height="${NODE_H}" rx="6" fill="#eef" stroke="#558"/>`);
    parts.push(`<text x="${r.x[v] + 8}" y="${r.y[v] + 34}" font-size="14" font-family="sans-serif">${escape(data.nodes[v].slice(0, 24))}</text>`);
  }
  parts.push('</svg>');
  return parts.join('\n');
}

const drawings = {
  ours: layeredLayout(g),
  dot: dotLayout(g, 60000),
  elk_quality: fromElk(await new ELK().layout(elkGraph(g, QUALITY)), g),
};
for (const [layout, r] of Object.entries(drawings)) {
  if (!r) continue;
  const file = join(out, `${name}-${layout}.svg`);
  writeFileSync(file, svg(r, `${name}: ${layout}`));
  console.log(file);
}
