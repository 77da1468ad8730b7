// Page timings in headless Chromium, printed as key: value lines:
//   graph_ms_N   from window.loadGraph to the graph drawn and painted, for N nodes
//   diff_ms_Nmb  from window.loadDiff to the first screen of the diff painted
//   ready_ms     from the start of loading the page to its "ready" message
// Each figure is the median of several runs after one warm-up run; baseline_frame_ms is an
// empty animation frame in the same browser, to compare machines by.
import { launch, openPage, bigStatus, bigDiff } from '../test/harness.mjs';

const RUNS = Number(process.env.PAGE_BENCH_RUNS || 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timeGraph(page, n) {
  await page.evaluate((g) => {
    window.__graph = g;
  }, bigStatus(n));
  const times = [];
  for (let i = 0; i <= RUNS; i++) {
    // Alternate with an empty graph so every run lays out and draws from scratch.
    await page.evaluate(() => new Promise((done) => {
      window.addEventListener('skelmar:graph-drawn', done, { once: true });
      window.loadGraph({ nodes: [] });
    }));
    const ms = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      window.addEventListener('skelmar:graph-drawn', () => requestAnimationFrame(() => done(performance.now() - t0)), { once: true });
      window.loadGraph(window.__graph);
    }));
    if (i > 0) times.push(ms);
  }
  return median(times);
}

async function timeDiff(page, bytes) {
  await page.evaluate((d) => {
    window.__diff = d;
  }, bigDiff(bytes));
  const times = [];
  for (let i = 0; i <= RUNS; i++) {
    const ms = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      window.addEventListener('skelmar:diff-painted', () => done(performance.now() - t0), { once: true });
      window.loadDiff(window.__diff);
    }));
    if (i > 0) times.push(ms);
  }
  return median(times);
}

const browser = await launch();
try {
  const { page } = await openPage(browser, { width: 1280, height: 800 });
  console.log(`ready_ms: ${(await page.evaluate(() => window.__firstPostAt)).toFixed(0)}`);
  const frame = await page.evaluate(async () => {
    const t0 = performance.now();
    for (let i = 0; i < 30; i++) await new Promise((r) => requestAnimationFrame(r));
    return (performance.now() - t0) / 30;
  });
  console.log(`baseline_frame_ms: ${frame.toFixed(1)}`);
  const results = {};
  for (const n of [30, 300, 1000]) {
    results[n] = await timeGraph(page, n);
    console.log(`graph_ms_${n}: ${results[n].toFixed(0)}`);
  }
  console.log(`graph_ratio_1000_to_30: ${(results[1000] / results[30]).toFixed(1)}`);
  for (const mb of [1, 10]) {
    console.log(`diff_ms_${mb}mb: ${(await timeDiff(page, mb * 1024 * 1024)).toFixed(0)}`);
  }
} finally {
  await browser.close();
}
