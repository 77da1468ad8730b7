// Coming back to the window refreshes the graph, as the Refresh button does, without a storm:
// one refresh at a time, none while a command waits for its answer, none before the first
// graph or under the banner, and a return soon after the last refresh waits for the quiet
// time to pass.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, sampleStatus, goAwayAndBack } from './harness.mjs';
import { QUIET_MS } from '../src/return-refresh.js';
import { ANSWER_WAIT_MS } from '../src/command-gate.js';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const REFRESH = [{ action: 'refresh-status' }];
const quietTimePasses = (page) => page.waitForTimeout(QUIET_MS + 300);

/** A page showing a graph the quiet time after it came. */
async function graphShownAWhileAgo() {
  const opened = await openPage(browser);
  await loadGraph(opened.page, sampleStatus());
  await quietTimePasses(opened.page);
  await clearPosted(opened.page);
  return opened;
}

/** Waits for the page's next message, however long a loaded machine takes. */
function nextMessage(page) {
  return page.waitForFunction(() => window.__posted.length > 0, null, { timeout: QUIET_MS + 20000 });
}

test('returns refresh once at a time; a return within the quiet time refreshes once, when it is over', async () => {
  const { page, problems } = await openPage(browser);
  await clearPosted(page);
  await goAwayAndBack(page, 'focus');
  await goAwayAndBack(page, 'visibility');
  assert.deepEqual(await posted(page), [], 'nothing before the first graph');

  await loadGraph(page, sampleStatus());
  await quietTimePasses(page);
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  assert.deepEqual(await posted(page), [], 'the window focused without having left it is no return');
  for (const by of ['focus', 'visibility']) {
    await clearPosted(page);
    await goAwayAndBack(page, by);
    // Back and forth again while that refresh is unanswered: still the one.
    await goAwayAndBack(page, 'focus');
    await goAwayAndBack(page, 'visibility');
    assert.deepEqual(await posted(page), REFRESH, `back by ${by}`);
    await loadGraph(page, sampleStatus());
    await quietTimePasses(page);
  }

  // Back soon after a graph: nothing at once, then one refresh once the quiet time is over,
  // however many returns came meanwhile.
  await clearPosted(page);
  const graphAt = Date.now();
  await loadGraph(page, sampleStatus());
  await goAwayAndBack(page, 'visibility');
  await goAwayAndBack(page, 'focus');
  assert.deepEqual(await posted(page), [], 'within the quiet time');
  await nextMessage(page);
  assert.ok(Date.now() - graphAt >= QUIET_MS, 'not before the quiet time is over');
  await page.waitForTimeout(500);
  assert.deepEqual(await posted(page), REFRESH);

  // A refresh by the button meanwhile makes the waiting one needless.
  await loadGraph(page, sampleStatus());
  await clearPosted(page);
  await goAwayAndBack(page, 'focus');
  await page.locator('#btn-refresh').click();
  await loadGraph(page, sampleStatus());
  await quietTimePasses(page);
  assert.deepEqual(await posted(page), REFRESH, 'the button\'s refresh only');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('no return refresh while a pull or a node action waits for its answer, also past the wait for a repeat', async () => {
  const { page, problems } = await graphShownAWhileAgo();
  await page.locator('#btn-pull').click();
  assert.deepEqual(await posted(page), [{ action: 'pull-all' }]);
  await clearPosted(page);
  await goAwayAndBack(page, 'focus');
  // The pull may be sent again after this wait; it still counts as running.
  await page.waitForTimeout(ANSWER_WAIT_MS + 300);
  await goAwayAndBack(page, 'visibility');
  assert.deepEqual(await posted(page), [], 'the pull is unanswered');
  await loadGraph(page, sampleStatus()); // the refresh that ends the pull
  await quietTimePasses(page);

  await page.locator('g.node[data-key="ui"]').click();
  await page.locator('#details-actions button[data-action="log"]').click();
  await clearPosted(page);
  await goAwayAndBack(page, 'focus');
  assert.deepEqual(await posted(page), [], 'the node action is unanswered');
  await page.evaluate(() => window.__post('{"type":"result","node":"ui","action":"log","ok":true}'));
  await goAwayAndBack(page, 'focus');
  assert.deepEqual(await posted(page), REFRESH, 'answered: the next return refreshes');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('no return refresh under the sign-in offer or "no workspace", nor after they are dismissed, until a graph comes', async () => {
  const { page, problems } = await graphShownAWhileAgo();
  const banners = [
    'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)',
    'window.showError("No workspace cloned here","Use + Clone workspace, or run the app in a folder that is already cloned.",false)',
  ];
  for (const banner of banners) {
    await hostCall(page, banner);
    await goAwayAndBack(page, 'focus');
    await goAwayAndBack(page, 'visibility');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#banner').isVisible(), false);
    await goAwayAndBack(page, 'focus');
    assert.deepEqual(await posted(page), [], banner);
  }
  // Signed in: the host hides the banner and sends the graph; returns refresh again.
  await hostCall(page, 'window.hideError()');
  await loadGraph(page, sampleStatus());
  await goAwayAndBack(page, 'focus');
  await nextMessage(page);
  assert.deepEqual(await posted(page), REFRESH);
  assert.deepEqual(problems, []);
  await page.context().close();
});
