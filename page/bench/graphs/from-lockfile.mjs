// Makes a dependency-graph fixture from an npm lockfile (lockfileVersion 2 or 3), by hand, once:
//   mkdir /tmp/x && cd /tmp/x && echo '{"name":"probe","version":"1.0.0","private":true}' > package.json
//   npm install --package-lock-only --ignore-scripts PACKAGE
//   node page/bench/graphs/from-lockfile.mjs /tmp/x/package-lock.json PACKAGE > page/bench/graphs/NAME.json
// Nodes are the installed packages (name@version; the probe project itself left out), edges
// each package's dependencies, optional and peer dependencies resolved the way node does: the
// nearest node_modules folder up the path that holds the name.
import { readFileSync } from 'node:fs';

const [file, what] = process.argv.slice(2);
const lock = JSON.parse(readFileSync(file, 'utf8'));
const packages = lock.packages;
const paths = Object.keys(packages).filter((p) => p !== '' && !packages[p].link);
const nameOf = (path) => path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length);
const index = new Map(paths.map((p, i) => [p, i]));
const resolve = (path, dep) => {
  let base = path;
  for (;;) {
    const hit = index.get(`${base}${base ? '/' : ''}node_modules/${dep}`);
    if (hit !== undefined) return hit;
    if (!base) return undefined;
    const cut = base.lastIndexOf('/node_modules/');
    base = cut < 0 ? '' : base.slice(0, cut);
  }
};
// One package can be installed twice, in two node_modules folders: the copies are told apart.
function unique(names) {
  const seen = new Map();
  return names.map((x) => {
    const k = (seen.get(x) || 0) + 1;
    seen.set(x, k);
    return k === 1 ? x : `${x} (copy ${k})`;
  });
}

const edges = [];
paths.forEach((p, i) => {
  const x = packages[p];
  const deps = new Set([...Object.keys(x.dependencies || {}), ...Object.keys(x.optionalDependencies || {}), ...Object.keys(x.peerDependencies || {})]);
  for (const d of deps) {
    const j = resolve(p, d);
    if (j !== undefined && j !== i) edges.push([i, j]);
  }
});
const out = {
  source: `npm install --package-lock-only ${what} (npm ${process.env.npm_version || 'cli'}, ${new Date().toISOString().slice(0, 10)}): the lockfile's packages and their dependencies`,
  nodes: unique(paths.map((p) => `${nameOf(p)}@${packages[p].version}`)),
  edges,
};
process.stdout.write(`{"source":${JSON.stringify(out.source)},\n"nodes":${JSON.stringify(out.nodes)},\n"edges":${JSON.stringify(edges)}}\n`);
