// The workspace list: one panel, opened either to switch to a workspace or to clone one.
// Each workspace carries a status dot that stays "unknown" until the host's sweep reports it.
import { normaliseState } from './model.js';

const MODES = {
  switch: { title: 'Switch workspace', hint: 'Enter opens the workspace' },
  clone: { title: 'Clone a workspace', hint: 'Enter clones it into this folder' },
};

export class WorkspacePicker {
  constructor(root, { onPick }) {
    this.root = root;
    this.onPick = onPick;
    this.list = root.querySelector('#ws-list');
    this.heading = root.querySelector('#ws-heading');
    this.hint = root.querySelector('#ws-hint');
    this.workspaces = [];
    this.dots = new Map();
    this.current = '';
    this.mode = 'switch';
    this.opener = null;
    root.querySelector('#ws-close').addEventListener('click', () => this.close());
    this.list.addEventListener('keydown', (e) => this.onKey(e));
    // While the list is open the keyboard focus stays in it: Tab and Shift+Tab go round its
    // buttons. Focus that goes elsewhere all the same (a click outside the list) closes it and
    // stays where it went; looked at once the focus has settled, so a window that lost the
    // focus as a whole keeps the list open.
    root.addEventListener('keydown', (e) => this.keepFocus(e));
    root.addEventListener('focusout', () => {
      setTimeout(() => {
        if (this.isOpen && document.hasFocus() && !this.root.contains(document.activeElement)) this.close({ restoreFocus: false });
      }, 0);
    });
  }

  setWorkspaces(list) {
    this.workspaces = list;
    this.dots = new Map();
    this.render();
  }

  setDot(id, state) {
    this.dots.set(id, normaliseState(state));
    for (const item of this.list.querySelectorAll('.ws-item')) {
      if (item.dataset.id === id) this.paintDot(item, id);
    }
  }

  dotOf(id) {
    return this.dots.get(id) || 'unknown';
  }

  setCurrent(id) {
    this.current = id;
    this.render();
  }

  paintDot(item, id) {
    const state = this.dotOf(id);
    const dot = item.querySelector('.dot');
    dot.className = `dot dot-${state}`;
    dot.title = state;
    item.querySelector('.ws-state').textContent = state === 'unknown' ? '' : state;
  }

  render() {
    const focusedId = this.root.contains(document.activeElement) && document.activeElement.dataset ? document.activeElement.dataset.id : null;
    const frag = document.createDocumentFragment();
    if (this.workspaces.length === 0) {
      const empty = document.createElement('li');
      empty.className = 'ws-empty';
      empty.textContent = 'No workspaces listed yet.';
      frag.appendChild(empty);
    }
    for (const ws of this.workspaces) {
      const li = document.createElement('li');
      const item = document.createElement('button');
      item.type = 'button';
      item.className = 'ws-item';
      item.dataset.id = ws.id;
      if (ws.id === this.current) item.classList.add('current');
      const dot = document.createElement('span');
      dot.className = 'dot';
      const name = document.createElement('span');
      name.className = 'ws-name';
      name.textContent = ws.name;
      const id = document.createElement('span');
      id.className = 'ws-id';
      id.textContent = ws.name !== ws.id ? ws.id : '';
      const state = document.createElement('span');
      state.className = 'ws-state';
      item.append(dot, name, id, state);
      item.addEventListener('click', () => this.pick(ws.id));
      li.appendChild(item);
      frag.appendChild(li);
      this.paintDot(item, ws.id);
    }
    this.list.replaceChildren(frag);
    if (focusedId) {
      const again = [...this.list.querySelectorAll('.ws-item')].find((b) => b.dataset.id === focusedId);
      if (again) again.focus();
    }
  }

  get isOpen() {
    return !this.root.hidden;
  }

  open(mode, opener) {
    this.mode = MODES[mode] ? mode : 'switch';
    this.opener = opener || null;
    this.heading.textContent = MODES[this.mode].title;
    this.hint.textContent = MODES[this.mode].hint;
    this.root.dataset.mode = this.mode;
    this.root.hidden = false;
    const items = [...this.list.querySelectorAll('.ws-item')];
    const target = items.find((b) => b.classList.contains('current')) || items[0] || this.root.querySelector('#ws-close');
    target.focus();
  }

  close({ restoreFocus = true } = {}) {
    if (this.root.hidden) return;
    this.root.hidden = true;
    if (restoreFocus && this.opener) this.opener.focus();
  }

  pick(id) {
    const mode = this.mode;
    this.close();
    this.onPick(mode, id);
  }

  keepFocus(e) {
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
    const stops = [...this.root.querySelectorAll('button')];
    const i = stops.indexOf(document.activeElement);
    const next = e.shiftKey ? (i <= 0 ? stops.length - 1 : i - 1) : (i + 1) % stops.length;
    e.preventDefault();
    stops[next].focus();
  }

  onKey(e) {
    const items = [...this.list.querySelectorAll('.ws-item')];
    const i = items.indexOf(document.activeElement);
    let next = -1;
    if (e.key === 'ArrowDown') next = Math.min(items.length - 1, i + 1);
    else if (e.key === 'ArrowUp') next = Math.max(0, i - 1);
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = items.length - 1;
    if (next >= 0 && items[next]) {
      e.preventDefault();
      items[next].focus();
    }
  }
}
