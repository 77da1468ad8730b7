// Page timings in headless Chromium, printed as key: value lines:
//   ready_ms                 from the start of loading the page to its "ready" message
//   baseline_frame_ms        an empty animation frame in the same browser, to compare machines by
//   graph_ms_N               from window.loadGraph to the graph drawn and the next frame begun,
//                            for N nodes, laid out from scratch (alternating with an empty graph);
//                            of a graph over 200 nodes, "drawn" is its boxes and edges in and
//                            near the view, the rest following in slices after the frames;
//                            the next draw (of this page or the next in turn) starts once
//                            that rest is done (skelmar:graph-complete), so it is not timed
//                            while the last one's rest runs on the same cores
//   graph_ms_N_old_layout    the same on a build of the page that lays out with ELK under the
//                            settings the page used before its own layout (build.mjs --old-layout),
//                            measured in turn with graph_ms_N
//   graph_ratio_1000_to_old_layout   graph_ms_1000 / graph_ms_1000_old_layout (goal: at most 0.5)
//   graph_ms_1000_baseline   the same on the page of the baseline commit (PAGE_BASELINE, else
//                            9b5c0eb, built from git: baseline-page.mjs), measured in turn with
//                            graph_ms_1000, and graph_ms_1000_ratio_to_baseline (ours over it;
//                            goal: at most 1.5)
//   graph_ms_1000_first      the same as the first draw of a new page, given the status as soon
//                            as the page is ready; graph_ms_1000_first_baseline the same for the
//                            baseline page, measured in turn, and ..._ratio_to_baseline
//   graph_ms_1000_first_late[_baseline|_ratio_to_baseline]  the same with the status given
//                            FIRST_LATE_MS after the page is ready, when the worker has warmed up
//   graph_painted_ms_1000[_old_layout]  the same draws, to the end of that next frame's
//                            rendering (a task after it), so the browser's style, layout and
//                            paint of the new boxes count too
//   graph_built_ms_1000      from window.loadGraph until every box and edge of 1,000 is made
//                            (skelmar:graph-built) and the next frame begun
//   graph_complete_ms_1000   from window.loadGraph until every box of 1,000 has its texts (the
//                            boxes out of view get them in slices after the first paint)
//   graph_frame_gap_ms_1000  the longest time between two frames over that span: how long input
//                            can wait while a large graph is laid out and drawn
//   graph_refresh_ms_1000    window.loadGraph with the same 1,000 nodes and edges in other
//                            states (every box changes), to the next frame begun
//   graph_refresh_ratio_1000 graph_refresh_ms_1000 / graph_ms_1000 (goal: at most 0.1)
//   graph_refresh_work_ms_1000  of that, the page's own work: from the call to the graph
//                            repainted (the rest is the wait for the next frame)
//   graph_refresh_painted_ms_1000  the same refresh to the end of that frame's rendering, and
//                            graph_refresh_painted_ratio_1000 against graph_painted_ms_1000
//   graph_refresh_one_rendered_ms_1000  a refresh of the same 1,000 nodes in which one node in
//                            view changes, made at the start of a frame: its own work and that
//                            frame's rendering (no wait for the frame)
//   typing_slowest_ms_1000   keys typed into the commit message while 1,000 nodes are drawn
//                            from scratch: the slowest key's time from its input event to the
//                            frame that shows it (each run on a new page, a small graph drawn
//                            on it first)
//   typing_slowest_frames_1000  the same in frames of baseline_frame_ms
//   typing_median_ms_1000    the median key's time, over every key of every run
//   diff_ms_Nmb              from window.loadDiff to the first screen of the diff painted
//   graph_pan_frame_ms_5000  a frame of panning across 5,000 drawn nodes: the median time
//                            between frames while the view moves 40 pixels a frame (each run
//                            the median of 60 frames, on one drawing)
//   graph_pan_frames_5000    the same in frames of baseline_frame_ms (goal: at most 1)
//   graph_pan_busy_ms_5000   the median time the page's thread is busy in such a frame: from
//                            its first animation frame callback (before the page's own) to the
//                            end of its rendering; graph_pan_busy_share_5000 the same in frames
//                            of baseline_frame_ms (the room a pan frame leaves: below 1)
//   graph_complete_ms_20000  from window.loadGraph until the drawing of 20,000 nodes is complete
//                            (skelmar:graph-complete: every box within 1,000 screen pixels of
//                            the view made with its texts; a graph of over 2,500 nodes makes
//                            the farther ones only as the view nears them) and the next frame
//                            has begun (goal: at most 5,000)
//   typing_slowest_ms_20000, typing_slowest_frames_20000 (goal: at most 2) and
//   typing_median_ms_20000   keys typed while those 20,000 nodes are drawn, as for 1,000
// Each figure is the median of PAGE_BENCH_RUNS runs (default 7) after one warm-up run; the
// figures of 20,000 nodes, of PAGE_BENCH_RUNS_LARGE runs (default 3).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildBaselinePage } from './baseline-page.mjs';
import { PAGE_FILE, launch, openPage, loadGraph, sampleStatus, bigStatus, bigDiff, measureFrame, typeDuringDraw } from '../test/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.PAGE_BENCH_RUNS || 7);
const BASELINE = process.env.PAGE_BASELINE || '9b5c0eb';
const FIRST_LATE_MS = 1500;
const RUNS_LARGE = Number(process.env.PAGE_BENCH_RUNS_LARGE || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (key, value, digits = 0) => console.log(`${key}: ${value.toFixed(digits)}`);

/** The same graph in other states: every node's dirty flag and counts differ from `status`. */
function otherStates(status, round) {
  return {
    nodes: status.nodes.map((x, i) => ({ ...x, dirty: (i + round) % 2 === 0, ahead: (i + round) % 4, behind: round % 3, branch: round % 2 ? 'main' : 'develop' })),
  };
}

async function hand(page, name, value) {
  await page.evaluate(([k, v]) => {
    window[k] = v;
  }, [name, value]);
}

/**
 * An empty graph, so the page cannot keep a layout for the next draw; waited for to its end,
 * so its own "skelmar:graph-complete" cannot be taken for the next draw's.
 */
async function clearGraph(page) {
  await page.evaluate(() => new Promise((done) => {
    window.addEventListener('skelmar:graph-complete', done, { once: true });
    window.loadGraph({ nodes: [] });
  }));
}

/**
 * One draw from scratch. It returns once the page has finished the drawing (its boxes made and
 * written after the timed frame, "skelmar:graph-complete"), so the next page's draw is not timed
 * while this one's rest still runs on the machine's cores (the pages take turns).
 */
async function drawOnce(page) {
  await clearGraph(page);
  return timedDraw(page);
}

/** Draws window.__graph, timed as drawOnce says, on whatever the page shows now. */
function timedDraw(page) {
  return page.evaluate(() => new Promise((done) => {
    // A page that never says so is waited for 10 s at most.
    const complete = new Promise((resolve) => {
      const late = setTimeout(resolve, 10000);
      window.addEventListener('skelmar:graph-complete', () => resolve(clearTimeout(late)), { once: true });
    });
    const t0 = performance.now();
    window.addEventListener('skelmar:graph-drawn', () => requestAnimationFrame(() => {
      const begun = performance.now() - t0;
      setTimeout(() => {
        const times = [begun, performance.now() - t0];
        complete.then(() => done(times));
      }, 0);
    }), { once: true });
    window.loadGraph(window.__graph);
  }));
}

/**
 * Medians of the draw of `status` on each page, the pages taking turns run by run: for each
 * page [to the next frame begun, to that frame rendered].
 */
async function timeGraphs(pages, status) {
  for (const page of pages) await hand(page, '__graph', status);
  const times = pages.map(() => [[], []]);
  for (let i = 0; i <= RUNS; i++) {
    for (let p = 0; p < pages.length; p++) {
      const [begun, rendered] = await drawOnce(pages[p]);
      if (i > 0) {
        times[p][0].push(begun);
        times[p][1].push(rendered);
      }
    }
  }
  return times.map(([begun, rendered]) => [median(begun), median(rendered)]);
}

/**
 * The first draw of a new page, as after the program starts: for each page file, over RUNS
 * runs (after one more, not counted), a new page is opened and, once ready and `afterMs` later,
 * given `status`; the median time from loadGraph to the next frame begun after the drawing.
 * The files take turns run by run, each page closed once its drawing is complete.
 */
async function timeFirstDraws(browser, files, status, afterMs = 0) {
  const times = files.map(() => []);
  for (let i = 0; i <= RUNS; i++) {
    for (let f = 0; f < files.length; f++) {
      const { page, context } = await openPage(browser, { width: 1280, height: 800, file: files[f] });
      await hand(page, '__graph', status);
      if (afterMs) await page.waitForTimeout(afterMs);
      const [begun] = await timedDraw(page);
      await context.close();
      if (i > 0) times[f].push(begun);
    }
  }
  return times.map(median);
}

/** The first-draw figures of the page of this tree against the baseline page's. */
async function firstDrawFigures(browser, basePage) {
  const [first, firstBase] = await timeFirstDraws(browser, [PAGE_FILE, basePage], bigStatus(1000));
  line('graph_ms_1000_first', first);
  line('graph_ms_1000_first_baseline', firstBase);
  line('graph_ms_1000_first_ratio_to_baseline', first / firstBase, 2);
  // The tool's first status usually comes a while after the page is ready.
  const [late, lateBase] = await timeFirstDraws(browser, [PAGE_FILE, basePage], bigStatus(1000), FIRST_LATE_MS);
  line('graph_ms_1000_first_late', late);
  line('graph_ms_1000_first_late_baseline', lateBase);
  line('graph_ms_1000_first_late_ratio_to_baseline', late / lateBase, 2);
}

/** Time to every box and edge made, to every box filled, and the longest gap between frames meanwhile. */
async function timeComplete(page, status) {
  await hand(page, '__graph', status);
  const built = [];
  const complete = [];
  const gaps = [];
  for (let i = 0; i <= RUNS; i++) {
    await clearGraph(page);
    const [builtMs, ms, gap] = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      let last = t0;
      let longest = 0;
      let running = true;
      let builtAt = null;
      const tick = () => {
        const t = performance.now();
        longest = Math.max(longest, t - last);
        last = t;
        if (running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const builtNow = () => requestAnimationFrame(() => {
        builtAt = performance.now() - t0;
      });
      // A graph made whole at once says so when drawn; a larger one says when it is.
      window.addEventListener('skelmar:graph-drawn', (e) => {
        if (e.detail.built !== false) builtNow();
      }, { once: true });
      window.addEventListener('skelmar:graph-built', builtNow, { once: true });
      window.addEventListener('skelmar:graph-complete', () => requestAnimationFrame(() => {
        running = false;
        tick();
        done([builtAt, performance.now() - t0, longest]);
      }), { once: true });
      window.loadGraph(window.__graph);
    }));
    if (i > 0) {
      built.push(builtMs);
      complete.push(ms);
      gaps.push(gap);
    }
  }
  return [median(built), median(complete), median(gaps)];
}

