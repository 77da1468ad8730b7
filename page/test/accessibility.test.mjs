// Accessibility: axe-core finds no serious or critical fault in any main state of the page,
// every node's accessible name starts with the text its box shows, and a keyboard alone
// reaches every command, walks the graph, runs a node's action and comes back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, posted, clearPosted, hostCall, loadGraph, sampleStatus, bigStatus, frames, axeFaults, shot } from './harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

/** Each node box whose accessible name does not start with the texts it shows. */
function misnamed(page) {
  return page.$$eval('g.node', (gs) =>
    gs
      .map((g) => {
        const shown = [...g.querySelectorAll('text')].map((t) => t.textContent).filter((t) => t !== '').join(' ');
        return { key: g.dataset.key, shown, label: g.getAttribute('aria-label') || '' };
      })
      .filter((n) => !n.label.startsWith(n.shown) || n.label === ''),
  );
}

test('no serious or critical axe-core fault in the graph, details (also beside a box they cut), sign-in banner, diff, clone picker and workspace list', async () => {
  const { page, problems } = await openPage(browser);
  const status = sampleStatus();
  status.nodes.push({ id: 'lib/a-node-with-a-name-longer-than-its-box', deps: ['core'], missing: false, dirty: true, actions: ['fetch', 'commit-all', '-x'] });
  status.nodes.push({ id: 'b', name: 'core', deps: ['app'], missing: true, dirty: false });
  await loadGraph(page, status);
  const states = {};
  states.graph = await axeFaults(page);
  await page.locator('g.node[data-key="lib/a-node-with-a-name-longer-than-its-box"]').click();
  states['details with refused actions'] = await axeFaults(page);
  await page.locator('#details-actions button[data-action="fetch"]').click();
  states['details with a busy action'] = await axeFaults(page);
  // A not-cloned node whose name is not its id, its box cut by the open details panel: what
  // stays in sight of it is still how its name begins.
  const cut = await page.evaluate(() => {
    const box = document.querySelector('g.node[data-key="b"]').getBoundingClientRect();
    const edge = document.querySelector('#graph').getBoundingClientRect().right;
    return { x: box.left, y: box.top + box.height / 2, dx: edge - (box.left + box.width / 3) };
  });
  const graphBox = await page.locator('#graph').boundingBox();
  await page.mouse.move(graphBox.x + 20, cut.y);
  await page.mouse.down();
  await page.mouse.move(graphBox.x + 20 + cut.dx / 2, cut.y, { steps: 2 });
  await page.mouse.move(graphBox.x + 20 + cut.dx, cut.y, { steps: 2 });
  await page.mouse.up();
  await frames(page);
  const straddles = await page.evaluate(() => {
    const box = document.querySelector('g.node[data-key="b"]').getBoundingClientRect();
    const edge = document.querySelector('#graph').getBoundingClientRect().right;
    return box.left < edge - 20 && box.right > edge + 20;
  });
  assert.ok(straddles, 'the box of b is cut by the details panel');
  assert.ok(await page.locator('#details').isVisible());
  states['details beside a cut box'] = await axeFaults(page);
  await page.keyboard.press('Escape');
  await hostCall(page, 'window.showError("You are not logged in","Paste a `manifest:read` token from the portal to sign in:",true)');
  states['sign-in banner'] = await axeFaults(page);
  await hostCall(page, 'window.showError("No workspace cloned here","Use + Clone workspace, or run the app in a folder that is already cloned.",false)');
  states['error banner'] = await axeFaults(page);
  await hostCall(page, 'window.hideError()');
  await hostCall(page, `window.loadDiff(${JSON.stringify({ nodes: [{ id: 'app', files: [{ path: 'src/main.c', status: 'modified', patch: '@@ -1 +1 @@\n-a\n+b\n' }, { path: 'big.txt', status: 'added', patch: '+x\n', truncated: true }] }, { id: 'docs', error: 'cannot read the index', files: [] }] })})`);
  await frames(page);
  states.diff = await axeFaults(page);
  await page.keyboard.press('Escape');
  await hostCall(page, 'window.loadDiff({"nodes":[]})');
  states['empty diff'] = await axeFaults(page);
  await page.keyboard.press('Escape');
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1","name":"Alpha"},{"id":"ws-2"}]});window.setWorkspaceDot("ws-1","dirty");');
  await page.keyboard.press('Alt+n');
  states['clone picker'] = await axeFaults(page);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Alt+w');
  states['workspace list'] = await axeFaults(page);
  await page.keyboard.press('Escape');
  await loadGraph(page, { nodes: [] });
  states['empty graph'] = await axeFaults(page);
  for (const faults of Object.values(states)) assert.deepEqual(faults, []);
  assert.deepEqual(Object.keys(states).length, 11);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('every node is named by the texts its box shows, also while busy, after a refresh and in a large graph', async () => {
  const { page, problems } = await openPage(browser);
  const status = sampleStatus();
  status.nodes.push({ id: 'x', name: 'a-name-longer-than-the-box-has-room-for', branch: 'feature/also-a-very-long-branch', ahead: 12, behind: 3, missing: false, dirty: true });
  await loadGraph(page, status);
  assert.deepEqual(await misnamed(page), []);
  assert.equal(
    await page.locator('g.node[data-key="x"]').getAttribute('aria-label'),
    'a-name-long… feature/also-a-… dirty ↑12 ↓3, a-name-longer-than-the-box-has-room-for, id x, 12 ahead, 3 behind',
  );
  await page.locator('g.node[data-key="x"]').click();
  await page.locator('#details-actions button[data-action="log"]').click();
  assert.match(await page.locator('g.node[data-key="x"]').getAttribute('aria-label'), /^a-name-long… running log… dirty,/);
  assert.deepEqual(await misnamed(page), []);
  status.nodes[0].dirty = false;
  await loadGraph(page, status);
  assert.deepEqual(await misnamed(page), []);
  // A large graph: once every box has its texts, every name still matches.
  await page.evaluate((s) => new Promise((done) => {
    window.addEventListener('skelmar:graph-complete', done, { once: true });
    window.loadGraph(s);
  }), bigStatus(400));
  assert.deepEqual(await misnamed(page), []);
  assert.ok((await page.locator('g.node text').count()) >= 1600, 'all 400 boxes have their texts');
  const whole = await page.evaluate(() => {
    const view = document.querySelector('#graph').getBoundingClientRect();
    return [...document.querySelectorAll('g.node')].filter((g) => {
      const r = g.getBoundingClientRect();
      return r.left >= view.left && r.right <= view.right && r.top >= view.top && r.bottom <= view.bottom;
    }).length;
  });
  assert.ok(whole >= 12, `${whole} boxes wholly in view to check`);
  assert.deepEqual(await axeFaults(page, { wholeNodesOnly: true }), []);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test('every box of a 1,000-node graph is in the browser\'s own accessibility tree once the graph is made, with its name', async () => {
  // What a screen reader reads is the browser's tree, not the document: a part of the page
  // that the browser skips rendering (as content-visibility would) can be left out of it.
  const { page, context, problems } = await openPage(browser, { width: 1280, height: 800 });
  await loadGraph(page, bigStatus(1000));
  const labels = await page.$$eval('g.node', (gs) => gs.map((g) => g.getAttribute('aria-label')));
  assert.equal(labels.length, 1000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const named = (role) => new Set(nodes.filter((n) => !n.ignored && n.role && n.role.value === role && n.name).map((n) => n.name.value));
  assert.ok(named('group').has('Workspace graph'));
  const buttons = named('button');
  assert.deepEqual(labels.filter((label) => !buttons.has(label)), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the keyboard alone: every command, through the graph to a node action and back', async () => {
  const { page, problems } = await openPage(browser);
  await loadGraph(page, sampleStatus());
  await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-1","name":"Alpha"},{"id":"ws-2","name":"Beta"}]})');
  await clearPosted(page);
  const focus = () => page.evaluate(() => {
    const a = document.activeElement;
    return a.id || (a.dataset && (a.dataset.key || a.dataset.action || a.dataset.id)) || a.tagName.toLowerCase();
  });
  const answer = () => hostCall(page, 'window.showError("answer","",false);window.hideError()');

  // Tab from the top reaches every command once, then the graph and its controls.
  const order = [];
  for (let i = 0; i < 13; i++) {
    await page.keyboard.press('Tab');
    order.push(await focus());
  }
  assert.deepEqual(order, ['btn-refresh', 'btn-pull', 'commit-msg', 'btn-commit', 'btn-diff', 'btn-clone', 'btn-workspaces', 'app', 'find', 'zoom-in', 'zoom-out', 'zoom-fit', 'body']);

  // Each command from its button, with Enter or Space.
  const press = async (id, key, expected) => {
    await answer();
    await clearPosted(page);
    await page.locator(`#${id}`).focus();
    await page.keyboard.press(key);
    assert.deepEqual(await posted(page), expected, id);
  };
  await press('btn-refresh', 'Enter', [{ action: 'refresh-status' }]);
  await press('btn-pull', 'Space', [{ action: 'pull-all' }]);
  await press('btn-diff', 'Enter', [{ action: 'diff-all' }]);
  await hostCall(page, 'window.loadDiff({"nodes":[{"id":"app","files":[{"path":"a","patch":"+x"},{"path":"b","patch":"+y"}]}]})');
  assert.equal(await focus(), 'diff-scroller');
  await page.keyboard.press('n');
  await page.keyboard.press('Escape');
  assert.equal(await focus(), 'btn-diff', 'back where the diff was asked for');
  await answer();
  await clearPosted(page);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focus(), 'commit-msg');
  await page.keyboard.type('keyboard commit');
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await posted(page), [{ action: 'commit-all', node: 'keyboard commit' }]);
  await press('btn-clone', 'Enter', []);
  assert.equal(await focus(), 'ws-1', 'the clone picker opens on the first workspace');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'clone-workspace', node: 'ws-2' }]);
  assert.equal(await focus(), 'btn-clone');
  await press('btn-workspaces', 'Space', []);
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'switch-workspace', node: 'ws-1' }]);
  assert.equal(await focus(), 'btn-workspaces');

  // Into the graph, along it, into a node's actions, run one, and back to the node.
  await answer();
  await loadGraph(page, sampleStatus());
  await clearPosted(page);
  await page.keyboard.press('Tab');
  assert.equal(await focus(), 'app');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await focus(), 'core');
  await page.keyboard.press('Enter');
  assert.equal(await focus(), 'fetch', 'Enter opens the details on the first action');
  await page.keyboard.press('Tab');
  assert.equal(await focus(), 'log');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'log', node: 'core' }]);
  assert.equal(await focus(), 'details-close', 'the busy button gives the focus to the panel');
  await page.evaluate(() => window.__post('{"type":"result","node":"core","action":"log","ok":true}'));
  await page.keyboard.press('Escape');
  assert.equal(await focus(), 'core', 'back on the node');
  assert.equal(await page.locator('#details').isVisible(), false);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focus(), 'btn-workspaces', 'and from the graph back to the commands');

  // Sign in from the banner, then dismiss it.
  await hostCall(page, 'window.showError("You are not logged in","Paste a token:",true)');
  assert.equal(await focus(), 'token');
  await clearPosted(page);
  await page.keyboard.type('tok-123');
  await page.keyboard.press('Enter');
  assert.deepEqual(await posted(page), [{ action: 'login', node: 'tok-123' }]);
  await page.keyboard.press('Escape');
  assert.equal(await focus(), 'btn-refresh');
  assert.deepEqual(problems, []);
  await page.context().close();
});

