// The details of the selected node and buttons for its actions. An action stays busy from
// the moment it is sent until the host's result message for the same node and action. An
// action the page must not send (node-actions.js) is shown disabled, saying why.
import { actionRefusal, visibleName } from './node-actions.js';

function row(dl, label, value, cls) {
  if (value === '' || value === null || value === undefined) return;
  const dt = document.createElement('dt');
  dt.textContent = label;
  const dd = document.createElement('dd');
  if (cls) dd.className = cls;
  if (value instanceof Node) dd.appendChild(value);
  else dd.textContent = value;
  dl.append(dt, dd);
}

export class Details {
  constructor(root, { onAction, onRefused, onSelectDep, isBusy, onFocusLost }) {
    this.root = root;
    // Called when the panel closes with the keyboard focus in it, which would otherwise fall to
    // the page's body: the graph takes it.
    this.onFocusLost = onFocusLost || (() => {});
    this.onAction = onAction;
    this.onRefused = onRefused;
    this.onSelectDep = onSelectDep;
    this.isBusy = isBusy;
    this.node = null;
    this.heading = root.querySelector('#details-name');
    this.state = root.querySelector('#details-state');
    this.facts = root.querySelector('#details-facts');
    this.actions = root.querySelector('#details-actions');
    this.opener = null;
    root.querySelector('#details-close').addEventListener('click', () => this.close());
  }

  get isOpen() {
    return !this.root.hidden;
  }

  /**
   * Shows a node, or closes the panel for null; `known` tells which deps can be selected. Shown
   * again (a refresh), the panel keeps the keyboard focus on the same button.
   */
  show(node, known) {
    const focus = this.focused();
    if (!node) {
      this.close();
      return;
    }
    this.node = node;
    // The whole name, however long: the styles show its first lines, the tooltip all of it.
    this.heading.textContent = node.name;
    this.heading.title = node.name;
    this.state.textContent = node.state;
    this.state.className = `badge badge-${node.state}`;
    const dl = document.createDocumentFragment();
    this.facts.replaceChildren();
    row(dl, 'id', node.id);
    row(dl, 'path', node.path);
    row(dl, 'branch', node.branch);
    row(dl, 'error', node.error, 'error');
    if (node.ahead !== null || node.behind !== null) {
      row(dl, 'ahead / behind', `${node.ahead ?? '?'} / ${node.behind ?? '?'}`);
    }
    if (node.deps.length) {
      const deps = document.createElement('div');
      deps.className = 'deps';
      for (const dep of node.deps) {
        if (known(dep)) {
          const b = document.createElement('button');
          b.type = 'button';
          b.className = 'dep link';
          b.dataset.dep = dep;
          b.textContent = dep;
          b.title = `Select ${dep}`;
          b.addEventListener('click', () => this.onSelectDep(dep));
          deps.appendChild(b);
        } else {
          const s = document.createElement('span');
          s.className = 'dep';
          s.textContent = dep;
          deps.appendChild(s);
        }
      }
      row(dl, 'deps', deps);
    }
    this.facts.appendChild(dl);
    this.renderActions();
    this.root.hidden = false;
    this.restore(focus);
  }

  renderActions() {
    const node = this.node;
    this.actions.replaceChildren();
    if (!node) return;
    if (node.actions.length === 0) {
      const none = document.createElement('p');
      none.className = 'muted';
      none.textContent = 'No actions for this node.';
      this.actions.appendChild(none);
      return;
    }
    const target = node.id || node.key;
    for (const action of node.actions) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'action';
      b.dataset.action = action;
      const refusal = actionRefusal(action);
      const shown = visibleName(action);
      if (refusal) {
        // Disabled but still focusable, so a keyboard user can reach it and hear why.
        b.setAttribute('aria-disabled', 'true');
        b.classList.add('refused');
        b.textContent = shown;
        b.title = refusal;
        b.addEventListener('click', () => this.onRefused(action, refusal));
      } else {
        const busy = this.isBusy(target, action);
        b.disabled = busy;
        b.classList.toggle('busy', busy);
        b.textContent = busy ? `${shown}…` : shown;
        b.title = busy ? `${shown} is running on ${target}` : `Run ${shown} on ${target}`;
        b.addEventListener('click', () => this.onAction(target, action));
      }
      this.actions.appendChild(b);
    }
  }

  /** Which button of the panel has the keyboard focus, to find it again after a repaint. */
  focused() {
    const a = document.activeElement;
    if (!a || !this.root.contains(a) || !a.dataset) return null;
    if (a.dataset.action !== undefined) return { action: a.dataset.action };
    if (a.dataset.dep !== undefined) return { dep: a.dataset.dep };
    return null;
  }

  restore(focus) {
    if (!focus || this.root.hidden) return;
    const buttons = [...this.root.querySelectorAll('button')];
    const again = buttons.find((b) => (focus.action !== undefined ? b.dataset.action === focus.action : b.dataset.dep === focus.dep));
    if (again && !again.disabled) again.focus();
    else this.root.querySelector('#details-close').focus();
  }

  /** Called when a busy state changes; keeps keyboard focus on the same action. */
  refresh() {
    if (!this.node || this.root.hidden) return;
    const focus = this.focused();
    this.renderActions();
    this.restore(focus);
  }

  focusFirstAction() {
    const b = this.actions.querySelector('button:not([disabled]):not([aria-disabled="true"])') || this.actions.querySelector('button:not([disabled])');
    (b || this.root.querySelector('#details-close')).focus();
  }

  close() {
    const hadFocus = this.root.contains(document.activeElement);
    this.root.hidden = true;
    this.node = null;
    if (hadFocus) this.onFocusLost();
  }
}
