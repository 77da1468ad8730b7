// Layouts under pressure: a newer status supersedes the layout of an older one, waiting or
// running; a worker that answers late or never still leaves every status drawn; a failed
// layout is drawn plainly, edges and all, and says so; a changed status is laid out from the
// drawing the user has.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launch, openPage, loadGraph, sampleStatus, bigStatus } from './harness.mjs';
import { WARM_NODES } from '../src/layout-engine.js';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// Counts the layout workers the page starts and stops, and the answers they give.
function watchWorkers() {
  const Real = window.Worker;
  window.__workers = { started: 0, stopped: 0, answers: 0 };
  window.Worker = class extends Real {
    constructor(...args) {
      super(...args);
      window.__workers.started++;
      this.addEventListener('message', () => window.__workers.answers++);
    }

    terminate() {
      window.__workers.stopped++;
      super.terminate();
    }
  };
}

/** Resolves once the next graph of `count` nodes is drawn, every box and edge of it. */
function drawnWith(page, count) {
  return page.evaluate((n) => new Promise((done) => {
    window.addEventListener('skelmar:graph-drawn', function seen(e) {
      if (e.detail.nodes !== n) return;
      window.removeEventListener('skelmar:graph-drawn', seen);
      if (e.detail.built !== false) done();
      else window.addEventListener('skelmar:graph-built', () => done(), { once: true });
    });
  }), count);
}

const notice = (page) => page.evaluate(() => {
  const empty = document.getElementById('graph-empty');
  return empty.hidden ? '' : empty.textContent;
});

/** Each node depends on every later one: a small graph whose layout takes seconds. */
function dense(n) {
  return { nodes: Array.from({ length: n }, (_, i) => ({ id: `d${i}`, deps: Array.from({ length: n - 1 - i }, (_, j) => `d${i + 1 + j}`) })) };
}

