// A status that comes back with the same nodes and edges (after a pull, a commit, a sign-in,
// a refresh) keeps the layout, the view, the selection, the details and the keyboard focus,
// and repaints only what changed; a status whose shape changed is laid out again around the
// selected node.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, loadGraph, sampleStatus, bigStatus, frames, shot, viewTransform } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// Counts the layouts the page asks its worker for.
function countLayouts() {
  const Real = window.Worker;
  window.__layouts = 0;
  window.Worker = class extends Real {
    postMessage(message, transfer) {
      window.__layouts++;
      super.postMessage(message, transfer);
    }
  };
}

/** loadGraph that also hands back the event's detail. */
async function load(page, status) {
  return page.evaluate(
    (s) => new Promise((done) => {
      window.addEventListener('skelmar:graph-drawn', (e) => done(e.detail), { once: true });
      window.loadGraph(s);
    }),
    status,
  );
}

/** Records which node boxes and which other parts of the graph change from now on. */
async function watch(page) {
  await page.evaluate(() => {
    window.__touched = new Set();
    window.__other = [];
    const svg = document.querySelector('.graph-surface');
    window.__observer = new MutationObserver((records) => {
      for (const r of records) {
        const g = (r.target.nodeType === 1 ? r.target : r.target.parentElement).closest('g.node');
        if (g) window.__touched.add(g.dataset.key);
        else window.__other.push(`${r.type} ${r.target.nodeName} ${r.attributeName || ''}`);
      }
    });
    window.__observer.observe(svg, { subtree: true, attributes: true, childList: true, characterData: true });
  });
}

async function touched(page) {
  await frames(page);
  return page.evaluate(() => {
    window.__observer.disconnect();
    return { nodes: [...window.__touched].sort(), other: window.__other };
  });
}

const layouts = (page) => page.evaluate(() => window.__layouts);
const focusedKey = (page) => page.evaluate(() => document.activeElement.dataset && (document.activeElement.dataset.key || document.activeElement.dataset.action));
const transform = (page) => viewTransform(page);

