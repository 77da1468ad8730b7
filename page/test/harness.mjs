// Opens the built page in Debian's headless Chromium with a stand-in for the host's
// window.chrome.webview: it records every message the page posts and lets a test post
// messages to the page.
import { chromium } from 'playwright-core';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const PAGE_FILE = resolve(process.env.SKELMAR_PAGE_HTML || resolve(here, '../dist/workspace-graph.html'));
export const SHOTS = resolve(here, '../../build/page-screenshots');

const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launch() {
  if (!existsSync(PAGE_FILE)) throw new Error(`${PAGE_FILE} is missing; build the page first (npm run build)`);
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS, headless: true });
}

function hostStub() {
  const listeners = [];
  window.__posted = [];
  window.__dialogs = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(m) {
      if (window.__posted.length === 0 && window.__firstPostAt === undefined) window.__firstPostAt = performance.now();
      window.__posted.push(m);
    },
    addEventListener(type, fn) {
      if (type === 'message') listeners.push(fn);
    },
    removeEventListener() {},
  };
  window.__post = (data) => {
    for (const fn of listeners) fn({ data });
  };
}

/**
 * A fresh page at the host's size, loaded and past its "ready". `before` runs in the page
 * ahead of its own scripts; `file` is another build of the page (the benchmark's).
 */
export async function openPage(browser, { width = 900, height = 532, before, file = PAGE_FILE } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const problems = [];
  const warnings = [];
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
    if (m.type() === 'warning') warnings.push(m.text());
  });
  page.on('dialog', async (d) => {
    problems.push(`dialog: ${d.message()}`);
    await d.dismiss();
  });
  await page.addInitScript(hostStub);
  if (before) await page.addInitScript(before);
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => window.__posted.length > 0);
  return { page, context, problems, warnings };
}

/** Messages the page posted, parsed. */
export async function posted(page) {
  const raw = await page.evaluate(() => window.__posted.slice());
  return raw.map((m) => (typeof m === 'string' ? JSON.parse(m) : { notAString: m }));
}

export async function clearPosted(page) {
  await page.evaluate(() => {
    window.__posted.length = 0;
  });
}

/** Runs a host call the way the host does: a script text evaluated in the page. */
export async function hostCall(page, script) {
  await page.evaluate((s) => (0, eval)(s), script);
}

/** Calls window.loadGraph and waits until the graph is drawn, every box and edge of it. */
export async function loadGraph(page, obj) {
  await page.evaluate(
    (o) =>
      new Promise((done) => {
        window.addEventListener('skelmar:graph-drawn', (e) => {
          if (e.detail.built !== false) done();
          else window.addEventListener('skelmar:graph-built', () => done(), { once: true });
        }, { once: true });
        window.loadGraph(o);
      }),
    obj,
  );
}

/** The graph view's transform (pan and zoom) as the page last wrote it. */
export function viewTransform(page) {
  return page.locator('.graph-surface .viewport').evaluate((v) => v.style.transform);
}

/**
 * The user leaves the window (`away`) or comes back to it, `by` hiding it (minimised, another
 * desktop) or by moving the focus to another window. Headless Chromium keeps every page
 * visible and focused whatever happens to its window, so the page is told as the browser
 * tells it: document.visibilityState and a visibilitychange event, or the window's blur and
 * focus events.
 */
export async function leaveOrReturn(page, by, away) {
  await page.evaluate(([how, gone]) => {
    if (how === 'visibility') {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (gone ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => gone });
      document.dispatchEvent(new Event('visibilitychange'));
    } else window.dispatchEvent(new FocusEvent(gone ? 'blur' : 'focus'));
  }, [by, away]);
}

/** Away and back again, by hiding the window or by another window's focus. */
export async function goAwayAndBack(page, by = 'focus') {
  await leaveOrReturn(page, by, true);
  await leaveOrReturn(page, by, false);
}

/** Waits until the page has drawn two more frames, so changes made per frame are applied. */
export async function frames(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/** The machine's frame in this browser, in milliseconds: an average of 30 empty frames. */
export function measureFrame(page) {
  return page.evaluate(async () => {
    const t0 = performance.now();
    for (let i = 0; i < 30; i++) await new Promise((r) => requestAnimationFrame(r));
    return (performance.now() - t0) / 30;
  });
}

/**
 * Types into the commit message while `status` is drawn: a key every few milliseconds, from the
 * call to the end of the drawing (every box with its texts), each sent whether or not the page
 * has answered the last one. A key is answered by the frame after its input event: each answer
 * gives the key's event time, the time its handler ran and the time of that frame. Returns the
 * answers, the keys sent, and when the graph was drawn (its first part shown) and complete.
 */
export async function typeDuringDraw(page, status) {
  await page.evaluate((big) => {
    window.__big = big;
    window.__answers = [];
    const field = document.getElementById('commit-msg');
    let pressed = [];
    field.addEventListener('keydown', (e) => pressed.push({ at: e.timeStamp, handled: performance.now() }));
    field.addEventListener('input', () => requestAnimationFrame(() => {
      const shown = performance.now();
      for (const key of pressed) window.__answers.push({ ...key, shown });
      pressed = [];
    }));
  }, status);
  await page.locator('#commit-msg').focus();
  let done = false;
  const drawing = page.evaluate(() => new Promise((resolve) => {
    const phases = {};
    window.addEventListener('skelmar:graph-drawn', () => {
      phases.drawn = performance.now();
    }, { once: true });
    window.addEventListener('skelmar:graph-complete', () => {
      phases.complete = performance.now();
      resolve(phases);
    }, { once: true });
    window.loadGraph(window.__big);
  })).then((phases) => {
    done = true;
    return phases;
  });
  let keys = 0;
  while (!done) {
    await page.keyboard.press('x');
    keys++;
    await new Promise((r) => setTimeout(r, 5));
  }
  const phases = await drawing;
  await frames(page);
  const answers = await page.evaluate(() => window.__answers);
  return { keys, answers, phases };
}

export async function shot(page, name) {
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: resolve(SHOTS, `${name}.png`) });
}

