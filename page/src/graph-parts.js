// The parts of the graph's drawing: a node's box (its class, accessible label and texts) and
// an edge's path. Boxes and edges are copies of one made box and one made edge, which is
// cheaper than making each part anew.
import { NODE_W, NODE_H } from './layout.js';

const SVG = 'http://www.w3.org/2000/svg';
const TEXT_PARTS = ['title', 'name', 'meta', 'state', 'counts'];

export function svgElement(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
  if (parent) parent.appendChild(e);
  return e;
}

// A box's parts carry the graph's own coordinates, not a transform on the box: the browser
// keeps a transform of its own for each transformed element, and with one for every box each
// frame of a large graph costs it several times more to paint and composite.
const boxTemplate = svgElement('g', { tabindex: -1, role: 'button' });
svgElement('rect', { class: 'box', width: NODE_W, height: NODE_H, rx: 6 }, boxTemplate);
svgElement('rect', { class: 'stripe', width: 5, height: NODE_H - 2, rx: 2 }, boxTemplate);
// Where each text of a box stands, from its top left corner.
const TEXT_AT = {
  name: { class: 'name', x: 16, y: 23 },
  meta: { class: 'meta', x: 16, y: 44 },
  state: { class: 'state', x: NODE_W - 10, y: 22, 'text-anchor': 'end' },
  counts: { class: 'counts', x: NODE_W - 10, y: 44, 'text-anchor': 'end' },
};
const TEXTS_SHOWN = Object.keys(TEXT_AT);
// A box's texts, each followed by a blank (see writeTexts), copied whole as the box's first
// texts are written: one copy instead of making each text and setting its class.
const textsTemplate = document.createDocumentFragment();
for (const part of TEXTS_SHOWN) {
  const { x, y, ...rest } = TEXT_AT[part];
  svgElement('text', rest, textsTemplate);
  textsTemplate.appendChild(document.createTextNode(' '));
}
const titleTemplate = document.createElementNS(SVG, 'title');
const edgeTemplate = svgElement('path', { class: 'edge' });
// The arrow marker's triangle (its 10 by 10 box, tip at x 10, put on the line's end at 9,5),
// drawn as the marker would draw it at the end of a plain edge: 7/10 of the edge's stroke
// width (1.4 in styles.css) for each unit of the box.
const HEAD_SCALE = 0.7 * 1.4;

export function classOf(item) {
  let c = `node state-${item.node.state}`;
  if (item.busy) c += ' busy';
  if (item.selected) c += ' selected';
  if (item.dim) c += ' dim';
  return c;
}

/** A node's box with its class and label, without its texts; `item.face` says what it shows. */
export function makeBox(item, focusable) {
  const g = boxTemplate.cloneNode(true);
  item.cls = classOf(item);
  g.setAttribute('class', item.cls);
  const { x0: x, y0: y } = item;
  const [box, stripe] = g.children;
  box.setAttribute('x', x);
  box.setAttribute('y', y);
  stripe.setAttribute('x', x + 1);
  stripe.setAttribute('y', y + 1);
  g.setAttribute('aria-label', item.face.label);
  if (focusable) g.setAttribute('tabindex', '0');
  g.dataset.key = item.key;
  item.label = item.face.label;
  item.g = g;
  return g;
}

/** Writes a made box's label, texts and tooltip from `item.face`, making the texts the first time. */
export function writeTexts(item) {
  const { g, face } = item;
  if (item.label !== face.label) {
    g.setAttribute('aria-label', face.label);
    item.label = face.label;
  }
  if (!item.texts) {
    const title = titleTemplate.cloneNode(false);
    g.insertBefore(title, g.firstChild);
    // Blanks between the texts, which SVG does not draw: whatever reads the box's text as one
    // run of its characters (accessibility checkers, speech input) sees them apart, as the
    // eye does.
    const { x0: x, y0: y } = item;
    const copy = textsTemplate.cloneNode(true);
    item.texts = { title };
    TEXTS_SHOWN.forEach((part, i) => {
      const text = copy.children[i];
      text.setAttribute('x', x + TEXT_AT[part].x);
      text.setAttribute('y', y + TEXT_AT[part].y);
      item.texts[part] = text;
    });
    g.appendChild(copy);
  }
  // Compared with what was written last, not read back from the document.
  const { texts } = item;
  const written = item.written || (item.written = {});
  for (const part of TEXT_PARTS) {
    if (written[part] !== face[part]) {
      texts[part].textContent = face[part];
      written[part] = face[part];
    }
  }
  if (written.error !== face.error) {
    texts.state.classList.toggle('error', face.error);
    written.error = face.error;
  }
}

/**
 * The arrow head at the end of an edge's line (the x, y pairs of `points` from `start` to
 * `end`), as a path's data: the heads of many edges go into one path, which costs the browser
 * far less than a marker on each edge. A lit edge's marker (styles.css) draws its larger head
 * over this one.
 */
export function arrowHead({ points, end: n }) {
  const x = points[n - 2];
  const y = points[n - 1];
  const angle = Math.atan2(y - points[n - 3], x - points[n - 4]);
  const c = Math.cos(angle) * HEAD_SCALE;
  const s = Math.sin(angle) * HEAD_SCALE;
  const at = (u, v) => `${(x + u * c - v * s).toFixed(2)},${(y + u * s + v * c).toFixed(2)}`;
  return `M${at(-9, -5)}L${at(1, 0)}L${at(-9, 5)}z`;
}

/**
 * An edge's path along its line (the x, y pairs of `edge.points` from `edge.start` to
 * `edge.end`); lit when it touches the selected node.
 */
export function makeEdge(edge, lit) {
  const path = edgeTemplate.cloneNode(false);
  const { points, start, end } = edge;
  let d = '';
  for (let i = start; i + 1 < end; i += 2) d += `${i > start ? 'L' : 'M'}${points[i].toFixed(1)},${points[i + 1].toFixed(1)}`;
  path.setAttribute('d', d);
  if (lit) path.classList.add('lit');
  edge.path = path;
  return path;
}
