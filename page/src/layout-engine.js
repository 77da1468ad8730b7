// Runs the layered layout off the page's thread, so the page keeps answering input while a
// large graph is laid out. The worker's code sits in the page as an inert
// <script type="text/plain" id="layout-engine"> and starts from a blob; where a worker cannot
// start or fails, the same layout runs on the page's own thread.
//
// Only the newest graph matters: a new layout supersedes the one before it. One that waits is
// dropped; one that runs is stopped by starting a new worker when it is large or has run a
// while (a small one soon ends, and a warm worker lays out faster than a new one). A worker
// that does not answer within a deadline that grows with the graph is stopped too; that graph
// is then laid out on the page's thread when it is small enough not to hold the page, and
// otherwise fails (LayoutTimeout), so the page can draw it plainly. A worker that never answered
// anything is taken for one that cannot work here: later layouts run on the page's thread.
import { layeredLayout } from './layered-layout.js';
import { packEdges } from './edge-pairs.js';
import { warmGraph } from './warm-graph.js';

// A running layout superseded by a new one is stopped at once above this much work (nodes and
// edges), and otherwise once it has run this long.
const RESTART_WORK = 3000;
const STALE_WAIT_MS = 150;
// How long a worker may take: a base and a share for each node and edge, far beyond what the
// layout takes on a slow machine, so only a worker that hangs (or a pathological graph) hits it.
const DEADLINE_MS = 5000;
const DEADLINE_MS_PER_WORK = 1;
// The most work the page's thread lays out itself when the worker is too late.
const PAGE_THREAD_WORK = 6000;
// The made-up graphs a new page's worker lays out first, one after the other while nothing
// else is asked for, so the layout's code is compiled before the first real graph (a cold
// worker takes several times as long over its first large layout). A real layout that comes
// meanwhile waits only for the one that runs, and the rest are dropped: they start small,
// when the code is coldest and slowest, and grow as it warms, but stay small, so that what a
// status waits for is short; many small ones warm the code sooner than a few large ones of as
// many nodes in all (the page bench's graph_ms_1000_first and graph_ms_1000_first_late).
export const WARM_NODES = [30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150];

/** A layout that a newer one replaced before it was done; nobody waits for it. */
export class Superseded extends Error {
  constructor() {
    super('a newer layout replaced this one');
    this.name = 'Superseded';
  }
}

/** The worker did not answer in time, and the graph is too large for the page's thread. */
export class LayoutTimeout extends Error {
  constructor(ms) {
    super(`the layout took longer than ${Math.round(ms / 1000)} s`);
    this.name = 'LayoutTimeout';
  }
}

export const workOf = (graph) => graph.n + graph.edges.length;
export const deadlineOf = (graph) => DEADLINE_MS + DEADLINE_MS_PER_WORK * workOf(graph);

const inPage = {
  run: async (graph) => layeredLayout(graph),
  cancel() {},
  warm() {},
};

class WorkerEngine {
  constructor(url) {
    this.url = url;
    this.worker = null;
    this.answered = false; // whether any worker of this engine has answered yet
    this.running = null; // { id, graph, resolve, reject, stale, posted, timer }
    this.next = null;
    this.warmups = []; // the warm-up graphs still to lay out while nothing else is asked for
    this.ids = 0;
    this.broken = null;
    this.onBroken = null;
  }

  /** Lays out `graph`; whatever was asked for before is superseded. */
  run(graph) {
    if (this.broken) return inPage.run(graph);
    this.warmups = [];
    return new Promise((resolve, reject) => {
      const job = this.job(graph, resolve, reject);
      this.supersede();
      if (!this.running) this.post(job);
      else {
        this.next = job;
        this.stopStaleSoon();
      }
    });
  }

  job(graph, resolve, reject) {
    return { id: ++this.ids, graph, resolve, reject, stale: false, warming: false, posted: 0, timer: 0, staleTimer: 0 };
  }

  /**
   * Layouts that nobody waits for, one at a time while the worker has nothing else to do: they
   * warm it up. A real layout that comes meanwhile waits for the one that runs rather than stop
   * it, which would lose the warmth with the worker.
   */
  warm(graphs) {
    if (this.running || this.next) return;
    this.warmups = [...graphs];
    this.warmNext();
  }

  warmNext() {
    const graph = this.warmups.shift();
    if (!graph) return;
    const job = this.job(graph, () => {}, () => {});
    job.stale = true;
    job.warming = true;
    this.post(job);
  }

  /** Drops what waits and what runs: nobody wants those layouts any more. */
  cancel() {
    this.warmups = [];
    this.supersede();
    this.stopStaleSoon();
  }

  supersede() {
    if (this.next) {
      this.next.reject(new Superseded());
      this.next = null;
    }
    const r = this.running;
    if (r && !r.stale) {
      r.stale = true;
      r.reject(new Superseded());
    }
  }

