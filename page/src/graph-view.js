// The workspace graph as SVG: one transform group holds every node and edge, so panning and
// zooming change a single attribute. Nodes use a roving tab stop: Tab reaches the graph once,
// arrow keys move between nodes, Enter or Space selects (graph-input.js).
//
// The texts inside the boxes are what costs the browser most to lay out. A new drawing makes
// every box with its class and accessible label at once, but its texts at once only for the
// boxes in and near the view; the others get theirs in short slices after the first paint,
// and a box that comes into view before its turn gets them in the frame that shows it. A
// refresh of the same graph (update) repaints only the boxes whose texts or state changed:
// near the view at once, elsewhere in the same slices.
import { NODE_W, NODE_H } from './layout.js';
import { nodeFace, sameFace } from './node-face.js';
import { bindPointer, bindKeys } from './graph-input.js';

export { aheadBehind } from './node-face.js';

const SVG = 'http://www.w3.org/2000/svg';
const MIN_SCALE = 0.1;
const MAX_SCALE = 3;
// A graph that fits only below FIT_MIN is too small to read; it starts at READABLE_SCALE
// instead, showing the first layers around the middle of the first one.
const FIT_MIN = 0.55;
const READABLE_SCALE = 0.8;
// Room kept free above the graph for the find field.
const TOP = 44;
// Graphs up to this size get all their texts at once.
const ALL_AT_ONCE = 200;
// Boxes this far outside the view (in screen pixels) count as near it.
const NEAR = 120;
// One slice of the texts still to write, in milliseconds of the page's thread.
const SLICE_MS = 8;
const TEXT_PARTS = ['title', 'name', 'state', 'meta', 'counts'];

function el(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
  if (parent) parent.appendChild(e);
  return e;
}

function classOf(item) {
  let c = `node state-${item.node.state}`;
  if (item.busy) c += ' busy';
  if (item.selected) c += ' selected';
  if (item.dim) c += ' dim';
  return c;
}

