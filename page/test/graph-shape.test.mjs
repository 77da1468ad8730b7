// When a new status has the shape of the graph on screen (and so keeps its layout).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { graphShape, sameShape, sameLinks } from '../src/layout.js';
import { parseGraph } from '../src/model.js';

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

test('an id names its own node: keys made for repeats and nodes without an id never take one', () => {
  // Two nodes called "a", a third whose id is "a (2)", and nodes that point at each.
  const { nodes } = parseGraph({
    nodes: [
      { id: 'a', deps: [] },
      { id: 'a', deps: [] },
      { id: 'a (2)', deps: [] },
      { name: 'a (3)', deps: ['a (2)'] },
      { id: 'a (3)', deps: ['a'] },
      { deps: [] },
      { id: '#6', deps: [] },
    ],
  });
  const keys = nodes.map((n) => n.key);
  assert.equal(new Set(keys).size, keys.length, `keys ${keys}`);
  // Each id that a node has is that node's key; the made ones are none of the ids.
  const ids = new Set(nodes.map((n) => n.id).filter(Boolean));
  assert.deepEqual([keys[0], keys[2], keys[4], keys[6]], ['a', 'a (2)', 'a (3)', '#6']);
  for (const i of [1, 3, 5]) assert.ok(!ids.has(keys[i]), `made key ${keys[i]} is an id`);
  // The edge to "a (2)" goes to the node with that id, the one to "a" to the first "a".
  const { edges } = graphShape(nodes);
  assert.deepEqual(edges, [[3, 2], [4, 0]]);
  // However the keys were made: a dep is an id first, and a key only where no node has that id.
  const mixed = graphShape([{ key: 'x', id: '', deps: ['y'] }, { key: 'y', id: 'z', deps: [] }, { key: 'w', id: 'y', deps: [] }]);
  assert.deepEqual(mixed.edges, [[0, 2]]);
});
