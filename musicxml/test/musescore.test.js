// A real notation program checks what the adapter writes. The MuseScore demo
// scores are converted to MusicXML at test time; for each row of the table
// a ramp or a removal is written with the command, the file is validated
// against the MusicXML 4.0 schema, MuseScore 3 imports it and exports MIDI,
// and mido reads the MIDI's tempo map and notes:
//   - every tempo change the engine wrote plays at its position (in
//     quarters, to MuseScore's 480 ticks a quarter) and tempo (0.01 bpm);
//   - no old tempo plays inside the region;
//   - the notes (pitches, onsets, durations) are those of the original;
//   - MuseScore lays out the same notes and rests (no rest or gap appears).
// The rows work on copies of the demo scores that play straight through
// (playback.js says why); three-musescores.test.js plays the straight-line
// rows in MuseScore 3.6 and 4.0 as well. The shape rows lay a ramp along each
// of the other shapes.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { openScore } from '../src/index.js';
import { command, demoScores, midiEvents, musescore, removeFolder, schemaErrors, temporaryFolder } from './helpers.js';
import { PLAYED_ROWS, SHAPE_ROWS, lastNoteEnd, measureStarts, regionQuarters, strayTempos, tempoMapOutside, unplayedChanges, writeStraightThrough, writtenChanges } from './playback.js';

let demos;
let folder;
const originals = new Map();

before(() => {
  demos = demoScores();
  folder = temporaryFolder('ostrel-tempo-musescore-');
});
after(() => removeFolder(folder));

// The straight copy, its MIDI and MuseScore's own re-export, once per score.
function original(name) {
  if (!originals.has(name)) {
    const path = writeStraightThrough(demos[name], folder, name);
    const midi = musescore(path, join(folder, `${name}.mid`));
    const again = musescore(path, join(folder, `${name}.again.musicxml`));
    originals.set(name, { path, events: midiEvents(midi), layout: layoutCounts(again) });
  }
  return originals.get(name);
}

function layoutCounts(path) {
  const text = readFileSync(path, 'utf8');
  return { notes: (text.match(/<note[ >]/g) || []).length, rests: (text.match(/<rest[ />]/g) || []).length };
}

const ROWS = [...PLAYED_ROWS, ...SHAPE_ROWS];

for (const row of ROWS) {
  test(`MuseScore plays it: ${row.score}, ${row.name}`, async () => {
    const before = original(row.score);
    const input = before.path;
    const output = join(folder, `${row.score}-${ROWS.indexOf(row)}.musicxml`);
    const result = await command([row.remove ? 'remove' : 'ramp', input, output, ...row.args]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(schemaErrors(output), '', 'the written file is valid MusicXML 4.0');

    const score = openScore(readFileSync(input), row.score);
    const region = regionQuarters(score, row.args);
    // The command's own read-back: the marks in the region and just after it.
    const expected = row.remove ? [] : writtenChanges(readFileSync(output), row.score, region);
    if (!row.remove) assert.ok(expected.length >= 3, `only ${expected.length} tempo changes written`);

    const midi = midiEvents(musescore(output, join(folder, `${row.score}-${ROWS.indexOf(row)}.mid`)));
    // The copy plays straight through: its notes end where the score ends.
    const end = measureStarts(score).at(-1);
    assert.ok(lastNoteEnd(before.events.notes) <= end + 1e-9, `${row.score} plays ${lastNoteEnd(before.events.notes)} quarters, its measures hold ${end}`);

    assert.deepEqual(unplayedChanges(expected, midi.tempos), [], 'every tempo change written plays where and as it was written');
    assert.deepEqual(strayTempos(expected, midi.tempos, region), [], 'no old tempo plays inside the region');
    assert.deepEqual(tempoMapOutside(expected, midi.tempos, region), tempoMapOutside(expected, before.events.tempos, region), 'outside the region the tempo map is the original\'s');

    // The notes are the original's.
    assert.equal(midi.notes.length, before.events.notes.length);
    assert.deepEqual(midi.notes, before.events.notes);

    // MuseScore lays out the same notes and rests.
    const again = musescore(output, join(folder, `${row.score}-${ROWS.indexOf(row)}.again.musicxml`));
    assert.deepEqual(layoutCounts(again), before.layout);
  });
}

test('every demo score opens, ramps over its first bars, validates and reads back', async () => {
  for (const [name, path] of Object.entries(demos)) {
    const output = join(folder, `${name}-first-bars.mxl`);
    const result = await command(['ramp', path, output.replace(/\.mxl$/, '.musicxml'), '--from', '#2', '--to', '#4:beat2', '--start', '8th=150', '--stop', 'quarter=60', '--after', 'stop']);
    assert.equal(result.status, 0, `${name}: ${result.stderr}`);
    const written = output.replace(/\.mxl$/, '.musicxml');
    assert.ok(existsSync(written));
    assert.equal(schemaErrors(written), '', `${name}: the written file is valid MusicXML 4.0`);
    const back = openScore(readFileSync(written), name);
    assert.deepEqual(back.measures.map((m) => m.duration), openScore(readFileSync(path), name).measures.map((m) => m.duration));
  }
});

test('the demo scores themselves validate against the schema', () => {
  for (const [name, path] of Object.entries(demos)) assert.equal(schemaErrors(path), '', name);
});

// The notes the adapter reads, for playing a score, are the notes MuseScore
// plays: each at its pitch and onset, to MuseScore's grid of 480 a
// quarter. MuseScore plays a grace note before the beat and the note after
// it that much later, so a note that follows a grace note may start up to
// a tenth of a quarter late there.
const GRACE_DELAY = 0.1;

test('MuseScore plays the notes the adapter reads, at their pitches and onsets', () => {
  for (const name of ['Fugue_1', 'Reunion', 'Brassed_Up', 'Dynamic_Strings']) {
    const { path, events } = original(name);
    const score = openScore(readFileSync(path), name, { notes: true });
    const played = events.notes.map(([, , pitch, onset]) => [pitch, onset]);
    const unplayed = score.notes.filter((n) => !played.some(([pitch, onset]) => pitch === n.pitch && onset >= n.start / 1024 - 1 / 480 && onset <= n.start / 1024 + GRACE_DELAY));
    assert.deepEqual(unplayed, [], `${name}: notes MuseScore does not play`);
    assert.ok(score.notes.length >= 0.9 * played.length, `${name}: ${score.notes.length} notes read, ${played.length} played`);
  }
});
