// What the page sends the host when the portal misbehaves: node actions named like the host's
// own commands, or that would reach the tool as options, never leave the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, loadGraph, shot } from './harness.mjs';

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
