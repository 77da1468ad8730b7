// Figures of a finished drawing, read from what is drawn: the boxes and each edge's polyline
// (a layout's result as src/layered-layout.js gives it). Used by the layout benchmark and by
// the layout's tests, so both judge a drawing by the same rules.
//   crossings        points where two edges' lines cross (touching ends do not count)
//   groupCrossings   of those, crossings of two edges of different connected groups
//   groupOverlaps    pairs of connected groups whose bounding rectangles (boxes and lines) meet
//   length           the edges' total length
//   width, height    the rectangle around every box and line; aspect is width / height
//   columnGap        the largest free run between two boxes that follow each other in one
//                    column of one group
//   grazing          (edge, box) pairs where the edge passes within 3 units of a box not its end
//   layers           the most columns of any group
//   overlaps         pairs of edges whose lines run along each other for more than a unit
//   sharedHeads      edges whose end point is another edge's end point
//   bends            turns of the edges' lines (points where a line changes direction)
//   interiorBends    bends but the turn at the inner end of each end's port stub (a level
//                    run of at most 24 units from the box), which a drawing with ports has

const CELL = 256;
const GRAZE = 3;
const STUB = 24;

/**
 * Turns of the polyline points[a .. b) (x, y pairs): all of them, and those but the turn at
 * the inner end of a level stub of at most STUB units at either end.
 */
export function turnsOf(points, a, b) {
  const xs = [];
  const ys = [];
  for (let k = a; k + 1 < b; k += 2) {
    const x = points[k];
    const y = points[k + 1];
    if (xs.length && Math.abs(xs[xs.length - 1] - x) < 1e-6 && Math.abs(ys[ys.length - 1] - y) < 1e-6) continue;
    xs.push(x);
    ys.push(y);
  }
  // Only the turns stay: a point on the line through its neighbours is left out.
  let m = 0;
  for (let i = 0; i < xs.length; i++) {
    if (m >= 2 && i + 1 <= xs.length) {
      const ux = xs[m - 1] - xs[m - 2];
      const uy = ys[m - 1] - ys[m - 2];
      const vx = xs[i] - xs[m - 1];
      const vy = ys[i] - ys[m - 1];
      const sin = (ux * vy - uy * vx) / (Math.hypot(ux, uy) * Math.hypot(vx, vy));
      if (Math.abs(sin) <= 1e-3 && ux * vx + uy * vy > 0) m--;
    }
    xs[m] = xs[i];
    ys[m] = ys[i];
    m++;
  }
  const bends = Math.max(0, m - 2);
  const stub = (i, j) => Math.abs(ys[i] - ys[j]) < 0.5 && Math.abs(xs[i] - xs[j]) <= STUB;
  let interior = bends;
  if (m > 2 && stub(0, 1)) interior--;
  if (m > 3 && stub(m - 1, m - 2)) interior--;
  return { bends, interior };
}

