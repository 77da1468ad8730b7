// Which lines of a patch are file headers, hunk headers, removed, added or context lines, and
// the counts the diff's summary shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildRows } from '../src/diff-view.js';

/** The rows of one file's patch, each as "class text", and the file's counts. */
function rowsOf(patch) {
  const model = buildRows([{ id: '', files: [{ path: 'f', oldPath: '', status: 'modified', patch, truncated: false }] }]);
  return { rows: model.rows.slice(1).map((r) => `${r.cls} ${r.text}`), added: model.added, removed: model.removed };
}

test('--- and +++ are file headers only before the file\'s first hunk, or after its hunks have ended', () => {
  const cases = [
    [
      'lines of a hunk that start like headers',
      ['diff --git a/x.sql b/x.sql', 'index 1..2 100644', '--- a/x.sql', '+++ b/x.sql', '@@ -1,3 +1,2 @@', '--- drop the old table', '----', '+++i;', ' kept'],
      ['l-head', 'l-head', 'l-head', 'l-head', 'l-hunk', 'l-del', 'l-del', 'l-add', 'l-ctx'],
      [1, 2],
    ],
    [
      'a second hunk, then a second file in the same patch text',
      ['--- a/a', '+++ b/a', '@@ -1 +1 @@', '-a', '+b', '@@ -5,2 +5,2 @@', ' c', '---d', '+++e', '--- a/b', '+++ b/b', '@@ -1 +1 @@', '-x', '+y'],
      ['l-head', 'l-head', 'l-hunk', 'l-del', 'l-add', 'l-hunk', 'l-ctx', 'l-del', 'l-add', 'l-head', 'l-head', 'l-hunk', 'l-del', 'l-add'],
      [3, 3],
    ],
    [
      'a hunk whose counts are not given stays a hunk until the next file',
      ['@@@ -1,2 -1,2 +1,3 @@@', '---x', '+++y', 'diff --git a/z b/z', '--- a/z', '+++ b/z'],
      ['l-hunk', 'l-del', 'l-add', 'l-head', 'l-head', 'l-head'],
      [1, 1],
    ],
    [
      'no newline at the end: the marker is not a line of the file',
      ['@@ -1 +1 @@', '-a', '\\ No newline at end of file', '+a', '--- a/next', '+++ b/next'],
      ['l-hunk', 'l-del', 'l-ctx', 'l-add', 'l-head', 'l-head'],
      [1, 1],
    ],
    ['added lines of a patch without hunks', ['+hello', '+world'], ['l-add', 'l-add'], [2, 0]],
  ];
  for (const [name, lines, classes, [added, removed]] of cases) {
    const got = rowsOf(`${lines.join('\n')}\n`);
    assert.deepEqual(got.rows, lines.map((l, i) => `${classes[i]} ${l}`), name);
    assert.deepEqual([got.added, got.removed], [added, removed], `${name}: counts`);
  }
});
