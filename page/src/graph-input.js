// The graph's pointer and keyboard: drag to pan, wheel to zoom, click to select; arrow keys
// move the roving tab stop to the nearest node in that direction, Shift+arrows pan, Enter or
// Space selects (Enter also moves on to the node's actions), + - 0 zoom.

export function bindPointer(view) {
  const surface = view.surface;
  let drag = null;
  surface.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    const g = e.target.closest && e.target.closest('g.node');
    drag = { x: e.clientX, y: e.clientY, moved: false, key: g ? g.dataset.key : null };
    surface.setPointerCapture(e.pointerId);
  });
  surface.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x;
    const dy = e.clientY - drag.y;
    if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
    drag.moved = true;
    surface.classList.add('dragging');
    drag.x = e.clientX;
    drag.y = e.clientY;
    view.panBy(dx, dy);
  });
  const end = () => {
    if (!drag) return;
    const { moved, key } = drag;
    drag = null;
    surface.classList.remove('dragging');
    if (!moved) {
      view.select(key, { focus: Boolean(key) });
      view.onSelect(view.selected);
    }
  };
  surface.addEventListener('pointerup', end);
  surface.addEventListener('pointercancel', () => {
    drag = null;
    surface.classList.remove('dragging');
  });
  surface.addEventListener(
    'wheel',
    (e) => {
      e.preventDefault();
      if (e.ctrlKey || Math.abs(e.deltaY) >= Math.abs(e.deltaX)) {
        // Asked for only here: it makes the browser lay out whatever changed since the last frame.
        const r = surface.getBoundingClientRect();
        view.zoomBy(Math.exp(-e.deltaY * 0.0015), e.clientX - r.left, e.clientY - r.top);
      } else {
        view.panBy(-e.deltaX, 0);
      }
    },
    { passive: false },
  );
}

const DIRECTIONS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export function bindKeys(view) {
  view.surface.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const g = e.target.closest && e.target.closest('g.node');
    const key = g ? g.dataset.key : view.focusKey;
    const dir = DIRECTIONS[e.key];
    if (dir) {
      e.preventDefault();
      if (e.shiftKey) {
        view.panBy(-dir[0] * 60, -dir[1] * 60);
        return;
      }
      const next = neighbour(view.nodes, key, ...dir);
      if (next) {
        view.setFocusable(next);
        view.reveal(next);
        view.focusNode(next);
      }
    } else if ((e.key === 'Enter' || e.key === ' ') && key) {
      e.preventDefault();
      view.select(key, { focus: true });
      view.onSelect(view.selected);
      if (e.key === 'Enter') view.onActivate(view.selected);
    } else if (e.key === '+' || e.key === '=') {
      e.preventDefault();
      view.zoomBy(1.2);
    } else if (e.key === '-') {
      e.preventDefault();
      view.zoomBy(1 / 1.2);
    } else if (e.key === '0') {
      e.preventDefault();
      view.fit();
    }
  });
}

/** The nearest node in a direction: distance along it, with sideways offset weighing double. */
export function neighbour(nodes, key, dx, dy) {
  const from = nodes.get(key);
  if (!from) return nodes.keys().next().value || null;
  let best = null;
  let bestScore = Infinity;
  for (const [k, item] of nodes) {
    if (k === key) continue;
    const vx = item.x0 - from.x0;
    const vy = item.y0 - from.y0;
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
