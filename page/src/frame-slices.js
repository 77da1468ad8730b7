// Work cut into slices that run between the page's frames, so that input is answered while it
// is done: a slice starts after a frame has been drawn, and more slices follow in the same
// frame only while its budget lasts, each a task of its own (input waits at most one slice).

// One channel for every nextTask: a new MessageChannel each time costs more than the message
// (two ports made and tied together), and a drawing asks for many tasks. Each message answers
// the oldest waiting call, in the order they were made.
let channel = null;
const waiting = [];

/** A task of its own, after whatever input is waiting. */
export function nextTask() {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()();
  }
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

// Where the browser can tell (navigator.scheduling.isInputPending), a slice also ends as soon
// as a key, a click or a pointer move waits, so that input is answered before the slice's time
// is up; elsewhere a slice runs its time. Every slice runs at least MIN_SLICE_MS, so that the
// work goes on while keys come one after the other.
const MIN_SLICE_MS = 1;
const scheduling = globalThis.navigator && globalThis.navigator.scheduling;
const inputPending = scheduling && typeof scheduling.isInputPending === 'function' ? () => scheduling.isInputPending() : () => false;

/** Whether a slice begun at `start` (performance.now()) should end: it has run `ms`, or input waits. */
export function sliceOver(start, ms) {
  const ran = performance.now() - start;
  return ran >= ms || (ran >= MIN_SLICE_MS && inputPending());
}

/** After the next frame has been drawn. */
export function afterFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

/**
 * Paces a long piece of work: `due()` says when a slice has run its `sliceMs` (or input
 * waits, sliceOver), and `pause()` waits for the next slice: in the same frame while the frame
 * has less than `frameMs` of work in it, else after the next frame. `pause()` resolves to `wanted()`, so that work nobody
 * wants any more stops at once.
 */
export class Pacer {
  constructor({ sliceMs, frameMs, wanted = () => true }) {
    this.sliceMs = sliceMs;
    this.frameMs = frameMs;
    this.wanted = wanted;
    this.frameStart = performance.now();
    this.sliceStart = this.frameStart;
  }

  due() {
    return sliceOver(this.sliceStart, this.sliceMs);
  }

  /** How long the work has run since the last frame (or since it began, before any frame). */
  frameUsed() {
    return performance.now() - this.frameStart;
  }

  async pause() {
    if (performance.now() - this.frameStart + this.sliceMs <= this.frameMs) {
      await nextTask();
    } else {
      await afterFrame();
      this.frameStart = performance.now();
    }
    this.sliceStart = performance.now();
    return this.wanted();
  }
}
