// Phase 6, packing: the connected groups' drawings side by side and under each other, so the
// whole fits a landscape window and no group meets another.

// Packing aims at a window this many times as wide as high.
const LANDSCAPE = 1.6;

/**
 * Places rectangles (w, h) in rows no wider than `limit`, tallest first; a rectangle that fits
 * under the last one of its row, within the row's height, goes there. Returns their corners
 * and the whole size.
 */
function shelves(items, limit, gap) {
  const at = new Float64Array(2 * items.length);
  let rowY = 0;
  let rowH = -1; // no row yet
  let rowX = 0;
  let col = null; // the last column of the row: { x, w, bottom }
  let width = 0;
  for (const it of items) {
    if (col && it.w <= col.w && col.bottom + gap + it.h <= rowY + rowH) {
      at[2 * it.i] = col.x;
      at[2 * it.i + 1] = col.bottom + gap;
      col.bottom += gap + it.h;
      continue;
    }
    if (rowH < 0 || (rowX + gap + it.w > limit && rowX > 0)) {
      if (rowH >= 0) rowY += rowH + gap;
      rowH = it.h;
      rowX = 0;
      col = { x: 0, w: it.w, bottom: rowY + it.h };
    } else {
      rowX += gap;
      col = { x: rowX, w: it.w, bottom: rowY + it.h };
      rowH = Math.max(rowH, it.h);
    }
    at[2 * it.i] = rowX;
    at[2 * it.i + 1] = rowY;
    rowX += it.w;
    width = Math.max(width, rowX);
  }
  return { at, width, height: rowY + Math.max(rowH, 0) };
}

/** Corners for the groups (w, h), packed to need the least zoom in a landscape window. */
export function pack(sizes, gap) {
  const items = sizes.map((s, i) => ({ ...s, i })).sort((a, b) => b.h - a.h || b.w - a.w || a.i - b.i);
  let area = 0;
  let widest = 0;
  let sum = 0;
  for (const s of sizes) {
    area += (s.w + gap) * (s.h + gap);
    widest = Math.max(widest, s.w);
    sum += s.w + gap;
  }
  const ideal = Math.sqrt(area * LANDSCAPE);
  let best = null;
  for (const f of [0.5, 0.7, 0.85, 1, 1.2, 1.5, 2, 3, Infinity]) {
    const limit = Math.max(widest, f === Infinity ? sum : ideal * f);
    const p = shelves(items, limit, gap);
    // The zoom a landscape window needs to show it all: the smaller the better.
    p.score = Math.max(p.width / LANDSCAPE, p.height);
    if (!best || p.score < best.score - 1e-9) best = p;
  }
  return best;
}

/**
 * The whole drawing from the groups' drawings (each from its own origin) and their corners
 * from pack: boxes and polylines moved to where their group went, the edges in the given order.
 */
export function joinGroups(n, from, to, groups, drawings, packed, pad) {
  const { groupOf, members, local } = groups;
  const E = from.length;
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    const g = groupOf[v];
    x[v] = drawings[g].x[local[v]] + packed.at[2 * g] + pad;
    y[v] = drawings[g].y[local[v]] + packed.at[2 * g + 1] + pad;
  }
  // Each group's polylines, moved to where the group went, in the order of the edges.
  const offsets = new Uint32Array(E + 1);
  const slot = new Int32Array(E); // edge e is the slot[e]-th of its group's
  const seenIn = new Int32Array(members.length);
  for (let e = 0; e < E; e++) slot[e] = seenIn[groupOf[from[e]]]++;
  for (let e = 0; e < E; e++) {
    const d = drawings[groupOf[from[e]]];
    offsets[e + 1] = offsets[e] + d.lineStart[slot[e] + 1] - d.lineStart[slot[e]];
  }
  const points = new Float64Array(offsets[E]);
  for (let e = 0; e < E; e++) {
    const g = groupOf[from[e]];
    const d = drawings[g];
    const dx = packed.at[2 * g] + pad;
    const dy = packed.at[2 * g + 1] + pad;
    let to2 = offsets[e];
    for (let k = d.lineStart[slot[e]]; k < d.lineStart[slot[e] + 1]; k += 2) {
      points[to2++] = d.points[k] + dx;
      points[to2++] = d.points[k + 1] + dy;
    }
  }
  return {
    x,
    y,
    points,
    offsets,
    edgeFrom: from,
    edgeTo: to,
    width: n ? packed.width + 2 * pad : 0,
    height: n ? packed.height + 2 * pad : 0,
  };
}
