// Work written once as steps (a generator that yields between them and returns its result),
// run either whole at once or across tasks, so that reading a very large status does not hold
// the page's thread in one piece.

// How many nodes a step of reading a status (parseGraphSteps, graphShapeSteps) takes.
export const STEP_NODES = 256;

/** Runs `steps` to its end at once; returns its result. */
export function runSteps(steps) {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/**
 * Runs `steps` in the slices of `pacer` (frame-slices.js); resolves to its result, or to null
 * as soon as the pacer says the work is not wanted any more.
 */
export async function runPaced(steps, pacer) {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    if (pacer.due() && !(await pacer.pause())) return null;
  }
}
