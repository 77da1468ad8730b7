// The node actions that run, each belonging to the workspace it was started in: a node of
// another workspace with the same id is not busy with it, and the result that ends it ends it
// whichever workspace is shown by then.

export class ActionRuns {
  constructor() {
    this.runs = []; // { workspace, node, action }, oldest first
    this.workspace = ''; // the workspace whose nodes are shown
  }

  get size() {
    return this.runs.length;
  }

  isBusy(node, action) {
    return this.runs.some((r) => r.workspace === this.workspace && r.node === node && r.action === action);
  }

  /** The actions running on `node` of the workspace shown, in the order they were started. */
  running(node) {
    const actions = [];
    for (const r of this.runs) if (r.workspace === this.workspace && r.node === node && !actions.includes(r.action)) actions.push(r.action);
    return actions;
  }

  start(node, action) {
    this.runs.push({ workspace: this.workspace, node, action });
  }

  /**
   * Ends the oldest run of `action` on `node`, in whatever workspace: the host's result names
   * the node and the action only. Whether there was one.
   */
  finish(node, action) {
    const i = this.runs.findIndex((r) => r.node === node && r.action === action);
    if (i < 0) return false;
    this.runs.splice(i, 1);
    return true;
  }
}
