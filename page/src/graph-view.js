// The workspace graph as SVG: one transform group holds every node and edge, so panning and
// zooming change a single attribute. Nodes use a roving tab stop: Tab reaches the graph once,
// arrow keys move between nodes, Enter or Space selects.
import { NODE_W, NODE_H } from './layout.js';

const SVG = 'http://www.w3.org/2000/svg';
const MIN_SCALE = 0.1;
const MAX_SCALE = 3;
// A graph that fits only below FIT_MIN is too small to read; it starts at READABLE_SCALE
// instead, showing the first layers (the nodes nothing else depends on) around their middle.
const FIT_MIN = 0.55;
const READABLE_SCALE = 0.8;
// Node text is monospace, so a character budget keeps it inside the box.
const NAME_CHARS = 19;
const NAME_CHARS_BESIDE_STATE = 12;
const META_CHARS = 24;
// Room kept free above the graph for the find field.
const TOP = 44;

function el(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
  if (parent) parent.appendChild(e);
  return e;
}

function clip(s, max) {
  return s.length > max ? `${s.slice(0, max - 1)}…` : s;
}

/** Ahead and behind counts, e.g. "↑2 ↓1"; empty when both are zero or unknown. */
export function aheadBehind(node) {
  const parts = [];
  if (node.ahead) parts.push(`↑${node.ahead}`);
  if (node.behind) parts.push(`↓${node.behind}`);
  return parts.join(' ');
}

function metaLine(node, counts) {
  const room = META_CHARS - (counts ? counts.length + 2 : 0);
  return clip(node.branch || (node.missing ? 'not cloned' : ''), room);
}

