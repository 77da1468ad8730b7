// The workspace in view: a refresh, by the button or on return, refreshes the workspace on
// screen; Pull, Commit, Diff and node actions, which work on the folder's own workspace, are
// held back while another one is on screen, saying how to go back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, sampleStatus, goAwayAndBack, shot } from './harness.mjs';
import { WorkspaceInView } from '../src/workspace-in-view.js';
import { QUIET_MS } from '../src/return-refresh.js';

test('which workspace is the folder\'s own, and which is on screen, from what was asked and what came', () => {
  // Each case: the steps, then [the folder's own, the one on screen ('' for the own)].
  const cases = [
    ['the first status is the folder\'s own', [['shown', 'f']], ['f', '']],
    ['a switch puts another on screen', [['shown', 'f'], ['switched', 'b'], ['shown', 'b']], ['f', 'b']],
    ['a switch to the own one is none', [['shown', 'f'], ['switched', 'f'], ['shown', 'f']], ['f', '']],
    ['a pull\'s refresh brings the own one back', [['shown', 'f'], ['switched', 'b'], ['shown', 'b'], ['shown', 'f']], ['f', '']],
    ['a clone where there was none is the own one', [['cloned', 'c'], ['shown', 'c']], ['c', '']],
    ['a clone beside the own one is only shown', [['shown', 'f'], ['cloned', 'c'], ['shown', 'c']], ['f', 'c']],
    ['a status without an id changes nothing', [['shown', 'f'], ['switched', 'b'], ['shown', '']], ['f', 'b']],
  ];
  for (const [name, steps, [home, onScreen]] of cases) {
    const view = new WorkspaceInView();
    for (const [step, id] of steps) view[step](id);
    assert.deepEqual([view.folderId, view.viewId], [home, onScreen], name);
    assert.deepEqual(view.refreshMessage(), onScreen ? ['switch-workspace', onScreen] : ['refresh-status'], name);
  }
});

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const LIST = 'window.loadWorkspaces({"workspaces":[{"id":"ws-demo","name":"demo"},{"id":"ws-2","name":"Beta"}]})';
const beta = () => ({ ...sampleStatus(), workspace: { id: 'ws-2', name: 'Beta', path: '/home/user/beta' } });

/** The folder's own workspace on screen, then Beta picked in the list and shown. */
async function betaInView() {
  const opened = await openPage(browser);
  const { page } = opened;
  await hostCall(page, LIST);
  await loadGraph(page, sampleStatus());
  await clearPosted(page);
  await page.keyboard.press('Alt+w');
  await page.locator('.ws-item[data-id="ws-2"]').click();
  assert.deepEqual(await posted(page), [{ action: 'switch-workspace', node: 'ws-2' }]);
  await loadGraph(page, beta());
  await clearPosted(page);
  return opened;
}

test('Refresh, by the button, a key or a return, refreshes the workspace on screen; "Back" brings the folder\'s own', async () => {
  const { page, problems } = await betaInView();
  const SWITCH = [{ action: 'switch-workspace', node: 'ws-2' }];
  await page.locator('#btn-refresh').click();
  assert.deepEqual(await posted(page), SWITCH, 'not the folder\'s own');
  await loadGraph(page, beta());
  assert.equal(await page.locator('#ws-current').textContent(), 'Beta', 'the picker and the graph agree');
  await clearPosted(page);
  await page.keyboard.press('F5');
  assert.deepEqual(await posted(page), SWITCH);
  await loadGraph(page, beta());
  await page.waitForTimeout(QUIET_MS + 300);
  await clearPosted(page);
  await goAwayAndBack(page, 'focus');
  assert.deepEqual(await posted(page), SWITCH, 'on return');
  await loadGraph(page, beta());

  await clearPosted(page);
  await page.locator('#view-back').click();
  assert.deepEqual(await posted(page), [{ action: 'refresh-status' }]);
  await loadGraph(page, sampleStatus());
  assert.equal(await page.locator('#view-note').isVisible(), false);
  assert.equal(await page.locator('#ws-current').textContent(), 'demo');
  await clearPosted(page);
  await page.locator('#btn-refresh').click();
  assert.deepEqual(await posted(page), [{ action: 'refresh-status' }]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('while another workspace is on screen, Pull, Commit, Diff and node actions are held back, saying how to go back', async () => {
  const { page, problems } = await betaInView();
  assert.equal(await page.locator('#view-note').innerText(), 'Showing Beta. Pull, Commit, Diff and node actions work on demo.\nBack to demo');
  await shot(page, '15-another-workspace-in-view');
  await page.locator('#commit-msg').fill('work in progress');
  // Playwright takes aria-disabled for disabled; a user's click still reaches the button.
  const tries = [
    ['Pull', () => page.locator('#btn-pull').click({ force: true })],
    ['Pull', () => page.keyboard.press('Alt+p')],
    ['Commit', () => page.locator('#btn-commit').click({ force: true })],
    ['Commit', async () => { await page.locator('#commit-msg').focus(); await page.keyboard.press('Control+Enter'); }],
    ['Diff', () => page.locator('#btn-diff').click({ force: true })],
    ['Diff', () => page.keyboard.press('Alt+d')],
  ];
  for (const [verb, act] of tries) {
    await act();
    const why = `${verb} works on demo, not on Beta. Go back to it first: “Back to demo”, or Workspaces (Alt+W).`;
    assert.equal(await page.locator('#toast').textContent(), why);
    const button = page.locator(`#btn-${verb.toLowerCase()}`);
    assert.equal(await button.getAttribute('aria-disabled'), 'true');
    assert.equal(await button.getAttribute('title'), why);
  }
  // A node action too: the host runs it in the folder's own workspace.
  await page.locator('g.node[data-key="ui"]').click();
  await page.locator('#details-actions button[data-action="log"]').click();
  assert.match(await page.locator('#toast').textContent(), /^log works on demo, not on Beta\./);
  assert.doesNotMatch(await page.locator('g.node[data-key="ui"]').getAttribute('aria-label'), /running/);
  assert.deepEqual(await posted(page), [], 'nothing sent');
  assert.equal(await page.locator('#commit-msg').inputValue(), 'work in progress', 'the message is kept');

  // Back on the folder's own workspace (picked in the list this time), they work again.
  await page.keyboard.press('Alt+w');
  await page.locator('.ws-item[data-id="ws-demo"]').click();
  assert.equal(await page.locator('#view-note').isVisible(), false);
  await loadGraph(page, sampleStatus());
  await clearPosted(page);
  await page.locator('#btn-commit').click();
  assert.deepEqual(await posted(page), [{ action: 'commit-all', node: 'work in progress' }]);
  for (const verb of ['pull', 'commit', 'diff']) {
    assert.equal(await page.locator(`#btn-${verb}`).getAttribute('aria-disabled'), null);
    assert.match(await page.locator(`#btn-${verb}`).getAttribute('title'), /\((Alt|Ctrl)\+/);
  }
  assert.deepEqual(problems, []);
  await page.context().close();
});