/** Draws `status` from scratch and waits for every box's texts: what a refresh starts from. */
async function drawComplete(page, status) {
  await hand(page, '__graph', status);
  await clearGraph(page);
  await page.evaluate(() => new Promise((done) => {
    window.addEventListener('skelmar:graph-complete', done, { once: true });
    window.loadGraph(window.__graph);
  }));
}

async function timeRefresh(page, status) {
  await drawComplete(page, status);
  const times = [];
  const work = [];
  const painted = [];
  for (let i = 0; i <= RUNS; i++) {
    await hand(page, '__refresh', otherStates(status, i + 1));
    // Refreshes come seconds apart: each starts once the last one's texts are all written.
    const [ms, laidOut, own, rendered] = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      let result = null;
      window.addEventListener('skelmar:graph-drawn', (e) => {
        const drawn = performance.now() - t0;
        requestAnimationFrame(() => {
          result = [performance.now() - t0, e.detail.laidOut, drawn];
          setTimeout(() => result.push(performance.now() - t0), 0);
        });
      }, { once: true });
      window.addEventListener('skelmar:graph-complete', () => requestAnimationFrame(() => done(result)), { once: true });
      window.loadGraph(window.__refresh);
    }));
    if (laidOut) throw new Error('a refresh of the same graph was laid out again');
    if (i > 0) {
      times.push(ms);
      work.push(own);
      painted.push(rendered);
    }
  }
  return [median(times), median(work), median(painted)];
}

