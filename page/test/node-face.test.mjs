// A node box's texts and its accessible name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nodeFace } from '../src/node-face.js';

const base = { key: 'k', id: '', name: 'core', branch: 'main', ahead: null, behind: null, error: '', missing: false, dirty: false, state: 'clean' };

test('the accessible name starts with the texts the box shows, then says what the box leaves out', () => {
  const cases = [
    [{}, '', 'core main', 'core main, clean'],
    [{ dirty: true, state: 'dirty', ahead: 2 }, '', 'core dirty main ↑2', 'core dirty main ↑2, 2 ahead'],
    [{ name: 'a-very-long-node-name-indeed', id: 'lib/long' }, '', 'a-very-long-node-n… main', 'a-very-long-node-n… main, a-very-long-node-name-indeed, id lib/long, clean'],
    [{ missing: true, state: 'missing', branch: '' }, '', 'core missing not cloned', 'core missing not cloned'],
    [{ error: 'fatal: bad object', dirty: true, state: 'dirty', behind: 3 }, '', 'core error main ↓3', 'core error main ↓3, dirty, 3 behind'],
    [{ ahead: 1, behind: 1 }, 'running build, log…', 'core running build, log…', 'core running build, log…, clean, 1 ahead, 1 behind'],
  ];
  for (const [change, busy, shown, label] of cases) {
    const face = nodeFace({ ...base, ...change }, busy);
    const visible = [face.name, face.state, face.meta, face.counts].filter(Boolean).join(' ');
    assert.equal(visible, shown);
    assert.equal(face.label, label);
    assert.ok(face.label.startsWith(visible));
  }
});