export class GraphView {
  constructor(host, { onSelect, onActivate, onComplete }) {
    this.host = host;
    this.onSelect = onSelect;
    this.onActivate = onActivate;
    this.onComplete = onComplete || (() => {});
    this.svg = el('svg', { class: 'graph-svg', role: 'group', 'aria-label': 'Workspace graph' });
    // First in the graph area, so Tab reaches the nodes before the zoom buttons.
    host.prepend(this.svg);
    const defs = el('defs', {}, this.svg);
    const marker = el('marker', { id: 'arrow', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse' }, defs);
    el('path', { d: 'M0,0 L10,5 L0,10 z', class: 'arrow-head' }, marker);
    this.viewport = el('g', { class: 'viewport' }, this.svg);
    this.edgeLayer = el('g', { class: 'edges' }, this.viewport);
    this.nodeLayer = el('g', { class: 'nodes' }, this.viewport);
    this.boxTemplate = el('g', { tabindex: -1, role: 'button' });
    el('rect', { class: 'box', width: NODE_W, height: NODE_H, rx: 6 }, this.boxTemplate);
    el('rect', { class: 'stripe', width: 5, height: NODE_H - 2, x: 1, y: 1, rx: 2 }, this.boxTemplate);
    this.edgeTemplate = el('path', { class: 'edge', 'marker-end': 'url(#arrow)' });
    this.view = { x: 0, y: 0, k: 1 };
    // key -> { key, node, g, pos, face, cls, busy, selected, dim, texts, written, label, stale,
    //          queued, edges }
    this.nodes = new Map();
    this.selected = null;
    this.marked = null; // the key whose box and edges show as selected
    this.focusKey = null;
    this.query = '';
    this.bounds = { width: 0, height: 0, firstLayerMiddle: 0 };
    this.pending = false;
    this.hostSize = null;
    this.stale = []; // boxes whose texts are missing or out of date
    this.filling = false;
    this.fillRound = 0; // a new drawing ends the slices of the last one
    this.complete = true;
    bindPointer(this);
    bindKeys(this);
  }

  /** The host's size changed (from a ResizeObserver). */
  resized(width, height) {
    this.hostSize = { w: Math.max(1, width), h: Math.max(1, height) };
    this.apply();
  }

  /**
   * Where the view should stay for a new drawing of `keys`: on the selected node, or else on
   * the node that has the keyboard focus, when that node is in the new drawing too.
   */
  anchorFor(keys) {
    const hasFocus = this.svg.contains(document.activeElement);
    const key = [this.selected, hasFocus ? this.focusKey : null].find((k) => k && keys.has(k) && this.nodes.has(k));
    if (!key) return null;
    const { pos } = this.nodes.get(key);
    const { x, y, k } = this.view;
    return { key, sx: pos.x * k + x, sy: pos.y * k + y };
  }

  /**
   * Replaces the drawing. The view moves so that `view.anchor` (from anchorFor) stays where it
   * was on screen, or stays as it was with `view.keep`, or else fits the graph.
   */
  draw(nodes, layout, view = {}) {
    const hadFocus = this.svg.contains(document.activeElement) ? this.focusKey : null;
    const busy = new Map([...this.nodes].filter(([, item]) => item.busy).map(([k, item]) => [k, item.busy]));
    this.stopFilling();
    this.edgeLayer.replaceChildren();
    this.nodeLayer.replaceChildren();
    this.nodes.clear();
    this.marked = null;
    this.bounds = { width: layout.width, height: layout.height, firstLayerMiddle: firstLayerMiddle(layout.positions) };
    const anchored = view.anchor && layout.positions.get(view.anchor.key);
    if (anchored) {
      const { k } = this.view;
      this.view = { k, x: view.anchor.sx - anchored.x * k, y: view.anchor.sy - anchored.y * k };
    } else if (!view.keep) {
      this.view = this.fitted();
    }
    const q = this.query.trim().toLowerCase();
    const near = nodes.length <= ALL_AT_ONCE ? null : this.nearRect();
    const nodeFrag = document.createDocumentFragment();
    for (const node of nodes) {
      const pos = layout.positions.get(node.key) || { x: 0, y: 0 };
      const item = { key: node.key, node, pos, face: null, cls: '', busy: busy.get(node.key) || '', selected: false, dim: false, texts: null, written: {}, label: '', stale: true, queued: false, edges: [] };
      item.dim = q !== '' && !matches(node, q);
      item.cls = classOf(item);
      // Copies of one made box and one made edge: cheaper than making each part anew.
      item.g = this.boxTemplate.cloneNode(true);
      item.g.setAttribute('class', item.cls);
      item.g.setAttribute('transform', `translate(${pos.x},${pos.y})`);
      item.g.dataset.key = node.key;
      nodeFrag.appendChild(item.g);
      this.nodes.set(node.key, item);
      this.paint(item, nodeFace(node, item.busy), near);
    }
    const edgeFrag = document.createDocumentFragment();
    for (const e of layout.edges) {
      if (e.points.length < 2) continue;
      const d = e.points.map((p, i) => `${i ? 'L' : 'M'}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join('');
      const path = this.edgeTemplate.cloneNode(false);
      path.setAttribute('d', d);
      edgeFrag.appendChild(path);
      for (const end of [e.from, e.to]) if (this.nodes.has(end)) this.nodes.get(end).edges.push(path);
    }
    this.edgeLayer.appendChild(edgeFrag);
    this.nodeLayer.appendChild(nodeFrag);
    if (this.selected && !this.nodes.has(this.selected)) this.selected = null;
    if (this.focusKey && !this.nodes.has(this.focusKey)) this.focusKey = null;
    const first = this.focusKey || this.selected || (nodes[0] && nodes[0].key);
    if (first) this.setFocusable(first);
    this.markSelection();
    if (hadFocus && this.nodes.has(hadFocus)) this.nodes.get(hadFocus).g.focus({ preventScroll: true });
    this.apply();
    this.complete = false;
    this.fillSoon();
  }

  /**
   * Takes new data for the nodes on screen (same keys, same edges) and repaints only the
   * boxes whose texts or state changed. Returns how many were repainted.
   */
  update(nodes) {
    let repainted = 0;
    const near = this.nodes.size <= ALL_AT_ONCE ? null : this.nearRect();
    const q = this.query.trim().toLowerCase();
    for (const node of nodes) {
      const item = this.nodes.get(node.key);
      if (!item) continue;
      const before = item.node;
      item.node = node;
      if (q !== '') item.dim = !matches(node, q);
      const face = nodeFace(node, item.busy);
      if (before.state !== node.state || !sameFace(face, item.face)) {
        this.paint(item, face, near);
        repainted++;
      } else if (!item.stale && item.cls !== classOf(item)) {
        this.setClass(item);
      }
    }
    if (this.stale.length) {
      this.complete = false;
      this.fillSoon();
    }
    return repainted;
  }

  /**
   * Paints a box now when it is near the view (`near`, or always without it); otherwise it
   * waits its turn. A box is made with its label, so every box is named from the start.
   */
  paint(item, face, near = null) {
    if (!item.face) {
      item.g.setAttribute('aria-label', face.label);
      item.label = face.label;
    }
    item.face = face;
    if (!near || this.isNear(item, near)) {
      this.fill(item);
      return;
    }
    item.stale = true;
    if (!item.queued) {
      item.queued = true;
      this.stale.push(item);
    }
  }

  setClass(item) {
    const cls = classOf(item);
    if (cls !== item.cls) {
      item.g.setAttribute('class', cls);
      item.cls = cls;
    }
  }

  /** Writes a box's class, label, texts and tooltip, making the texts the first time. */
  fill(item) {
    this.setClass(item);
    if (item.label !== item.face.label) {
      item.g.setAttribute('aria-label', item.face.label);
      item.label = item.face.label;
    }
    if (!item.texts) {
      const g = item.g;
      const title = document.createElementNS(SVG, 'title');
      g.insertBefore(title, g.firstChild);
      // Blanks between the texts, which SVG does not draw: whatever reads the box's text as one
      // run of its characters (accessibility checkers, speech input) sees them apart, as the
      // eye does.
      const text = (attrs) => {
        const t = el('text', attrs, g);
        g.appendChild(document.createTextNode(' '));
        return t;
      };
      item.texts = {
        title,
        name: text({ class: 'name', x: 16, y: 23 }),
        state: text({ class: 'state', x: NODE_W - 10, y: 22, 'text-anchor': 'end' }),
        meta: text({ class: 'meta', x: 16, y: 44 }),
        counts: text({ class: 'counts', x: NODE_W - 10, y: 44, 'text-anchor': 'end' }),
      };
    }
    // Compared with what was written last, not read back from the document.
    const { texts, face, written } = item;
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
    item.stale = false;
  }

  /** The part of the graph in and near the view, in graph coordinates. */
  nearRect() {
    const { w, h } = this.size();
    const { x, y, k } = this.view;
    return { left: (-NEAR - x) / k, top: (-NEAR - y) / k, right: (w + NEAR - x) / k, bottom: (h + NEAR - y) / k };
  }

  isNear(item, r) {
    const { x, y } = item.pos;
    return x + NODE_W >= r.left && x <= r.right && y + NODE_H >= r.top && y <= r.bottom;
  }

  /** Writes the waiting texts of the boxes near the view; called whenever the view moves. */
  fillNear() {
    if (!this.stale.length) return;
    const r = this.nearRect();
    for (const item of this.stale) if (item.stale && this.isNear(item, r)) this.fill(item);
  }

  /**
   * Writes the waiting texts in slices, the page answering input between them. The first
   * slice waits for the next frame, so what is near the view is painted first.
   */
  fillSoon() {
    if (this.filling) return;
    this.filling = true;
    const round = this.fillRound;
    const slice = () => {
      if (round !== this.fillRound) return;
      const t0 = performance.now();
      while (this.stale.length && performance.now() - t0 < SLICE_MS) {
        const item = this.stale.pop();
        item.queued = false;
        if (item.stale && this.nodes.get(item.key) === item) this.fill(item);
      }
      if (this.stale.length) {
        setTimeout(slice, 0);
        return;
      }
      this.filling = false;
      if (!this.complete) {
        this.complete = true;
        this.onComplete();
      }
    };
    requestAnimationFrame(() => setTimeout(slice, 0));
  }

  stopFilling() {
    this.fillRound++;
    this.filling = false;
    this.stale = [];
  }

  /** Dims the nodes that do not match; returns the keys that do, in drawing order. */
  highlight(query) {
    this.query = query;
    const q = query.trim().toLowerCase();
    const hits = [];
    for (const [key, item] of this.nodes) {
      const match = q === '' || matches(item.node, q);
      if (item.dim === match) {
        item.dim = !match;
        this.setClass(item);
      }
      if (match && q !== '') hits.push(key);
    }
    return hits;
  }

  setBusy(key, busyText) {
    const item = this.nodes.get(key);
    if (!item) return;
    item.busy = busyText || '';
    this.paint(item, nodeFace(item.node, item.busy));
  }

  select(key, { focus = false, reveal = false } = {}) {
    this.selected = key && this.nodes.has(key) ? key : null;
    this.markSelection();
    if (this.selected) {
      this.setFocusable(this.selected);
      if (reveal) this.reveal(this.selected);
      if (focus) this.nodes.get(this.selected).g.focus({ preventScroll: true });
    }
  }

  /** Moves the selected look (box and its edges) from the last selected node to this one. */
  markSelection() {
    if (this.marked === this.selected) return;
    for (const [key, on] of [[this.marked, false], [this.selected, true]]) {
      const item = key && this.nodes.get(key);
      if (!item) continue;
      item.selected = on;
      this.setClass(item);
      for (const path of item.edges) path.classList.toggle('lit', on);
    }
    this.marked = this.selected;
  }

  setFocusable(key) {
    if (this.focusKey && this.nodes.has(this.focusKey)) this.nodes.get(this.focusKey).g.setAttribute('tabindex', '-1');
    this.focusKey = key;
    const item = this.nodes.get(key);
    if (item) item.g.setAttribute('tabindex', '0');
  }

  size() {
    if (this.hostSize) return this.hostSize;
    const r = this.host.getBoundingClientRect();
    return { w: Math.max(1, r.width), h: Math.max(1, r.height) };
  }

  /** The view that shows the whole graph, or its first layers at a readable scale. */
  fitted() {
    const { w, h } = this.size();
    const { width, height } = this.bounds;
    if (!width || !height) return { x: 0, y: 0, k: 1 };
    const room = h - TOP - 12;
    const k = Math.min(1, (w - 24) / width, room / height);
    if (k >= FIT_MIN) return { k, x: (w - width * k) / 2, y: TOP + (room - height * k) / 2 };
    return { k: READABLE_SCALE, x: 12, y: TOP + room / 2 - this.bounds.firstLayerMiddle * READABLE_SCALE };
  }

  fit() {
    this.view = this.fitted();
    this.apply();
  }

  zoomBy(factor, cx, cy) {
    const { w, h } = this.size();
    const x = cx === undefined ? w / 2 : cx;
    const y = cy === undefined ? h / 2 : cy;
    const k = Math.min(MAX_SCALE, Math.max(MIN_SCALE, this.view.k * factor));
    const f = k / this.view.k;
    this.view = { k, x: x - (x - this.view.x) * f, y: y - (y - this.view.y) * f };
    this.apply();
  }

  panBy(dx, dy) {
    this.view = { ...this.view, x: this.view.x + dx, y: this.view.y + dy };
    this.apply();
  }

  reveal(key) {
    const item = this.nodes.get(key);
    if (!item) return;
    const { w, h } = this.size();
    const { k } = this.view;
    const left = item.pos.x * k + this.view.x;
    const top = item.pos.y * k + this.view.y;
    const margin = 24;
    let dx = 0;
    let dy = 0;
    if (left < margin) dx = margin - left;
    else if (left + NODE_W * k > w - margin) dx = w - margin - (left + NODE_W * k);
    if (top < margin) dy = margin - top;
    else if (top + NODE_H * k > h - margin) dy = h - margin - (top + NODE_H * k);
    if (dx || dy) this.panBy(dx, dy);
  }

  /** Writes the view transform once per frame, however many wheel or drag events came. */
  apply() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      const { x, y, k } = this.view;
      this.viewport.setAttribute('transform', `translate(${x.toFixed(2)},${y.toFixed(2)}) scale(${k.toFixed(4)})`);
      this.svg.classList.toggle('far', k < 0.45);
      this.fillNear();
    });
  }
}

/** The vertical middle of the leftmost column of boxes. */
function firstLayerMiddle(positions) {
  let left = Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const { x, y } of positions.values()) {
    if (x < left - 0.5) {
      left = x;
      top = y;
      bottom = y + NODE_H;
    } else if (x <= left + 0.5) {
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + NODE_H);
    }
  }
  return left === Infinity ? 0 : (top + bottom) / 2;
}

function matches(node, q) {
  return [node.name, node.id, node.branch, node.path].some((t) => t.toLowerCase().includes(q));
}
