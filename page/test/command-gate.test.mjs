// The page's flood rule: a command goes again only after its answer or a few seconds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CommandGate, ANSWER_WAIT_MS, ANSWERED_BY } from '../src/command-gate.js';

test('a command waits for its answer, or for the wait to pass', () => {
  let now = 1000;
  const gate = new CommandGate(() => now);
  assert.equal(gate.tryStart('pull-all'), true);
  assert.equal(gate.tryStart('pull-all'), false, 'unanswered');
  assert.equal(gate.tryStart('refresh-status'), true, 'other kinds are independent');
  now += ANSWER_WAIT_MS - 1;
  assert.equal(gate.tryStart('pull-all'), false, 'just before the wait has passed');
  now += 1;
  assert.equal(gate.tryStart('pull-all'), true, 'the wait has passed');
  assert.equal(gate.tryStart('pull-all'), false, 'and it counts as sent again');
});

test('each answer frees the kinds it answers, and only those', () => {
  const cases = [
    ['graph', ['refresh-status', 'switch-workspace', 'login', 'pull-all', 'commit-all', 'clone-workspace'], ['diff-all']],
    ['banner', Object.keys(ANSWERED_BY), []],
    ['diff', ['diff-all'], ['refresh-status', 'pull-all', 'clone-workspace']],
    ['workspaces', ['clone-workspace'], ['refresh-status', 'diff-all']],
    ['dot', ['clone-workspace'], ['login', 'commit-all']],
  ];
  for (const [answer, freed, held] of cases) {
    const gate = new CommandGate(() => 0);
    for (const kind of Object.keys(ANSWERED_BY)) assert.equal(gate.tryStart(kind), true);
    gate.answered(answer);
    for (const kind of freed) assert.equal(gate.tryStart(kind), true, `${answer} frees ${kind}`);
    for (const kind of held) assert.equal(gate.tryStart(kind), false, `${answer} leaves ${kind} waiting`);
  }
});

test('a command counts as running until its answer; a diff or a sign-in, which only success answers, for the wait', () => {
  const cases = [
    ['pull-all', 'graph', true],
    ['clone-workspace', 'banner', true],
    ['refresh-status', 'graph', true],
    ['diff-all', 'diff', false],
    ['login', 'banner', false],
  ];
  for (const [kind, answer, pastTheWait] of cases) {
    let now = 0;
    const gate = new CommandGate(() => now);
    assert.equal(gate.running(), false, `${kind}: nothing sent`);
    gate.tryStart(kind);
    assert.equal(gate.running(), true, `${kind}: sent`);
    now += ANSWER_WAIT_MS * 10;
    assert.equal(gate.running(), pastTheWait, `${kind}: long after`);
    gate.answered(answer);
    assert.equal(gate.running(), false, `${kind}: answered by ${answer}`);
  }
});
