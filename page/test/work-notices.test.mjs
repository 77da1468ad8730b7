// Messages about running work stay until the work's answer (the graph its refresh brings, or
// the banner) and are then replaced by the outcome; a message that only tells something keeps
// its short life. The host is faked: its answers come when the test sends them, so a "slow"
// clone is one whose answer comes after the old 3.5 s life of a message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, sampleStatus } from './harness.mjs';
import { ANSWER_WAIT_MS } from '../src/command-gate.js';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const LIST = 'window.loadWorkspaces({"workspaces":[{"id":"ws-demo","name":"demo"},{"id":"checkout","name":"Checkout"}]})';
const work = (page) => page.$$eval('#work .work', (ps) => ps.map((p) => p.textContent));
const toast = async (page) => ((await page.locator('#toast.show').count()) ? page.locator('#toast').textContent() : '');
const LONGER_THAN_A_MESSAGE = 4500; // the life of a short message is 3.5 s

/** The status of the cloned workspace, with `missing` of its nodes not cloned. */
function checkout(missing = 0) {
  const s = sampleStatus();
  s.workspace = { id: 'checkout', name: 'Checkout', path: '/home/user/co' };
  s.nodes.forEach((n, i) => {
    n.missing = i < missing;
  });
  return s;
}

/** In a folder with nothing cloned: the host said so; the user clones Checkout. */
async function cloneStarted() {
  const opened = await openPage(browser);
  const { page } = opened;
  await hostCall(page, LIST);
  await hostCall(page, 'window.showError("No workspace cloned here","Use + Clone workspace, or run the app in a folder that is already cloned.",false)');
  await clearPosted(page);
  await page.keyboard.press('Alt+n');
  await page.locator('.ws-item[data-id="checkout"]').click();
  assert.deepEqual(await posted(page), [{ action: 'clone-workspace', node: 'checkout' }]);
  assert.deepEqual(await work(page), ['Cloning Checkout… The status line shows its progress.']);
  return opened;
}

test('a fast clone: its message goes with the clone\'s graph, replaced by the outcome', async () => {
  const { page, problems } = await cloneStarted();
  // The host's answer to a clone: the list again, then the cloned workspace's status.
  await hostCall(page, `${LIST};window.hideError()`);
  assert.deepEqual(await work(page), ['Cloning Checkout… The status line shows its progress.'], 'the list is not the end');
  await loadGraph(page, checkout());
  assert.deepEqual(await work(page), []);
  assert.equal(await toast(page), 'Cloned Checkout.');
  // Cloned where there was none: it is the folder's own, so Pull works on it.
  await clearPosted(page);
  await page.locator('#btn-pull').click();
  assert.deepEqual(await posted(page), [{ action: 'pull-all' }]);
  assert.deepEqual(await work(page), ['Pulling Checkout…']);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a slow clone: its message stays past the life of a short one and through other graphs, until the clone\'s own', async () => {
  const { page, problems } = await cloneStarted();
  await page.waitForTimeout(LONGER_THAN_A_MESSAGE);
  assert.deepEqual(await work(page), ['Cloning Checkout… The status line shows its progress.']);
  // The user refreshes meanwhile: the folder's status is not the clone's answer.
  await hostCall(page, 'window.hideError()');
  await loadGraph(page, sampleStatus());
  assert.deepEqual(await work(page), ['Cloning Checkout… The status line shows its progress.']);
  await hostCall(page, LIST);
  await loadGraph(page, checkout(2));
  assert.deepEqual(await work(page), []);
  assert.equal(await toast(page), 'Cloned Checkout: 2 of 5 nodes are not cloned.');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a failing clone: the banner that answers it ends its message, and no outcome is claimed', async () => {
  const { page, problems } = await cloneStarted();
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  assert.deepEqual(await work(page), []);
  assert.equal(await toast(page), '');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a commit\'s message stays until the graph its refresh brings; a message that only tells goes after its short life', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  await page.locator('#btn-commit').click();
  assert.equal(await toast(page), 'Write a commit message first.');
  await page.locator('#commit-msg').fill('fix');
  const sent = Date.now();
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await work(page), ['Committing demo…']);
  await page.waitForFunction(() => !document.querySelector('#toast').classList.contains('show'), null, { timeout: 20000 });
  // And past the time after which the page would send a commit again.
  await page.waitForTimeout(Math.max(0, ANSWER_WAIT_MS + 300 - (Date.now() - sent)));
  assert.deepEqual(await work(page), ['Committing demo…'], 'the running work is not');
  await loadGraph(page, sampleStatus());
  assert.deepEqual(await work(page), []);
  assert.equal(await toast(page), 'Commit finished; the graph shows the result.');
  assert.deepEqual(problems, []);
  await page.context().close();
});