/** The look of each node's box and texts, and the system colours of the theme. */
function looks(page) {
  return page.evaluate(() => {
    const probe = document.createElement('i');
    probe.style.forcedColorAdjust = 'none';
    document.body.append(probe);
    const system = {};
    for (const c of ['Canvas', 'CanvasText', 'Highlight', 'GrayText']) {
      probe.style.color = c;
      system[getComputedStyle(probe).color] = c;
    }
    probe.remove();
    const nodes = {};
    for (const g of document.querySelectorAll('g.node')) {
      const box = getComputedStyle(g.querySelector('rect.box'));
      const texts = [...g.querySelectorAll('text')];
      nodes[g.dataset.key] = {
        fill: system[box.fill] || box.fill,
        stroke: system[box.stroke] || box.stroke,
        textFills: [...new Set(texts.map((t) => system[getComputedStyle(t).fill] || getComputedStyle(t).fill))].sort(),
        // What tells the state apart without colour.
        shape: [box.strokeWidth, box.strokeDasharray, getComputedStyle(g).outlineStyle, ...texts.filter((t) => !t.classList.contains('name')).map((t) => t.textContent)].join('|'),
      };
    }
    const dots = [...document.querySelectorAll('#legend .dot')].map((d) => {
      const s = getComputedStyle(d);
      return `${s.borderRadius} ${s.borderStyle} ${system[s.backgroundColor] || s.backgroundColor}`;
    });
    return { nodes, dots };
  });
}

