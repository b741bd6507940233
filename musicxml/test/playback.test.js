// The playback checks themselves, on small tempo maps: what they let pass
// and what they name as a fault. [quarters, bpm] pairs throughout; the
// region is quarters 4 to 8.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { MIDI_STEP, straightThroughXml, strayTempos, tempoMapOutside, unplayedChanges } from './playback.js';

const REGION = [4, 8];
const WRITTEN = [[4, 60], [5, 70], [6, 80], [8, 90]];

const UNPLAYED = [
  { name: 'each change played where it was written', tempos: [[0, 100], [4, 60], [5, 70], [6, 80], [8, 90]], faults: [] },
  { name: 'changes played one grid step from where they were written', tempos: [[4 + MIDI_STEP, 60], [5 - MIDI_STEP, 70], [6, 80], [8, 90]], faults: [] },
  { name: 'two changes a few ticks apart, played on neighbouring grid ticks', written: [[4, 60], [5 - 0.002, 140], [5 + 0.001, 90], [8, 90]], tempos: [[4, 60], [5 - MIDI_STEP, 140], [5, 90], [8, 90]], faults: [] },
  { name: 'two changes a few ticks apart, the earlier played in place of the later', written: [[4, 60], [5 - 0.002, 140], [5 + 0.001, 90], [8, 90]], tempos: [[4, 60], [5, 140], [8, 90]], faults: ['at quarter 5.001: 140 bpm played, 90 written'] },
  { name: 'a change played two grid steps late', tempos: [[4, 60], [5 + 2 * MIDI_STEP, 70], [6, 80], [8, 90]], faults: ['no tempo plays at quarter 5 (70 bpm written)'] },
  { name: 'a change played 0.02 bpm off', tempos: [[4, 60], [5, 70.02], [6, 80], [8, 90]], faults: ['at quarter 5: 70.02 bpm played, 70 written'] },
  { name: 'a change missing', tempos: [[4, 60], [5, 70], [8, 90]], faults: ['no tempo plays at quarter 6 (80 bpm written)'] },
  { name: 'an old tempo played after the new one on its tick', tempos: [[4, 60], [4, 120], [5, 70], [6, 80], [8, 90]], faults: ['at quarter 4: 120 bpm played, 60 written'] },
  { name: 'an old tempo played before the new one on its tick', tempos: [[4, 120], [4, 60], [5, 70], [6, 80], [8, 90]], faults: [] },
];

for (const row of UNPLAYED) {
  test(`unplayedChanges: ${row.name}`, () => {
    assert.deepEqual(unplayedChanges(row.written ?? WRITTEN, row.tempos), row.faults);
  });
}

const WRITTEN_PAIRS = [
  { name: 'two changes on one tick: the last written must play', written: [[4, 60], [4, 65], [6, 80]], tempos: [[4, 60], [6, 80]], faults: ['at quarter 4: 60 bpm played, 65 written'] },
  { name: 'a change that repeats the tempo in force may be left out', written: [[4, 60], [5, 60], [6, 80]], tempos: [[4, 60], [6, 80]], faults: [] },
  { name: 'the first change must play even if it repeats the tempo before', written: [[4, 100], [6, 80]], tempos: [[0, 100], [6, 80]], faults: ['no tempo plays at quarter 4 (100 bpm written)'] },
];

for (const row of WRITTEN_PAIRS) {
  test(`unplayedChanges: ${row.name}`, () => {
    assert.deepEqual(unplayedChanges(row.written, row.tempos), row.faults);
  });
}

const STRAY = [
  { name: 'only the written changes inside the region', tempos: [[0, 100], [4, 60], [5, 70], [6, 80], [8, 90]], faults: [] },
  { name: 'an old tempo between two written changes', tempos: [[4, 60], [4.5, 64], [5, 70]], faults: ['a tempo of 64 bpm plays at quarter 4.5, inside the region, where none was written'] },
  { name: 'tempi before the region and at its end are not its concern', written: [[4, 60], [6, 80]], tempos: [[3.99, 64], [8, 50]], faults: [] },
];

for (const row of STRAY) {
  test(`strayTempos: ${row.name}`, () => {
    assert.deepEqual(strayTempos(row.written ?? WRITTEN, row.tempos, REGION), row.faults);
  });
}

const OUTSIDE = [
  { name: 'keeps the tempi before and after, to 0.01 bpm', tempos: [[0, 100.004], [2, 90], [5, 70], [9, 110]], map: [[0, 10000], [2, 9000], [9, 11000]] },
  { name: 'leaves out what plays within a grid step after the region\'s end', written: [[4, 60]], tempos: [[0, 100], [8, 90], [8 + MIDI_STEP, 90]], map: [[0, 10000]] },
  { name: 'leaves out a written change that plays a little early', tempos: [[0, 100], [4 - MIDI_STEP / 2, 60]], map: [[0, 10000]] },
  { name: 'keeps an old tempo two grid steps after the region', tempos: [[8 + 2 * MIDI_STEP, 75]], map: [[8 + 2 * MIDI_STEP, 7500]] },
];

for (const row of OUTSIDE) {
  test(`tempoMapOutside: ${row.name}`, () => {
    assert.deepEqual(tempoMapOutside(row.written ?? WRITTEN, row.tempos, REGION), row.map);
  });
}

test('straightThroughXml takes out jumps, repeat signs and arpeggio signs, and nothing else', () => {
  const measure = (content) => `<measure number="1">${content}</measure>`;
  const xml = `<score-partwise><part id="P1">${measure([
    '<direction><direction-type><words>D.S.</words></direction-type><sound dalsegno="s1"/></direction>',
    '<sound fine="yes"/>',
    '<direction><direction-type><words>Allegro</words></direction-type><sound tempo="120"/></direction>',
    '<barline location="right"><bar-style>light-heavy</bar-style><repeat direction="backward"/></barline>',
    '<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><notations><arpeggiate/></notations></note>',
  ].join(''))}</part></score-partwise>`;
  const straight = straightThroughXml(xml);
  for (const gone of ['dalsegno', 'D.S.', 'fine', '<repeat', '<arpeggiate']) assert.ok(!straight.includes(gone), `${gone} is left`);
  for (const kept of ['<sound tempo="120"/>', 'Allegro', '<bar-style>light-heavy</bar-style>', '<notations/>', '<step>C</step>']) assert.ok(straight.includes(kept), `${kept} is gone`);
});
