// Layered layout of the workspace graph. ELK's layered algorithm with its cheaper phases
// (longest-path layering, one crossing-minimisation pass, simple placement): about half a
// second for a thousand nodes, where the thorough defaults take several.
// The engine starts when the page is idle after loading (warmUp) or when the first graph comes.
import { layoutEngine as elk } from './layout-engine.js';

export const NODE_W = 190;
export const NODE_H = 58;

/** Loads the layout engine and runs it once on a trivial graph, so the first real graph is quick. */
export function warmUp() {
  return elk().then((e) => e.layout({ id: 'warm', layoutOptions: OPTIONS, children: [{ id: 'a', width: 1, height: 1 }, { id: 'b', width: 1, height: 1 }], edges: [{ id: 'e', sources: ['a'], targets: ['b'] }] }));
}

const OPTIONS = {
  'elk.algorithm': 'layered',
  'elk.direction': 'RIGHT',
  'elk.layered.layering.strategy': 'LONGEST_PATH',
  'elk.layered.thoroughness': '1',
  'elk.layered.nodePlacement.strategy': 'SIMPLE',
  'elk.edgeRouting': 'POLYLINE',
  'elk.spacing.nodeNode': '14',
  'elk.layered.spacing.nodeNodeBetweenLayers': '48',
  'elk.spacing.componentComponent': '40',
  'elk.padding': '[top=12,left=12,bottom=12,right=12]',
};

/**
 * Positions for `nodes` (each with `key` and `deps`). Edges run from a node to each of its
 * dependencies that is in the graph; unknown dependencies and self references are skipped.
 * Resolves to { positions: Map(key -> {x,y}), edges: [{from,to,points:[{x,y}...]}], width, height }.
 */
export async function layoutGraph(nodes) {
  const keys = new Map();
  nodes.forEach((n, i) => keys.set(n.key, `n${i}`));
  // Deps name other nodes by id; a node without an id is known by its key.
  const byId = new Map();
  nodes.forEach((n) => {
    if (n.id && !byId.has(n.id)) byId.set(n.id, n.key);
    if (!byId.has(n.key)) byId.set(n.key, n.key);
  });
  const edges = [];
  const pairs = new Set();
  nodes.forEach((n) => {
    for (const dep of n.deps) {
      const target = byId.get(dep);
      if (target === undefined || target === n.key) continue;
      const pair = `${keys.get(n.key)}>${keys.get(target)}`;
      if (pairs.has(pair)) continue;
      pairs.add(pair);
      edges.push({ id: `e${edges.length}`, sources: [keys.get(n.key)], targets: [keys.get(target)], from: n.key, to: target });
    }
  });
  const graph = {
    id: 'root',
    layoutOptions: OPTIONS,
    children: nodes.map((n) => ({ id: keys.get(n.key), width: NODE_W, height: NODE_H })),
    edges: edges.map(({ id, sources, targets }) => ({ id, sources, targets })),
  };
  const result = nodes.length ? await (await elk()).layout(graph) : { children: [], edges: [], width: 0, height: 0 };
  const positions = new Map();
  const order = new Map(nodes.map((n) => [keys.get(n.key), n.key]));
  for (const c of result.children || []) positions.set(order.get(c.id), { x: c.x || 0, y: c.y || 0 });
  const routed = new Map((result.edges || []).map((e) => [e.id, e]));
  const lines = edges.map((e) => {
    const r = routed.get(e.id);
    const s = r && r.sections && r.sections[0];
    const points = s ? [s.startPoint, ...(s.bendPoints || []), s.endPoint] : [];
    return { from: e.from, to: e.to, points };
  });
  return { positions, edges: lines, width: result.width || 0, height: result.height || 0 };
}
