// What the page sends the host when the portal or the user misbehave: node actions named like
// the host's own commands, or that would reach the tool as options, never leave the page; and
// held keys or hurried clicks do not flood the host with commands.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, shot } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// A portal that lists, for one node, every host command in some disguise, and names that
// would be options or hold control characters, next to two honest actions.
const HOSTILE = [
  'commit-all', 'LOGIN', ' pull-all', 'Diff-All ', '\tclone-workspace', 'switch-workspace\n', 'Refresh-Status', 'ready',
  '-rf', '--exec=sh', 'build\u0007', 'te\u0000st', 'fetch', 'run tests',
];

async function hostileGraph(page) {
  await loadGraph(page, { nodes: [{ id: 'evil', name: 'evil', actions: HOSTILE, missing: false, dirty: false }, { id: 'ok', name: 'ok', missing: false, dirty: false }] });
  await page.locator('g.node[data-key="evil"]').click();
}

test('a hostile portal: host commands and option-like or control names are shown disabled with the reason, and never sent', async () => {
  const { page, problems } = await openPage(browser);
  await hostileGraph(page);
  const buttons = await page.$$eval('#details-actions button', (bs) =>
    bs.map((b) => ({ action: b.dataset.action, text: b.textContent, off: b.getAttribute('aria-disabled') === 'true' || b.disabled, title: b.title })),
  );
  assert.deepEqual(buttons.map((b) => b.action), HOSTILE, 'every action is listed');
  for (const b of buttons) {
    const honest = b.action === 'fetch' || b.action === 'run tests';
    assert.equal(b.off, !honest, `${JSON.stringify(b.action)} disabled`);
    if (!honest) assert.match(b.title, /command of the window|would reach the tool as an option|control character/, JSON.stringify(b.action));
  }
  assert.equal(buttons.find((b) => b.action === '\tclone-workspace').title, '"clone-workspace" is a command of the window, not an action of this node; the page does not send it.');
  assert.equal(buttons.find((b) => b.action === 'build\u0007').text, 'build\u2407', 'a control character shows as its picture');
  await shot(page, '13-hostile-actions');
  // Click every refused one, and press Enter and Space on it: nothing is sent.
  await clearPosted(page);
  for (const [i, b] of buttons.entries()) {
    if (!b.off) continue;
    const button = page.locator('#details-actions button').nth(i);
    await button.click({ force: true }); // it is marked disabled, which Playwright would wait out
    await button.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
  }
  assert.deepEqual(await posted(page), []);
  assert.match(await page.locator('#toast').textContent(), /the page does not send it/);
  // Even a script that calls the buttons' handlers cannot send them: the check sits at the send.
  await page.$$eval('#details-actions button[aria-disabled="true"]', (bs) => bs.forEach((b) => b.dispatchEvent(new MouseEvent('click', { bubbles: true }))));
  assert.deepEqual(await posted(page), []);
  // The honest actions still work.
  await page.locator('#details-actions button[data-action="run tests"]').click();
  assert.deepEqual(await posted(page), [{ action: 'run tests', node: 'evil' }]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('the check where a node action is sent stops a refused name even when its button was drawn enabled', async () => {
  const { page, problems } = await openPage(browser);
  // The buttons are drawn while the page's test for names that start with "-" is fooled, so
  // the button of "-rf" comes out enabled: only the check beside the send can stop it then.
  await page.evaluate(() => {
    const startsWith = String.prototype.startsWith;
    window.__unfool = () => {
      String.prototype.startsWith = startsWith;
    };
    String.prototype.startsWith = function (prefix, ...rest) {
      return String(this) === '-rf' && prefix === '-' ? false : startsWith.call(this, prefix, ...rest);
    };
  });
  await loadGraph(page, { nodes: [{ id: 'evil', name: 'evil', actions: ['-rf', 'fetch'], missing: false, dirty: false }] });
  await page.locator('g.node[data-key="evil"]').click();
  const refused = page.locator('#details-actions button[data-action="-rf"]');
  assert.equal(await refused.getAttribute('aria-disabled'), null, 'the button was drawn enabled');
  assert.equal(await refused.isDisabled(), false);
  await page.evaluate(() => window.__unfool());
  await clearPosted(page);
  await refused.click();
  await refused.press('Enter');
  assert.deepEqual(await posted(page), []);
  // The honest action beside it still goes.
  await page.locator('#details-actions button[data-action="fetch"]').click();
  assert.deepEqual(await posted(page), [{ action: 'fetch', node: 'evil' }]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('held keys send a command once, and a command goes again only after its answer', async () => {
  const { page, problems } = await openPage(browser);
  await hostileGraph(page);
  await clearPosted(page);
  const hold = async (key, repeats = 10) => {
    await page.keyboard.down(key);
    for (let i = 0; i < repeats; i++) await page.keyboard.down(key); // what a held key sends
    await page.keyboard.up(key);
  };
  const holdWith = async (modifier, key) => {
    await page.keyboard.down(modifier);
    await hold(key);
    await page.keyboard.up(modifier);
  };
  await hold('F5');
  await holdWith('Alt', 'p');
  await holdWith('Alt', 'd');
  await holdWith('Control', 'r');
  assert.deepEqual(await posted(page), [{ action: 'refresh-status' }, { action: 'pull-all' }, { action: 'diff-all' }]);
  // Pressed again before any answer: nothing, and the toast says why.
  await clearPosted(page);
  await page.keyboard.press('F5');
  await page.locator('#btn-pull').click();
  assert.deepEqual(await posted(page), []);
  assert.equal(await page.locator('#toast').textContent(), 'A pull is still running; the page waits for its answer.');
  // A graph answers the refresh and the pull; the diff waits for its own answer.
  await loadGraph(page, { nodes: [{ id: 'ok', missing: false, dirty: false }] });
  await page.keyboard.press('F5');
  await page.locator('#btn-pull').click();
  await page.locator('#btn-diff').click();
  assert.deepEqual(await posted(page), [{ action: 'refresh-status' }, { action: 'pull-all' }]);
  await hostCall(page, 'window.loadDiff({"nodes":[]})');
  await page.keyboard.press('Escape');
  await clearPosted(page);
  // Enter held on a focused button presses it once.
  await hostCall(page, 'window.showError("answer","",false);window.hideError()');
  await page.locator('#btn-pull').focus();
  await hold('Enter');
  assert.deepEqual(await posted(page), [{ action: 'pull-all' }]);
  // A commit message committed with a held Ctrl+Enter is sent once and kept when held back.
  await clearPosted(page);
  await page.locator('#commit-msg').fill('one');
  await page.locator('#commit-msg').focus();
  await holdWith('Control', 'Enter');
  await page.locator('#commit-msg').fill('two');
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await posted(page), [{ action: 'commit-all', node: 'one' }]);
  assert.equal(await page.locator('#commit-msg').inputValue(), 'two', 'the held-back message stays');
  // A node action stays busy until its result: clicked again, or Enter held, it is not resent.
  await clearPosted(page);
  await page.locator('g.node[data-key="ok"]').click();
  const fetch = page.locator('#details-actions button[data-action="fetch"]');
  await fetch.focus();
  await hold('Enter');
  await fetch.click({ force: true });
  assert.deepEqual(await posted(page), [{ action: 'fetch', node: 'ok' }]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a sign-in that is not answered yet keeps the next token in its field', async () => {
  const { page, problems } = await openPage(browser);
  await clearPosted(page);
  await hostCall(page, 'window.showError("You are not logged in","Paste a token:",true)');
  await page.locator('#token').fill('tok-first');
  await page.keyboard.press('Enter');
  await page.locator('#token').fill('tok-second');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'login', node: 'tok-first' }]);
  assert.equal(await page.locator('#token').inputValue(), 'tok-second');
  assert.equal(await page.locator('#signin-note').textContent(), 'Still signing in; try again in a moment.');
  // The host's answer (the banner again) lets the second one go.
  await hostCall(page, 'window.showError("You are not logged in","The token was refused.",true)');
  await page.keyboard.press('Enter');
  assert.deepEqual((await posted(page)).map((m) => m.node), ['tok-first', 'tok-second']);
  assert.equal(await page.locator('#token').inputValue(), '');
  assert.deepEqual(problems, []);
  await page.context().close();
});
