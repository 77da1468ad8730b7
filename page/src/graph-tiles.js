// The drawing is cut into tiles: a small SVG document for the boxes of each square of the
// graph, and one for the edges that start there. A browser records the painting of an SVG
// document as a whole, so in one document for the whole graph a single repainted box, or each
// slice of a drawing made across frames, repaints every box and edge again. A tile is
// repainted only when a part of its own changes, and one out of view is not painted at all.

const SVG = 'http://www.w3.org/2000/svg';
// The side of a tile's square, in graph units: some twenty boxes.
export const TILE = 600;

export class TileLayer {
  /** A layer of tiles in `parent`; `margin` is room for what is drawn outside a part's bounds. */
  constructor(parent, className, margin) {
    this.el = document.createElement('div');
    this.el.className = className;
    parent.appendChild(this.el);
    this.margin = margin;
    this.tiles = new Map();
    // Tiles outside this rectangle (graph units) are hidden; null shows every tile.
    this.shown = null;
  }

  clear() {
    this.adopt(new Map());
  }

  /** Takes the tiles of a new drawing (planned by planTile), in place of the ones it has. */
  adopt(tiles) {
    this.el.replaceChildren();
    this.tiles = tiles;
  }

  meets(tile, r) {
    return !r || (tile.x1 >= r.left && tile.x0 <= r.right && tile.y1 >= r.top && tile.y0 <= r.bottom);
  }

  /**
   * Shows the tiles that meet `r` (graph units) and hides the others, but those in the set
   * `keep`; with null, shows every tile. A hidden tile costs the browser nothing to lay out,
   * paint or composite.
   */
  showNear(r, keep) {
    this.shown = r;
    for (const tile of this.tiles.values()) {
      if (tile.svg) this.setHidden(tile, !keep.has(tile) && !this.meets(tile, r));
    }
  }

  show(tile) {
    if (tile.svg) this.setHidden(tile, false);
  }

  setHidden(tile, hidden) {
    if (tile.hidden === hidden) return;
    tile.hidden = hidden;
    tile.svg.style.display = hidden ? 'none' : '';
  }

  /** Puts a part into its tile, making the tile's document when the first part comes. */
  add(tile, part) {
    if (!tile.svg) this.make(tile);
    tile.svg.insertBefore(part, tile.last);
  }

  /** Puts `part` into its tile to be drawn over every other part, now and later added. */
  addLast(tile, part) {
    if (!tile.svg) this.make(tile);
    tile.svg.appendChild(part);
    tile.last = part;
  }

  make(tile) {
    // Whole graph units: the browser puts a document's box on whole pixels of its parent, and
    // a fraction cut off there would move every part of the tile by it.
    const m = this.margin;
    const x = Math.floor(tile.x0 - m);
    const y = Math.floor(tile.y0 - m);
    const w = Math.ceil(tile.x1 + m) - x;
    const h = Math.ceil(tile.y1 + m) - y;
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('class', 'tile');
    svg.setAttribute('role', 'none');
    // Graph units inside, as outside: a part's coordinates are the same in any tile.
    svg.setAttribute('viewBox', `${x} ${y} ${w} ${h}`);
    svg.style.left = `${x}px`;
    svg.style.top = `${y}px`;
    svg.style.width = `${w}px`;
    svg.style.height = `${h}px`;
    tile.svg = svg;
    // Made far from the view, a tile is hidden from the start.
    if (!this.meets(tile, this.shown)) this.setHidden(tile, true);
    this.el.appendChild(svg);
  }
}

/**
 * Plans `part` (with its bounds x0, y0, x1, y1) into `tiles`, in the tile of the square that
 * holds the point (x, y), and returns the tile: { svg, x0, y0, x1, y1, parts, next, last,
 * hidden }, its bounds grown to hold the part. Every part is planned before any is added, so a
 * tile's document is made once, with its final size; `next` is free for the caller to count
 * made parts by.
 */
export function planTile(tiles, x, y, part) {
  // A number for the square (column and row): cheaper to make and to look up than a text.
  const key = Math.floor(x / TILE) * 1048576 + Math.floor(y / TILE);
  let tile = tiles.get(key);
  if (!tile) {
    tile = { svg: null, x0: part.x0, y0: part.y0, x1: part.x1, y1: part.y1, parts: [], next: 0, last: null, hidden: false };
    tiles.set(key, tile);
  } else {
    tile.x0 = Math.min(tile.x0, part.x0);
    tile.y0 = Math.min(tile.y0, part.y0);
    tile.x1 = Math.max(tile.x1, part.x1);
    tile.y1 = Math.max(tile.y1, part.y1);
  }
  tile.parts.push(part);
  return tile;
}
