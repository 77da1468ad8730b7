// Where the ports of one side of a box sit: in the order of their edges' other ends, a step
// apart (at most SPACING.portStep, less where many share the side), within REACH of the
// side's middle. The placement aims lines at these places and the routing puts them there.
import { SPACING } from './spacing.js';

/** How far from the middle of a box's side its ports may sit. */
export const portReach = (nodeH) => nodeH / 2 - 6;

/**
 * The step between neighbouring ports of a side with `count` ports: whole or half units where
 * it is at least one, so lines aimed at a port meet it exactly.
 */
export function portStep(count, nodeH) {
  if (count < 2) return 0;
  const step = Math.min(SPACING.portStep, (2 * portReach(nodeH)) / (count - 1));
  return step >= 1 ? Math.floor(2 * step) / 2 : step;
}

/** Port k of `count`, from the middle of its side, when the row is centred on it. */
export const portOffset = (k, count, nodeH) => (k - (count - 1) / 2) * portStep(count, nodeH);
