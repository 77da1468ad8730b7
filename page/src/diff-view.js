// The diff as one virtual list of fixed-height rows: node headers, file headers and patch
// lines. Only the rows in sight (plus a margin) exist in the document, so a diff of many
// megabytes costs one pass to split it into lines and a few dozen elements on screen. The
// scroll position stands for a position in the rows ("virtual top"): the same for a list of
// ordinary height, scaled for one taller than MAX_SPACER.

export const ROW_H = 18;
const OVERSCAN = 30;
// The tallest the list's spacer is made, in pixels. Browsers stop an element's height near
// 33.5 million pixels (2^25); a diff taller than this scrolls over the same spacer, each pixel of
// it standing for more than a pixel of rows, so its end and every file stay within reach.
export const MAX_SPACER = 2 ** 24;
// Lines are cut for display beyond this many characters; a minified file would otherwise
// make one row megabytes wide.
const MAX_LINE = 2000;
// Shown for a file whose patch the tool cut at 1 MiB.
export const TRUNCATED_NOTE = 'file too large; first 1 MiB shown';

const HUNK_COUNTS = /^@@ -\d+(?:,(\d+))? \+\d+(?:,(\d+))? @@/;

/**
 * Classes the lines of one file's patch in order. "---" and "+++" lines are file headers only
 * outside a hunk: before the first "@@", or once a hunk's line counts are used up (a patch
 * text may hold several files). Inside a hunk they are a removed line that starts with "--"
 * and an added one that starts with "++". A hunk whose header gives no counts lasts until the
 * next "diff " line.
 */
class LineClasses {
  constructor() {
    this.old = 0; // lines of the hunk still to come on the old side; Infinity without counts
    this.new = 0;
  }

  get inHunk() {
    return this.old > 0 || this.new > 0;
  }

  classOf(line) {
    const c = line.charCodeAt(0);
    if (c === 64 /* @ */ && line.startsWith('@@')) {
      const m = HUNK_COUNTS.exec(line);
      this.old = m ? Number(m[1] === undefined ? 1 : m[1]) : Infinity;
      this.new = m ? Number(m[2] === undefined ? 1 : m[2]) : Infinity;
      return 'l-hunk';
    }
    if (line.startsWith('diff ')) {
      this.old = 0;
      this.new = 0;
      return 'l-head';
    }
    if (this.inHunk) {
      if (c === 43 /* + */) {
        this.new--;
        return 'l-add';
      }
      if (c === 45 /* - */) {
        this.old--;
        return 'l-del';
      }
      // "\ No newline at end of file" belongs to neither side.
      if (c !== 92 /* \ */) {
        this.old--;
        this.new--;
      }
      return 'l-ctx';
    }
    if (line.startsWith('+++') || line.startsWith('---') || line.startsWith('index ')) return 'l-head';
    if (c === 43) return 'l-add';
    if (c === 45) return 'l-del';
    return 'l-ctx';
  }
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
      const classes = new LineClasses();
      for (let line of lines) {
        if (line.endsWith('\r')) line = line.slice(0, -1);
        const cls = classes.classOf(line);
        if (line.length > MAX_LINE) line = `${line.slice(0, MAX_LINE)} …`;
        if (line.length > widest) widest = line.length;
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
    // A virtual top that the scroll position stands for exactly, as long as it is unchanged:
    // where jumpFile put a file's header, which rounding the scaled position would miss.
    this.pinned = null;
    scroller.addEventListener('scroll', () => this.schedule(), { passive: true });
    new ResizeObserver(() => this.schedule()).observe(scroller);
  }

  show(model) {
    this.rows = model.rows;
    this.fileRows = [];
    model.rows.forEach((r, i) => {
      if (r.file) this.fileRows.push(i);
    });
    this.spacer.style.height = `${Math.min(model.rows.length * ROW_H, MAX_SPACER)}px`;
    this.spacer.style.minWidth = `calc(${model.widest + 4}ch + 24px)`;
    this.scroller.scrollTop = 0;
    this.scroller.scrollLeft = 0;
    this.pinned = null;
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

  height() {
    return this.scroller.clientHeight || 600;
  }

  /** How many pixels of rows one pixel of scrolling stands for (1 unless the list is very tall). */
  scale() {
    const total = this.rows.length * ROW_H;
    if (total <= MAX_SPACER) return 1;
    const room = MAX_SPACER - this.height();
    return room > 0 ? Math.max(1, (total - this.height()) / room) : 1;
  }

  /** The position in the rows, in pixels, at the top of the view. */
  virtualTop() {
    const top = this.scroller.scrollTop;
    if (this.pinned && this.pinned.scrollTop === top) return this.pinned.top;
    this.pinned = null;
    return top * this.scale();
  }

  render() {
    const top = this.virtualTop();
    const height = this.height();
    const first = Math.max(0, Math.floor(top / ROW_H) - OVERSCAN);
    const last = Math.min(this.rows.length, Math.ceil((top + height) / ROW_H) + OVERSCAN);
    // The rows sit where the scroll position shows them: at their own place in a list of
    // ordinary height, moved by what the scaling adds in a taller one.
    this.layer.style.transform = `translateY(${this.scroller.scrollTop + first * ROW_H - top}px)`;
    if (first === this.first && last === this.last) return;
    this.first = first;
    this.last = last;
    const frag = document.createDocumentFragment();
    for (let i = first; i < last; i++) frag.appendChild(this.rowElement(this.rows[i]));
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

  /** Scrolls to the next (+1) or previous (-1) file header, putting it at the top of the view. */
  jumpFile(direction) {
    const current = Math.floor(this.virtualTop() / ROW_H) + (direction > 0 ? 1 : -1);
    let target = null;
    if (direction > 0) target = this.fileRows.find((i) => i >= current);
    else for (const i of this.fileRows) if (i <= current) target = i;
    if (target === undefined || target === null) return;
    const top = Math.min(target * ROW_H, Math.max(0, this.rows.length * ROW_H - this.height()));
    this.scroller.scrollTop = top / this.scale();
    this.pinned = { scrollTop: this.scroller.scrollTop, top };
    this.render();
  }
}
