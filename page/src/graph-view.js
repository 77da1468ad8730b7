// The workspace graph: boxes for the nodes and paths for their dependencies, in tiles
// (graph-tiles.js) inside one view that holds them all, so panning and zooming change a single
// style. Nodes use a roving tab stop: Tab reaches the graph once, arrow keys move between
// nodes, Enter or Space selects (graph-input.js).
//
// A large graph is drawn across frames, so the page answers input while it is made: the boxes
// in the view at once, with their texts, every other box and edge in short slices after the
// frames that follow, nearest the view first (the texts of boxes out of view, what costs the
// browser most to lay out, after all the boxes). Whatever comes into view before its turn is
// made in the frame that shows it. In a very large graph the tiles far from the view are made
// only when the view comes near them. A refresh of the same graph
// (update) repaints only the boxes whose texts or state changed: in view at once, elsewhere
// in the same slices.
import { NODE_W, NODE_H } from './layout.js';
import { nodeFace, sameShown } from './node-face.js';
import { bindPointer, bindKeys } from './graph-input.js';
import { TileLayer } from './graph-tiles.js';
import { planDrawing, drawingWork, Incidence } from './graph-plan.js';
import { Pacer, nextTask, afterFrame, sliceOver } from './frame-slices.js';
import { svgElement as el, arrowHead, classOf, makeBox, makeEdge, writeTexts } from './graph-parts.js';

export { aheadBehind } from './node-face.js';

const MIN_SCALE = 0.1;
const MAX_SCALE = 3;
// A graph that fits only below FIT_MIN is too small to read; it starts at READABLE_SCALE
// instead, showing the first layers around the middle of the first one.
const FIT_MIN = 0.55;
const READABLE_SCALE = 0.8;
// Room kept free above the graph for the find field.
const TOP = 44;
// Graphs up to this much work are planned and made whole, with all their texts, at once. A box
// counts as BOX_WORK (graph-plan.js), an edge as the points of its line (its ends and each bend,
// where it passes a layer), so a few nodes with many long edges are drawn across frames too.
const ALL_AT_ONCE_WORK = 2500;
// In a graph of more boxes than this, the tiles farther than FAR screen pixels from the view
// are hidden (not laid out, painted or composited) and not even made until the view comes near:
// each frame then costs the browser what is near the view, not the whole graph, and a drawing is
// done once what can be seen is made, however large the graph. A smaller graph makes and shows
// every tile, so every box is in the browser's accessibility tree.
const HIDE_FROM = 2500;
const FAR = 1000;
// A pan has ended when the view has not moved for this long.
const PAN_END_MS = 300;
// Boxes this far outside the view (in screen pixels) count as near it.
const NEAR = 120;
// One slice of the drawing still to make, in milliseconds of the page's thread; a slice runs
// after each frame, and the browser then lays out and paints what it made. The texts cost the
// browser several times what they cost the slice, so a slice writes at most TEXTS_PER_SLICE
// boxes' texts.
const SLICE_MS = 5;
// The most a frame gives to slices that make nothing in view: planning a drawing, and making
// the tiles that are hidden. A slice that makes what is shown is the frame's only one.
const FRAME_MS = 10;
const TEXTS_PER_SLICE = 60;
// Room around a tile's parts for what is drawn outside their bounds: a selected or focused
// box's stroke, an edge's arrow head.
const BOX_MARGIN = 4;
const EDGE_MARGIN = 16;

