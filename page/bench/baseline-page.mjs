// The page of a baseline commit, built from git into a scratch folder, for the page bench to
// time against the page of the working tree in the same run. The commit's page sources are
// read with `git archive` (no checkout, no worktree), and built by that commit's own build.mjs
// with this tree's packages (esbuild only).
import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const PARTS = ['page/build.mjs', 'page/index.html', 'page/src'];

/** Builds the page of `commit` into `scratch`; returns the built file's path. */
export function buildBaselinePage(commit, scratch) {
  const root = join(scratch, `baseline-${commit}`);
  mkdirSync(root, { recursive: true });
  const tar = execFileSync('git', ['archive', '--format=tar', commit, ...PARTS], { cwd: resolve(here, '../..'), maxBuffer: 1 << 28 });
  execFileSync('tar', ['-x', '-C', root], { input: tar });
  symlinkSync(resolve(here, '../node_modules'), join(root, 'page/node_modules'), 'dir');
  const out = join(scratch, `workspace-graph-${commit}.html`);
  execFileSync(process.execPath, [join(root, 'page/build.mjs'), '--out', out], { stdio: 'ignore' });
  return out;
}