export class GraphView {
  constructor(host, { onSelect, onActivate }) {
    this.host = host;
    this.onSelect = onSelect;
    this.onActivate = onActivate;
    this.svg = el('svg', { class: 'graph-svg', role: 'group', 'aria-label': 'Workspace graph' });
    // First in the graph area, so Tab reaches the nodes before the zoom buttons.
    host.prepend(this.svg);
    const defs = el('defs', {}, this.svg);
    const marker = el('marker', { id: 'arrow', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse' }, defs);
    el('path', { d: 'M0,0 L10,5 L0,10 z', class: 'arrow-head' }, marker);
    this.viewport = el('g', { class: 'viewport' }, this.svg);
    this.edgeLayer = el('g', { class: 'edges' }, this.viewport);
    this.nodeLayer = el('g', { class: 'nodes' }, this.viewport);
    this.view = { x: 0, y: 0, k: 1 };
    this.nodes = new Map(); // key -> { node, g, pos, metaEl }
    this.edges = [];
    this.selected = null;
    this.focusKey = null;
    this.signature = '';
    this.bounds = { width: 0, height: 0 };
    this.pending = false;
    this.bindPointer();
    this.bindKeys();
  }

  /** Replaces the drawing; keeps the view when the same set of nodes comes back. */
  draw(nodes, layout) {
    const signature = nodes.map((n) => n.key).join('\n');
    const keepView = signature === this.signature && this.signature !== '';
    this.signature = signature;
    this.edgeLayer.replaceChildren();
    this.nodeLayer.replaceChildren();
    this.nodes.clear();
    this.edges = [];
    const edgeFrag = document.createDocumentFragment();
    for (const e of layout.edges) {
      if (e.points.length < 2) continue;
      const d = e.points.map((p, i) => `${i ? 'L' : 'M'}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join('');
      const path = el('path', { d, class: 'edge', 'marker-end': 'url(#arrow)' }, edgeFrag);
      this.edges.push({ from: e.from, to: e.to, path });
    }
    this.edgeLayer.appendChild(edgeFrag);
    const nodeFrag = document.createDocumentFragment();
    for (const node of nodes) {
      const pos = layout.positions.get(node.key) || { x: 0, y: 0 };
      const g = el('g', { class: `node state-${node.state}`, transform: `translate(${pos.x},${pos.y})`, tabindex: -1, role: 'button' }, nodeFrag);
      g.dataset.key = node.key;
      g.setAttribute('aria-label', `${node.name}, ${node.state}`);
      el('title', {}, g).textContent = node.id && node.id !== node.name ? `${node.name} (${node.id})` : node.name;
      el('rect', { class: 'box', width: NODE_W, height: NODE_H, rx: 6 }, g);
      el('rect', { class: 'stripe', width: 5, height: NODE_H - 2, x: 1, y: 1, rx: 2 }, g);
      const name = el('text', { class: 'name', x: 16, y: 23 }, g);
      name.textContent = clip(node.name, node.state === 'clean' && !node.error ? NAME_CHARS : NAME_CHARS_BESIDE_STATE);
      if (node.error) el('text', { class: 'state error', x: NODE_W - 10, y: 22, 'text-anchor': 'end' }, g).textContent = 'error';
      else if (node.state !== 'clean') el('text', { class: 'state', x: NODE_W - 10, y: 22, 'text-anchor': 'end' }, g).textContent = node.state;
      const counts = aheadBehind(node);
      const meta = el('text', { class: 'meta', x: 16, y: 44 }, g);
      meta.textContent = metaLine(node, counts);
      const right = el('text', { class: 'counts', x: NODE_W - 10, y: 44, 'text-anchor': 'end' }, g);
      right.textContent = counts;
      this.nodes.set(node.key, { node, g, pos, meta, right, counts });
    }
    this.nodeLayer.appendChild(nodeFrag);
    this.bounds = { width: layout.width, height: layout.height };
    if (this.selected && !this.nodes.has(this.selected)) this.selected = null;
    if (this.focusKey && !this.nodes.has(this.focusKey)) this.focusKey = null;
    const first = this.focusKey || this.selected || (nodes[0] && nodes[0].key);
    if (first) this.setFocusable(first);
    this.markSelection();
    if (!keepView) this.fit();
    else this.apply();
  }

  /** Dims the nodes that do not match; returns the keys that do, in drawing order. */
  highlight(query) {
    const q = query.trim().toLowerCase();
    const hits = [];
    for (const [key, item] of this.nodes) {
      const n = item.node;
      const match = q === '' || [n.name, n.id, n.branch, n.path].some((t) => t.toLowerCase().includes(q));
      item.g.classList.toggle('dim', !match);
      if (match && q !== '') hits.push(key);
    }
    return hits;
  }

  setBusy(key, busyText) {
    const item = this.nodes.get(key);
    if (!item) return;
    item.g.classList.toggle('busy', Boolean(busyText));
    item.meta.textContent = busyText ? clip(busyText, META_CHARS) : metaLine(item.node, item.counts);
    item.right.textContent = busyText ? '' : item.counts;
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

  markSelection() {
    for (const [key, item] of this.nodes) item.g.classList.toggle('selected', key === this.selected);
    for (const e of this.edges) e.path.classList.toggle('lit', e.from === this.selected || e.to === this.selected);
  }

  setFocusable(key) {
    if (this.focusKey && this.nodes.has(this.focusKey)) this.nodes.get(this.focusKey).g.setAttribute('tabindex', '-1');
    this.focusKey = key;
    const item = this.nodes.get(key);
    if (item) item.g.setAttribute('tabindex', '0');
  }

  size() {
    const r = this.host.getBoundingClientRect();
    return { w: Math.max(1, r.width), h: Math.max(1, r.height) };
  }

  fit() {
    const { w, h } = this.size();
    const { width, height } = this.bounds;
    if (!width || !height) {
      this.view = { x: 0, y: 0, k: 1 };
    } else {
      const room = h - TOP - 12;
      const k = Math.min(1, (w - 24) / width, room / height);
      if (k >= FIT_MIN) {
        this.view = { k, x: (w - width * k) / 2, y: TOP + (room - height * k) / 2 };
      } else {
        this.view = { k: READABLE_SCALE, x: 12, y: TOP + (room - height * READABLE_SCALE) / 2 };
      }
    }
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
    });
  }

  bindPointer() {
    let drag = null;
    this.svg.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      const g = e.target.closest && e.target.closest('g.node');
      drag = { x: e.clientX, y: e.clientY, moved: false, key: g ? g.dataset.key : null };
      this.svg.setPointerCapture(e.pointerId);
    });
    this.svg.addEventListener('pointermove', (e) => {
      if (!drag) return;
      const dx = e.clientX - drag.x;
      const dy = e.clientY - drag.y;
      if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
      drag.moved = true;
      this.svg.classList.add('dragging');
      drag.x = e.clientX;
      drag.y = e.clientY;
      this.panBy(dx, dy);
    });
    const end = () => {
      if (!drag) return;
      const { moved, key } = drag;
      drag = null;
      this.svg.classList.remove('dragging');
      if (!moved) {
        this.select(key, { focus: Boolean(key) });
        this.onSelect(this.selected);
      }
    };
    this.svg.addEventListener('pointerup', end);
    this.svg.addEventListener('pointercancel', () => {
      drag = null;
      this.svg.classList.remove('dragging');
    });
    this.svg.addEventListener(
      'wheel',
      (e) => {
        e.preventDefault();
        const r = this.svg.getBoundingClientRect();
        if (e.ctrlKey || Math.abs(e.deltaY) >= Math.abs(e.deltaX)) {
          this.zoomBy(Math.exp(-e.deltaY * 0.0015), e.clientX - r.left, e.clientY - r.top);
        } else {
          this.panBy(-e.deltaX, 0);
        }
      },
      { passive: false },
    );
  }

  bindKeys() {
    this.svg.addEventListener('keydown', (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      const g = e.target.closest && e.target.closest('g.node');
      const key = g ? g.dataset.key : this.focusKey;
      const dirs = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (dirs[e.key]) {
        e.preventDefault();
        if (e.shiftKey) {
          this.panBy(-dirs[e.key][0] * 60, -dirs[e.key][1] * 60);
          return;
        }
        const next = this.neighbour(key, ...dirs[e.key]);
        if (next) {
          this.setFocusable(next);
          this.reveal(next);
          this.nodes.get(next).g.focus({ preventScroll: true });
        }
      } else if ((e.key === 'Enter' || e.key === ' ') && key) {
        e.preventDefault();
        this.select(key, { focus: true });
        this.onSelect(this.selected);
        if (e.key === 'Enter') this.onActivate(this.selected);
      } else if (e.key === '+' || e.key === '=') {
        e.preventDefault();
        this.zoomBy(1.2);
      } else if (e.key === '-') {
        e.preventDefault();
        this.zoomBy(1 / 1.2);
      } else if (e.key === '0') {
        e.preventDefault();
        this.fit();
      }
    });
  }

  /** The nearest node in a direction: distance along it, with sideways offset weighing double. */
  neighbour(key, dx, dy) {
    const from = this.nodes.get(key);
    if (!from) return this.nodes.keys().next().value || null;
    let best = null;
    let bestScore = Infinity;
    for (const [k, item] of this.nodes) {
      if (k === key) continue;
      const vx = item.pos.x - from.pos.x;
      const vy = item.pos.y - from.pos.y;
      const along = vx * dx + vy * dy;
      if (along <= 0) continue;
      const side = Math.abs(vx * dy) + Math.abs(vy * dx);
      const score = along + side * 2;
      if (score < bestScore) {
        bestScore = score;
        best = k;
      }
    }
    return best;
  }
}
