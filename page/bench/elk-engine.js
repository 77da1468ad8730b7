// The benchmark's comparison engine: ELK's layered algorithm (elkjs) in a worker, with the
// settings the page used before its own layered layout (longest-path layering, one
// crossing-minimisation pass, simple placement). `node build.mjs --old-layout` puts it in
// place of src/layout-engine.js; it answers in the same shape as src/layered-layout.js.
import ELK from 'elkjs/lib/elk-api.js';

export const OPTIONS = {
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

// ELK layered at its careful settings, for the layout benchmark's comparison: network-simplex
// layering, Brandes-Koepf placement, layer sweep with two-sided greedy switch at thoroughness
// 7, greedy cycle breaking, connected groups laid out apart.
export const QUALITY = {
  ...OPTIONS,
  'elk.layered.layering.strategy': 'NETWORK_SIMPLEX',
  'elk.layered.nodePlacement.strategy': 'BRANDES_KOEPF',
  'elk.layered.crossingMinimization.strategy': 'LAYER_SWEEP',
  'elk.layered.crossingMinimization.greedySwitch.type': 'TWO_SIDED',
  'elk.layered.thoroughness': '7',
  'elk.layered.cycleBreaking.strategy': 'GREEDY',
  'elk.separateConnectedComponents': 'true',
};

let started = null;

function elk() {
  if (!started) {
    started = new Promise((resolve, reject) => {
      const text = document.getElementById('layout-engine').textContent;
      const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
      const worker = new Worker(url);
      worker.addEventListener('error', (e) => reject(new Error(e.message || 'ELK worker failed')), { once: true });
      const engine = new ELK({ algorithms: ['layered'], workerFactory: () => worker });
      engine.knownLayoutAlgorithms().then(() => {
        URL.revokeObjectURL(url);
        resolve(engine);
      }, reject);
    });
  }
  return started;
}

/** The graph ELK is given for {n, edges, nodeW, nodeH}. */
export function elkGraph({ n, edges, nodeW, nodeH }, options = OPTIONS) {
  return {
    id: 'root',
    layoutOptions: options,
    children: Array.from({ length: n }, (_, i) => ({ id: `n${i}`, width: nodeW, height: nodeH })),
    edges: edges.map(([a, b], i) => ({ id: `e${i}`, sources: [`n${a}`], targets: [`n${b}`] })),
  };
}

/** ELK's answer in the shape of src/layered-layout.js's result. */
export function fromElk(result, { n, edges }) {
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  for (const c of result.children || []) {
    const i = Number(c.id.slice(1));
    x[i] = c.x || 0;
    y[i] = c.y || 0;
  }
  const routed = new Map((result.edges || []).map((e) => [e.id, e]));
  const offsets = new Uint32Array(edges.length + 1);
  const points = [];
  edges.forEach((_, i) => {
    const r = routed.get(`e${i}`);
    const s = r && r.sections && r.sections[0];
    if (s) for (const p of [s.startPoint, ...(s.bendPoints || []), s.endPoint]) points.push(p.x, p.y);
    offsets[i + 1] = points.length;
  });
  return {
    x,
    y,
    points: Float64Array.from(points),
    offsets,
    edgeFrom: Int32Array.from(edges.map((e) => e[0])),
    edgeTo: Int32Array.from(edges.map((e) => e[1])),
    width: result.width || 0,
    height: result.height || 0,
  };
}

export async function runLayout(graph) {
  return fromElk(await (await elk()).layout(elkGraph(graph)), graph);
}

export function warmUp() {
  return runLayout({ n: 2, edges: [[0, 1]], nodeW: 1, nodeH: 1 });
}

// The page's engine stops layouts nobody wants any more; this one lets them run out.
export function cancelLayout() {}
