// Removing marks also removes the backups and forwards that only led to
// them. The writer finds them in one walk of the measure; the model here is
// the plain definition, worked mark by mark: from the move next to each
// removed mark, the longest stretch of plain moves around it (only removed
// entries between them) that adds up to nothing. Random measures of moves,
// notes and marks must give the same moves under both.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { collapsedMoves } from '../src/score/removal.js';

function modelCollapse(list, removedMarks) {
  const gone = new Set();
  const isGone = (entry) => entry.removed || gone.has(entry);
  const isPlain = (entry) => entry && entry.kind === 'move' && entry.distance !== null && !isGone(entry);
  const value = (move) => (move.forward ? BigInt(move.distance) : -BigInt(move.distance));
  const present = (from, step) => {
    let i = from + step;
    while (i >= 0 && i < list.length && isGone(list[i])) i += step;
    return i >= 0 && i < list.length ? i : -1;
  };
  for (const mark of list.filter((entry) => removedMarks.has(entry))) {
    const at = list.indexOf(mark);
    const before = present(at, -1);
    const after = present(at, 1);
    const isMove = (i) => i >= 0 && list[i].kind === 'move';
    const seed = isMove(before) ? before : isMove(after) ? after : -1;
    if (seed < 0 || !isPlain(list[seed])) continue;
    let first = seed;
    while (isPlain(list[present(first, -1)])) first = present(first, -1);
    const run = [];
    for (let i = first; i >= 0 && isPlain(list[i]); i = present(i, 1)) run.push(list[i]);
    const seedAt = run.indexOf(list[seed]);
    let best = null;
    for (let i = 0; i <= seedAt; i += 1) {
      let net = 0n;
      for (let j = i; j < run.length; j += 1) {
        net += value(run[j]);
        if (j >= seedAt && net === 0n && (!best || j - i > best[1] - best[0])) best = [i, j];
      }
    }
    if (best) for (const move of run.slice(best[0], best[1] + 1)) gone.add(move);
  }
  return list.filter((entry) => gone.has(entry));
}

// A measure of `length` entries from a seeded generator: moves of 1 or 2
// divisions either way (a few not plain), notes, and marks, some removed.
function randomMeasure(seed, length) {
  let state = seed;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor(state / 65536) % n;
  };
  const list = [];
  const removed = new Set();
  for (let i = 0; i < length; i += 1) {
    const kind = ['move', 'move', 'move', 'mark', 'mark', 'solid'][random(6)];
    const entry = { kind, removed: false, index: i };
    if (kind === 'move') Object.assign(entry, { forward: random(2) === 0, distance: random(10) === 0 ? null : String(1 + random(2)) });
    if (kind === 'mark' && random(3) > 0) {
      entry.removed = true;
      removed.add(entry);
    }
    if (kind === 'solid' && random(8) === 0) entry.removed = true; // an entry taken earlier
    list.push(entry);
  }
  return { list, removed };
}

test('the moves collapsed in one walk are those of the mark-by-mark definition', () => {
  let collapsed = 0;
  for (let seed = 1; seed <= 3000; seed += 1) {
    const { list, removed } = randomMeasure(seed, 4 + (seed % 37));
    const expected = modelCollapse(list, removed).map((entry) => entry.index);
    const actual = collapsedMoves(list, removed).map((entry) => entry.index).sort((a, b) => a - b);
    assert.deepEqual(actual, expected, `measure ${seed}: ${JSON.stringify(list)}`);
    collapsed += expected.length;
  }
  assert.ok(collapsed > 1000, `the measures collapse too few moves to show anything (${collapsed})`);
});
