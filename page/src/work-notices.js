// Messages about work the host is doing for the page ("Cloning checkout…", "Committing
// demo…"). Each stays as long as its work: until the host's answer to it arrives (the graph
// its refresh brings, or the banner), then it goes, and a short message with the outcome
// follows where there is one to tell. A clone of a large workspace takes minutes, a clone of
// the demo less than a second: a fixed time fits neither. The host reports progress and
// summaries only in its status line, so that is where the message points for them.

/**
 * The answer that ends a pull or a commit: the refresh that follows it. `done` is the short
 * message after a graph; after the banner, the banner tells.
 */
export function untilRefreshed(done) {
  return (answer) => (answer.kind === 'graph' ? done : answer.kind === 'banner' ? '' : undefined);
}

/**
 * The answer that ends a clone of `id`: that workspace's status (or a status that names no
 * workspace), or the banner. What the graph shows says how the clone went: nodes still
 * missing were not cloned.
 */
export function untilCloned(id, name) {
  return (answer) => {
    if (answer.kind === 'banner') return '';
    if (answer.kind !== 'graph' || (answer.workspaceId && answer.workspaceId !== id)) return undefined;
    const missing = answer.nodes.filter((n) => n.missing).length;
    if (missing === 0) return `Cloned ${name}.`;
    return `Cloned ${name}: ${missing} of ${answer.nodes.length} nodes are not cloned.`;
  };
}

export class WorkNotices {
  /**
   * `list`, a live region that stays in the page (one that appears is not always read out),
   * holds one item per running work; `tell(text)` shows a short message.
   */
  constructor(list, { tell }) {
    this.list = list;
    this.tell = tell;
    this.works = new Map(); // kind -> { item, ends }
  }

  /**
   * Shows `text` until an answer for which `ends(answer)` is a text ('' for none to tell):
   * that text then follows as a short message. A work of the same kind started again takes
   * the place of the one before.
   */
  start(kind, text, ends) {
    this.finish(kind);
    const item = document.createElement('p');
    item.className = 'work';
    item.dataset.kind = kind;
    item.textContent = text;
    this.list.appendChild(item);
    this.works.set(kind, { item, ends });
  }

  /** The host answered: {kind: "graph", workspaceId, nodes} or {kind: "banner"}. */
  answered(answer) {
    const told = [];
    for (const [kind, work] of [...this.works]) {
      const outcome = work.ends(answer);
      if (outcome === undefined) continue;
      this.finish(kind);
      if (outcome) told.push(outcome);
    }
    if (told.length) this.tell(told.join(' '));
  }

  finish(kind) {
    const work = this.works.get(kind);
    if (!work) return;
    work.item.remove();
    this.works.delete(kind);
  }

  get running() {
    return this.works.size > 0;
  }
}