test('in forced colours the graph takes the theme\'s colours; states, selection, focus and held-back buttons differ without colour; axe-core finds nothing', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const { page, problems } = await openPage(browser);
    await page.emulateMedia({ forcedColors: 'active', colorScheme });
    await hostCall(page, 'window.loadWorkspaces({"workspaces":[{"id":"ws-demo","name":"demo"},{"id":"ws-2","name":"Beta"}]})');
    const status = sampleStatus();
    status.nodes.push({ id: 'plain', deps: [], missing: false, dirty: false }, { id: 'plain2', deps: [], missing: false, dirty: false });
    await loadGraph(page, status);
    await page.locator('g.node[data-key="ui"]').click();
    await page.locator('#details-actions button[data-action="log"]').click(); // ui: busy
    await page.locator('g.node[data-key="core"]').click(); // core: selected
    await page.keyboard.press('Escape');
    await page.locator('g.node[data-key="core"]').click();
    await page.keyboard.press('ArrowDown'); // the focus moves on by the keyboard: it shows
    await page.locator('g.node[data-key="plain2"]').focus();
    await frames(page);
    const { nodes, dots } = await looks(page);
    const focused = await page.evaluate(() => document.activeElement.dataset.key);
    for (const [key, look] of Object.entries(nodes)) {
      assert.equal(look.fill, 'Canvas', `${key} box`);
      assert.ok(['CanvasText', 'Highlight', 'GrayText'].includes(look.stroke), `${key} border ${look.stroke}`);
      for (const fill of look.textFills) assert.ok(['CanvasText', 'GrayText'].includes(fill), `${key} text ${fill}`);
    }
    // Clean, dirty, missing, error, busy, selected and focused: each looks different in
    // its border's width or dashes, its ring or its words.
    assert.equal(focused, 'plain2');
    const cases = { clean: 'plain', dirty: 'app', missing: 'docs', error: 'tools', busy: 'ui', selected: 'core', focused };
    const shapes = Object.values(cases).map((key) => nodes[key].shape);
    assert.equal(new Set(shapes).size, shapes.length, JSON.stringify(cases) + JSON.stringify(nodes, null, 1));
    assert.equal(new Set(dots).size, 3, `legend dots: ${dots}`);

    // Another workspace in view: held-back buttons are dashed, the others solid.
    await page.keyboard.press('Alt+w');
    await page.locator('.ws-item[data-id="ws-2"]').click();
    await loadGraph(page, { ...sampleStatus(), workspace: { id: 'ws-2', name: 'Beta' } });
    await page.locator('#commit-msg').fill('x');
    const borders = await page.$$eval('#btn-refresh, #btn-pull', (bs) => bs.map((b) => getComputedStyle(b).borderStyle));
    assert.deepEqual(borders, ['solid', 'dashed']);
    await page.keyboard.press('Shift+Tab'); // from the commit message to Pull, which says why it waits
    const ring = await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
    assert.deepEqual(ring, ['btn-pull', 'solid'], 'the focus ring');
    await page.locator('g.node[data-key="core"]').click();
    assert.deepEqual(await axeFaults(page), [], `axe in forced colours, ${colorScheme}`);
    await shot(page, `16-forced-colours-${colorScheme}`);
    assert.deepEqual(problems, []);
    await page.context().close();
  }
});

test('with reduced motion nothing moves: no busy dashes marching, no message sliding in; axe-core finds nothing', async () => {
  const moving = {};
  for (const reducedMotion of ['no-preference', 'reduce']) {
    const { page, problems } = await openPage(browser);
    await page.emulateMedia({ reducedMotion });
    await loadGraph(page, sampleStatus());
    await page.locator('g.node[data-key="ui"]').click();
    await page.locator('#details-actions button[data-action="log"]').click();
    await page.locator('#btn-commit').click(); // "Write a commit message first."
    moving[reducedMotion] = await page.evaluate(() => document.getAnimations().length);
    if (reducedMotion === 'reduce') {
      assert.match(await page.locator('g.node[data-key="ui"]').getAttribute('class'), /busy/);
      assert.equal(await page.locator('#toast').isVisible(), true);
      assert.deepEqual(await axeFaults(page), []);
    }
    assert.deepEqual(problems, []);
    await page.context().close();
  }
  assert.ok(moving['no-preference'] > 0, 'without the preference, the busy box and the message move');
  assert.equal(moving.reduce, 0);
});
