// How the layout benchmark times the layouts it runs in this process, the same way for each:
//  - each graph is first laid out `warm` times by every layout, untimed. A fresh process has
//    compiled only what earlier graphs reached: the first graph with cycles, say, runs code
//    whose optimised form V8 throws away and makes again ("insufficient type feedback") during
//    its first few runs. Warming on the graph itself times what a warm layout costs;
//  - then `rounds` rounds, each laying the graph out once by every layout, the order turned by
//    one each round: load from elsewhere on the machine, and the young garbage one layout
//    leaves to the next, fall on all of them alike (and a young-generation GC runs, untimed,
//    before every timed run);
//  - a layout's time is the median of its rounds.
// Over 300 nodes ELK is timed by one run alone, for the bench's own time (see runsFor).
// ELK answers through a stand-in for a worker whose messages each wait on a timer (two
// setTimeout hops, a millisecond or more each): its time is that of its synchronous dispatch
// alone, as ours is the layout call alone.
import { createRequire } from 'node:module';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import ELK from 'elkjs/lib/elk-api.js';

const require = createRequire(import.meta.url);
const { Worker: ElkWorker } = require('elkjs/lib/elk-worker.min.js');

/**
 * Warm-up runs and timed rounds for a graph of n nodes, for ELK (`elk`) or ours. Ours reaches
 * its steady time on a 100-node graph only after some 20 runs from a fresh process (V8
 * optimises its functions in tiers, as they grow hot), and ELK's first runs too take several
 * times its later ones: 8 warm-up runs on the graph itself take most of that. Over 300 nodes
 * ELK takes seconds a run (a minute on the cyclic 1,000-node graph on a busy machine), so it
 * runs once there, untimed warm-up none: a bench that runs it 4 times does not end in 20
 * minutes. Ours there: one warm-up run and the median of 3, as one run alone on a busy machine
 * read ours on 1,000 nodes at 5 times its usual time.
 */
export const runsFor = (n, elk = false) => {
  if (n <= 300) return { warm: 8, rounds: 7 };
  return elk ? { warm: 0, rounds: 1 } : { warm: 1, rounds: 3 };
};

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');
const youngGc = () => gc({ type: 'minor' });

/**
 * ELK with its layouts run synchronously inside postMessage; draw(graph) resolves to
 * [result, ms], ms the time of the layout's dispatch.
 */
export function timedElk() {
  let busy = 0;
  const elk = new ELK({
    workerFactory: () => {
      const worker = new ElkWorker();
      worker.postMessage = (data) => {
        const t0 = performance.now();
        worker.dispatcher.saveDispatch({ data });
        busy += performance.now() - t0;
      };
      return worker;
    },
  });
  return async (graph) => {
    busy = 0;
    const result = await elk.layout(graph);
    return [result, busy];
  };
}

/** A synchronous layout as draw(graph) => [result, ms]. */
export const timedCall = (layout) => (g) => {
  const t0 = performance.now();
  const result = layout(g);
  return [result, performance.now() - t0];
};

const median = (list) => {
  const s = list.slice().sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/**
 * Times each of `draws` (name => async (g) => [result, ms]) on graph g as above, the names in
 * `elks` counted as ELK's; answers name => { result, ms }.
 */
export async function timeTogether(draws, g, elks = []) {
  const names = Object.keys(draws);
  const runs = Object.fromEntries(names.map((name) => [name, runsFor(g.n, elks.includes(name))]));
  const warmest = Math.max(...names.map((name) => runs[name].warm));
  for (let w = 0; w < warmest; w++) for (const name of names) if (w < runs[name].warm) await draws[name](g);
  const times = Object.fromEntries(names.map((name) => [name, []]));
  const results = {};
  const most = Math.max(...names.map((name) => runs[name].rounds));
  for (let r = 0; r < most; r++) {
    for (let k = 0; k < names.length; k++) {
      const name = names[(r + k) % names.length];
      if (r >= runs[name].rounds) continue;
      youngGc();
      const [result, ms] = await draws[name](g);
      results[name] = result;
      times[name].push(ms);
    }
  }
  return Object.fromEntries(names.map((name) => [name, { result: results[name], ms: median(times[name]) }]));
}
