// The functions the host calls in the page, written as the host writes them, and the result
// message it posts; plus the shapes of JSON the page must survive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, shot, sampleStatus, frames } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

async function fresh() {
  return openPage(browser);
}

const nodeTexts = (page) =>
  page.$$eval('g.node', (gs) =>
    gs.map((g) => ({
      key: g.dataset.key,
      cls: g.getAttribute('class'),
      text: [...g.querySelectorAll('text')].map((t) => t.textContent).join('|'),
    })),
  );

test('posts "ready" exactly once, as a JSON string', async () => {
  const { page, problems } = await fresh();
  await page.waitForTimeout(200);
  const raw = await page.evaluate(() => window.__posted.slice());
  assert.deepEqual(raw, ['{"action":"ready"}']);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('loadGraph draws a box per node coloured by state, with name, branch, ahead/behind and dep edges', async () => {
  const { page, problems } = await fresh();
  const status = sampleStatus();
  await page.evaluate(
    (s) => new Promise((done) => {
      window.addEventListener('skelmar:graph-drawn', () => done(), { once: true });
      (0, eval)(s);
    }),
    `window.loadGraph(${JSON.stringify(status)})`,
  );
  const nodes = await nodeTexts(page);
  assert.equal(nodes.length, 5);
  const by = Object.fromEntries(nodes.map((n) => [n.key, n]));
  assert.match(by.app.cls, /state-dirty/);
  assert.match(by.core.cls, /state-clean/);
  assert.match(by.docs.cls, /state-missing/);
  assert.match(by.app.text, /^app\|main\|dirty\|↑2$/);
  assert.match(by.ui.text, /^ui\|main\|\|↓3$/);
  assert.match(by.tools.text, /^tools\|feature\/.*\|error\|↑1 ↓1$/);
  assert.equal(await page.locator('path.edge').count(), 5);
  assert.equal(await page.locator('#count-dirty').textContent(), '2');
  assert.equal(await page.locator('#count-missing').textContent(), '1');
  assert.equal(await page.locator('#ws-title').textContent(), 'demo');
  assert.equal(await page.locator('#ws-current').textContent(), 'ws-demo');
  await page.locator('g.node[data-key="tools"]').click();
  assert.equal(await page.locator('#details dd.error').textContent(), 'fatal: bad object HEAD');
  await page.keyboard.press('Escape');
  await shot(page, '01-graph');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a hostile node name is shown as text and runs nothing', async () => {
  const { page, problems } = await fresh();
  const evil = '<img src=x onerror=alert(1)>';
  await page.evaluate(() => {
    window.__alerted = false;
    window.alert = () => {
      window.__alerted = true;
    };
  });
  await loadGraph(page, {
    workspace: evil,
    nodes: [{ id: evil, name: evil, branch: '<b>x</b>', path: '"><script>alert(2)</script>', deps: [evil], actions: [evil], dirty: true, missing: false }],
  });
  await hostCall(page, `window.loadWorkspaces({"workspaces":[{"id":${JSON.stringify(evil)}}]})`);
  await hostCall(page, `window.showError(${JSON.stringify(evil)},"<i>m</i>",false)`);
  await hostCall(page, `window.loadDiff({"nodes":[{"id":${JSON.stringify(evil)},"files":[{"path":"<svg onload=alert(3)>","status":"modified","patch":"+<img src=y onerror=alert(4)>"}]}]})`);
  await page.locator('#diff-close').click();
  await page.locator('g.node').click();
  await page.waitForTimeout(200);
  assert.match(await page.locator('g.node text.name').textContent(), /^<img src=x/);
  assert.equal(await page.locator('g.node title').textContent(), evil);
  assert.equal(await page.locator('#details-name').textContent(), evil);
  assert.equal(await page.locator('#banner-title').textContent(), evil);
  assert.equal(await page.locator('#ws-title').textContent(), evil);
  assert.equal(await page.locator('img, [onerror], [onload], #banner i, #details b, #diff-scroller img').count(), 0);
  assert.equal(await page.evaluate(() => window.__alerted), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('loadWorkspaces lists workspaces with unknown dots; one script of setWorkspaceDot calls paints them', async () => {
  const { page, problems } = await fresh();
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1","name":"Alpha"},{"id":"ws-2"},{"id":"ws \\"q\\" \\\\ 3"},{"name":"no id"},"text",7]})');
  await page.locator('#btn-workspaces').click();
  const dots = () => page.$$eval('.ws-item', (items) => items.map((i) => [i.dataset.id, i.querySelector('.dot').className]));
  assert.deepEqual(await dots(), [
    ['ws-1', 'dot dot-unknown'],
    ['ws-2', 'dot dot-unknown'],
    ['ws "q" \\ 3', 'dot dot-unknown'],
  ]);
  await hostCall(page, 'window.setWorkspaceDot("ws-1","clean");window.setWorkspaceDot("ws-2","dirty");window.setWorkspaceDot("ws \\"q\\" \\\\ 3","missing");window.setWorkspaceDot("nope","clean");');
  assert.deepEqual(await dots(), [
    ['ws-1', 'dot dot-clean'],
    ['ws-2', 'dot dot-dirty'],
    ['ws "q" \\ 3', 'dot dot-missing'],
  ]);
  await shot(page, '04-workspaces');
  // A new list starts again from unknown.
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1"}]})');
  assert.deepEqual(await dots(), [['ws-1', 'dot dot-unknown']]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('showError and hideError as the host writes them', async () => {
  const { page, problems } = await fresh();
  await hostCall(page, 'window.showError("No workspace cloned here","Use + Clone workspace, or run the app in a folder that is already cloned.",false)');
  assert.equal(await page.locator('#banner').isVisible(), true);
  assert.equal(await page.locator('#banner-title').textContent(), 'No workspace cloned here');
  assert.equal(await page.locator('#signin').isVisible(), false);
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  assert.equal(await page.locator('#banner-message').textContent(), 'Paste a `manifest:read` token from the portal to sign in:');
  assert.equal(await page.locator('#token').getAttribute('type'), 'password');
  assert.equal(await page.locator('#token').isVisible(), true);
  await shot(page, '03-signin');
  await hostCall(page, 'window.hideError()');
  assert.equal(await page.locator('#banner').isVisible(), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('loadDiff shows files per node with added and removed lines coloured', async () => {
  const { page, problems } = await fresh();
  const diff = {
    nodes: [
      { id: 'app', files: [{ path: 'src/main.c', status: 'modified', patch: '@@ -1,3 +1,3 @@\n int a;\n-int b;\n+int c;\n' }] },
      { id: 'core', files: [{ path: 'README', status: 'added', patch: '+hello\n+world\n' }, { path: 'gone.txt', status: 'deleted', patch: '' }] },
      { id: 'docs', error: 'cannot read the index', files: [{ path: 'b.md', old_path: 'a.md', status: 'renamed', patch: '' }] },
    ],
  };
  await hostCall(page, `window.loadDiff(${JSON.stringify(diff)})`);
  await frames(page);
  const rows = await page.$$eval('#diff-scroller .row', (rs) => rs.map((r) => [r.className.replace('row ', ''), r.textContent]));
  assert.deepEqual(rows, [
    ['r-node', 'app'],
    ['r-file', 'modifiedsrc/main.c+1 −1'],
    ['l-hunk', '@@ -1,3 +1,3 @@'],
    ['l-ctx', ' int a;'],
    ['l-del', '-int b;'],
    ['l-add', '+int c;'],
    ['r-node', 'core'],
    ['r-file', 'addedREADME+2 −0'],
    ['l-add', '+hello'],
    ['l-add', '+world'],
    ['r-file', 'deletedgone.txt+0 −0'],
    ['l-note', '(no patch text)'],
    ['r-node', 'docs'],
    ['l-error', 'error: cannot read the index'],
    ['r-file', 'renameda.md → b.md+0 −0'],
    ['l-note', '(no patch text)'],
  ]);
  assert.equal(await page.locator('#diff-summary').textContent(), '4 files');
  const colours = await page.$$eval('#diff-scroller .l-add, #diff-scroller .l-del', (rs) => rs.map((r) => getComputedStyle(r).color));
  assert.notEqual(colours[0], colours[1]);
  await shot(page, '05-diff');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a node action shows busy until its own result message arrives', async () => {
  const { page, problems } = await fresh();
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="app"]').click();
  await clearPosted(page);
  await page.locator('#details-actions button[data-action="build"]').click();
  assert.deepEqual(await posted(page), [{ action: 'build', node: 'app' }]);
  const app = page.locator('g.node[data-key="app"]');
  assert.match(await app.getAttribute('class'), /busy/);
  assert.equal(await page.locator('#details-actions button[data-action="build"]').isDisabled(), true);
  await shot(page, '06-busy');
  // Results for another node or action, and noise, leave it busy.
  for (const data of [
    '{"type":"result","node":"ui","action":"build","ok":true}',
    '{"type":"result","node":"app","action":"fetch","ok":true}',
    'not json',
    '[1,2]',
    'null',
    '{"type":"other","node":"app","action":"build"}',
  ]) {
    await page.evaluate((d) => window.__post(d), data);
  }
  assert.match(await app.getAttribute('class'), /busy/);
  await page.evaluate(() => window.__post('{"type":"result","node":"app","action":"build","ok":true}'));
  assert.doesNotMatch(await app.getAttribute('class'), /busy/);
  assert.equal(await page.locator('#details-actions button[data-action="build"]').isDisabled(), false);
  assert.match(await app.locator('text.meta').textContent(), /main/);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a busy action belongs to the workspace it was started in', async () => {
  const { page, problems } = await fresh();
  const inWorkspace = (id) => ({ ...sampleStatus(), workspace: { id, name: id } });
  await loadGraph(page, inWorkspace('ws-1'));
  await page.locator('g.node[data-key="app"]').click();
  await page.locator('#details-actions button[data-action="build"]').click();
  const app = page.locator('g.node[data-key="app"]');
  const button = page.locator('#details-actions button[data-action="build"]');
  assert.match(await app.getAttribute('class'), /busy/);
  // Another workspace with a node of the same id, and the same shape: not busy there.
  await loadGraph(page, inWorkspace('ws-2'));
  assert.doesNotMatch(await app.getAttribute('class'), /busy/);
  assert.doesNotMatch(await app.locator('text.meta').textContent(), /running/);
  assert.equal(await button.isDisabled(), false);
  // Back in the first, it still runs, until its result comes.
  await loadGraph(page, inWorkspace('ws-1'));
  assert.match(await app.getAttribute('class'), /busy/);
  assert.equal(await button.isDisabled(), true);
  await loadGraph(page, inWorkspace('ws-2'));
  await page.evaluate(() => window.__post('{"type":"result","node":"app","action":"build","ok":true}'));
  await loadGraph(page, inWorkspace('ws-1'));
  assert.doesNotMatch(await app.getAttribute('class'), /busy/);
  assert.equal(await button.isDisabled(), false);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a name of 10,000 characters: the details heading stays a few lines high, the whole name still its text and tooltip', async () => {
  const { page, problems } = await fresh();
  const name = 'n'.repeat(5000) + ' ' + 'm'.repeat(4999);
  await loadGraph(page, { nodes: [{ id: 'long', name }] });
  await page.locator('g.node').click();
  const heading = page.locator('#details-name');
  const { height } = await heading.boundingBox();
  assert.ok(height < 80, `heading ${height} px high`);
  assert.equal(await heading.textContent(), name);
  assert.equal(await heading.getAttribute('title'), name);
  assert.ok(await page.locator('#details-actions button').first().isVisible(), 'the actions are still in reach');
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a node with a quote and backslash in its id round-trips through the result message', async () => {
  const { page, problems } = await fresh();
  const id = 'we"ird\\node';
  await loadGraph(page, { nodes: [{ id, missing: false, dirty: false }] });
  await page.locator('g.node').click();
  await clearPosted(page);
  await page.locator('#details-actions button[data-action="fetch"]').click();
  assert.deepEqual(await posted(page), [{ action: 'fetch', node: id }]);
  // The host escapes by the JSON rules: "we\"ird\\node".
  await page.evaluate(() => window.__post('{"type":"result","node":"we\\"ird\\\\node","action":"fetch","ok":true}'));
  assert.doesNotMatch(await page.locator('g.node').getAttribute('class'), /busy/);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('any JSON shape: missing members, wrong types, empty objects and nulls never break the page', async () => {
  const { page, problems } = await fresh();
  const cases = [
    ['loadGraph', 'undefined'],
    ['loadGraph', 'null'],
    ['loadGraph', '{}'],
    ['loadGraph', '[]'],
    ['loadGraph', '"text"'],
    ['loadGraph', '{"nodes":null}'],
    ['loadGraph', '{"nodes":{}}'],
    ['loadGraph', '{"nodes":[null,1,"x",[],{}]}'],
    ['loadGraph', '{"nodes":[{"id":5,"name":null,"branch":{},"ahead":"3","behind":[],"deps":"core","actions":null,"missing":"yes","dirty":1}]}'],
    ['loadGraph', '{"nodes":[{"id":"a","deps":["a","b",null,{"id":"c"}],"actions":[1,null,{}]},{"id":"a"},{"id":"c","deps":["a"]},{"id":"d","deps":["e"]},{"id":"e","deps":["d"]}]}'],
    ['loadWorkspaces', 'null'],
    ['loadWorkspaces', '{}'],
    ['loadWorkspaces', '{"workspaces":"x"}'],
    ['loadWorkspaces', '{"workspaces":[null,{"id":null},{"id":{}},{"id":3}]}'],
    ['loadDiff', 'null'],
    ['loadDiff', '{}'],
    ['loadDiff', '{"nodes":7}'],
    ['loadDiff', '{"nodes":[null,{},{"files":null},{"id":1,"files":[null,{},{"path":3,"patch":{}}]}]}'],
    ['setWorkspaceDot', ''],
    ['setWorkspaceDot', 'null,null'],
    ['setWorkspaceDot', '"ws","purple"'],
    ['showError', ''],
    ['showError', 'null,{},"yes"'],
    ['hideError', '1,2,3'],
  ];
  for (const [fn, args] of cases) {
    const script = `window.${fn}(${args})`;
    if (fn === 'loadGraph') {
      await page.evaluate(
        (s) => new Promise((done) => {
          window.addEventListener('skelmar:graph-drawn', () => done(), { once: true });
          (0, eval)(s);
        }),
        script,
      );
    } else {
      await hostCall(page, script);
    }
  }
  await page.locator('#diff-close').click();
  // The last graph: "a", its duplicate, "c", and the cycle d <-> e all drawn.
  assert.deepEqual((await nodeTexts(page)).map((n) => n.key), ['a', 'a (2)', 'c', 'd', 'e']);
  assert.equal(await page.locator('path.edge').count(), 4);
  // The page still works afterwards.
  await loadGraph(page, sampleStatus());
  assert.equal(await page.locator('g.node').count(), 5);
  assert.deepEqual(problems, []);
  await page.context().close();
});

// The host hands each JSON block over as JSON.parse("...") of a script string literal; the
// older form was the block itself as an object literal, where "__proto__" sets the prototype.
test('members named __proto__, constructor or toString are data, in either form the host writes', async () => {
  const { page, problems } = await fresh();
  const block =
    '{"__proto__":{"nodes":[{"id":"ghost"}],"workspace":{"name":"ghost"}},"nodes":[' +
    '{"id":"__proto__","name":"constructor","deps":["toString"],"dirty":false,"missing":false,"__proto__":{"dirty":true,"missing":true,"actions":["commit-all"]}},' +
    '{"id":"toString","deps":["constructor"],"missing":false,"dirty":true},' +
    '{"id":"constructor","name":"hasOwnProperty","actions":["__proto__","valueOf"],"missing":false,"dirty":false}]}';
  const asLiteral = (s) => JSON.stringify(s); // a script string literal of the block
  for (const script of [`window.loadGraph(JSON.parse(${asLiteral(block)}))`, `window.loadGraph(${block})`]) {
    await page.evaluate(
      (s) => new Promise((done) => {
        window.addEventListener('skelmar:graph-drawn', () => done(), { once: true });
        (0, eval)(s);
      }),
      script,
    );
    const nodes = await nodeTexts(page);
    assert.deepEqual(nodes.map((n) => n.key), ['__proto__', 'toString', 'constructor'], script.slice(0, 40));
    assert.match(nodes[0].cls, /state-clean/, 'the node\'s own "__proto__" member is not read');
    assert.match(nodes[1].cls, /state-dirty/);
    assert.equal(await page.locator('path.edge').count(), 2, '__proto__ -> toString, toString -> constructor (by id)');
    assert.equal(await page.locator('#ws-title').textContent(), 'Skelmar', 'no workspace from a prototype');
  }
  await page.locator('g.node[data-key="constructor"]').click();
  assert.deepEqual(await page.$$eval('#details-actions button', (bs) => bs.map((b) => b.textContent)), ['__proto__', 'valueOf']);
  await page.locator('g.node[data-key="__proto__"]').click();
  assert.deepEqual(await page.$$eval('#details-actions button', (bs) => bs.map((b) => b.textContent)), ['fetch', 'log']);
  const lists = [
    `window.loadWorkspaces(JSON.parse(${asLiteral('{"__proto__":{"workspaces":[{"id":"ghost"}]},"workspaces":[{"id":"constructor","__proto__":{"name":"ghost"}},{"id":"__proto__","name":"toString"}]}')}))`,
    `window.loadDiff(JSON.parse(${asLiteral('{"__proto__":{"files":[{"path":"ghost"}]},"nodes":[{"id":"toString","files":[{"path":"valueOf","status":"modified","patch":"+x","__proto__":{"truncated":true}}]}]}')}))`,
  ];
  for (const script of lists) await hostCall(page, script);
  await frames(page);
  assert.deepEqual(
    await page.$$eval('#diff-scroller .row', (rs) => rs.map((r) => r.textContent)),
    ['toString', 'modifiedvalueOf+1 −0', '+x'],
  );
  await page.locator('#diff-close').click();
  await page.locator('#btn-workspaces').click();
  assert.deepEqual(await page.$$eval('.ws-item', (items) => items.map((i) => [i.dataset.id, i.querySelector('.ws-name').textContent])), [
    ['constructor', 'constructor'],
    ['__proto__', 'toString'],
  ]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a result with "ok": false ends the busy state and says the action did not run', async () => {
  const { page, problems } = await fresh();
  await loadGraph(page, sampleStatus());
  await page.locator('g.node[data-key="app"]').click();
  for (const action of ['build', 'fetch']) await page.locator(`#details-actions button[data-action="${action}"]`).click();
  const app = page.locator('g.node[data-key="app"]');
  assert.match(await app.getAttribute('class'), /busy/);
  await page.evaluate(() => window.__post('{"type":"result","node":"app","action":"build","ok":false}'));
  assert.equal(await page.locator('#toast').textContent(), 'build did not run on app');
  assert.equal(await page.locator('#details-actions button[data-action="build"]').isDisabled(), false);
  assert.match(await app.getAttribute('class'), /busy/, 'fetch still runs');
  await page.evaluate(() => window.__post(JSON.stringify({ type: 'result', node: 'app', action: 'fetch', ok: true })));
  assert.equal(await page.locator('#toast').textContent(), 'fetch on app finished');
  assert.doesNotMatch(await app.getAttribute('class'), /busy/);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('a file whose patch the tool cut at 1 MiB says so', async () => {
  const { page, problems } = await fresh();
  const mib = `+${'x'.repeat(99)}\n`.repeat(1024 * 1024 / 100);
  const diff = {
    nodes: [
      { id: 'app', files: [{ path: 'big.bin.txt', status: 'added', patch: mib, truncated: true }, { path: 'small.c', status: 'modified', patch: '+y\n', truncated: false }] },
      { id: 'core', files: [{ path: 'odd.txt', status: 'added', patch: '+z\n', truncated: 'true' }] },
    ],
  };
  await hostCall(page, `window.loadDiff(JSON.parse(${JSON.stringify(JSON.stringify(diff))}))`);
  await frames(page);
  const rows = await page.$$eval('#diff-scroller .row', (rs) => rs.slice(0, 3).map((r) => [r.className.replace('row ', ''), r.textContent]));
  assert.deepEqual(rows, [
    ['r-node', 'app'],
    ['r-file', `addedbig.bin.txt+${mib.length / 101} −0`],
    ['l-note', 'file too large; first 1 MiB shown'],
  ]);
  // Only a true "truncated" says so.
  await page.locator('#diff-scroller').evaluate((s) => {
    s.scrollTop = s.scrollHeight;
  });
  await frames(page);
  const notes = await page.$$eval('#diff-scroller .l-note', (rs) => rs.map((r) => r.textContent));
  assert.deepEqual(notes, []);
  assert.deepEqual((await page.$$eval('#diff-scroller .row', (rs) => rs.map((r) => r.textContent))).slice(-6), ['+' + 'x'.repeat(99), 'small.c'.replace(/^/, 'modified') + '+1 −0', '+y', 'core', 'addedodd.txt+1 −0', '+z']);
  await shot(page, '12-diff-truncated');
  assert.deepEqual(problems, []);
  await page.context().close();
});
