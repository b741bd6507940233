// Three generations of MuseScore play what the command writes: Debian's
// mscore3 (3.2), and MuseScore's own library in WebAssembly as 3.6 and 4.0
// (npm webmscore 0.21.0 and 1.2.1). Each row is ramped or cleared with the
// command over a demo score that plays straight through (playback.js), and
// each client imports the written file and the original and exports MIDI,
// which mido reads. For each client:
//   - every tempo change the engine wrote (the command's own read-back of
//     the written file) plays at its position, to the client's 480 ticks a
//     quarter, and at its tempo, to 0.01 bpm;
//   - no other tempo plays inside the region;
//   - outside the region the tempo map is the one it plays of the original;
//   - the notes (pitches, onsets, durations) are those it plays of the original.
// The clients read tempo marks differently: each plays a <metronome> with no
// <sound tempo> as a tempo; of two marks that round to one tick of their
// grid, 3.6 and 4.0 play the first where 3.2 plays the last; 4.0 honours an
// <offset> that 3.2 and 3.6 ignore. The rows after the shared ones meet
// those differences: an old mark in the region that shows ♩ = 64, a new
// mark on the tick of the score's first one, and "nothing after" putting
// the stop tempo on the last tick of a measure; and two ramps that used to
// leave two marks on one tick: one laid again over its own region, one
// whose stop tempo meets the score's own "tempo primo". No written file
// may hold two marks on one tick of the clients' grid.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openScore } from '../src/index.js';
import { gridTick } from '../src/score/grid.js';
import { CLIENTS, command, demoScores, playThrough, removeFolder, temporaryFolder } from './helpers.js';
import { PLAYED_ROWS, lastNoteEnd, measureStarts, regionQuarters, strayTempos, tempoMapOutside, unplayedChanges, writeStraightThrough, writtenChanges } from './playback.js';

const ROWS = [
  ...PLAYED_ROWS,
  { name: 'an old metronome mark inside the region', score: 'Dynamic_Strings', args: ['--from', '15', '--to', '18', '--start', 'quarter=120', '--stop', 'quarter=50', '--after', 'stop'] },
  { name: 'a new mark on the tick of an old one', score: 'Reunion', args: ['--from', '0', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'stop'] },
  { name: 'the stop tempo on the last tick of a measure', score: 'Fugue_1', args: ['--from', '7', '--to', '9:end', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'none'] },
  { name: 'a ramp laid again over its own region, to another tempo', score: 'Fugue_1',
    before: ['--from', '3', '--to', '6', '--start', 'quarter=84', '--stop', 'quarter=50'],
    args: ['--from', '3', '--to', '6', '--start', 'quarter=84', '--stop', 'quarter=66', '--after', 'stop'] },
  { name: 'a stop tempo that meets the score\'s own "tempo primo"', score: 'Reunion', args: ['--from', '10:beat2', '--to', '10', '--start', 'quarter=135', '--stop', 'quarter=100', '--after', 'stop'] },
];

let demos;
let folder;
before(() => {
  demos = demoScores();
  folder = temporaryFolder('ostrel-tempo-three-musescores-');
});
after(() => removeFolder(folder));

// Each computed once, however many tests ask for it.
function once(compute) {
  const made = new Map();
  return (...key) => {
    const name = key.join('\u0000');
    if (!made.has(name)) made.set(name, compute(...key));
    return made.get(name);
  };
}

const straight = once((score) => writeStraightThrough(demos[score], folder, score));
const slug = (client) => client.replace(/\W+/g, '-');

// What a client plays of the straight copy.
const original = once((score, client) => playThrough(client, straight(score), join(folder, `${score}.${slug(client)}.mid`)));

// The row's written file, its region and the changes written in it.
const written = once(async (index) => {
  const row = ROWS[index];
  const input = straight(row.score);
  const output = join(folder, `${row.score}-${index}.musicxml`);
  // A row may lay a first ramp, which its own then works on.
  const first = row.before ? join(folder, `${row.score}-${index}.before.musicxml`) : input;
  if (row.before) assert.equal((await command(['ramp', input, first, ...row.before])).status, 0);
  const result = await command([row.remove ? 'remove' : 'ramp', first, output, ...row.args]);
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(marksOnOneTick(openScore(readFileSync(output), row.score)), [], 'one tempo mark on a tick');
  const score = openScore(readFileSync(input), row.score);
  const region = regionQuarters(score, row.args);
  const expected = row.remove ? [] : writtenChanges(readFileSync(output), row.score, region);
  return { output, region, expected, end: measureStarts(score).at(-1) };
});

// The marks of a score that share a measure and a tick of the clients'
// grid: one line each pair.
function marksOnOneTick(score) {
  const seen = new Map();
  const pairs = [];
  for (const mark of score.tempoMarks) {
    const key = `${mark.measure}:${gridTick(mark.position)}`;
    if (seen.has(key)) pairs.push(`measure ${mark.number}, tick ${mark.position}: ${seen.get(key).bpmText} and ${mark.bpmText}`);
    else seen.set(key, mark);
  }
  return pairs;
}

describe('three MuseScores play what the command writes', { concurrency: 6 }, () => {
  ROWS.forEach((row, index) => {
    for (const client of Object.keys(CLIENTS)) {
      test(`${client} plays it: ${row.score}, ${row.name}`, async () => {
        const { output, region, expected, end } = await written(index);
        if (!row.remove) assert.ok(expected.length >= 3, `only ${expected.length} tempo changes written`);
        const [before, played] = await Promise.all([
          original(row.score, client),
          playThrough(client, output, join(folder, `${row.score}-${index}.${slug(client)}.mid`)),
        ]);
        // The copy plays straight through: its notes end where its measures do.
        assert.ok(lastNoteEnd(before.notes) <= end + 1e-9, `${client} plays ${lastNoteEnd(before.notes)} quarters of ${row.score}, its measures hold ${end}`);
        assert.deepEqual(unplayedChanges(expected, played.tempos), [], 'every tempo change written plays where and as it was written');
        assert.deepEqual(strayTempos(expected, played.tempos, region), [], 'no other tempo plays inside the region');
        assert.deepEqual(tempoMapOutside(expected, played.tempos, region), tempoMapOutside(expected, before.tempos, region), 'outside the region the tempo map is the original\'s');
        assert.equal(played.notes.length, before.notes.length, 'as many notes as the original');
        assert.deepEqual(played.notes, before.notes, 'the notes are the original\'s');
      });
    }
  });
});