/**
 * A refresh of the same 1,000 nodes in which one node, in view, changes, made at the start of
 * a frame: its own work and that frame's rendering, so what the browser repaints for one box
 * counts and no wait for a frame does.
 */
async function timeRefreshOne(page, status) {
  await drawComplete(page, status);
  const key = await page.evaluate(() => {
    const view = document.getElementById('graph').getBoundingClientRect();
    const inside = (r) => r.left >= view.left && r.right <= view.right && r.top >= view.top && r.bottom <= view.bottom;
    return [...document.querySelectorAll('g.node')].find((g) => inside(g.getBoundingClientRect())).dataset.key;
  });
  const index = status.nodes.findIndex((n) => n.id === key);
  const times = [];
  for (let i = 0; i <= RUNS; i++) {
    await hand(page, '__refresh', { nodes: status.nodes.map((x, j) => (j === index ? { ...x, dirty: i % 2 === 0, ahead: x.ahead + i + 1 } : x)) });
    const [ms, repainted] = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
      const t0 = performance.now();
      window.addEventListener('skelmar:graph-drawn', (e) => {
        setTimeout(() => done([performance.now() - t0, e.detail.repainted]), 0);
      }, { once: true });
      window.loadGraph(window.__refresh);
    })));
    if (repainted !== 1) throw new Error(`a refresh of one node repainted ${repainted}`);
    if (i > 0) times.push(ms);
  }
  return median(times);
}

