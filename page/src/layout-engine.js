// Starts ELK, the layered-layout engine. Its code (about 1.6 MB) sits in the page as an inert
// <script type="text/plain" id="layout-engine">, so loading the page costs no time parsing it.
// It runs in a worker made from that text, which keeps the page responsive while a large
// graph is laid out; where a worker cannot start, the same text runs as a page script (the
// page's security policy allows it by its hash) and ELK works on the page's own thread.
import ELK from 'elkjs/lib/elk-api.js';

const ALGORITHMS = ['layered'];
let started = null;

function source() {
  const holder = document.getElementById('layout-engine');
  if (!holder) throw new Error('the layout engine is missing from the page');
  return holder.textContent;
}

function inWorker(text) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    let worker;
    try {
      worker = new Worker(url);
    } catch (err) {
      URL.revokeObjectURL(url);
      reject(err);
      return;
    }
    const fail = (event) => {
      worker.terminate();
      reject(new Error(event && event.message ? event.message : 'layout worker failed to start'));
    };
    worker.addEventListener('error', fail, { once: true });
    const elk = new ELK({ algorithms: ALGORITHMS, workerFactory: () => worker });
    elk
      .knownLayoutAlgorithms()
      .then(() => {
        worker.removeEventListener('error', fail);
        URL.revokeObjectURL(url);
        resolve(elk);
      })
      .catch(fail);
  });
}

function inPage(text) {
  if (!window.__skelmarLayoutWorker) {
    const script = document.createElement('script');
    script.textContent = text;
    document.head.appendChild(script);
  }
  const FakeWorker = window.__skelmarLayoutWorker;
  if (typeof FakeWorker !== 'function') throw new Error('the layout engine did not load');
  return new ELK({ algorithms: ALGORITHMS, workerFactory: () => new FakeWorker() });
}

/** The engine, started once; resolves to an object with layout(graph). */
export function layoutEngine() {
  if (!started) {
    started = (async () => {
      const text = source();
      try {
        return await inWorker(text);
      } catch (err) {
        console.warn('layout runs on the page thread:', err.message);
        return inPage(text);
      }
    })();
  }
  return started;
}