export class GraphView {
  constructor(host, { onSelect, onActivate, onBuilt, onComplete }) {
    this.host = host;
    this.onSelect = onSelect;
    this.onActivate = onActivate;
    this.onBuilt = onBuilt || (() => {});
    this.onComplete = onComplete || (() => {});
    this.surface = document.createElement('div');
    this.surface.className = 'graph-surface';
    this.surface.setAttribute('role', 'group');
    this.surface.setAttribute('aria-label', 'Workspace graph');
    // First in the graph area, so Tab reaches the nodes before the zoom buttons.
    host.prepend(this.surface);
    // The arrow head that a lit edge in any tile refers to (styles.css).
    const defs = el('svg', { class: 'graph-defs', width: 0, height: 0, 'aria-hidden': 'true' }, this.surface);
    const marker = el('marker', { id: 'arrow', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse' }, el('defs', {}, defs));
    el('path', { d: 'M0,0 L10,5 L0,10 z', class: 'arrow-head' }, marker);
    // Focus can be put on the graph itself (not by Tab) when it has no node to take it.
    this.surface.tabIndex = -1;
    this.viewport = document.createElement('div');
    this.viewport.className = 'viewport';
    this.surface.appendChild(this.viewport);
    // Says when the drawing is not the layered layout (the layout failed or took too long).
    this.notice = document.createElement('p');
    this.notice.className = 'graph-note';
    this.notice.setAttribute('role', 'status');
    this.notice.hidden = true;
    host.appendChild(this.notice);
    this.edgeTiles = new TileLayer(this.viewport, 'edges', EDGE_MARGIN);
    this.edgeTiles.el.setAttribute('aria-hidden', 'true');
    this.nodeTiles = new TileLayer(this.viewport, 'nodes', BOX_MARGIN);
    this.view = { x: 0, y: 0, k: 1 };
    // key -> { key, index, node, x0, y0, x1, y1, tile, g, face, cls, busy, selected, dim,
    //          texts, written, label, stale } (graph-plan.js); x0, y0 is the box's place, g is
    //          null until the box is made, face (what the box shows, from node-face.js) until
    //          the box is next written
    this.nodes = new Map();
    this.edges = new Incidence(0, 0); // the edges at each node (graph-plan.js)
    this.selected = null;
    this.busyKeys = new Set(); // the keys of the boxes that show a busy text
    this.marked = null; // the key whose box and edges show as selected
    this.focusKey = null;
    this.query = '';
    this.bounds = { width: 0, height: 0, firstLayerMiddle: 0 };
    this.pending = false;
    this.hostSize = null;
    this.filledFor = ''; // the view (viewKey) whose nearby parts were last made and written
    this.waiting = new Queue(); // tiles with boxes or edges not made yet, nearest the view first
    this.deferred = []; // tiles of a large graph left unmade while they are far from the view
    this.stale = new Queue(); // made boxes whose texts are missing or out of date
    this.headsToWrite = new Set(); // edge tiles whose arrow heads are to be written
    this.filling = false;
    this.fillRound = 0; // a new drawing ends the slices of the last one
    this.drawRound = 0; // a new drawing, or an update, ends the planning of the last one
    this.wholeAtOnce = true;
    this.hiding = false;
    this.built = true;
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
   * Where the view should stay for a new drawing of `keys` (a Set or Map of them): on the
   * selected node, or else on the node that has the keyboard focus, when that node is in the
   * new drawing too.
   */
  anchorFor(keys) {
    const hasFocus = this.surface.contains(document.activeElement);
    const key = [this.selected, hasFocus ? this.focusKey : null].find((k) => k && keys.has(k) && this.nodes.has(k));
    if (!key) return null;
    const { x0, y0 } = this.nodes.get(key);
    const { x, y, k } = this.view;
    return { key, sx: x0 * k + x, sy: y0 * k + y };
  }

  /**
   * Replaces the drawing with `nodes` laid out by `layout` (layout.js). A large graph is
   * planned in slices first, the drawing on screen staying as it is and the page answering input
   * meanwhile; then the new one takes its place in one go. Resolves to true once it has, or
   * to false when the drawing was given up: `view.wanted()` turned false, or a later draw or
   * update came. The view moves so that the selected node, or else the focused one, stays where
   * it was on screen (anchorFor), or stays as it was with `view.keep`, or else fits the graph.
   * What is in and near the view is made at once, the rest in slices (`built` says when all of
   * it is). `view.notice` says what is wrong with the layout, if anything.
   */
  async draw(nodes, layout, view = {}) {
    const round = ++this.drawRound;
    const wanted = () => round === this.drawRound && (!view.wanted || view.wanted());
    const q = this.query.trim().toLowerCase();
    const isDim = (node) => q !== '' && !matches(node, q);
    const pacer = drawingWork(layout) > ALL_AT_ONCE_WORK ? new Pacer({ sliceMs: SLICE_MS, frameMs: FRAME_MS, wanted }) : null;
    const plan = await planDrawing(nodes, layout, { isDim, pacer });
    if (!plan || !wanted()) return false;
    // A drawing planned across frames goes in by a task of its own, after whatever input
    // waits: at once when the plan has taken no more than a slice of this frame, else just
    // after the next frame, so that task and the browser's first work on the new boxes do not
    // come on top of a frame's worth of planning, and a key pressed meanwhile waits less.
    if (pacer) {
      await (pacer.frameUsed() <= SLICE_MS ? nextTask() : afterFrame());
      if (!wanted()) return false;
    }
    this.swap(plan, view);
    return true;
  }

  /** Puts a planned drawing in place of the one on screen. */
  swap(plan, view) {
    this.notice.textContent = view.notice || '';
    this.notice.hidden = !view.notice;
    const hadFocus = this.surface.contains(document.activeElement);
    const focused = hadFocus ? this.focusedItem() : null;
    const anchor = this.anchorFor(plan.items);
    this.stopFilling();
    this.headsToWrite.clear();
    this.edgeTiles.adopt(plan.edgeTiles);
    this.nodeTiles.adopt(plan.nodeTiles);
    const before = this.nodes;
    this.nodes = plan.items;
    this.edges = plan.edges;
    this.busyKeys.clear();
    this.marked = null;
    this.bounds = { width: plan.width, height: plan.height, firstLayerMiddle: plan.firstLayerMiddle };
    if (anchor) {
      const { x0, y0 } = this.nodes.get(anchor.key);
      const { k } = this.view;
      this.view = { k, x: anchor.sx - x0 * k, y: anchor.sy - y0 * k };
    } else if (!view.keep) {
      this.view = this.fitted();
    }
    if (this.selected && !this.nodes.has(this.selected)) this.selected = null;
    // The focused node, or else the one nearest it that is still there, keeps the focus.
    const heir = focused && nearestOf(focused, before, this.nodes);
    if (heir) this.focusKey = heir;
    else if (this.focusKey && !this.nodes.has(this.focusKey)) this.focusKey = null;
    const first = this.nodes.keys().next();
    this.focusKey = this.focusKey || this.selected || (first.done ? null : first.value);
    this.markSelection();
    this.wholeAtOnce = plan.work <= ALL_AT_ONCE_WORK;
    this.hiding = this.nodes.size > HIDE_FROM;
    this.showNear();
    // The tiles that start hidden are set aside at once, unsorted: in a graph of 20,000 nodes
    // they are most of several thousand (one pass over them, in the task that puts the
    // drawing in).
    const near = [];
    this.deferred = [];
    for (const layer of [this.nodeTiles, this.edgeTiles]) {
      for (const tile of layer.tiles.values()) (this.isHidden(tile) ? this.deferred : near).push(tile);
    }
    this.waiting.reset(sortedByDistance(near, this.viewMiddle()));
    if (this.wholeAtOnce) this.makeAll();
    else this.fillNear(true);
    this.filledFor = this.viewKey();
    if (this.focusKey) {
      const stop = this.nodes.get(this.focusKey);
      this.ensureMade(stop);
      this.nodeTiles.show(stop.tile);
    }
    if (hadFocus) this.focusTabStop();
    this.apply();
    this.built = this.waiting.empty;
    this.complete = false;
    this.fillSoon();
  }

  /**
   * Takes new data for the nodes on screen (same keys, same edges) and repaints only the
   * boxes whose texts or state changed. Returns how many were repainted.
   */
  update(nodes) {
    // The graph on screen is the one wanted: a drawing still being planned is not.
    this.drawRound++;
    let repainted = 0;
    const near = this.wholeAtOnce ? null : this.nearRect(0);
    const q = this.query.trim().toLowerCase();
    for (const node of nodes) {
      const item = this.nodes.get(node.key);
      if (!item) continue;
      const before = item.node;
      item.node = node;
      if (q !== '') item.dim = !matches(node, q);
      if (!sameShown(before, node)) {
        this.paint(item, near);
        repainted++;
      } else if (!item.stale && item.cls !== classOf(item)) {
        this.setClass(item);
      }
    }
    if (!this.stale.empty) {
      this.complete = false;
      this.fillSoon();
    }
    return repainted;
  }

  /**
   * Repaints a box from its node now when it is near the view (`near`, or always without it);
   * otherwise it waits its turn. A box not made yet is made later as it then is.
   */
  paint(item, near = null) {
    item.face = null;
    const now = !near || this.isNear(item, near);
    if (!item.g) {
      if (now) this.make(item, true);
    } else if (now) {
      this.fill(item);
    } else if (!item.stale) {
      item.stale = true;
      this.stale.push(item);
    }
  }

  /** Makes a box or an edge; a box gets its texts now (`withTexts`) or in a later slice. */
  make(part, withTexts) {
    if (part.node) {
      if (part.g) return;
      this.faceOf(part);
      this.nodeTiles.add(part.tile, makeBox(part, part.key === this.focusKey));
      if (withTexts) this.fill(part);
      else {
        part.stale = true;
        this.stale.push(part);
      }
    } else if (!part.path) {
      const lit = this.marked !== null && (part.from === this.marked || part.to === this.marked);
      this.edgeTiles.add(part.tile, makeEdge(part, lit));
      (part.tile.heads || (part.tile.heads = [])).push(arrowHead(part));
      this.headsToWrite.add(part.tile);
    }
  }

  /**
   * Writes the arrow heads of the edges made since the last time, all of a tile's in one
   * path drawn over its edges.
   */
  writeHeads() {
    for (const tile of this.headsToWrite) {
      if (!tile.headPath) {
        tile.headPath = el('path', { class: 'arrow-head' });
        this.edgeTiles.addLast(tile, tile.headPath);
      }
      tile.headPath.setAttribute('d', tile.heads.join(''));
    }
    this.headsToWrite.clear();
  }

  /** Whether a tile is hidden, or will be when made: a large graph's tile far from the view. */
  isHidden(tile) {
    return this.hiding && !this.nodeTiles.meets(tile, this.nodeTiles.shown);
  }

  ensureMade(item) {
    if (!item.g) this.make(item, true);
  }

  setClass(item) {
    if (!item.g) return; // made with its class when its turn comes
    const cls = classOf(item);
    if (cls !== item.cls) {
      item.g.setAttribute('class', cls);
      item.cls = cls;
    }
  }

  /** Writes a box's class, label, texts and tooltip. */
  fill(item) {
    this.ensureMade(item);
    this.faceOf(item);
    this.setClass(item);
    writeTexts(item);
    item.stale = false;
  }

  /** What a box shows, made when first asked for since its node or busy text changed. */
  faceOf(item) {
    if (!item.face) item.face = nodeFace(item.node, item.busy);
    return item.face;
  }

  /** The part of the graph in the view and `margin` screen pixels around it, in graph coordinates. */
  nearRect(margin = NEAR) {
    const { w, h } = this.size();
    const { x, y, k } = this.view;
    return { left: (-margin - x) / k, top: (-margin - y) / k, right: (w + margin - x) / k, bottom: (h + margin - y) / k };
  }

  /** The view and the host's size, as one text to compare. */
  viewKey() {
    const { w, h } = this.size();
    const { x, y, k } = this.view;
    return `${x} ${y} ${k} ${w} ${h}`;
  }

  viewMiddle() {
    const { w, h } = this.size();
    const { x, y, k } = this.view;
    return { x: (w / 2 - x) / k, y: (h / 2 - y) / k };
  }

  /** Whether a box, an edge or a tile lies in the rectangle `r`. */
  isNear(part, r) {
    return part.x1 >= r.left && part.x0 <= r.right && part.y1 >= r.top && part.y0 <= r.bottom;
  }

  /** Makes every box, with its texts, and every edge. */
  makeAll() {
    this.waiting.forEach((tile) => {
      for (const part of tile.parts) this.make(part, true);
    });
    this.waiting.reset([]);
    this.writeHeads();
  }

  /**
   * Makes and writes what waits near the view; called whenever the view moves. With
   * `boxesInView`, only the boxes in the view are made, with their texts; the edges and what is
   * near but out of the view wait for the slices that follow the next frame (what a new drawing
   * does, to keep its first task and frame short: its edges follow a frame later).
   */
  fillNear(boxesInView = false) {
    if (this.waiting.empty && this.stale.empty) return;
    const r = boxesInView ? this.nearRect(0) : this.nearRect();
    this.waiting.forEach((tile) => {
      if (!this.isNear(tile, r)) return;
      for (let i = tile.next; i < tile.parts.length; i++) {
        const part = tile.parts[i];
        if ((part.node || !boxesInView) && this.isNear(part, r)) this.make(part, true);
      }
    });
    this.stale.forEach((item) => {
      if (item.stale && this.isNear(item, r)) this.fill(item);
    });
    this.writeHeads();
  }

  /**
   * Makes what waits in slices, the page answering input between them: a slice after each
   * frame, so what is near the view is painted first. The boxes and edges still to make come
   * first, then the texts still to write. A hidden tile is not made: it is set aside until the
   * view comes near it (showNear); `built` and `complete` say that everything else is.
   */
  fillSoon() {
    if (this.filling) return;
    this.filling = true;
    const round = this.fillRound;
    let frameStart = 0;
    const next = (sameFrame) => {
      if (sameFrame && performance.now() - frameStart + SLICE_MS <= FRAME_MS) {
        nextTask().then(slice);
      } else {
        afterFrame().then(() => {
          frameStart = performance.now();
          slice();
        });
      }
    };
    const slice = () => {
      if (round !== this.fillRound) return;
      const t0 = performance.now();
      let shown = false; // whether this slice made or wrote anything the browser draws
      while (!this.waiting.empty && !sliceOver(t0, SLICE_MS)) {
        const tile = this.waiting.first();
        if (this.isHidden(tile)) {
          this.deferred.push(this.waiting.take());
          continue;
        }
        shown = true;
        while (tile.next < tile.parts.length && !sliceOver(t0, SLICE_MS)) this.make(tile.parts[tile.next++], false);
        if (tile.next === tile.parts.length) this.waiting.take();
      }
      this.writeHeads();
      if (this.waiting.empty && !this.built) {
        this.built = true;
        this.onBuilt();
      }
      let texts = 0;
      while (this.waiting.empty && !this.stale.empty && texts < TEXTS_PER_SLICE && !sliceOver(t0, SLICE_MS)) {
        const item = this.stale.take();
        if (item.stale && this.nodes.get(item.key) === item) {
          this.fill(item);
          if (!this.isHidden(item.tile)) {
            texts++;
            shown = true;
          }
        }
      }
      if (!this.waiting.empty || !this.stale.empty) {
        next(!shown);
        return;
      }
      this.filling = false;
      if (!this.complete) {
        this.complete = true;
        this.onComplete();
      }
    };
    next(false);
  }

  stopFilling() {
    this.fillRound++;
    this.filling = false;
    this.waiting.reset([]);
    this.deferred = [];
    this.stale.reset([]);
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

  /** How many boxes show a busy text (counted as they change: a pass over 20,000 is not free). */
  get busyCount() {
    return this.busyKeys.size;
  }

  setBusy(key, busyText) {
    const item = this.nodes.get(key);
    if (!item || item.busy === (busyText || '')) return;
    item.busy = busyText || '';
    if (item.busy) this.busyKeys.add(key);
    else this.busyKeys.delete(key);
    this.paint(item);
  }

  select(key, { focus = false, reveal = false } = {}) {
    this.selected = key && this.nodes.has(key) ? key : null;
    this.markSelection();
    if (this.selected) {
      this.setFocusable(this.selected);
      if (reveal) this.reveal(this.selected);
      if (focus) this.focusNode(this.selected);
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
      for (const edge of this.edges.of(item.index)) if (edge.path) edge.path.classList.toggle('lit', on);
    }
    this.marked = this.selected;
  }

  /** Makes a node the graph's one tab stop (its box is made now if it waits). */
  setFocusable(key) {
    const last = this.focusKey && this.nodes.get(this.focusKey);
    if (last && last.g) last.g.setAttribute('tabindex', '-1');
    this.focusKey = key;
    const item = this.nodes.get(key);
    if (!item) return;
    this.ensureMade(item);
    this.nodeTiles.show(item.tile);
    item.g.setAttribute('tabindex', '0');
  }

  /** The item of the node that has the keyboard focus, if one has. */
  focusedItem() {
    const g = document.activeElement && document.activeElement.closest && document.activeElement.closest('g.node');
    return (g && this.nodes.get(g.dataset.key)) || null;
  }

  /** Puts the keyboard focus on a node's box, made and shown first if it is not. */
  focusNode(key) {
    const item = this.nodes.get(key);
    if (!item) return;
    this.ensureMade(item);
    this.nodeTiles.show(item.tile);
    item.g.focus({ preventScroll: true });
  }

  /** Puts the keyboard focus on the graph's tab stop, or on the graph itself when it has no node. */
  focusTabStop() {
    if (this.focusKey && this.nodes.has(this.focusKey)) this.focusNode(this.focusKey);
    else this.surface.focus({ preventScroll: true });
  }

  /**
   * In a large graph, shows the tiles near the view and hides the others; the tiles of the
   * graph's tab stop and of the focused box stay shown wherever they are, so Tab always
   * reaches the graph and the focus is never lost.
   */
  showNear() {
    const r = this.hiding ? this.nearRect(FAR) : null;
    const keep = new Set();
    const stop = this.focusKey && this.nodes.get(this.focusKey);
    if (stop) keep.add(stop.tile);
    const focused = this.surface.contains(document.activeElement) && this.focusedItem();
    if (focused) keep.add(focused.tile);
    this.nodeTiles.showNear(r, keep);
    this.edgeTiles.showNear(r, keep);
    this.shownFor = { ...this.view };
    // The tiles set aside that are near now wait their turn again, nearest first.
    const near = this.deferred.filter((tile) => !this.isHidden(tile));
    if (near.length === 0) return;
    this.deferred = this.deferred.filter((tile) => this.isHidden(tile));
    this.waiting.putFirst(sortedByDistance(near, this.viewMiddle()));
    this.fillSoon();
  }

  /**
   * Whether the view has moved far enough from where the tiles were last shown and hidden for
   * that to be done again: by a quarter of FAR, or to another scale. Between times every frame
   * of a pan moves the view only, which the browser composites without painting anew.
   */
  movedFarFromShown() {
    const s = this.shownFor;
    return !s || s.k !== this.view.k || Math.abs(s.x - this.view.x) + Math.abs(s.y - this.view.y) > FAR / 4;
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
    const left = item.x0 * k + this.view.x;
    const top = item.y0 * k + this.view.y;
    const margin = 24;
    let dx = 0;
    let dy = 0;
    if (left < margin) dx = margin - left;
    else if (left + NODE_W * k > w - margin) dx = w - margin - (left + NODE_W * k);
    if (top < margin) dy = margin - top;
    else if (top + NODE_H * k > h - margin) dy = h - margin - (top + NODE_H * k);
    if (dx || dy) this.panBy(dx, dy);
  }

  setLayered(on) {
    const willChange = on ? 'transform' : '';
    if (this.viewport.style.willChange !== willChange) this.viewport.style.willChange = willChange;
  }

  /** Writes the view transform once per frame, however many wheel or drag events came. */
  apply() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      const { x, y, k } = this.view;
      // While the view pans at one scale, the drawing is a layer of its own, which the browser
      // moves without painting it again. Not while it zooms (a new scale is painted anew, so it
      // stays sharp), nor once the pan has ended: a layer is painted well beyond the view, which
      // would make every repaint of a box cost more.
      const was = this.lastView;
      const panning = was !== undefined && was.k === k && (was.x !== x || was.y !== y);
      this.lastView = { x, y, k };
      clearTimeout(this.panEnd);
      if (panning) this.panEnd = setTimeout(() => this.setLayered(false), PAN_END_MS);
      this.setLayered(panning);
      this.viewport.style.transform = `translate(${x.toFixed(2)}px,${y.toFixed(2)}px) scale(${k.toFixed(4)})`;
      this.surface.classList.toggle('far', k < 0.45);
      // Only when the view moved (or the host's size changed) since it was last filled.
      const key = this.viewKey();
      if (key !== this.filledFor) {
        this.filledFor = key;
        if (this.hiding && this.movedFarFromShown()) this.showNear();
        this.fillNear();
      }
    });
  }
}

/** A first-in, first-out list that is cheap to take from the front of. */
class Queue {
  constructor() {
    this.reset([]);
  }