  /** A stale layout runs on only while it is small and young; then its worker is replaced. */
  stopStaleSoon() {
    const r = this.running;
    if (!r || !r.stale || r.warming) return;
    const left = workOf(r.graph) > RESTART_WORK ? 0 : STALE_WAIT_MS - (performance.now() - r.posted);
    if (left <= 0) this.restart();
    else if (!r.staleTimer) r.staleTimer = setTimeout(() => this.running === r && this.next && this.restart(), left);
  }

  start() {
    const worker = new Worker(this.url);
    worker.addEventListener('error', (e) => {
      if (e && typeof e.preventDefault === 'function') e.preventDefault();
      this.fail(worker, (e && e.message) || 'the layout worker failed');
    });
    worker.addEventListener('messageerror', () => this.fail(worker, 'the layout worker sent what cannot be read'));
    worker.addEventListener('message', (e) => this.answer(worker, e.data || {}));
    this.worker = worker;
  }

  post(job) {
    if (!this.worker) this.start();
    this.running = job;
    job.posted = performance.now();
    const ms = deadlineOf(job.graph);
    job.timer = setTimeout(() => this.late(job, ms), ms);
    const { graph, transfer } = packEdges(job.graph);
    this.worker.postMessage({ id: job.id, graph }, transfer);
  }

  finish(job) {
    clearTimeout(job.timer);
    clearTimeout(job.staleTimer);
    if (this.running === job) this.running = null;
    const next = this.next;
    this.next = null;
    if (next) this.post(next);
    else if (!this.running) this.warmNext();
  }

  answer(worker, { id, result, error }) {
    if (worker !== this.worker || !this.running || this.running.id !== id) return;
    this.answered = true;
    const job = this.running;
    this.finish(job);
    if (job.stale) return;
    if (error) job.reject(new Error(error));
    else job.resolve(result);
  }

  /** Stops the worker and its warming up; the next layout starts a new one. */
  stop() {
    this.warmups = []; // a new worker starts cold whatever this one learnt
    if (this.worker) this.worker.terminate();
    this.worker = null;
  }

  restart() {
    const job = this.running;
    this.stop();
    if (job) this.finish(job);
  }

  late(job, ms) {
    if (this.running !== job) return;
    this.stop();
    if (!this.answered) {
      // Not one answer from any worker: one that cannot work here. Everything goes to the
      // page's thread from now on, this layout too.
      this.fail(null, 'the layout worker never answered');
      return;
    }
    this.finish(job);
    if (job.stale) return;
    if (workOf(job.graph) <= PAGE_THREAD_WORK) {
      console.warn(`layout runs on the page thread: ${new LayoutTimeout(ms).message} in its worker`);
      inPage.run(job.graph).then(job.resolve, job.reject);
    } else {
      job.reject(new LayoutTimeout(ms));
    }
  }

  /** Hands a job of a broken engine to the page's thread. */
  failOver(job) {
    clearTimeout(job.timer);
    clearTimeout(job.staleTimer);
    if (this.running === job) this.running = null;
    if (!job.stale) inPage.run(job.graph).then(job.resolve, job.reject);
  }

  /** The worker cannot work (`worker`, or whichever runs for null): everything goes to the page's thread. */
  fail(worker, why) {
    if (worker && worker !== this.worker) return;
    this.stop();
    this.broken = why;
    const jobs = [this.running, this.next].filter(Boolean);
    this.running = null;
    this.next = null;
    for (const job of jobs) this.failOver(job);
    this.onBroken(why);
  }
}

let engine = null;

function theEngine() {
  if (engine) return engine;
  try {
    const holder = document.getElementById('layout-engine');
    if (!holder) throw new Error('the layout worker is missing from the page');
    // One blob for every worker this page starts; it lives as long as the page.
    const url = URL.createObjectURL(new Blob([holder.textContent], { type: 'text/javascript' }));
    engine = new WorkerEngine(url);
    engine.start();
    engine.onBroken = (why) => {
      console.warn('layout runs on the page thread:', why);
      engine = inPage;
    };
  } catch (err) {
    console.warn('layout runs on the page thread:', err.message);
    engine = inPage;
  }
  return engine;
}

/**
 * Lays out {n, edges, nodeW, nodeH}; see layered-layout.js for the result. A later call
 * supersedes this one, which then rejects with Superseded.
 */
export function runLayout(graph) {
  return theEngine().run(graph);
}

/** Stops whatever layout is asked for or running: the graph it was for is not wanted. */
export function cancelLayout() {
  if (engine) engine.cancel();
}

/** Starts the worker ahead of the first graph, warming it with layouts that nobody waits for. */
export function warmUp(nodeW, nodeH) {
  const e = theEngine();
  if (e !== inPage) e.warm(WARM_NODES.map((size) => warmGraph(size, nodeW, nodeH)));
  return Promise.resolve();
}
