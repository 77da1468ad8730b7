// What the user does: every toolbar command by button and by key, the workspace picker,
// node selection and actions by mouse and keyboard, Escape, and signing in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, shot, sampleStatus, bigStatus, frames, viewTransform } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

async function ready() {
  const opened = await openPage(browser);
  await clearPosted(opened.page);
  return opened;
}

// The host's answer to any command (the banner, shown and hidden): the page sends a command
// again only after its last one of that kind was answered.
async function answered(page) {
  await hostCall(page, 'window.showError("answer","",false);window.hideError()');
}

test('toolbar buttons and their keys send their commands', async () => {
  const { page, problems } = await ready();
  const cases = [
    [() => page.locator('#btn-refresh').click(), { action: 'refresh-status' }],
    [() => page.keyboard.press('F5'), { action: 'refresh-status' }],
    [() => page.keyboard.press('Alt+r'), { action: 'refresh-status' }],
    [() => page.keyboard.press('Control+r'), { action: 'refresh-status' }],
    [() => page.locator('#btn-pull').click(), { action: 'pull-all' }],
    [() => page.keyboard.press('Alt+p'), { action: 'pull-all' }],
    [() => page.locator('#btn-diff').click(), { action: 'diff-all' }],
    [() => page.keyboard.press('Alt+d'), { action: 'diff-all' }],
    [async () => { await page.locator('#btn-pull').focus(); await page.keyboard.press('Enter'); }, { action: 'pull-all' }],
    [async () => { await page.locator('#btn-diff').focus(); await page.keyboard.press('Space'); }, { action: 'diff-all' }],
  ];
  for (const [act, expected] of cases) {
    await clearPosted(page);
    await answered(page);
    await act();
    assert.deepEqual(await posted(page), [expected], `after ${act}`);
  }
  // Each button names its shortcut.
  for (const id of ['btn-refresh', 'btn-pull', 'btn-commit', 'btn-diff', 'btn-clone', 'btn-workspaces']) {
    assert.match(await page.locator(`#${id}`).getAttribute('title'), /\((F5|Alt\+|Ctrl\+)/);
  }
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('commit sends the message by button or Ctrl+Enter, clears it, and refuses a blank one', async () => {
  const { page, problems } = await ready();
  const field = page.locator('#commit-msg');
  await field.fill('Fix the "quoted" parser \\ edge');
  await page.locator('#btn-commit').click();
  assert.deepEqual(await posted(page), [{ action: 'commit-all', node: 'Fix the "quoted" parser \\ edge' }]);
  assert.equal(await field.inputValue(), '');
  await clearPosted(page);
  await answered(page);
  await page.keyboard.press('Alt+m');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'commit-msg');
  await page.keyboard.type('second');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), []);
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await posted(page), [{ action: 'commit-all', node: 'second' }]);
  await clearPosted(page);
  await field.fill('   ');
  await page.keyboard.press('Control+Enter');
  await page.locator('#btn-commit').click();
  assert.deepEqual(await posted(page), []);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('the workspace picker switches or clones the chosen workspace, by mouse and by keyboard', async () => {
  const { page, problems } = await ready();
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1","name":"Alpha"},{"id":"ws-2","name":"Beta"}]})');
  await hostCall(page, 'window.setWorkspaceDot("ws-2","dirty");');
  await page.locator('#btn-workspaces').click();
  await page.locator('.ws-item[data-id="ws-2"]').click();
  assert.deepEqual(await posted(page), [{ action: 'switch-workspace', node: 'ws-2' }]);
  assert.equal(await page.locator('#ws-panel').isVisible(), false);
  assert.equal(await page.locator('#ws-current').textContent(), 'Beta');
  assert.equal(await page.locator('#ws-current-dot').getAttribute('class'), 'dot dot-dirty');
  await clearPosted(page);
  await answered(page);
  await page.keyboard.press('Alt+n');
  assert.equal(await page.locator('#ws-heading').textContent(), 'Clone a workspace');
  await shot(page, '07-clone-picker');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'clone-workspace', node: 'ws-1' }]);
  await clearPosted(page);
  await answered(page);
  await page.locator('#btn-clone').click();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#ws-panel').isVisible(), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-clone');
  await page.keyboard.press('Alt+w');
  await page.keyboard.press('End');
  await page.keyboard.press('Space');
  assert.deepEqual(await posted(page), [{ action: 'switch-workspace', node: 'ws-2' }]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('selecting a node shows its details; its actions, else fetch and log, send the node id', async () => {
  const { page, problems } = await ready();
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="ui"]').click();
  assert.equal(await page.locator('#details-name').textContent(), 'ui');
  const facts = await page.locator('#details-facts').innerText();
  for (const part of ['libs/ui', 'main', '0 / 3', 'core']) assert.ok(facts.includes(part), `${part} in ${facts}`);
  const actions = await page.$$eval('#details-actions button', (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(actions, ['fetch', 'log']);
  await page.locator('#details-actions button[data-action="log"]').click();
  assert.deepEqual(await posted(page), [{ action: 'log', node: 'ui' }]);
  // A known dep selects that node.
  await page.locator('#details-facts button.dep', { hasText: 'core' }).click();
  assert.equal(await page.locator('#details-name').textContent(), 'core');
  assert.match(await page.locator('g.node[data-key="core"]').getAttribute('class'), /selected/);
  await page.locator('#zoom-fit').click();
  await page.locator('g.node[data-key="app"]').click();
  assert.deepEqual(await page.$$eval('#details-actions button', (bs) => bs.map((b) => b.textContent)), ['fetch', 'log', 'build']);
  await shot(page, '02-details');
  // Escape closes the details panel; clicking empty space deselects.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#details').isVisible(), false);
  await page.locator('g.node[data-key="app"]').click();
  await page.mouse.click(450, 500);
  assert.equal(await page.locator('#details').isVisible(), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

/** The dependency edges at `key` in a status whose ids are unique: repeats and self references left out. */
function degreeOf(status, key) {
  const ids = new Set(status.nodes.map((n) => n.id));
  let count = 0;
  for (const n of status.nodes) {
    for (const dep of new Set(n.deps)) {
      if (dep !== n.id && ids.has(dep) && (n.id === key || dep === key)) count++;
    }
  }
  return count;
}

test('a selected node lights its edges, in and out, and only those; in a small drawing and in one made across frames', async () => {
  const big = bigStatus(1000);
  const cases = [
    // [status, keys selected in turn (null: one in the middle of the view)]
    [sampleStatus(), ['core', 'app', 'docs']],
    [big, [null]],
  ];
  for (const [status, keys] of cases) {
    const { page, problems } = await ready();
    await loadGraph(page, status);
    for (const wanted of keys) {
      const key = wanted || await page.evaluate(() => {
        const view = document.getElementById('graph').getBoundingClientRect();
        const mid = (r) => [(r.left + r.right) / 2, (r.top + r.bottom) / 2];
        const [cx, cy] = mid(view);
        const boxes = [...document.querySelectorAll('g.node')].filter((g) => g.querySelector('text.name'));
        const distance = (g) => Math.hypot(mid(g.getBoundingClientRect())[0] - cx, mid(g.getBoundingClientRect())[1] - cy);
        return boxes.sort((a, b) => distance(a) - distance(b))[0].dataset.key;
      });
      await page.locator(`g.node[data-key="${key}"]`).click();
      await frames(page);
      const lit = await page.locator('path.edge.lit').count();
      assert.ok(degreeOf(status, key) > 0, `${key} has edges`);
      assert.equal(lit, degreeOf(status, key), `edges lit with ${key} selected`);
    }
    assert.deepEqual(problems, []);
    await page.context().close();
  }
});

test('the graph works from the keyboard: Tab in, arrows move, Enter selects and reaches the actions', async () => {
  const { page, problems } = await ready();
  await loadGraph(page, sampleStatus());
  await page.locator('#btn-workspaces').focus();
  await page.keyboard.press('Tab');
  const focused = () => page.evaluate(() => document.activeElement.dataset && document.activeElement.dataset.key);
  assert.equal(await focused(), 'app');
  assert.equal(await page.locator('g.node[tabindex="0"]').count(), 1);
  await page.keyboard.press('ArrowRight');
  assert.ok(['ui', 'tools', 'docs'].includes(await focused()));
  await page.keyboard.press('ArrowRight');
  assert.equal(await focused(), 'core');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#details-name').textContent(), 'core');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.action), 'fetch');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'fetch', node: 'core' }]);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#details').isVisible(), false);
  assert.equal(await focused(), 'core');
  // Zoom keys change the view transform.
  const transform = () => viewTransform(page);
  const before = await transform();
  await page.keyboard.press('+');
  await frames(page);
  assert.notEqual(await transform(), before);
  await page.keyboard.press('0');
  await frames(page);
  assert.equal(await transform(), before);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('sign-in: masked token, Enter or the button sends it, and no trace of it stays in the page', async () => {
  const { page, problems } = await ready();
  const token = 'tok-SECRET-1234567890';
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'token');
  assert.equal(await page.locator('#token').getAttribute('type'), 'password');
  for (const submit of [() => page.keyboard.press('Enter'), () => page.locator('#signin-btn').click()]) {
    await clearPosted(page);
    await page.locator('#token').fill(token);
    // The sign-in banner stays; the first sign-in is answered before the second.
    await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
    await submit();
    assert.deepEqual(await posted(page), [{ action: 'login', node: token }]);
    assert.equal(await page.locator('#token').inputValue(), '');
    const traces = await page.evaluate((t) => {
      const inputs = [...document.querySelectorAll('input')].filter((i) => i.value.includes(t));
      return { html: document.documentElement.outerHTML.includes(t), inputs: inputs.length };
    }, token);
    assert.deepEqual(traces, { html: false, inputs: 0 });
  }
  // The banner shown again while a token is being typed keeps it; an empty token is not sent.
  await page.locator('#token').fill('partial');
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  assert.equal(await page.locator('#token').inputValue(), 'partial');
  await hostCall(page, 'window.showError("No workspace cloned here","Use + Clone workspace, or run the app in a folder that is already cloned.",false)');
  assert.equal(await page.locator('#token').inputValue(), '');
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  await clearPosted(page);
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), []);
  // Escape dismisses the banner.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#banner').isVisible(), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('Escape closes the topmost panel first: picker, then diff, then details', async () => {
  const { page, problems } = await ready();
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="core"]').click();
  await hostCall(page, 'window.loadDiff({"nodes":[{"id":"core","files":[{"path":"a","status":"modified","patch":"+x"}]}]})');
  await page.keyboard.press('Alt+w');
  const open = () => page.evaluate(() => ['ws-panel', 'diff-panel', 'details'].filter((id) => !document.getElementById(id).hidden));
  assert.deepEqual(await open(), ['ws-panel', 'diff-panel', 'details']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), ['diff-panel', 'details']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), ['details']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), []);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('find: / focuses the field, matches dim the rest, Enter selects the first match', async () => {
  const { page, problems } = await ready();
  await loadGraph(page, sampleStatus());
  await page.locator('#btn-pull').focus();
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'find');
  await page.keyboard.type('release');
  assert.equal(await page.locator('#find-count').textContent(), '1 found');
  assert.equal(await page.locator('g.node.dim').count(), 4);
  await shot(page, '11-find');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#details-name').textContent(), 'core');
  await page.locator('#find').focus();
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#find').inputValue(), '');
  assert.equal(await page.locator('g.node.dim').count(), 0);
  assert.equal(await page.locator('#details').isVisible(), true, 'the first Escape only clears the field');
  assert.deepEqual(await posted(page), []);
  assert.deepEqual(problems, []);
  await page.context().close();
});
