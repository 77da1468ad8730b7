// Where the time of one graph draw goes, from Chromium's own trace: the busiest trace events
// of the page's main thread and of the layout worker, and the JavaScript functions with the
// most self time (from the sampling profiler's nodes in the trace).
//   [PROFILE_JS=1] node bench/profile.mjs [NODES] [first|refresh]     (default: 1000 first)
// "first" draws a graph whose shape the page has not seen; "refresh" hands the page the same
// graph again with other states. Prints "thread / event: ms" lines, largest first.
import { launch, openPage, bigStatus } from '../test/harness.mjs';

const n = Number(process.argv[2] || 1000);
const mode = process.argv[3] || 'first';
// The sampling profiler slows the worker down several times; PROFILE_JS=1 adds it for the
// function list, without it the event times are close to an untraced run.
const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'blink.user_timing',
  ...(process.env.PROFILE_JS === '1' ? ['disabled-by-default-v8.cpu_profiler'] : []),
].join(',');

function otherStates(status) {
  return { nodes: status.nodes.map((x, i) => ({ ...x, dirty: !x.dirty, ahead: (x.ahead || 0) + (i % 2) })) };
}

async function trace(cdp, run) {
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES.split(',') }, transferMode: 'ReportEvents' });
  const result = await run();
  await cdp.send('Tracing.end');
  await done;
  return { events, result };
}

function summarise(events) {
  const threads = new Map();
  for (const e of events) {
    if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const start = events.find((e) => e.name === 'UserTiming' || (e.cat === 'blink.user_timing' && e.name === 'draw-start'));
  const t0 = start ? start.ts : 0;
  // Self time per (thread, event name) for complete events: nested events are taken out of
  // their parent, so the lines add up to the busy time.
  const perThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.ts < t0) continue;
    const thread = threads.get(`${e.pid}:${e.tid}`) || `${e.pid}:${e.tid}`;
    if (!perThread.has(thread)) perThread.set(thread, []);
    perThread.get(thread).push(e);
  }
  const totals = new Map();
  for (const [thread, list] of perThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const stack = [];
    for (const e of list) {
      while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
      const parent = stack[stack.length - 1];
      const key = `${thread} / ${e.name}`;
      totals.set(key, (totals.get(key) || 0) + (e.dur || 0));
      if (parent) {
        const pk = `${thread} / ${parent.name}`;
        totals.set(pk, totals.get(pk) - Math.min(e.dur || 0, parent.dur));
      }
      stack.push(e);
    }
  }
  // JavaScript self time from the sampling profiler's chunks.
  const nodes = new Map();
  const selfUs = new Map();
  for (const e of events) {
    if (e.name !== 'ProfileChunk' || !e.args || !e.args.data) continue;
    const data = e.args.data;
    const profile = data.cpuProfile || {};
    for (const node of profile.nodes || []) nodes.set(`${e.id}:${node.id}`, node.callFrame);
    const samples = profile.samples || [];
    const deltas = data.timeDeltas || [];
    samples.forEach((id, i) => {
      const frame = nodes.get(`${e.id}:${id}`);
      if (!frame) return;
      const name = `${frame.functionName || '(anonymous)'} ${frame.url ? frame.url.split('/').pop().slice(0, 30) : ''}:${frame.lineNumber ?? ''}:${frame.columnNumber ?? ''}`;
      selfUs.set(name, (selfUs.get(name) || 0) + (deltas[i + 1] || 0));
    });
  }
  return { totals, selfUs };
}

const browser = await launch();
try {
  const { page, context } = await openPage(browser, { width: 1280, height: 800 });
  const status = bigStatus(n);
  await page.evaluate((g) => {
    window.__graph = g;
  }, mode === 'refresh' ? status : { nodes: [] });
  await page.evaluate(() => new Promise((done) => {
    window.addEventListener('skelmar:graph-drawn', done, { once: true });
    window.loadGraph(window.__graph);
  }));
  await page.evaluate((g) => {
    window.__graph = g;
  }, mode === 'refresh' ? otherStates(status) : status);
  const cdp = await context.newCDPSession(page);
  const { events, result } = await trace(cdp, () =>
    page.evaluate(() => new Promise((done) => {
      performance.mark('draw-start');
      const t0 = performance.now();
      // To the end of the next frame's rendering, so the browser's own work on the boxes counts.
      window.addEventListener('skelmar:graph-drawn', () => requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0)), { once: true });
      window.loadGraph(window.__graph);
    })),
  );
  const { totals, selfUs } = summarise(events);
  console.log(`# ${mode} draw of ${n} nodes: ${result.toFixed(0)} ms to the next frame rendered`);
  const top = [...totals].filter(([, us]) => us >= 5000).sort((a, b) => b[1] - a[1]).slice(0, 25);
  for (const [k, us] of top) console.log(`${k}: ${(us / 1000).toFixed(1)}`);
  console.log('# JavaScript self time (sampled)');
  for (const [k, us] of [...selfUs].sort((a, b) => b[1] - a[1]).slice(0, 15)) console.log(`js ${k}: ${(us / 1000).toFixed(1)}`);
} finally {
  await browser.close();
}
