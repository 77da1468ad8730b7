// Which node action names the page refuses to send, and how it shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { actionRefusal, visibleName, HOST_COMMANDS } from '../src/node-actions.js';

test('host command names in any letter case, with blanks or control characters around them, are refused', () => {
  const refused = [
    ...HOST_COMMANDS,
    'Commit-All',
    'LOGIN',
    ' pull-all',
    'diff-all ',
    '\tclone-workspace\n',
    '\u0000ready\u001f',
    'Switch-Workspace  ',
    ' REFRESH-STATUS ',
  ];
  for (const name of refused) assert.match(actionRefusal(name), /command of the window/, JSON.stringify(name));
  // The reason names the command as the host reads it.
  assert.match(actionRefusal(' Commit-All '), /"commit-all"/);
});

test('empty names, leading dashes and control characters are refused; other names pass', () => {
  const table = [
    ['', /no name/],
    ['-rf', /starts with "-"/],
    ['--output=/etc/passwd', /starts with "-"/],
    ['build\u0000', /control character/],
    ['bu\nild', /control character/],
    ['log\u007f', /control character/],
    ['fetch\u0085', /control character/],
    ['fetch', ''],
    ['log', ''],
    ['run tests', ''],
    ['commit-all-nodes', ''],
    ['pull', ''],
    ['ünïcode', ''],
    [' -x', ''], // the host quotes it, and the tool receives " -x", not an option
    ['commıt-all', ''], // a dotless i: not folded by the host, so not its command
    ['pull-all\u00a0', ''], // a no-break space is not trimmed by the host
  ];
  for (const [name, expected] of table) {
    const why = actionRefusal(name);
    if (expected === '') assert.equal(why, '', JSON.stringify(name));
    else assert.match(why, expected, JSON.stringify(name));
  }
  assert.match(actionRefusal(undefined), /no name/);
});

test('control characters show as their pictures', () => {
  assert.equal(visibleName('a\u0000b\u0007\u001f\u007f\u0085'), 'a\u2400b\u2407\u241f\u2421\ufffd');
  assert.equal(visibleName(''), '(no name)');
  assert.equal(visibleName('fetch'), 'fetch');
});