test('a newer status stops the layout of an older one still running, and is drawn at once', async () => {
  const { page, problems } = await openPage(browser, { before: watchWorkers });
  await page.evaluate((s) => {
    window.__drawn = [];
    window.addEventListener('skelmar:graph-drawn', (e) => window.__drawn.push(e.detail.nodes));
    window.loadGraph(s);
  }, dense(200));
  assert.equal(await notice(page), 'Laying out 200 nodes…');
  await page.waitForTimeout(300);
  const started = Date.now();
  const small = drawnWith(page, 2);
  await page.evaluate(() => window.loadGraph({ nodes: [{ id: 'a', deps: ['b'] }, { id: 'b' }] }));
  await small;
  console.log(`# the 2-node status drawn ${Date.now() - started} ms after it came, behind a 19,900-dep layout`);
  const workers = await page.evaluate(() => window.__workers);
  assert.ok(workers.stopped >= 1, `the worker with the older layout was stopped: ${JSON.stringify(workers)}`);
  assert.equal(await page.locator('g.node').count(), 2);
  assert.equal(await notice(page), '');
  assert.deepEqual(await page.evaluate(() => window.__drawn), [2], 'the older graph is never drawn');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('of many statuses in a row only the last is laid out to its end', async () => {
  const { page, problems } = await openPage(browser, { before: watchWorkers });
  await loadGraph(page, sampleStatus());
  const before = await page.evaluate(() => window.__workers.answers);
  const last = drawnWith(page, 2000);
  // 49 statuses of 2,000 nodes, each of another shape, each in a task of its own as the host
  // sends them.
  await page.evaluate(async (base) => {
    window.__drawn = 0;
    window.addEventListener('skelmar:graph-drawn', () => window.__drawn++);
    for (let i = 0; i < 49; i++) {
      const nodes = base.nodes.slice();
      nodes[1000 + i] = { ...nodes[1000 + i], deps: ['node-0'] };
      window.loadGraph({ workspace: { id: 'ws', name: `status ${i + 1}` }, nodes });
      await new Promise((r) => setTimeout(r, 0));
    }
  }, bigStatus(2000));
  await last;
  const answers = (await page.evaluate(() => window.__workers.answers)) - before;
  assert.ok(answers <= 3, `${answers} layouts done for 49 statuses`);
  assert.equal(await page.locator('#ws-title').textContent(), 'status 49');
  assert.equal(await page.evaluate(() => window.__drawn), 1, 'only the last status is drawn');
  assert.deepEqual(problems, []);
  await page.context().close();
});

// Workers that never answer: one that answers nothing at all (taken for one that cannot work
// here), and one that has answered a small layout and then hangs on a large one.
const mute = [
  [
    'answers nothing',
    () => {
      window.Worker = class {
        postMessage() {}

        addEventListener() {}

        terminate() {}
      };
    },
    null,
  ],
  [
    'hangs on a large layout',
    () => {
      const Real = window.Worker;
      window.Worker = class extends Real {
        postMessage(message, transfer) {
          if (message.graph.n < 100) super.postMessage(message, transfer);
        }
      };
    },
    { nodes: [{ id: 'a', deps: ['b'] }, { id: 'b' }] },
  ],
];

for (const [name, stub, first] of mute) {
  test(`a layout worker that ${name}: the status is laid out on the page thread after a while, and later ones are drawn`, { timeout: 120000 }, async () => {
    const { page, problems, warnings } = await openPage(browser, { before: stub });
    if (first) await loadGraph(page, first);
    const big = drawnWith(page, 300);
    await page.evaluate((s) => window.loadGraph(s), bigStatus(300));
    assert.equal(await notice(page), 'Laying out 300 nodes…');
    const started = Date.now();
    await big;
    console.log(`# a worker that ${name}: 300 nodes drawn after ${Date.now() - started} ms`);
    assert.equal(await notice(page), '');
    assert.equal(await page.locator('g.node').count(), 300);
    assert.ok((await page.locator('path.edge').count()) > 300);
    assert.ok(warnings.some((w) => w.includes('layout runs on the page thread')), warnings.join('\n'));
    await loadGraph(page, sampleStatus());
    assert.equal(await page.locator('g.node').count(), 5);
    assert.deepEqual(problems, []);
    await page.context().close();
  });
}

test('a failed layout: the nodes in a grid, every edge drawn straight, and the user told why', async () => {
  const { page, problems } = await openPage(browser, {
    before: () => {
      // The worker is handed what no layout can read, and answers with its error.
      const Real = window.Worker;
      window.Worker = class extends Real {
        postMessage({ id }) {
          super.postMessage({ id, graph: null });
        }
      };
    },
  });
  await loadGraph(page, sampleStatus());
  assert.equal(await page.locator('g.node').count(), 5);
  const edges = await page.$$eval('path.edge', (ps) => ps.map((p) => p.getAttribute('d')));
  assert.equal(edges.length, 5);
  for (const d of edges) assert.match(d, /^M[\d.]+,[\d.]+L[\d.]+,[\d.]+$/);
  const note = page.locator('#graph [role="status"]', { hasText: 'layout' });
  assert.ok(await note.isVisible());
  assert.match(await note.textContent(), /^The layout failed \(.+\): the nodes are shown in a grid, their links as straight lines\.$/);
  // The next status is laid out again; when that fails too, the notice stays.
  await loadGraph(page, { nodes: [{ id: 'a', deps: ['b'] }, { id: 'b' }] });
  assert.equal(await page.locator('path.edge').count(), 1);
  assert.ok(await note.isVisible());
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a status too large to read at once is read between frames, and a newer status meanwhile is drawn in its place without the large one laid out', async () => {
  const { page, problems } = await openPage(browser, {
    before: () => {
      const Real = window.Worker;
      window.__asked = [];
      window.Worker = class extends Real {
        postMessage(message, transfer) {
          if (message && message.graph) window.__asked.push(message.graph.n);
          super.postMessage(message, transfer);
        }
      };
    },
  });
  await loadGraph(page, sampleStatus());
  const drawn = drawnWith(page, 3);
  await page.evaluate((big) => {
    window.__drawn = [];
    window.addEventListener('skelmar:graph-drawn', (e) => window.__drawn.push(e.detail.nodes));
    window.__asked = [];
    window.loadGraph(big);
    window.loadGraph({ workspace: { id: 'ws', name: 'small' }, nodes: [{ id: 'a', deps: ['b'] }, { id: 'b', deps: ['c'] }, { id: 'c' }] });
  }, bigStatus(20000));
  await drawn;
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  assert.deepEqual(await page.evaluate(() => window.__asked), [3], 'only the newer status is laid out');
  assert.deepEqual(await page.evaluate(() => window.__drawn), [3]);
  assert.equal(await page.locator('#ws-title').textContent(), 'small');
  assert.equal(await page.locator('g.node').count(), 3);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a refresh without one node keeps the others in the order the user saw, column by column', async () => {
  // A real graph where a layout from scratch of the graph without node 17 puts 10 pairs of
  // boxes of a column the other way round.
  const graph = JSON.parse(readFileSync(new URL('../bench/graphs/npm-express.json', import.meta.url), 'utf8'));
  const status = (without) => ({
    nodes: graph.nodes
      .map((name, i) => ({ id: name, name, branch: 'main', missing: false, dirty: false, deps: graph.edges.filter(([a, b]) => a === i && b !== without).map(([, b]) => graph.nodes[b]) }))
      .filter((_, i) => i !== without),
  });
  const boxes = (page) => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('g.node')].map((g) => [g.dataset.key, ['x', 'y'].map((a) => Number(g.querySelector('rect').getAttribute(a)))])));
  const { page, context, problems } = await openPage(browser);
  await loadGraph(page, status(-1));
  const before = await boxes(page);
  await loadGraph(page, status(17));
  const after = await boxes(page);
  const keys = Object.keys(after);
  assert.equal(keys.length, graph.nodes.length - 1);
  const turned = [];
  for (const a of keys) {
    for (const b of keys) {
      const column = before[a][0] === before[b][0] && after[a][0] === after[b][0];
      if (column && before[a][1] < before[b][1] && after[a][1] > after[b][1]) turned.push(`${a} / ${b}`);
    }
  }
  assert.deepEqual(turned, []);
  assert.deepEqual(problems, []);
  await context.close();
});

