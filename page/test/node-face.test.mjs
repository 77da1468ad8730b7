// A node box's texts and its accessible name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nodeFace, sameShown, clip } from '../src/node-face.js';
import { parseGraph } from '../src/model.js';

const base = { key: 'k', id: '', name: 'core', branch: 'main', ahead: null, behind: null, error: '', missing: false, dirty: false, state: 'clean' };

test('the accessible name starts with the texts the box shows, column by column, then says what the box leaves out', () => {
  const cases = [
    [{}, '', 'core main', 'core main, clean'],
    [{ dirty: true, state: 'dirty', ahead: 2 }, '', 'core main dirty ↑2', 'core main dirty ↑2, 2 ahead'],
    [{ name: 'a-very-long-node-name-indeed', id: 'lib/long' }, '', 'a-very-long-node-n… main', 'a-very-long-node-n… main, a-very-long-node-name-indeed, id lib/long, clean'],
    [{ missing: true, state: 'missing', branch: '' }, '', 'core not cloned missing', 'core not cloned missing'],
    [{ error: 'fatal: bad object', dirty: true, state: 'dirty', behind: 3 }, '', 'core main error ↓3', 'core main error ↓3, dirty, 3 behind'],
    [{ ahead: 1, behind: 1 }, 'running build, log…', 'core running build, log…', 'core running build, log…, clean, 1 ahead, 1 behind'],
  ];
  for (const [change, busy, shown, label] of cases) {
    const face = nodeFace({ ...base, ...change }, busy);
    const visible = [face.name, face.meta, face.state, face.counts].filter(Boolean).join(' ');
    assert.equal(visible, shown);
    assert.equal(face.label, label);
    assert.ok(face.label.startsWith(visible));
  }
});

test('two versions of a node that differ in anything their boxes show are never taken for the same', () => {
  // Every member a parsed node has, changed one at a time: whenever the box would show
  // something else, sameShown must say so (it compares without making the faces).
  const [node] = parseGraph({ nodes: [{ id: 'core', name: 'core', branch: 'main', ahead: 1, behind: 2, deps: ['x'], actions: ['log'], error: '', path: 'libs/core', missing: false, dirty: false }] }).nodes;
  const other = (v) => (typeof v === 'string' ? `${v}-other` : typeof v === 'number' ? v + 1 : typeof v === 'boolean' ? !v : v === null ? 3 : Array.isArray(v) ? [...v, 'y'] : v);
  const changes = Object.keys(node).map((k) => ({ [k]: other(node[k]) }));
  changes.push({ ahead: null }, { behind: null }, { error: 'fatal' }, { state: 'dirty', dirty: true }, { state: 'missing', missing: true, branch: '' });
  assert.ok(changes.length > 12);
  for (const change of changes) {
    const changed = { ...node, ...change };
    for (const busy of ['', 'running log…']) {
      if (JSON.stringify(nodeFace(node, busy)) !== JSON.stringify(nodeFace(changed, busy))) assert.equal(sameShown(node, changed), false, JSON.stringify(change));
    }
  }
  assert.equal(sameShown(node, { ...node, deps: ['z'], actions: [], path: 'elsewhere' }), true, 'what the box does not show');
});

test('a long name is cut between characters as the eye sees them, never inside one', () => {
  const cases = [
    ['abcdefghijklmnopq😀😀😀', 19, 'abcdefghijklmnopq😀…'],
    ['abcdefghijklmnopqr😀😀', 19, 'abcdefghijklmnopqr…'],
    ['abcdefghijklmnopq😀', 19, 'abcdefghijklmnopq😀'],
    ['👩‍👩‍👧‍👦👩‍👩‍👧‍👦👩‍👩‍👧‍👦', 2, '👩‍👩‍👧‍👦…'],
    ['🇫🇷🇩🇪🇮🇹', 2, '🇫🇷…'],
    ['e\u0301e\u0301e\u0301e\u0301', 3, 'e\u0301e\u0301…'],
    ['short', 19, 'short'],
  ];
  for (const [name, max, shown] of cases) assert.equal(clip(name, max), shown, name);
  const face = nodeFace({ ...base, name: 'abcdefghijklmnopq😀😀😀' });
  assert.equal(face.name, 'abcdefghijklmnopq😀…');
  assert.ok(face.label.startsWith('abcdefghijklmnopq😀… main, abcdefghijklmnopq😀😀😀'));
  assert.doesNotMatch(face.label, /[\ud800-\udbff](?![\udc00-\udfff])/, 'no lone half of a pair');
});