test('the same nodes and edges in other states: no layout, only the changed boxes repainted, view, selection, details and focus kept', async () => {
  const { page, problems } = await openPage(browser, { before: countLayouts });
  await loadGraph(page, sampleStatus());
  const laidOut = await layouts(page);
  await page.locator('g.node[data-key="ui"]').click();
  await page.keyboard.press('+');
  await frames(page);
  const view = await transform(page);
  assert.equal(await focusedKey(page), 'ui');
  await watch(page);

  const next = sampleStatus();
  next.nodes[2].dirty = true; // core
  next.nodes[0].ahead = 5; // app
  next.nodes[1].branch = 'main'; // ui: unchanged
  next.nodes.reverse(); // order does not matter
  const detail = await load(page, next);
  assert.deepEqual({ laidOut: detail.laidOut, repainted: detail.repainted }, { laidOut: false, repainted: 2 });
  assert.equal(await layouts(page), laidOut, 'the worker was not asked');
  assert.deepEqual(await touched(page), { nodes: ['app', 'core'], other: [] });
  assert.match(await page.locator('g.node[data-key="core"]').getAttribute('class'), /state-dirty/);
  assert.match(await page.locator('g.node[data-key="app"] text.counts').textContent(), /↑5/);
  assert.equal(await transform(page), view);
  assert.match(await page.locator('g.node[data-key="ui"]').getAttribute('class'), /selected/);
  assert.equal(await page.locator('#details-name').textContent(), 'ui');
  assert.equal(await focusedKey(page), 'ui');
  assert.equal(await page.locator('#count-dirty').textContent(), '3');

  // Focus on an action in the details: a refresh keeps it there.
  await page.locator('#details-actions button[data-action="log"]').focus();
  next.nodes.find((n) => n.id === 'ui').behind = 7;
  assert.equal((await load(page, next)).laidOut, false);
  assert.equal(await focusedKey(page), 'log');
  assert.match(await page.locator('#details-facts').innerText(), /0 \/ 7/);
  // The same status once more changes nothing at all.
  await watch(page);
  assert.equal((await load(page, next)).repainted, 0);
  assert.deepEqual(await touched(page), { nodes: [], other: [] });
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a changed shape is laid out again; the selected node stays where it was on screen, with the focus', async () => {
  const { page, problems } = await openPage(browser, { before: countLayouts });
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="core"]').click();
  await page.keyboard.press('+');
  await page.keyboard.press('ArrowLeft'); // on to a node on the left, which now has the focus
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  await frames(page);
  const where = () => page.locator('g.node[data-key="core"] rect.box').boundingBox();
  const before = await where();
  const scale = async () => (await transform(page)).match(/scale\(([\d.]+)\)/)[1];
  const k = await scale();
  const laidOut = await layouts(page);

  const grown = sampleStatus();
  grown.nodes.push({ id: 'cli', name: 'cli', deps: ['app', 'core'], missing: false, dirty: true });
  grown.nodes.push({ id: 'base', name: 'base', deps: [], missing: false, dirty: false });
  grown.nodes.find((n) => n.id === 'core').deps = ['base'];
  const detail = await load(page, grown);
  await frames(page);
  assert.equal(detail.laidOut, true);
  assert.equal(await layouts(page), laidOut + 1);
  const after = await where();
  assert.ok(Math.abs(after.x - before.x) < 1 && Math.abs(after.y - before.y) < 1, `core stays put: ${JSON.stringify([before, after])}`);
  assert.equal(await scale(), k);
  assert.equal(await focusedKey(page), 'core');
  assert.equal(await page.locator('#details-name').textContent(), 'core');
  assert.match(await page.locator('#details-facts').innerText(), /base/);
  await shot(page, '14-relaid-around-selection');

  // A graph without the selected node fits the view again and closes its details.
  await load(page, { nodes: [{ id: 'other', missing: false, dirty: false }] });
  await frames(page);
  assert.equal(Number(await scale()), 1);
  assert.equal(await page.locator('#details').isVisible(), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a refresh while a layout is still on its way is drawn with that layout, once', async () => {
  const { page, problems } = await openPage(browser, { before: countLayouts });
  const laidOut = await layouts(page);
  const details = await page.evaluate((s) => new Promise((done) => {
    const seen = [];
    window.addEventListener('skelmar:graph-drawn', (e) => {
      seen.push(e.detail);
      if (seen.length === 1) done(seen);
    });
    window.loadGraph(s);
    const again = JSON.parse(JSON.stringify(s));
    again.nodes[0].dirty = false;
    window.loadGraph(again);
  }), sampleStatus());
  await frames(page);
  assert.equal(await layouts(page), laidOut + 1, 'one layout for both');
  assert.equal(details[0].laidOut, true);
  assert.doesNotMatch(await page.locator('g.node[data-key="app"]').getAttribute('class'), /state-dirty/, 'the later status is the one shown');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a refresh of the graph on screen overtakes a larger one still being laid out, notice and all', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  const detail = await page.evaluate(([big, again]) => new Promise((done) => {
    window.addEventListener('skelmar:graph-drawn', (e) => done(e.detail), { once: true });
    window.loadGraph(big);
    window.__notice = document.getElementById('graph-empty').hidden ? '' : document.getElementById('graph-empty').textContent;
    window.loadGraph(again);
  }), [bigStatus(400), sampleStatus()]);
  assert.equal(await page.evaluate(() => window.__notice), 'Laying out 400 nodes…');
  assert.equal(detail.laidOut, false);
  await page.waitForTimeout(500); // the overtaken layout comes back meanwhile, and is dropped
  assert.equal(await page.locator('#graph-empty').isVisible(), false);
  assert.equal(await page.locator('g.node').count(), 5);
  assert.deepEqual(problems, []);
  await page.context().close();
});
