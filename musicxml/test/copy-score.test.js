// A copy of a score changes apart from it: what a ramp, a removal or a
// realization does to one leaves the other's bytes, tempo map and notes as
// they were, whether the score had been read again since its last change
// or not.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { copyScore, openScore, realizeWrittenTempo, rampRegion, removeRegion, rules, scoreBytes, scoreNotes, tempoMap } from '../src/index.js';
import { attributes, engine, note, scoreXml, tempo } from './helpers.js';

const Q = 1;
const WORDS = '<direction><direction-type><words>rit.</words></direction-type></direction>';
const XML = scoreXml([[
  `${attributes(Q)}${tempo(100, 'Moderato')}${note(4, { type: 'whole' })}`,
  note(4, { type: 'whole' }),
  `${WORDS}${note(4, { type: 'whole' })}`,
  note(4, { type: 'whole' }),
  note(4, { type: 'whole' }),
]]);

const text = (score) => Buffer.concat(scoreBytes(score)).toString();
const marks = (score) => tempoMap(score).map((row) => `${row.number}:${row.position}=${row.bpmText}`);
const region = (score, from, to) => rules.region(score.measures, { number: String(from) }, { number: String(to), end: true });
const ramp = (score, loaded, from, to, bpm) => rampRegion(score, loaded, { region: region(score, from, to), start: { noteValue: 2, bpm: 100 }, stop: { noteValue: 2, bpm }, afterAction: 1 });

// Each change, made to a copy of a score in a given state; the state is
// made by `before` (nothing, a ramp read back, a ramp not yet read back).
const CHANGES = [
  ['a ramp', (score, loaded) => ramp(score, loaded, 1, 2, 60)],
  ['a removal', (score, loaded) => removeRegion(score, loaded, region(score, 1, 5))],
  ['a realization', (score, loaded) => realizeWrittenTempo(score, loaded)],
];
const STATES = [
  ['as opened', () => {}],
  ['after a ramp, read back', (score, loaded) => {
    ramp(score, loaded, 4, 5, 140);
    tempoMap(score);
    scoreNotes(score);
  }],
  ['after a ramp, not yet read back', (score, loaded) => ramp(score, loaded, 4, 5, 140)],
];

for (const [state, before] of STATES)
  for (const [what, change] of CHANGES)
    test(`${what} of a copy of a score ${state} leaves the score as it was, and the other way`, async () => {
      const loaded = await engine();
      const score = openScore(new TextEncoder().encode(XML), 'fixture.musicxml');
      before(score, loaded);
      const was = { text: text(score), marks: marks(score), notes: scoreNotes(score).length };
      const copy = copyScore(score);
      change(copy, loaded);
      assert.notEqual(text(copy), was.text, 'the copy changed');
      assert.deepEqual({ text: text(score), marks: marks(score), notes: scoreNotes(score).length }, was, 'the score stays');
      // The other way: a change to the score leaves the copy.
      const copied = { text: text(copy), marks: marks(copy) };
      ramp(score, loaded, 2, 3, 70);
      assert.deepEqual({ text: text(copy), marks: marks(copy) }, copied, 'the copy stays');
      // A copy is a score like any other: it opens as its bytes do.
      const reopened = openScore(new TextEncoder().encode(text(copy)), 'again.musicxml');
      assert.deepEqual(marks(reopened), copied.marks);
    });
