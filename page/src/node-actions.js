// Which of a node's actions (names that come from the portal, through the tool) the page may
// send. The host takes its own commands first, comparing names with the letters A-Z folded,
// so a node action with such a name would run that command instead (commit everything, sign
// in with the node's id as the token, ...). And the name reaches the tool as an argument, so
// one that starts with "-" would be read as an option.

export const HOST_COMMANDS = ['ready', 'refresh-status', 'pull-all', 'commit-all', 'diff-all', 'switch-workspace', 'clone-workspace', 'login'];

const foldAZ = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
// Blanks and control characters, as the host trims them (code 32 and below).
const trimLow = (s) => s.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
// C0 controls, DEL and the C1 controls.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;

/** Why the page must not send `name` as a node action, or '' when it may. */
export function actionRefusal(name) {
  if (typeof name !== 'string' || name === '') return 'This action has no name.';
  const folded = foldAZ(trimLow(name));
  if (HOST_COMMANDS.includes(folded)) return `"${folded}" is a command of the window, not an action of this node; the page does not send it.`;
  if (name.startsWith('-')) return 'A name that starts with "-" would reach the tool as an option; the page does not send it.';
  if (CONTROL.test(name)) return 'This name holds a control character; the page does not send it.';
  return '';
}

/** The name as a button shows it: control characters as their visible pictures (U+2400...). */
export function visibleName(name) {
  if (name === '') return '(no name)';
  return name.replace(/[\u0000-\u001f\u007f-\u009f]/g, (c) => {
    const code = c.charCodeAt(0);
    if (code < 0x20) return String.fromCharCode(0x2400 + code);
    if (code === 0x7f) return '\u2421';
    return '\ufffd';
  });
}
