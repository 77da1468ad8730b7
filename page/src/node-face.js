// What a node's box shows, and the name it has for assistive technology. The name starts with
// exactly the text the box shows, column by column (the name and the line under it, then the
// state and the counts on the right), so that what a user sees is what a user of speech input
// says, also of a box that the edge of the graph or the details panel cuts on its right; what
// the box leaves out (the whole name when it is cut, the id, the counts in words) follows.

// Node text is monospace, so a character budget keeps it inside the box.
export const NAME_CHARS = 19;
export const NAME_CHARS_BESIDE_STATE = 12;
export const META_CHARS = 24;

let graphemes = null;

/**
 * `s` cut to at most `max` characters as the eye counts them (an emoji, a flag or a letter
 * with its accents is one), the last of them an ellipsis when it is cut; never inside one.
 */
export function clip(s, max) {
  // A text no longer in UTF-16 units than `max` has no more graphemes than that either.
  if (s.length <= max) return s;
  // In plain ASCII each unit is a character.
  if (/^[\x20-\x7e]*$/.test(s)) return `${s.slice(0, max - 1)}…`;
  if (typeof Intl.Segmenter !== 'function') {
    const points = [...s];
    return points.length <= max ? s : `${points.slice(0, max - 1).join('')}…`;
  }
  graphemes = graphemes || new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  let kept = 0;
  let count = 0;
  for (const { index } of graphemes.segment(s)) {
    if (count === max) return `${s.slice(0, kept)}…`;
    // The end of the (max - 1)th grapheme: where the cut falls if there are more than max.
    if (count === max - 1) kept = index;
    count++;
  }
  return s;
}

/** Ahead and behind counts, e.g. "↑2 ↓1"; empty when both are zero or unknown. */
export function aheadBehind(node) {
  const parts = [];
  if (node.ahead) parts.push(`↑${node.ahead}`);
  if (node.behind) parts.push(`↓${node.behind}`);
  return parts.join(' ');
}

/**
 * The texts of a node's box: name, state word (empty for a clean node without error), the
 * line under the name (branch, or the running actions while busy) and the counts; plus the
 * accessible label and the tooltip.
 */
export function nodeFace(node, busyText = '') {
  const plain = node.state === 'clean' && !node.error;
  const name = clip(node.name, plain ? NAME_CHARS : NAME_CHARS_BESIDE_STATE);
  const state = node.error ? 'error' : plain ? '' : node.state;
  const counts = busyText ? '' : aheadBehind(node);
  const room = META_CHARS - (counts ? counts.length + 2 : 0);
  const meta = busyText ? clip(busyText, META_CHARS) : clip(node.branch || (node.missing ? 'not cloned' : ''), room);
  const shown = [name, meta, state, counts].filter((t) => t !== '').join(' ');
  const more = [];
  if (name !== node.name) more.push(node.name);
  if (node.id && node.id !== node.name) more.push(`id ${node.id}`);
  if (plain) more.push('clean');
  if (node.error && node.state !== 'clean') more.push(node.state);
  if (node.ahead) more.push(`${node.ahead} ahead`);
  if (node.behind) more.push(`${node.behind} behind`);
  const label = more.length ? `${shown}, ${more.join(', ')}` : shown;
  const title = node.id && node.id !== node.name ? `${node.name} (${node.id})` : node.name;
  return { name, state, meta, counts, label, title, error: Boolean(node.error) };
}

/**
 * Whether two versions of a node show the same box: the members nodeFace reads are equal.
 * Cheaper than making both faces; a refresh uses it to find the boxes to repaint.
 */
export function sameShown(a, b) {
  return a.name === b.name && a.id === b.id && a.state === b.state && a.error === b.error && a.branch === b.branch && a.missing === b.missing && a.ahead === b.ahead && a.behind === b.behind;
}