/** A status document in the stand-in tool's shape. */
export function sampleStatus() {
  return {
    workspace: { id: 'ws-demo', name: 'demo', path: '/home/user/demo' },
    nodes: [
      { id: 'app', name: 'app', path: 'apps/app', branch: 'main', ahead: 2, behind: 0, deps: ['core', 'ui'], missing: false, dirty: true, actions: ['fetch', 'log', 'build'] },
      { id: 'ui', name: 'ui', path: 'libs/ui', branch: 'main', ahead: 0, behind: 3, deps: ['core'], missing: false, dirty: false },
      { id: 'core', name: 'core', path: 'libs/core', branch: 'release/2.4', ahead: 0, behind: 0, deps: [], missing: false, dirty: false },
      { id: 'docs', name: 'docs', path: 'docs', branch: '', deps: ['core'], missing: true, dirty: false },
      { id: 'tools', name: 'tools', path: 'tools', branch: 'feature/long-branch-name-here', ahead: 1, behind: 1, deps: ['core'], missing: false, dirty: true, error: 'fatal: bad object HEAD' },
    ],
  };
}

/** A layered graph of n nodes; each depends on one to three nodes of the layers below. */
export function bigStatus(n, seed = 7) {
  let s = seed;
  const rnd = () => (s = (s * 16807) % 2147483647) / 2147483647;
  const layers = Math.max(3, Math.round(Math.sqrt(n) / 2));
  const per = Math.ceil(n / layers);
  const nodes = [];
  for (let i = 0; i < n; i++) {
    const layer = Math.floor(i / per);
    const deps = [];
    if (layer > 0) {
      const k = 1 + Math.floor(rnd() * 3);
      for (let j = 0; j < k; j++) {
        const tl = Math.max(0, layer - 1 - Math.floor(rnd() * 2));
        const t = tl * per + Math.floor(rnd() * per);
        if (t < i) deps.push(`node-${t}`);
      }
    }
    const r = rnd();
    nodes.push({ id: `node-${i}`, name: `node-${i}`, branch: 'main', ahead: i % 5, behind: i % 3, deps, missing: r < 0.05, dirty: r > 0.8 });
  }
  return { nodes };
}

/** A diff of about `bytes` bytes in the stand-in tool's shape. */
export function bigDiff(bytes) {
  const nodes = [];
  let size = 0;
  let f = 0;
  while (size < bytes) {
    const lines = [`diff --git a/src/file${f}.c b/src/file${f}.c`, '--- a/src/file' + f + '.c', '+++ b/src/file' + f + '.c'];
    for (let h = 0; h < 20; h++) {
      lines.push(`@@ -${h * 40 + 1},12 +${h * 40 + 1},13 @@ static int handler_${h}(void)`);
      for (let l = 0; l < 12; l++) {
        const kind = l % 6 === 2 ? '-' : l % 6 === 3 ? '+' : ' ';
        lines.push(`${kind}    value_${l} = compute(${f}, ${h}, ${l}); /* keep the handler busy for a while */`);
      }
    }
    const patch = lines.join('\n') + '\n';
    size += patch.length + 60;
    const id = `node-${Math.floor(f / 10)}`;
    if (!nodes.length || nodes[nodes.length - 1].id !== id) nodes.push({ id, files: [] });
    nodes[nodes.length - 1].files.push({ path: `src/file${f}.c`, status: f % 7 === 0 ? 'added' : 'modified', patch });
    f++;
  }
  return { nodes };
}

/**
 * axe-core's serious and critical violations in the page as it is now, each as
 * "rule: selector of the first element (n elements)". axe runs in the page through the test
 * driver, which the page's security policy does not cover; it is never part of the page.
 * With `wholeNodesOnly`, only the graph's nodes that are wholly in view are checked: of a box
 * cut by the edge of the view, axe takes the texts still in sight for all the box shows.
 */
export async function axeFaults(page, { wholeNodesOnly = false } = {}) {
  const source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate((whole) => {
    let context = document;
    if (whole) {
      const view = document.querySelector('#graph').getBoundingClientRect();
      const inside = (r) => r.left >= view.left && r.right <= view.right && r.top >= view.top && r.bottom <= view.bottom;
      context = { include: [...document.querySelectorAll('g.node')].filter((g) => inside(g.getBoundingClientRect())) };
    }
    return window.axe.run(context, { resultTypes: ['violations'] });
  }, wholeNodesOnly);
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes[0].target.join(' ')} (${v.nodes.length})`);
}