/** Over `runs` new pages: the median of each run's slowest answer, and the median of every answer. */
async function timeTyping(browser, status, runs = RUNS) {
  const slowest = [];
  const all = [];
  for (let i = 0; i <= runs; i++) {
    const { page } = await openPage(browser, { width: 1280, height: 800 });
    await loadGraph(page, sampleStatus());
    const { answers } = await typeDuringDraw(page, status);
    await page.context().close();
    if (i === 0) continue;
    const times = answers.map((a) => a.shown - a.at);
    slowest.push(Math.max(...times));
    all.push(...times);
  }
  return [median(slowest), median(all)];
}

/** From window.loadGraph to every box with its texts and the next frame begun, over `runs` draws. */
async function timeCompleteOnly(page, status, runs) {
  await hand(page, '__graph', status);
  const times = [];
  for (let i = 0; i <= runs; i++) {
    await clearGraph(page);
    const ms = await page.evaluate(() => new Promise((done) => {
      const t0 = performance.now();
      window.addEventListener('skelmar:graph-complete', () => requestAnimationFrame(() => done(performance.now() - t0)), { once: true });
      window.loadGraph(window.__graph);
    }));
    if (i > 0) times.push(ms);
  }
  return median(times);
}

/**
 * While the view pans across a drawn graph, 40 pixels a frame (a horizontal wheel turn each
 * frame), left for half the frames and back for the rest: the median time between frames, and
 * the median time the page's thread is busy in a frame (from the frame's first callback, before
 * the page's own, to the end of its rendering: the page moving the view, and the browser's
 * style, layout and paint). Frames come at most once a display refresh, so the first figure
 * cannot show how much room a frame leaves; the second can.
 */
async function timePan(page, status) {
  await drawComplete(page, status);
  const gapRuns = [];
  const busyRuns = [];
  for (let i = 0; i <= RUNS; i++) {
    const [gap, busy] = await page.evaluate(async () => {
      const surface = document.querySelector('.graph-surface');
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const mid = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      await frame();
      const gaps = [];
      const busy = [];
      let last = performance.now();
      for (let f = 0; f < 60; f++) {
        const rendered = new Promise((r) => requestAnimationFrame(() => {
          const start = performance.now();
          setTimeout(() => r(performance.now() - start), 0);
        }));
        surface.dispatchEvent(new WheelEvent('wheel', { deltaX: f < 30 ? 40 : -40, deltaY: 0, clientX: 400, clientY: 300, bubbles: true, cancelable: true }));
        await frame();
        const t = performance.now();
        gaps.push(t - last);
        last = t;
        busy.push(await rendered);
      }
      return [mid(gaps), mid(busy)];
    });
    if (i > 0) {
      gapRuns.push(gap);
      busyRuns.push(busy);
    }
  }
  return [median(gapRuns), median(busyRuns)];
}