  reset(list) {
    this.list = list;
    this.at = 0;
  }

  get empty() {
    return this.at >= this.list.length;
  }

  push(x) {
    this.list.push(x);
  }

  /** Puts `items` before what still waits, in their order. */
  putFirst(items) {
    this.reset([...items, ...this.list.slice(this.at)]);
  }

  first() {
    return this.list[this.at];
  }

  take() {
    const x = this.list[this.at++];
    if (this.empty) this.reset([]);
    return x;
  }

  forEach(fn) {
    for (let i = this.at; i < this.list.length; i++) fn(this.list[i]);
  }
}

/** Tiles in order of their distance from a point, nearest first. */
function sortedByDistance(tiles, { x, y }) {
  const distance = (t) => Math.max(t.x0 - x, 0, x - t.x1) + Math.max(t.y0 - y, 0, y - t.y1);
  return tiles.map((t) => [distance(t), t]).sort((a, b) => a[0] - b[0]).map(([, t]) => t);
}

/**
 * The key of the node of the new drawing (`now`) that was nearest to `item` in the last one
 * (`before`): the item itself when it is still there. A node new to the drawing is no heir.
 */
function nearestOf(item, before, now) {
  if (now.has(item.key)) return item.key;
  let best = null;
  let bestDistance = Infinity;
  for (const key of now.keys()) {
    const was = before.get(key);
    if (!was) continue;
    const d = Math.hypot(was.x0 - item.x0, was.y0 - item.y0);
    if (d < bestDistance) {
      bestDistance = d;
      best = key;
    }
  }
  return best;
}

function matches(node, q) {
  return [node.name, node.id, node.branch, node.path].some((t) => t.toLowerCase().includes(q));
}
