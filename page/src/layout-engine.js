// Runs the layered layout off the page's thread, so the page keeps answering input while a
// large graph is laid out. The worker's code sits in the page as an inert
// <script type="text/plain" id="layout-engine"> and starts from a blob; where a worker cannot
// start or fails, the same layout runs on the page's own thread.
import { layeredLayout } from './layered-layout.js';

let started = null;

function inWorker() {
  const holder = document.getElementById('layout-engine');
  if (!holder) throw new Error('the layout worker is missing from the page');
  const url = URL.createObjectURL(new Blob([holder.textContent], { type: 'text/javascript' }));
  let worker;
  try {
    worker = new Worker(url);
  } catch (err) {
    URL.revokeObjectURL(url);
    throw err;
  }
  // Some engines read the blob only when the worker starts: it is let go after the first answer.
  let blobUrl = url;
  const release = () => {
    if (blobUrl) URL.revokeObjectURL(blobUrl);
    blobUrl = null;
  };
  const waiting = new Map();
  let next = 0;
  let broken = null;
  const fail = (why) => {
    release();
    broken = why;
    worker.terminate();
    for (const { reject } of waiting.values()) reject(new Error(why));
    waiting.clear();
  };
  worker.addEventListener('error', (e) => fail((e && e.message) || 'the layout worker failed'));
  worker.addEventListener('message', (e) => {
    release();
    const { id, result, error } = e.data || {};
    const job = waiting.get(id);
    if (!job) return;
    waiting.delete(id);
    if (error) job.reject(new Error(error));
    else job.resolve(result);
  });
  return {
    get broken() {
      return broken;
    },
    layout(graph) {
      if (broken) return Promise.reject(new Error(broken));
      return new Promise((resolve, reject) => {
        const id = ++next;
        waiting.set(id, { resolve, reject });
        worker.postMessage({ id, graph });
      });
    },
  };
}

const inPage = {
  broken: null,
  layout: async (graph) => layeredLayout(graph),
};

function engine() {
  if (!started || started.broken) {
    try {
      started = inWorker();
    } catch (err) {
      console.warn('layout runs on the page thread:', err.message);
      started = inPage;
    }
  }
  return started;
}

/** Lays out {n, edges, nodeW, nodeH}; see layered-layout.js for the result. */
export async function runLayout(graph) {
  const e = engine();
  try {
    return await e.layout(graph);
  } catch (err) {
    if (e === inPage || !e.broken) throw err;
    console.warn('layout runs on the page thread:', err.message);
    started = inPage;
    return inPage.layout(graph);
  }
}

/** Starts the worker ahead of the first graph. */
export function warmUp() {
  return runLayout({ n: 2, edges: [[0, 1]], nodeW: 1, nodeH: 1 });
}
