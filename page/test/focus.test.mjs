// Where the keyboard focus goes: never to the page's body when what had it goes away; never
// to what a panel covers; out of the workspace list only by closing it; and Escape in a field
// leaves the user in the field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, hostCall, loadGraph, sampleStatus, bigStatus, frames } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const focus = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (a.closest && a.closest('g.node')) return `node ${a.closest('g.node').dataset.key}`;
  return a.id || (a.dataset && (a.dataset.action || a.dataset.id)) || (a.classList && a.classList.contains('graph-surface') ? 'graph' : a.tagName.toLowerCase());
});

const without = (status, ...ids) => ({ ...status, nodes: status.nodes.filter((n) => !ids.includes(n.id)) });

test('a refresh without the focused node gives the focus to the nearest node still there, or to the graph', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  // On a node, by keyboard: core goes, and the focus goes to a node beside it.
  await page.locator('g.node[data-key="core"]').click();
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), 'node core');
  await loadGraph(page, without(sampleStatus(), 'core'));
  assert.match(await focus(page), /^node (ui|docs|tools)$/, 'a neighbour of core');
  // On an action of the node whose details are open: that node goes, and so do its details.
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="tools"]').click();
  await page.locator('#details-actions button[data-action="log"]').focus();
  await loadGraph(page, without(sampleStatus(), 'tools'));
  assert.equal(await page.locator('#details').isVisible(), false);
  assert.match(await focus(page), /^node /);
  // Every node goes: the graph itself has the focus.
  await loadGraph(page, { nodes: [] });
  assert.equal(await focus(page), 'graph');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a refresh of a large graph without the focused node keeps the focus on a node', async () => {
  const { page, problems } = await openPage(browser);
  const status = bigStatus(400);
  await loadGraph(page, status);
  await page.keyboard.press('Tab'); // commands first
  await page.locator('g.node[tabindex="0"]').focus();
  const key = (await focus(page)).slice('node '.length);
  await loadGraph(page, without(status, key));
  assert.match(await focus(page), /^node node-\d+$/);
  assert.notEqual(await focus(page), `node ${key}`);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('while the diff is open, what it covers takes neither focus nor keys', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="core"]').click();
  await hostCall(page, 'window.loadDiff({"nodes":[{"id":"core","files":[{"path":"a","status":"modified","patch":"+x"}]}]})');
  assert.equal(await focus(page), 'diff-scroller');
  // Back from the diff: past its own buttons, straight to the toolbar.
  const reached = [];
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Shift+Tab');
    reached.push(await focus(page));
  }
  assert.deepEqual(reached, ['diff-close', 'diff-next', 'diff-prev', 'btn-workspaces', 'btn-clone']);
  // Neither can a script or a click put the focus there.
  await page.locator('g.node[data-key="app"]').evaluate((g) => g.focus());
  await page.locator('#zoom-in').evaluate((b) => b.focus());
  assert.equal(await focus(page), 'btn-clone');
  const view = await page.locator('.graph-surface .viewport').evaluate((v) => v.style.transform);
  await page.locator('#diff-scroller').focus();
  await page.keyboard.press('+');
  await frames(page);
  assert.equal(await page.locator('.graph-surface .viewport').evaluate((v) => v.style.transform), view, '+ does not zoom the hidden graph');
  // Closed, the diff gives everything back.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#graph').evaluate((g) => g.inert), false);
  await page.locator('#zoom-in').focus();
  assert.equal(await focus(page), 'zoom-in');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('the keyboard focus stays in the open workspace list; a click elsewhere closes it', async () => {
  const { page, problems } = await openPage(browser);
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1","name":"Alpha"},{"id":"ws-2","name":"Beta"}]})');
  const open = () => page.locator('#ws-panel').isVisible();
  for (const [key, expected] of [['Tab', ['ws-2', 'ws-close', 'ws-1', 'ws-2']], ['Shift+Tab', ['ws-close', 'ws-2', 'ws-1', 'ws-close']]]) {
    await page.keyboard.press('Alt+w');
    assert.equal(await focus(page), 'ws-1');
    const reached = [];
    for (let i = 0; i < expected.length; i++) {
      await page.keyboard.press(key);
      reached.push(await focus(page));
    }
    assert.deepEqual(reached, expected, key);
    assert.equal(await open(), true);
    await page.keyboard.press('Escape');
    assert.equal(await focus(page), 'btn-workspaces');
  }
  // A click outside closes it, and the focus stays where the click put it.
  await page.keyboard.press('Alt+w');
  await page.locator('#commit-msg').click();
  await frames(page);
  assert.equal(await open(), false);
  assert.equal(await focus(page), 'commit-msg');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('Escape in the commit message closes the topmost panel and leaves the focus and the text in the field', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="core"]').click();
  await hostCall(page, 'window.loadDiff({"nodes":[{"id":"core","files":[{"path":"a","status":"modified","patch":"+x"}]}]})');
  await page.locator('#commit-msg').click();
  await page.keyboard.type('half a message');
  const open = () => page.evaluate(() => ['diff-panel', 'details'].filter((id) => !document.getElementById(id).hidden));
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), ['details']);
  assert.equal(await focus(page), 'commit-msg');
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), []);
  assert.equal(await focus(page), 'commit-msg');
  assert.equal(await page.locator('#commit-msg').inputValue(), 'half a message');
  // From the details' own buttons, Escape goes back to the graph.
  await page.locator('g.node[data-key="ui"]').click();
  await page.locator('#details-actions button[data-action="log"]').focus();
  await page.keyboard.press('Escape');
  assert.equal(await focus(page), 'node ui');
  assert.deepEqual(problems, []);
  await page.context().close();
});
