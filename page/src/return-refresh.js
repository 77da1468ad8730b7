// Refreshes the graph when the user comes back to the window: a pull or a commit made in a
// terminal meanwhile is on screen without pressing Refresh. Coming back is the page shown
// again, or the window focused again, after it was hidden or lost the focus; the page loading
// or taking the focus for the first time is not a return. The refresh is the Refresh
// button's own command, so the host and its status line treat it as that.

// A return this soon after the last refresh (or the last graph the host sent) waits until the
// time is over, and then refreshes once. An Alt+Tab round, a passing notification or another
// program's dialog make several returns within a second or two, and one status run of a large
// workspace takes about as long: 5 s turns such a burst into one run and keeps runs from
// following each other, while a change made in a terminal is on screen at most 5 s after the
// user is back.
export const QUIET_MS = 5000;

/**
 * What a return does: "now", "later" (at the end of the quiet time), or why it does nothing.
 * `since` is the time since the last refresh or graph.
 */
export function returnDecision({ graphShown, bannerShown, running, since, quietMs = QUIET_MS }) {
  // Before the first graph, or under the sign-in offer or "no workspace", a refresh shows
  // nothing new and would take the token field's focus or the banner's place.
  if (!graphShown) return 'no graph yet';
  if (bannerShown) return 'banner';
  // A command still running ends in its own answer, most of them in a fresh graph.
  if (running) return 'running';
  return since >= quietMs ? 'now' : 'later';
}

export class ReturnRefresh {
  /**
   * `refresh()` sends the refresh (and calls `refreshed`); `running()` tells whether the page
   * waits for an answer from the host; `bannerShown()` whether the banner is up.
   */
  constructor({ refresh, running, bannerShown, now = () => performance.now(), quietMs = QUIET_MS, win = window, doc = document }) {
    this.refresh = refresh;
    this.running = running;
    this.bannerShown = bannerShown;
    this.now = now;
    this.quietMs = quietMs;
    this.doc = doc;
    this.away = false;
    this.graphShown = false;
    this.lastAnswerBanner = false;
    this.last = -Infinity;
    this.timer = null;
    doc.addEventListener('visibilitychange', () => (doc.visibilityState === 'hidden' ? this.left() : this.returned()));
    // Focus moving between the page's own elements fires no focus or blur on the window.
    win.addEventListener('blur', (e) => e.target === win && this.left());
    win.addEventListener('focus', (e) => e.target === win && this.returned());
  }

  /** A refresh went to the host (by the button, a key or a return). */
  refreshed() {
    this.last = this.now();
  }

  /** The host answered with "graph" or "banner". */
  answered(kind) {
    this.lastAnswerBanner = kind === 'banner';
    if (kind === 'graph') {
      this.graphShown = true;
      this.last = this.now();
    }
  }

  left() {
    this.away = true;
    clearTimeout(this.timer);
    this.timer = null;
  }

  returned() {
    if (!this.away || this.doc.visibilityState === 'hidden') return;
    this.away = false;
    this.consider();
  }

  consider() {
    const at = this.now();
    const since = at - this.last;
    const decision = returnDecision({
      graphShown: this.graphShown,
      bannerShown: this.lastAnswerBanner || this.bannerShown(),
      running: this.running(),
      since,
      quietMs: this.quietMs,
    });
    if (decision === 'now') this.refresh();
    else if (decision === 'later' && this.timer === null) {
      this.timer = setTimeout(() => {
        this.timer = null;
        // A refresh or a graph since the return has brought the picture up to date already.
        if (!this.away && this.last <= at) this.consider();
      }, this.quietMs - since);
    }
  }
}
