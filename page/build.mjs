// Bundles the page into one self-contained workspace-graph.html: the script and the styles are
// inlined, and the Content-Security-Policy allows exactly those two by their SHA-256 hashes.
// The layout worker's code rides along as inert text, from which the page starts its worker.
//   node build.mjs [--out FILE] [--old-layout]      (default: dist/workspace-graph.html)
// --old-layout builds the benchmark's comparison page, which lays out with ELK (elkjs, a
// development package) under the settings the page used before its own layered layout.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync, renameSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const outIndex = args.indexOf('--out');
const out = resolve(outIndex >= 0 && args[outIndex + 1] ? args[outIndex + 1] : resolve(here, 'dist/workspace-graph.html'));
const oldLayout = args.includes('--old-layout');

let esbuild;
try {
  esbuild = await import('esbuild');
} catch {
  console.error('page: esbuild is not installed; run ./scripts/deps (npm ci in page/) first');
  process.exit(1);
}

const common = { bundle: true, minify: true, write: false, logLevel: 'warning', legalComments: 'none' };
const browsers = ['es2020', 'chrome100', 'safari15'];
// The comparison page swaps the layout engine for the ELK one in bench/.
const swapEngine = {
  name: 'old-layout',
  setup(build) {
    build.onResolve({ filter: /\/layout-engine\.js$/ }, () => ({ path: resolve(here, 'bench/elk-engine.js') }));
  },
};
const js = await esbuild.build({
  ...common,
  entryPoints: [resolve(here, 'src/main.js')],
  format: 'iife',
  target: browsers,
  platform: 'browser',
  plugins: oldLayout ? [swapEngine] : [],
});
const css = await esbuild.build({ ...common, entryPoints: [resolve(here, 'src/styles.css')], target: ['chrome100', 'safari15'] });
const script = js.outputFiles[0].text;
const style = css.outputFiles[0].text;
let engine;
if (oldLayout) {
  const elkWorker = readFileSync(resolve(here, 'node_modules/elkjs/lib/elk-worker.min.js'), 'utf8');
  engine = '(function(){var module={exports:{}};(function(module,exports){' + elkWorker + '\n})(module,module.exports);})();';
} else {
  const worker = await esbuild.build({ ...common, entryPoints: [resolve(here, 'src/layout-worker.js')], format: 'iife', target: browsers, platform: 'browser' });
  engine = worker.outputFiles[0].text;
}

// Inside a <script> element the HTML parser ends the script at "</script" and changes state
// at "<!--"; esbuild escapes these in strings, but check so a dependency can never break it.
for (const bad of ['</script', '<!--']) {
  if (script.toLowerCase().includes(bad)) throw new Error(`bundle contains ${bad}`);
  if (engine.toLowerCase().includes(bad)) throw new Error(`layout worker contains ${bad}`);
}
if (style.toLowerCase().includes('</style')) throw new Error('styles contain </style');

const hash = (s) => `'sha256-${createHash('sha256').update(s, 'utf8').digest('base64')}'`;
const csp = [
  "default-src 'none'",
  `script-src ${hash(script)}`,
  // The layout worker is made from the inert text above, as a blob.
  'worker-src blob:',
  `style-src ${hash(style)}`,
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

let html = readFileSync(resolve(here, 'index.html'), 'utf8');
const fill = (marker, value) => {
  if (!html.includes(marker)) throw new Error(`index.html lacks ${marker}`);
  html = html.replace(marker, () => value);
};
fill('<!--CSP-->', `<meta http-equiv="Content-Security-Policy" content="${csp}">`);
fill('<!--STYLE-->', `<style>${style}</style>`);
fill('<!--SCRIPT-->', `<script type="text/plain" id="layout-engine">${engine}</script>\n<script>${script}</script>`);

mkdirSync(dirname(out), { recursive: true });
// Written beside and renamed, so a reader never sees half a page.
writeFileSync(`${out}.tmp`, html);
renameSync(`${out}.tmp`, out);
console.log(`page: ${out} (${Math.round(html.length / 1024)} KiB)`);