/** The connected group of each node (by the drawn edges, direction ignored). */
export function groupsOf(n, from, to) {
  const parent = Int32Array.from({ length: n }, (_, i) => i);
  const find = (v) => {
    while (parent[v] !== v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (let e = 0; e < from.length; e++) parent[find(from[e])] = find(to[e]);
  const id = new Map();
  const group = new Int32Array(n);
  for (let v = 0; v < n; v++) {
    const root = find(v);
    if (!id.has(root)) id.set(root, id.size);
    group[v] = id.get(root);
  }
  return { group, count: id.size };
}

/** Edge e's polyline as [[x, y], ...]. */
export function polyline(r, e) {
  const pts = [];
  for (let k = r.offsets[e]; k + 1 < r.offsets[e + 1]; k += 2) pts.push([r.points[k], r.points[k + 1]]);
  return pts;
}

function cellsOf(x0, y0, x1, y1, visit) {
  const cx0 = Math.floor(Math.min(x0, x1) / CELL);
  const cx1 = Math.floor(Math.max(x0, x1) / CELL);
  const cy0 = Math.floor(Math.min(y0, y1) / CELL);
  const cy1 = Math.floor(Math.max(y0, y1) / CELL);
  for (let cx = cx0; cx <= cx1; cx++) for (let cy = cy0; cy <= cy1; cy++) visit(cx * 1048576 + cy, cx, cy);
}

/** Whether the segment (x0,y0)-(x1,y1) meets the rectangle [l,r]x[t,b] (Liang-Barsky). */
function segmentMeetsRect(x0, y0, x1, y1, l, t, r, b) {
  let lo = 0;
  let hi = 1;
  const dx = x1 - x0;
  const dy = y1 - y0;
  const clip = (p, q) => {
    if (p === 0) return q >= 0;
    const u = q / p;
    if (p < 0) {
      if (u > hi) return false;
      if (u > lo) lo = u;
    } else {
      if (u < lo) return false;
      if (u < hi) hi = u;
    }
    return true;
  };
  return clip(-dx, x0 - l) && clip(dx, r - x0) && clip(-dy, y0 - t) && clip(dy, b - y0) && lo <= hi;
}

/**
 * Figures of the drawing `r` of n boxes of nodeW by nodeH; see the top of the file.
 */
export function measureDrawing(r, n, nodeW, nodeH) {
  const from = r.edgeFrom;
  const to = r.edgeTo;
  const E = from.length;
  const { group, count: groupCount } = groupsOf(n, from, to);

  // Segments, each with its edge.
  const seg = [];
  let length = 0;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const grow = (x, y, g, boxes) => {
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x > maxX) maxX = x;
    if (y > maxY) maxY = y;
    const b = boxes[g];
    if (x < b[0]) b[0] = x;
    if (y < b[1]) b[1] = y;
    if (x > b[2]) b[2] = x;
    if (y > b[3]) b[3] = y;
  };
  const rects = Array.from({ length: groupCount }, () => [Infinity, Infinity, -Infinity, -Infinity]);
  for (let v = 0; v < n; v++) {
    grow(r.x[v], r.y[v], group[v], rects);
    grow(r.x[v] + nodeW, r.y[v] + nodeH, group[v], rects);
  }
  const heads = new Map();
  let sharedHeads = 0;
  let bends = 0;
  let interiorBends = 0;
  for (let e = 0; e < E; e++) {
    const a = r.offsets[e];
    const b = r.offsets[e + 1];
    const turns = turnsOf(r.points, a, b);
    bends += turns.bends;
    interiorBends += turns.interior;
    for (let k = a; k + 1 < b; k += 2) grow(r.points[k], r.points[k + 1], group[from[e]], rects);
    for (let k = a; k + 3 < b; k += 2) {
      const x0 = r.points[k];
      const y0 = r.points[k + 1];
      const x1 = r.points[k + 2];
      const y1 = r.points[k + 3];
      const len = Math.hypot(x1 - x0, y1 - y0);
      if (len === 0) continue;
      length += len;
      seg.push([x0, y0, x1, y1, e]);
    }
    if (b - a >= 2) {
      const key = `${r.points[b - 2].toFixed(2)},${r.points[b - 1].toFixed(2)}`;
      const seen = heads.get(key) || 0;
      if (seen === 1) sharedHeads += 2;
      else if (seen > 1) sharedHeads++;
      heads.set(key, seen + 1);
    }
  }

  // Crossings and lines running along each other, through a grid of cells.
  const grid = new Map();
  seg.forEach((s, i) => cellsOf(s[0], s[1], s[2], s[3], (key) => {
    let list = grid.get(key);
    if (!list) grid.set(key, (list = []));
    list.push(i);
  }));
  let crossings = 0;
  let groupCrossings = 0;
  const overlapping = new Set();
  for (const [key, list] of grid) {
    const cx = Math.floor(key / 1048576 + 1e-9);
    const cy = key - cx * 1048576;
    for (let p = 0; p < list.length; p++) {
      const [ax0, ay0, ax1, ay1, ea] = seg[list[p]];
      const adx = ax1 - ax0;
      const ady = ay1 - ay0;
      const alen = Math.hypot(adx, ady);
      for (let q = p + 1; q < list.length; q++) {
        const [bx0, by0, bx1, by1, eb] = seg[list[q]];
        if (ea === eb) continue;
        const bdx = bx1 - bx0;
        const bdy = by1 - by0;
        const blen = Math.hypot(bdx, bdy);
        // Signed distances of each segment's ends from the other's line.
        const d1 = (adx * (by0 - ay0) - ady * (bx0 - ax0)) / alen;
        const d2 = (adx * (by1 - ay0) - ady * (bx1 - ax0)) / alen;
        if (Math.abs(d1) < 0.05 && Math.abs(d2) < 0.05) {
          // On one line: do they share more than a unit of it?
          const t0 = ((bx0 - ax0) * adx + (by0 - ay0) * ady) / alen;
          const t1 = ((bx1 - ax0) * adx + (by1 - ay0) * ady) / alen;
          const shared = Math.min(alen, Math.max(t0, t1)) - Math.max(0, Math.min(t0, t1));
          if (shared > 1) overlapping.add(ea < eb ? `${ea},${eb}` : `${eb},${ea}`);
          continue;
        }
        const eps = 1e-7;
        if (!((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps))) continue;
        const d3 = (bdx * (ay0 - by0) - bdy * (ax0 - bx0)) / blen;
        const d4 = (bdx * (ay1 - by0) - bdy * (ax1 - bx0)) / blen;
        if (!((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps))) continue;
        // Counted in the one cell that holds the crossing point.
        const t = d3 / (d3 - d4);
        const px = ax0 + t * adx;
        const py = ay0 + t * ady;
        if (Math.floor(px / CELL) !== cx || Math.floor(py / CELL) !== cy) continue;
        crossings++;
        if (group[from[ea]] !== group[from[eb]]) groupCrossings++;
      }
    }
  }

  // Grazing: boxes by cell, each segment against the boxes near it.
  const boxGrid = new Map();
  for (let v = 0; v < n; v++) {
    cellsOf(r.x[v] - GRAZE, r.y[v] - GRAZE, r.x[v] + nodeW + GRAZE, r.y[v] + nodeH + GRAZE, (key) => {
      let list = boxGrid.get(key);
      if (!list) boxGrid.set(key, (list = []));
      list.push(v);
    });
  }
  const grazed = new Set();
  for (const [x0, y0, x1, y1, e] of seg) {
    cellsOf(x0, y0, x1, y1, (key) => {
      for (const v of boxGrid.get(key) || []) {
        if (v === from[e] || v === to[e]) continue;
        const pair = e * n + v;
        if (grazed.has(pair)) continue;
        if (segmentMeetsRect(x0, y0, x1, y1, r.x[v] - GRAZE, r.y[v] - GRAZE, r.x[v] + nodeW + GRAZE, r.y[v] + nodeH + GRAZE)) grazed.add(pair);
      }
    });
  }

  // Columns of each group: boxes at one x.
  const columns = new Map();
  for (let v = 0; v < n; v++) {
    const key = `${group[v]} ${Math.round(r.x[v])}`;
    if (!columns.has(key)) columns.set(key, []);
    columns.get(key).push(r.y[v]);
  }
  let columnGap = 0;
  const layersOf = new Int32Array(groupCount);
  for (const [key, ys] of columns) {
    layersOf[Number(key.split(' ')[0])]++;
    ys.sort((a, b) => a - b);
    for (let k = 1; k < ys.length; k++) columnGap = Math.max(columnGap, ys[k] - ys[k - 1] - nodeH);
  }
  let layers = 0;
  for (const l of layersOf) layers = Math.max(layers, l);

  let groupOverlaps = 0;
  for (let a = 0; a < groupCount; a++) {
    for (let b = a + 1; b < groupCount; b++) {
      const p = rects[a];
      const q = rects[b];
      if (p[0] <= q[2] && q[0] <= p[2] && p[1] <= q[3] && q[1] <= p[3]) groupOverlaps++;
    }
  }
  const width = n ? maxX - minX : 0;
  const height = n ? maxY - minY : 0;
  return {
    crossings,
    groupCrossings,
    groupOverlaps,
    groups: groupCount,
    length,
    width,
    height,
    aspect: height ? width / height : 0,
    columnGap,
    grazing: grazed.size,
    layers,
    overlaps: overlapping.size,
    sharedHeads,
    bends,
    interiorBends,
    rects,
    group,
  };
}
