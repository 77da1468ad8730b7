// Which workspace the graph shows, and whether it is the folder's own. The host answers
// "refresh-status", a pull and a commit with the status of the folder's own workspace, and
// "switch-workspace" with the one asked for. So a refresh of another workspace asks for it by
// id, and Pull, Commit, Diff and the node actions, which always work on the folder's own
// workspace, are held back while another one is on screen: pressed, they would change a
// workspace the user does not see and then bring it back into view. Held back, they say why
// and how to go back, which is plainer than running them with a warning about where they
// act. The way back is "refresh-status".

export class WorkspaceInView {
  constructor() {
    this.folderId = ''; // the folder's own workspace, once a status of it has been shown
    this.folderName = '';
    this.viewId = ''; // another workspace on screen; '' while it is the folder's own
    this.viewName = '';
    this.asked = new Set(); // ids sent with "switch-workspace", not shown yet
    this.cloning = new Set(); // ids sent with "clone-workspace", not shown yet
  }

  /** "switch-workspace" with `id` (listed as `name`) went to the host. */
  switched(id, name = id) {
    this.asked.add(id);
    this.setView(id, name);
  }

  /** "clone-workspace" with `id` went to the host; its status follows the clone. */
  cloned(id) {
    this.cloning.add(id);
  }

  /** "refresh-status" went to the host: the folder's own workspace comes back. */
  home() {
    this.viewId = '';
  }

  /**
   * A status was shown. One asked for by id is the workspace asked for; any other answers a
   * command of the folder's own workspace. A clone goes into this folder, so a workspace
   * cloned where there was none is the folder's own from then on (into a folder that holds
   * another one the tool clones nothing, and its status is only shown).
   */
  shown(workspaceId, title) {
    if (!workspaceId) return;
    const name = title || workspaceId;
    if (this.cloning.delete(workspaceId)) {
      this.asked.delete(workspaceId);
      if (this.folderId === '') this.setHome(workspaceId, name);
      else this.setView(workspaceId, name);
    } else if (this.asked.delete(workspaceId)) this.setView(workspaceId, name);
    else this.setHome(workspaceId, name);
  }

  setHome(id, name) {
    this.folderId = id;
    this.folderName = name;
    this.viewId = '';
  }

  setView(id, name) {
    this.viewId = id === this.folderId ? '' : id;
    this.viewName = name;
  }

  get elsewhere() {
    return this.viewId !== '';
  }

  /** The message that refreshes what is on screen: [action] or [action, id]. */
  refreshMessage() {
    return this.viewId ? ['switch-workspace', this.viewId] : ['refresh-status'];
  }

  /** The folder's own workspace by name, for the texts. */
  get homeName() {
    return this.folderName || "this folder's workspace";
  }

  /** Why `verb` ("Pull", "Commit", "Diff") is held back now; '' when it is not. */
  heldBack(verb) {
    if (!this.viewId) return '';
    return `${verb} works on ${this.homeName}, not on ${this.viewName}. Go back to it first: “Back to ${this.homeName}”, or Workspaces (Alt+W).`;
  }
}

const HELD = [['btn-pull', 'Pull'], ['btn-commit', 'Commit'], ['btn-diff', 'Diff']];

/**
 * Shows on the page what `view` says: the note under the toolbar with its way back, and Pull,
 * Commit and Diff marked as held back, each with its reason as its tooltip. They stay
 * focusable, so a keyboard user reaches them and hears why.
 */
export function paintWorkspaceInView(view, doc) {
  const note = doc.getElementById('view-note');
  note.hidden = !view.elsewhere;
  if (view.elsewhere) {
    doc.getElementById('view-note-text').textContent = `Showing ${view.viewName}. Pull, Commit, Diff and node actions work on ${view.homeName}.`;
    doc.getElementById('view-back').textContent = `Back to ${view.homeName}`;
  }
  for (const [id, verb] of HELD) {
    const button = doc.getElementById(id);
    if (button.dataset.title === undefined) button.dataset.title = button.title;
    const why = view.heldBack(verb);
    button.title = why || button.dataset.title;
    if (why) button.setAttribute('aria-disabled', 'true');
    else button.removeAttribute('aria-disabled');
  }
}
