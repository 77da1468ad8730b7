// Size and safety: a 300-node graph, a 10 MB diff, the security policy, and the layout
// engine both in its worker and on the page's thread.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { parseGraph } from '../src/model.js';
import { graphShape, NODE_W, NODE_H } from '../src/layout.js';
import { layeredLayout } from '../src/layered-layout.js';
import { launch, openPage, loadGraph, shot, bigStatus, bigDiff, sampleStatus, frames, measureFrame, typeDuringDraw, viewTransform } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

test('a 300-node graph is drawn, legible, and pans and zooms', async () => {
  const { page, problems, warnings } = await openPage(browser);
  const started = Date.now();
  await loadGraph(page, bigStatus(300));
  const took = Date.now() - started;
  assert.equal(await page.locator('g.node').count(), 300);
  assert.ok((await page.locator('path.edge').count()) > 300);
  // Laid out in layers, not piled up: no two nodes share a position.
  const spots = await page.$$eval('g.node rect.box', (rs) => new Set(rs.map((r) => `${r.getAttribute('x')},${r.getAttribute('y')}`)).size);
  assert.equal(spots, 300);
  // Starts at a readable scale rather than shrinking 300 boxes into the window.
  const scale = async () => Number((await viewTransform(page)).match(/scale\(([\d.]+)\)/)[1]);
  assert.ok((await scale()) >= 0.8, `scale ${await scale()}`);
  // ... around the middle of the first layer, whose boxes are in view.
  const firstInView = await page.evaluate(() => {
    const boxes = [...document.querySelectorAll('g.node')].map((g) => g.getBoundingClientRect());
    const left = Math.min(...boxes.map((r) => r.left));
    const view = document.querySelector('#graph').getBoundingClientRect();
    const first = boxes.filter((r) => r.left < left + 1);
    return first.filter((r) => r.top >= view.top && r.bottom <= view.bottom && r.left >= view.left).length / first.length;
  });
  assert.ok(firstInView > 0.3, `${firstInView} of the first layer in view`);
  await shot(page, '08-graph-300');
  // Wheel zoom and drag pan each move the single view transform.
  const box = await page.locator('#graph').boundingBox();
  await page.mouse.move(box.x + 300, box.y + 200);
  await page.mouse.wheel(0, 400);
  await frames(page);
  assert.ok((await scale()) < 0.8);
  const before = await viewTransform(page);
  await page.mouse.down();
  await page.mouse.move(box.x + 200, box.y + 120, { steps: 5 });
  await page.mouse.up();
  await frames(page);
  assert.notEqual(await viewTransform(page), before);
  await shot(page, '09-graph-300-zoomed-out');
  // Sixty wheel turns, one a frame: each is drawn in the frame right after it (the view writes its transform once
  // a frame), so zooming keeps pace with the wheel. How long those frames take is printed, not bounded: on a
  // loaded machine it says more about the machine than about the page.
  const zoom = await page.evaluate(async () => {
    const svg = document.querySelector('.graph-surface');
    const viewport = svg.querySelector('.viewport');
    let answered = 0;
    let last = viewport.style.transform;
    const t0 = performance.now();
    for (let i = 0; i < 60; i++) {
      svg.dispatchEvent(new WheelEvent('wheel', { deltaY: i % 2 ? 30 : -30, clientX: 300, clientY: 200, bubbles: true, cancelable: true }));
      await new Promise((r) => requestAnimationFrame(r));
      if (viewport.style.transform !== last) answered++;
      last = viewport.style.transform;
    }
    return { answered, frameMs: (performance.now() - t0) / 60 };
  });
  console.log(`# 300 nodes: drawn in ${took} ms, ${zoom.frameMs.toFixed(1)} ms per zoom frame`);
  assert.equal(zoom.answered, 60, `${zoom.answered} of 60 wheel turns drawn in the next frame`);
  assert.deepEqual(warnings.filter((w) => w.includes('layout')), [], 'layout ran in its worker');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a 10 MB diff paints its first screen quickly and scrolls to its end', async () => {
  const { page, problems } = await openPage(browser);
  // Handed over first and timed in the page, so the time is the page's own, not the transfer.
  await page.evaluate((d) => {
    window.__diff = d;
  }, bigDiff(10 * 1024 * 1024));
  const firstPaintMs = await page.evaluate(async () => {
    const t0 = performance.now();
    await new Promise((done) => {
      window.addEventListener('skelmar:diff-painted', done, { once: true });
      window.loadDiff(window.__diff);
    });
    return performance.now() - t0;
  });
  const rows = await page.locator('#diff-scroller .row').count();
  assert.ok(rows > 20 && rows < 200, `${rows} rows in the document`);
  assert.match(await page.locator('#diff-summary').textContent(), /\d+ files/);
  await shot(page, '10-diff-10mb');
  // Jump to the end: the last file's last line is there.
  await page.locator('#diff-scroller').evaluate((s) => {
    s.scrollTop = s.scrollHeight;
  });
  await frames(page);
  const last = await page.locator('#diff-scroller .row').last().textContent();
  assert.match(last, /value_11 = compute\(\d+, 19, 11\)/);
  assert.ok((await page.locator('#diff-scroller .row').count()) < 200);
  // The page answers while the diff is open.
  const t = Date.now();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#diff-panel').isVisible(), false);
  console.log(`# 10 MB diff: first paint ${firstPaintMs.toFixed(0)} ms, Escape answered in ${Date.now() - t} ms`);
  assert.ok(firstPaintMs < 5000, `${firstPaintMs} ms`);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a diff taller than the browser lets a page be: its end and every file are reached, by scrolling and by n and p', async () => {
  // 22 files of 100,000 lines: 39.6 million pixels of rows, past what the browser draws.
  const { page, problems } = await openPage(browser);
  const files = 22;
  await page.evaluate((count) => new Promise((done) => {
    const patch = (f) => {
      const lines = ['@@ -0,0 +1,100000 @@'];
      for (let i = 0; i < 100000; i++) lines.push(`+f${f} line ${i}`);
      return `${lines.join('\n')}\n`;
    };
    const diff = { files: Array.from({ length: count }, (_, f) => ({ path: `file${f}.txt`, status: 'added', patch: patch(f) })) };
    window.addEventListener('skelmar:diff-painted', done, { once: true });
    window.loadDiff(diff);
  }), files);
  const scroller = page.locator('#diff-scroller');
  const rows = () => page.$$eval('#diff-scroller .row', (rs) => {
    const view = document.getElementById('diff-scroller').getBoundingClientRect();
    return rs.filter((r) => {
      const b = r.getBoundingClientRect();
      return b.top >= view.top - 1 && b.bottom <= view.bottom + 1;
    }).map((r) => r.textContent);
  });
  await scroller.evaluate((s) => {
    s.scrollTop = s.scrollHeight;
  });
  await frames(page);
  const end = await rows();
  assert.equal(end[end.length - 1], `+f${files - 1} line 99999`, 'the last line is in view at the end');
  // From the top, n goes from file to file, each header at the top of the view, to the last.
  await scroller.evaluate((s) => {
    s.scrollTop = 0;
  });
  await frames(page);
  await scroller.focus();
  for (let f = 1; f < files; f++) {
    await page.keyboard.press('n');
    await frames(page);
    const [top] = await rows();
    assert.match(top, new RegExp(`^addedfile${f}\\.txt\\+100000`), `n reaches file ${f}`);
  }
  await page.keyboard.press('p');
  await frames(page);
  assert.match((await rows())[0], /^addedfile20\.txt/);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('the security policy allows only the page itself and blocks a load from elsewhere', async () => {
  const { page, problems } = await openPage(browser);
  const csp = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
  assert.match(csp, /default-src 'none'/);
  // One script, the page's own; the layout worker starts from inert text, not as a script.
  assert.match(csp, /script-src 'sha256-[^']+';/);
  assert.match(csp, /style-src 'sha256-[^']+';/);
  assert.doesNotMatch(csp, /unsafe-inline|unsafe-eval|connect-src|https?:/);
  const outcome = await page.evaluate(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    let fetched = 'loaded';
    try {
      await fetch('http://127.0.0.1:9/x.json');
    } catch {
      fetched = 'blocked';
    }
    const img = document.createElement('img');
    img.src = 'http://127.0.0.1:9/x.png';
    document.body.appendChild(img);
    const s = document.createElement('script');
    s.textContent = 'window.__injected = true';
    document.body.appendChild(s);
    await new Promise((r) => setTimeout(r, 300));
    return { fetched, injected: window.__injected === true, violations: [...new Set(violations)].sort() };
  });
  assert.deepEqual(outcome, { fetched: 'blocked', injected: false, violations: ['connect-src', 'img-src', 'script-src-elem'] });
  // Blocked loads report as console errors; the page itself raised none before them.
  assert.ok(problems.every((p) => p.includes('Content Security Policy')), problems.join('\n'));
  await page.context().close();
});

test('without workers the layout engine runs on the page thread', async () => {
  const { page, problems, warnings } = await openPage(browser, {
    before: () => {
      window.Worker = function () {
        throw new Error('workers are off');
      };
    },
  });
  await loadGraph(page, sampleStatus());
  assert.equal(await page.locator('g.node').count(), 5);
  assert.equal(await page.locator('path.edge').count(), 5);
  assert.ok(warnings.some((w) => w.includes('layout runs on the page thread')), warnings.join('\n'));
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a 1,000-node graph: the boxes in view at once, with their names and texts; every box and its name a few frames later; what comes into view gets its texts in the frame that shows it', async () => {
  const { page, problems } = await openPage(browser, { width: 1280, height: 800 });
  const status = bigStatus(1000);
  const seen = await page.evaluate((s) => new Promise((done) => {
    const boxes = () => [...document.querySelectorAll('g.node')];
    const keys = (gs) => gs.map((g) => g.dataset.key);
    const seen = {};
    // In the task that draws the graph: what is made, and what has its texts.
    window.addEventListener('skelmar:graph-drawn', (e) => {
      const made = boxes();
      seen.drawn = { built: e.detail.built, boxes: made.length, named: made.filter((g) => g.getAttribute('aria-label')).length, withTexts: keys(made.filter((g) => g.querySelector('text.name'))) };
    }, { once: true });
    // Once every box is made, and before most texts out of view are written: what is in view,
    // then zoom far out, so that most boxes are in view at the next frame.
    window.addEventListener('skelmar:graph-built', () => {
      const made = boxes();
      const view = document.getElementById('graph').getBoundingClientRect();
      const inView = (g) => {
        const r = g.getBoundingClientRect();
        return r.right > view.left && r.left < view.right && r.bottom > view.top && r.top < view.bottom;
      };
      seen.built = { boxes: made.length, named: made.filter((g) => g.getAttribute('aria-label')).length, withTexts: made.filter((g) => g.querySelector('text.name')).length, inView: keys(made.filter(inView)) };
      for (let i = 0; i < 12; i++) document.getElementById('zoom-out').click();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const far = made.filter(inView);
        seen.far = { inView: far.length, withTexts: far.filter((g) => g.querySelector('text.name')).length };
        done(seen);
      }));
    }, { once: true });
    window.loadGraph(s);
  }), status);
  assert.equal(seen.drawn.built, false, 'a large graph is made across frames');
  assert.ok(seen.drawn.boxes > 0 && seen.drawn.boxes < 1000, `${seen.drawn.boxes} boxes made at once`);
  assert.equal(seen.drawn.named, seen.drawn.boxes);
  assert.ok(seen.built.inView.length >= 12, `${seen.built.inView.length} boxes in view`);
  assert.deepEqual(seen.built.inView.filter((k) => !seen.drawn.withTexts.includes(k)), [], 'every box in view was made at once, with its texts');
  assert.equal(seen.built.boxes, 1000);
  assert.equal(seen.built.named, 1000);
  assert.ok(seen.built.withTexts < 1000, `${seen.built.withTexts} boxes written when all were made`);
  assert.ok(seen.far.inView > Math.max(300, seen.built.withTexts), `${seen.far.inView} boxes in view, zoomed out`);
  assert.equal(seen.far.withTexts, seen.far.inView, 'zoomed out, every box in view has its texts');
  await shot(page, '15-graph-1000-far');
  // Other states for every node: the boxes out of view follow shortly.
  const other = { nodes: status.nodes.map((n, i) => ({ ...n, dirty: i % 2 === 0, missing: false, branch: 'develop' })) };
  await page.locator('#zoom-fit').click();
  await page.evaluate((s) => new Promise((done) => {
    window.addEventListener('skelmar:graph-complete', done, { once: true });
    window.loadGraph(s);
  }), other);
  const wrong = await page.$$eval('g.node', (gs) => gs.filter((g) => {
    const i = Number(g.dataset.key.slice('node-'.length));
    return !g.getAttribute('class').includes(i % 2 === 0 ? 'state-dirty' : 'state-clean') || g.querySelector('text.meta').textContent !== 'develop';
  }).length);
  assert.equal(await page.locator('g.node').count(), 1000);
  assert.equal(wrong, 0);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('while a 1,000-node graph is drawn, typing is answered between its slices', async () => {
  const { page, problems } = await openPage(browser, { width: 1280, height: 800 });
  await loadGraph(page, sampleStatus());
  const frame = await measureFrame(page);
  const { keys, answers, phases } = await typeDuringDraw(page, bigStatus(1000));
  // Keys handled after the graph was first shown and painted before it was complete: the page
  // answered them between the slices that make the rest. A drawing made in one task would leave
  // none (how quickly they are answered is a figure of the page bench, not a pass or fail here).
  const between = answers.filter((a) => a.handled > phases.drawn && a.shown < phases.complete);
  const slowest = Math.max(...answers.map((a) => a.shown - a.at));
  console.log(`# ${keys} keys typed during a 1,000-node draw, ${between.length} answered between its slices; the slowest in ${slowest.toFixed(0)} ms (${(slowest / frame).toFixed(1)} frames)`);
  assert.equal(await page.locator('#commit-msg').inputValue(), 'x'.repeat(keys));
  assert.equal(answers.length, keys, 'every key answered');
  assert.ok(keys >= 5, `${keys} keys`);
  assert.ok(between.length >= 2, `${between.length} keys answered while the graph was drawn in slices`);
  assert.equal(await page.locator('g.node').count(), 1000);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('where the browser says input is waiting, every slice still gets on: a 1,000-node graph asked about all the time is drawn to its end', async () => {
  // A browser that always has input waiting: each slice of the plan and of the drawing ends as
  // soon as it may, yet does some work first, so the drawing is not held up for ever.
  const before = () => {
    window.__asked = 0;
    Object.defineProperty(navigator, 'scheduling', { configurable: true, value: { isInputPending: () => ++window.__asked > 0 } });
  };
  const { page, problems } = await openPage(browser, { width: 1280, height: 800, before });
  const drawn = await page.evaluate((status) => new Promise((done) => {
    // Generous, so that only a drawing that never ends fails here.
    const late = setTimeout(() => done(null), 30000);
    window.addEventListener('skelmar:graph-complete', () => {
      clearTimeout(late);
      const boxes = [...document.querySelectorAll('g.node')];
      done({ boxes: boxes.length, written: boxes.filter((g) => g.querySelector('text.name')).length, asked: window.__asked });
    }, { once: true });
    window.loadGraph(status);
  }), bigStatus(1000));
  assert.ok(drawn, 'the drawing came to its end');
  assert.ok(drawn.asked > 0, 'the page asked whether input waits');
  assert.deepEqual({ boxes: drawn.boxes, written: drawn.written }, { boxes: 1000, written: 1000 });
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('what is made at once is counted in work, not nodes: 30 nodes with 435 long edges are drawn across frames', async () => {
  const { page, problems } = await openPage(browser, { width: 1280, height: 800 });
  const dense = { nodes: Array.from({ length: 30 }, (_, i) => ({ id: `d${i}`, deps: Array.from({ length: 29 - i }, (_, j) => `d${i + 1 + j}`) })) };
  const seen = await page.evaluate((s) => new Promise((done) => {
    window.addEventListener('skelmar:graph-drawn', (e) => {
      const drawn = { built: e.detail.built, edges: document.querySelectorAll('path.edge').length };
      if (e.detail.built !== false) done({ drawn });
      else window.addEventListener('skelmar:graph-built', () => done({ drawn, built: document.querySelectorAll('path.edge').length }), { once: true });
    }, { once: true });
    window.loadGraph(s);
  }), dense);
  assert.equal(seen.drawn.built, false, 'made across frames');
  assert.ok(seen.drawn.edges < 435, `${seen.drawn.edges} edges made at once`);
  assert.equal(seen.built, 435);
  assert.deepEqual(problems, []);
  await page.context().close();
});

/**
 * The keys of the boxes that `layout` (the page's own layout of `nodes`, made here in node)
 * puts in the graph's view as the page shows it now, and whether each of them is drawn: made,
 * in a shown tile, with its texts. The view is read from the page's transform; one drawn box's
 * place on screen checks that reading.
 */
async function boxesInView(page, nodes, layout) {
  const { x, y, k, w, h, check } = await page.evaluate(() => {
    const surface = document.querySelector('.graph-surface');
    const m = surface.querySelector('.viewport').style.transform.match(/translate\(([-\d.]+)px, *([-\d.]+)px\) scale\(([\d.]+)\)/);
    const r = surface.getBoundingClientRect();
    const g = [...document.querySelectorAll('g.node')].find((b) => b.ownerSVGElement.style.display !== 'none');
    const box = g.querySelector('rect.box');
    const at = g.getBoundingClientRect();
    return { x: Number(m[1]), y: Number(m[2]), k: Number(m[3]), w: r.width, h: r.height, check: { key: g.dataset.key, bx: Number(box.getAttribute('x')), left: at.left - r.left } };
  });
  assert.ok(Math.abs(check.bx * k + x - check.left) < 3 * k + 1, `the view read as ${x}, ${y}, ${k}: a box at ${check.bx} stands at ${check.left}`);
  const keys = [];
  nodes.forEach((n, i) => {
    const left = layout.x[i] * k + x;
    const top = layout.y[i] * k + y;
    if (left < w && left + NODE_W * k > 0 && top < h && top + NODE_H * k > 0) keys.push(n.key);
  });
  const drawn = await page.evaluate((ks) => {
    const boxes = new Map([...document.querySelectorAll('g.node')].map((g) => [g.dataset.key, g]));
    return ks.filter((key) => {
      const g = boxes.get(key);
      return g && g.ownerSVGElement.style.display !== 'none' && g.querySelector('text.name') !== null;
    });
  }, keys);
  return { keys, drawn };
}

test('a graph of 3,000 nodes: tiles far from the view are neither made nor shown, are made and shown as the view nears them, and the focused box is never hidden', async () => {
  const { page, problems } = await openPage(browser, { width: 1280, height: 800 });
  const status = bigStatus(3000);
  const { nodes } = parseGraph(status);
  const layout = layeredLayout({ n: nodes.length, edges: graphShape(nodes).edges, nodeW: NODE_W, nodeH: NODE_H });
  await page.evaluate((s) => new Promise((done) => {
    window.addEventListener('skelmar:graph-complete', done, { once: true });
    window.loadGraph(s);
  }), status);
  const tiles = () => page.$$eval('svg.tile', (ts) => {
    const view = document.getElementById('graph').getBoundingClientRect();
    const shown = ts.filter((t) => t.style.display !== 'none');
    const inView = (r) => r.right > view.left && r.left < view.right && r.bottom > view.top && r.top < view.bottom;
    return { made: ts.length, shown: shown.length, hiddenInView: ts.filter((t) => t.style.display === 'none' && inView(t.getBoundingClientRect())).length };
  });
  const first = await tiles();
  const made = await page.locator('g.node').count();
  assert.ok(made < 3000 / 2, `${made} of 3,000 boxes made once the drawing is complete`);
  assert.equal(first.hiddenInView, 0);
  const seen = await boxesInView(page, nodes, layout);
  assert.ok(seen.keys.length >= 12, `${seen.keys.length} boxes in view`);
  assert.deepEqual(seen.drawn, seen.keys, 'every box in view is drawn');
  // The focus on a box; the view moves far away; the box keeps the focus, shown, and what
  // comes into view is drawn.
  await page.locator('g.node[tabindex="0"]').focus();
  const focused = await page.evaluate(() => document.activeElement.dataset.key);
  assert.ok(focused, 'the tab stop takes the focus');
  for (let i = 0; i < 40; i++) await page.locator('.graph-surface').dispatchEvent('wheel', { deltaX: 200, deltaY: 0 });
  await frames(page);
  await frames(page);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.key), focused);
  assert.equal(await page.evaluate(() => document.activeElement.ownerSVGElement.style.display), '', 'its tile is shown');
  const moved = await tiles();
  assert.equal(moved.hiddenInView, 0, 'nothing in view is hidden');
  assert.ok(moved.shown < moved.made);
  const there = await boxesInView(page, nodes, layout);
  assert.ok(there.keys.length >= 12 && there.keys.every((k) => !seen.keys.includes(k)), `${there.keys.length} other boxes in view`);
  assert.deepEqual(there.drawn, there.keys, 'every box in view after the pan is drawn');
  // Zoomed out as far as the page goes: every box the view then holds is drawn a few frames
  // later, and each box in view on the way got its texts in the frame that showed it.
  for (let i = 0; i < 16; i++) await page.locator('#zoom-out').click();
  await frames(page);
  const far = await boxesInView(page, nodes, layout);
  assert.ok(far.keys.length > 300, `${far.keys.length} boxes in view, zoomed out`);
  assert.deepEqual(far.drawn, far.keys, 'zoomed out, every box in view is drawn');
  assert.deepEqual(problems, []);
  await page.context().close();
});
