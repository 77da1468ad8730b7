// The layout worker's script: answers each {id, graph} with {id, result} or {id, error}. The
// graph's edges come flat (edge-pairs.js); the result's arrays are handed over, not copied.
import { layeredLayout } from './layered-layout.js';
import { unpackEdges } from './edge-pairs.js';

self.addEventListener('message', (event) => {
  const { id, graph } = event.data || {};
  try {
    const result = layeredLayout(unpackEdges(graph));
    const buffers = [result.x, result.y, result.points, result.offsets, result.edgeFrom, result.edgeTo].map((a) => a.buffer);
    self.postMessage({ id, result }, buffers);
  } catch (err) {
    self.postMessage({ id, error: String((err && err.message) || err) });
  }
});
