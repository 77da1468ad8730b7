// When a new status has the shape of the graph on screen (and so keeps its layout).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { graphShape, sameShape, sameLinks } from '../src/layout.js';

const node = (key, deps = [], id = key) => ({ key, id, deps });
const base = [node('app', ['core', 'ui']), node('ui', ['core']), node('core')];

test('same keys and edges in any order are the same shape; another key, edge or direction is not', () => {
  const cases = [
    ['the same', base, true],
    ['nodes in another order', [base[2], base[0], base[1]], true],
    ['deps in another order', [node('app', ['ui', 'core']), base[1], base[2]], true],
    ['repeated, unknown and self deps add no edge', [node('app', ['core', 'ui', 'core', 'nope', 'app']), base[1], base[2]], true],
    ['one edge fewer', [node('app', ['core']), base[1], base[2]], false],
    ['an edge moved (same count)', [node('app', ['core', 'ui']), node('ui', []), node('core', ['ui'])], false],
    ['an edge turned round', [node('app', ['core', 'ui']), node('ui'), node('core', ['ui'])], false],
    ['a key renamed', [node('app', ['core', 'ui']), node('ui2', ['core'], 'ui'), base[2]], false],
    ['one node more', [...base, node('docs')], false],
  ];
  const shown = graphShape(base);
  for (const [name, nodes, same] of cases) {
    assert.equal(sameShape(shown, graphShape(nodes)), same, name);
    // The quick comparison of the lists as listed never takes another shape for this one.
    if (sameLinks(base, nodes)) assert.ok(same, `${name}: listed the same, yet another shape`);
  }
});

test('node lists are listed the same only with the same keys, ids and deps in the same order', () => {
  const copy = base.map((n) => ({ ...n, deps: [...n.deps], dirty: true, branch: 'other' }));
  const cases = [
    ['a copy in other states', copy, true],
    ['deps in another order', [node('app', ['ui', 'core']), base[1], base[2]], false],
    ['nodes in another order', [base[1], base[0], base[2]], false],
    ['another id, same key', [base[0], node('ui', ['core'], 'ui-2'), base[2]], false],
    ['one dep more', [base[0], node('ui', ['core', 'x']), base[2]], false],
    ['one dep other', [base[0], node('ui', ['app']), base[2]], false],
    ['one node fewer', base.slice(0, 2), false],
  ];
  for (const [name, nodes, same] of cases) assert.equal(sameLinks(base, nodes), same, name);
});

test('deps name nodes by id; a node without an id is found by its key', () => {
  const shape = graphShape([{ key: 'a', id: '', deps: ['b (2)', 'x'] }, { key: 'b (2)', id: 'lib-b', deps: ['lib-b'] }, { key: 'x', id: 'x', deps: ['lib-b'] }]);
  assert.deepEqual(shape.edges, [[0, 1], [0, 2], [2, 1]]);
});