// Records the size of each graph posted to a layout worker, and the workers started and stopped;
// with `holdFirst`, the first post reaches its worker only when window.__release() is called.
function watchPosts(holdFirst = false) {
  const Real = window.Worker;
  window.__posts = { sizes: [], answers: 0, started: 0, stopped: 0 };
  window.Worker = class extends Real {
    constructor(...args) {
      super(...args);
      window.__posts.started++;
      this.addEventListener('message', () => window.__posts.answers++);
    }

    postMessage(message, transfer) {
      window.__posts.sizes.push(message.graph.n);
      if (holdFirst && window.__posts.sizes.length === 1) window.__release = () => super.postMessage(message, transfer);
      else super.postMessage(message, transfer);
    }

    terminate() {
      window.__posts.stopped++;
      super.terminate();
    }
  };
}

test('a new page warms its layout worker with growing made-up graphs, one at a time, until a status comes', async () => {
  const idle = await openPage(browser, { before: `(${watchPosts})()` });
  await idle.page.waitForFunction((count) => window.__posts.answers >= count, WARM_NODES.length);
  const warmed = await idle.page.evaluate(() => window.__posts);
  assert.equal(warmed.sizes.length, WARM_NODES.length, `every warm-up laid out, one after the other: ${JSON.stringify(warmed)}`);
  // Growing, none so large that a status coming while it runs waits long for it, and over
  // 1,000 nodes in all, so the layout's code has run about as much as on a 1,000-node status.
  const { sizes } = warmed;
  assert.ok(sizes.every((n, i) => i === 0 || n >= sizes[i - 1]), JSON.stringify(sizes));
  assert.ok(Math.max(...sizes) <= 200 && sizes.reduce((a, b) => a + b) > 1000, JSON.stringify(sizes));
  assert.deepEqual(idle.problems, []);
  await idle.context.close();

  // A status while the first warm-up runs (held back until the status has come): it waits for
  // that warm-up, on the same worker, and the warm-ups after it are dropped.
  const busy = await openPage(browser, { before: `(${watchPosts})(true)` });
  const drawn = loadGraph(busy.page, bigStatus(300));
  await busy.page.waitForFunction(() => document.getElementById('graph-empty').textContent.includes('300'));
  await busy.page.evaluate(() => window.__release());
  await drawn;
  assert.equal(await busy.page.locator('g.node').count(), 300);
  await loadGraph(busy.page, sampleStatus());
  const posts = await busy.page.evaluate(() => window.__posts);
  assert.deepEqual(posts.sizes.slice(1), [300, 5], `the status after the first warm-up, and no warm-up after it: ${JSON.stringify(posts)}`);
  assert.equal(posts.started, 1);
  assert.equal(posts.stopped, 0, 'the warm worker is kept');
  assert.deepEqual(busy.problems, []);
  await busy.context.close();
});
