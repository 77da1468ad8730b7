// The diff as one virtual list of fixed-height rows: node headers, file headers and patch
// lines. Only the rows in sight (plus a margin) exist in the document, so a diff of many
// megabytes costs one pass to split it into lines and a few dozen elements on screen.

export const ROW_H = 18;
const OVERSCAN = 30;
// Lines are cut for display beyond this many characters; a minified file would otherwise
// make one row megabytes wide.
const MAX_LINE = 2000;
// Shown for a file whose patch the tool cut at 1 MiB.
export const TRUNCATED_NOTE = 'file too large; first 1 MiB shown';

function lineClass(line) {
  const c = line.charCodeAt(0);
  if (c === 43 /* + */) return line.startsWith('+++') ? 'l-head' : 'l-add';
  if (c === 45 /* - */) return line.startsWith('---') ? 'l-head' : 'l-del';
  if (c === 64 /* @ */ && line.startsWith('@@')) return 'l-hunk';
  if (line.startsWith('diff ') || line.startsWith('index ')) return 'l-head';
  return 'l-ctx';
}

/** Flattens diff groups into rows; counts added and removed lines on the way. */
export function buildRows(groups) {
  const rows = [];
  let files = 0;
  let added = 0;
  let removed = 0;
  let widest = 0;
  for (const group of groups) {
    // Nodes without changes say nothing; leaving them out keeps the changes together.
    if (group.files.length === 0 && !group.error) continue;
    if (group.id !== '' || groups.length > 1) rows.push({ cls: 'r-node', text: group.id || '(workspace)' });
    if (group.error) rows.push({ cls: 'l-error', text: `error: ${group.error}` });
    for (const file of group.files) {
      files++;
      const name = file.path || '(unnamed file)';
      const fileRow = { cls: 'r-file', text: file.oldPath ? `${file.oldPath} → ${name}` : name, status: file.status, file: true };
      rows.push(fileRow);
      if (file.truncated) rows.push({ cls: 'l-note', text: TRUNCATED_NOTE });
      if (file.patch === '') {
        rows.push({ cls: 'l-note', text: '(no patch text)' });
        continue;
      }
      const lines = file.patch.split('\n');
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      let fileAdded = 0;
      let fileRemoved = 0;
      for (let line of lines) {
        if (line.endsWith('\r')) line = line.slice(0, -1);
        if (line.length > MAX_LINE) line = `${line.slice(0, MAX_LINE)} …`;
        if (line.length > widest) widest = line.length;
        const cls = lineClass(line);
        if (cls === 'l-add') fileAdded++;
        else if (cls === 'l-del') fileRemoved++;
        rows.push({ cls, text: line });
      }
      fileRow.added = fileAdded;
      fileRow.removed = fileRemoved;
      added += fileAdded;
      removed += fileRemoved;
    }
  }
  return { rows, files, added, removed, widest };
}

export class DiffView {
  constructor(scroller) {
    this.scroller = scroller;
    this.spacer = document.createElement('div');
    this.spacer.className = 'diff-spacer';
    this.layer = document.createElement('div');
    this.layer.className = 'diff-rows';
    this.spacer.appendChild(this.layer);
    scroller.appendChild(this.spacer);
    this.rows = [];
    this.fileRows = [];
    this.first = -1;
    this.last = -1;
    this.pending = false;
    scroller.addEventListener('scroll', () => this.schedule(), { passive: true });
    new ResizeObserver(() => this.schedule()).observe(scroller);
  }

  show(model) {
    this.rows = model.rows;
    this.fileRows = [];
    model.rows.forEach((r, i) => {
      if (r.file) this.fileRows.push(i);
    });
    this.spacer.style.height = `${model.rows.length * ROW_H}px`;
    this.spacer.style.minWidth = `calc(${model.widest + 4}ch + 24px)`;
    this.scroller.scrollTop = 0;
    this.scroller.scrollLeft = 0;
    this.first = -1;
    this.last = -1;
    this.render();
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.render();
    });
  }

  render() {
    const top = this.scroller.scrollTop;
    const height = this.scroller.clientHeight || 600;
    const first = Math.max(0, Math.floor(top / ROW_H) - OVERSCAN);
    const last = Math.min(this.rows.length, Math.ceil((top + height) / ROW_H) + OVERSCAN);
    if (first === this.first && last === this.last) return;
    this.first = first;
    this.last = last;
    const frag = document.createDocumentFragment();
    for (let i = first; i < last; i++) frag.appendChild(this.rowElement(this.rows[i]));
    this.layer.style.transform = `translateY(${first * ROW_H}px)`;
    this.layer.replaceChildren(frag);
  }

  rowElement(row) {
    const div = document.createElement('div');
    div.className = `row ${row.cls}`;
    if (row.file) {
      const status = document.createElement('span');
      status.className = 'file-status';
      status.textContent = row.status || 'changed';
      const path = document.createElement('span');
      path.className = 'file-path';
      path.textContent = row.text;
      const counts = document.createElement('span');
      counts.className = 'file-counts';
      const add = document.createElement('span');
      add.className = 'c-add';
      add.textContent = `+${row.added || 0}`;
      const del = document.createElement('span');
      del.className = 'c-del';
      del.textContent = `−${row.removed || 0}`;
      counts.append(add, ' ', del);
      div.append(status, path, counts);
    } else {
      div.textContent = row.text === '' ? ' ' : row.text;
    }
    return div;
  }

  /** Scrolls to the next (+1) or previous (-1) file header. */
  jumpFile(direction) {
    const current = Math.floor(this.scroller.scrollTop / ROW_H) + (direction > 0 ? 1 : -1);
    let target = null;
    if (direction > 0) target = this.fileRows.find((i) => i >= current);
    else for (const i of this.fileRows) if (i <= current) target = i;
    if (target !== undefined && target !== null) this.scroller.scrollTop = target * ROW_H;
  }
}
