// Keeps the page from flooding the host: a command is sent again only once the host has
// answered the previous one of its kind, or after ANSWER_WAIT_MS without an answer (the host
// answers some failures only in its status line). Held keys are dropped before they get here.

export const ANSWER_WAIT_MS = 4000;

// What the host calls in the page when it has finished each kind of command: a refresh, a
// switch and a sign-in end in a graph or the banner; a pull and a commit in the refresh they
// start; a diff in the diff or nothing; a clone in the workspace list, its dots and a graph.
export const ANSWERED_BY = {
  'refresh-status': ['graph', 'banner'],
  'switch-workspace': ['graph', 'banner'],
  login: ['graph', 'banner'],
  'pull-all': ['graph', 'banner'],
  'commit-all': ['graph', 'banner'],
  'diff-all': ['diff', 'banner'],
  'clone-workspace': ['workspaces', 'dot', 'graph', 'banner'],
};

// Kinds whose failure the host reports only in its status line (a diff without output, a
// refused token): the page never hears of it, so after ANSWER_WAIT_MS such a command no
// longer counts as running. Every other kind ends in a graph or the banner whenever the tool
// could be started at all.
const ANSWERED_ONLY_ON_SUCCESS = new Set(['diff-all', 'login']);

export class CommandGate {
  constructor(now = () => Date.now()) {
    this.now = now;
    this.sentAt = new Map();
  }

  /** True, and the command counts as sent, when `kind` may be sent now. */
  tryStart(kind) {
    const at = this.sentAt.get(kind);
    if (at !== undefined && this.now() - at < ANSWER_WAIT_MS) return false;
    this.sentAt.set(kind, this.now());
    return true;
  }

  /**
   * True while a command sent is still waiting for its answer (see ANSWERED_ONLY_ON_SUCCESS);
   * unlike tryStart, a pull or a clone that takes minutes counts for all of its time.
   */
  running() {
    for (const [kind, at] of this.sentAt) {
      if (!ANSWERED_ONLY_ON_SUCCESS.has(kind) || this.now() - at < ANSWER_WAIT_MS) return true;
    }
    return false;
  }

  /** The host answered with `answer` ("graph", "banner", "diff", "workspaces", "dot"). */
  answered(answer) {
    for (const [kind, answers] of Object.entries(ANSWERED_BY)) {
      if (answers.includes(answer)) this.sentAt.delete(kind);
    }
  }
}