async function timeDiff(page, bytes) {
  await hand(page, '__diff', bigDiff(bytes));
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

/** Every figure, in the order the README lists them. */
async function allFigures(browser, basePage, oldPage) {
  execFileSync(process.execPath, [resolve(here, '../build.mjs'), '--old-layout', '--out', oldPage], { stdio: 'ignore' });
  const { page } = await openPage(browser, { width: 1280, height: 800 });
  line('ready_ms', await page.evaluate(() => window.__firstPostAt));
  const frame = await measureFrame(page);
  line('baseline_frame_ms', frame, 1);
  const { page: old } = await openPage(browser, { width: 1280, height: 800, file: oldPage });
  const [[g30]] = await timeGraphs([page], bigStatus(30));
  line('graph_ms_30', g30);
  const [[g300], [g300old]] = await timeGraphs([page, old], bigStatus(300));
  line('graph_ms_300', g300);
  line('graph_ms_300_old_layout', g300old);
  const { page: base } = await openPage(browser, { width: 1280, height: 800, file: basePage });
  const [[g1000, p1000], [g1000old, p1000old], [g1000base]] = await timeGraphs([page, old, base], bigStatus(1000));
  await base.context().close();
  line('graph_ms_1000', g1000);
  line('graph_ms_1000_baseline', g1000base);
  line('graph_ms_1000_ratio_to_baseline', g1000 / g1000base, 2);
  line('graph_ms_1000_old_layout', g1000old);
  line('graph_ratio_1000_to_old_layout', g1000 / g1000old, 2);
  line('graph_painted_ms_1000', p1000);
  line('graph_painted_ms_1000_old_layout', p1000old);
  line('graph_ratio_1000_to_30', g1000 / g30, 1);
  await old.context().close();
  await firstDrawFigures(browser, basePage);
  const [built, complete, gap] = await timeComplete(page, bigStatus(1000));
  line('graph_built_ms_1000', built);
  line('graph_complete_ms_1000', complete);
  line('graph_frame_gap_ms_1000', gap);
  const [refresh, work, refreshPainted] = await timeRefresh(page, bigStatus(1000));
  line('graph_refresh_ms_1000', refresh, 1);
  line('graph_refresh_ratio_1000', refresh / g1000, 3);
  line('graph_refresh_work_ms_1000', work, 1);
  line('graph_refresh_painted_ms_1000', refreshPainted, 1);
  line('graph_refresh_painted_ratio_1000', refreshPainted / p1000, 3);
  line('graph_refresh_one_rendered_ms_1000', await timeRefreshOne(page, bigStatus(1000)), 1);
  await typingFigures(browser, frame);
  for (const mb of [1, 10]) line(`diff_ms_${mb}mb`, await timeDiff(page, mb * 1024 * 1024));
  const [pan, panBusy] = await timePan(page, bigStatus(5000));
  line('graph_pan_frame_ms_5000', pan, 1);
  line('graph_pan_frames_5000', pan / frame, 2);
  line('graph_pan_busy_ms_5000', panBusy, 1);
  line('graph_pan_busy_share_5000', panBusy / frame, 2);
  line('graph_complete_ms_20000', await timeCompleteOnly(page, bigStatus(20000), RUNS_LARGE));
  const [typing20kSlowest, typing20kMedian] = await timeTyping(browser, bigStatus(20000), RUNS_LARGE);
  line('typing_slowest_ms_20000', typing20kSlowest);
  line('typing_slowest_frames_20000', typing20kSlowest / frame, 1);
  line('typing_median_ms_20000', typing20kMedian);
}

/** The typing figures of 1,000 nodes. */
async function typingFigures(browser, frame) {
  const [typingSlowest, typingMedian] = await timeTyping(browser, bigStatus(1000));
  line('typing_slowest_ms_1000', typingSlowest);
  line('typing_slowest_frames_1000', typingSlowest / frame, 1);
  line('typing_median_ms_1000', typingMedian);
}

// `node bench/bench.mjs first` prints the first-draw figures only; `typing`, the typing
// figures of 1,000 nodes (with baseline_frame_ms).
const only = process.argv[2] || null;
const scratch = mkdtempSync(join(tmpdir(), 'page-bench-'));
const oldPage = join(scratch, 'workspace-graph-old-layout.html');
const basePage = buildBaselinePage(BASELINE, scratch);
const browser = await launch();
try {
  if (only === 'first') await firstDrawFigures(browser, basePage);
  else if (only === 'typing') {
    const { page, context } = await openPage(browser, { width: 1280, height: 800 });
    const frame = await measureFrame(page);
    await context.close();
    line('baseline_frame_ms', frame, 1);
    await typingFigures(browser, frame);
  }
  else if (only) throw new Error(`unknown figures: ${only}`);
  else await allFigures(browser, basePage, oldPage);
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
