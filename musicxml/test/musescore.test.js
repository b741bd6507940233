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
// MuseScore's MIDI plays a score's jumps and repeats out (a measure then
// plays twice, at two times) and spreads an arpeggio over a time that
// depends on the tempo; so the copies these rows work on play straight
// through: their jumps, repeat signs and arpeggio signs are taken out, and
// everything else is the demo score as MuseScore exported it.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { END_OF_MEASURE, bpmFromHostTempo, openScore, parseRegion } from '../src/index.js';
import { DOM, command, demoScores, midiEvents, musescore, parse, removeFolder, schemaErrors, temporaryFolder } from './helpers.js';

const MIDI_STEP = 1 / 480;
const BPM_TOLERANCE = 0.01;

const ROWS = [
  { name: 'whole measures, then the stop tempo', score: 'Fugue_1', args: ['--from', '3', '--to', '6', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'stop'] },
  { name: 'partial measures, nothing after', score: 'Fugue_1', args: ['--from', '2:beat2.5', '--to', '5:beat3', '--start', 'dotted-quarter=50', '--stop', 'quarter=100', '--after', 'none'] },
  { name: 'from the pickup, then the start tempo', score: 'Reunion', args: ['--from', '0', '--to', '2:beat2', '--start', 'quarter=90', '--stop', 'quarter=140', '--after', 'start', '--text', 'accel.'] },
  { name: 'inside a 3/4 bar', score: 'Reunion', args: ['--from', '7:beat2', '--to', '7:end', '--start', 'half=40', '--stop', 'half=60', '--after', 'stop'] },
  { name: 'over the score\'s own tempo changes', score: 'Reunion', args: ['--from', '8', '--to', '11:beat2', '--start', '8th=200', '--stop', 'quarter=70', '--after', 'none'] },
  { name: 'its ritardando replaced by a longer one', score: 'Dynamic_Strings', args: ['--from', '16', '--to', '18', '--start', 'quarter=71', '--stop', 'quarter=40', '--after', 'none'] },
  { name: 'in 2/2 at a fast tempo', score: 'Brassed_Up', args: ['--from', '1', '--to', '8:1000', '--start', 'half=89', '--stop', 'dotted-half=80', '--after', 'start'] },
  { name: 'a removal of the score\'s tempo changes', score: 'Reunion', remove: true, args: ['--from', '3', '--to', '10'] },
];

let demos;
let folder;
const originals = new Map();

before(() => {
  demos = demoScores();
  folder = temporaryFolder('ostrel-tempo-musescore-');
});
after(() => removeFolder(folder));

const JUMPS = ['segno', 'dalsegno', 'coda', 'tocoda', 'dacapo', 'fine'];

// The demo score without its jumps, repeat signs and arpeggio signs.
function straightThrough(name) {
  const doc = parse(readFileSync(demos[name], 'utf8'));
  const remove = (node) => node.parentNode.removeChild(node);
  for (const sound of [...doc.getElementsByTagName('sound')])
    if (JUMPS.some((jump) => sound.hasAttribute(jump))) remove(sound.parentNode.nodeName === 'direction' ? sound.parentNode : sound);
  for (const name of ['repeat', 'arpeggiate']) for (const node of [...doc.getElementsByTagName(name)]) remove(node);
  const path = join(folder, `${name}.straight.musicxml`);
  writeFileSync(path, new DOM.XMLSerializer().serializeToString(doc));
  return path;
}

// The straight copy, its MIDI and MuseScore's own re-export, once per score.
function original(name) {
  if (!originals.has(name)) {
    const path = straightThrough(name);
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

// Where each measure starts, in quarters from the start of the score.
function measureStarts(score) {
  const starts = [];
  let at = 0;
  for (const measure of score.measures) {
    starts.push(at);
    at += measure.duration / 1024;
  }
  starts.push(at);
  return starts;
}

function regionQuarters(score, region) {
  const starts = measureStarts(score);
  const end = score.measures[region.endMeasure - 1];
  const endTicks = region.endPosition === END_OF_MEASURE ? end.duration : region.endPosition + 1;
  return [starts[region.startMeasure - 1] + region.startPosition / 1024, starts[region.endMeasure - 1] + endTicks / 1024];
}

const near = (a, b) => Math.abs(a - b) <= MIDI_STEP + 1e-9;

for (const row of ROWS) {
  test(`MuseScore plays it: ${row.score}, ${row.name}`, async () => {
    const before = original(row.score);
    const input = before.path;
    const output = join(folder, `${row.score}-${ROWS.indexOf(row)}.musicxml`);
    const result = await command([row.remove ? 'remove' : 'ramp', input, output, ...row.args]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(schemaErrors(output), '', 'the written file is valid MusicXML 4.0');

    const score = openScore(readFileSync(input), row.score, DOM);
    const from = row.args[row.args.indexOf('--from') + 1];
    const to = row.args[row.args.indexOf('--to') + 1];
    const region = parseRegion(score.measures, from, to);
    const [regionStart, regionEnd] = regionQuarters(score, region);
    const starts = measureStarts(score);

    const written = openScore(readFileSync(output), row.score, DOM);
    const expected = [];
    if (!row.remove) {
      // The command's own read-back: the marks in the region and just after it.
      for (const mark of written.tempoMarks) {
        const at = starts[mark.measure - 1] + mark.position / 1024;
        if (at >= regionStart - 1e-9 && at <= regionEnd + 1e-9) expected.push([at, bpmFromHostTempo(mark.tempoValue)]);
      }
      assert.ok(expected.length >= 3, `only ${expected.length} tempo changes written`);
    }

    const midi = midiEvents(musescore(output, join(folder, `${row.score}-${ROWS.indexOf(row)}.mid`)));
    // The copy plays straight through: its notes end where the score ends.
    const lastNote = Math.max(...before.events.notes.map(([, , , onset, length]) => onset + length));
    assert.ok(lastNote <= starts.at(-1) + 1e-9, `${row.score} plays ${lastNote} quarters, its measures hold ${starts.at(-1)}`);

    // Every change the engine wrote plays where and as it was written; at one
    // position the last one written wins, and a record that repeats the
    // tempo in force changes nothing, so MuseScore may leave it out.
    let inForce = null;
    for (let i = 0; i < expected.length; i += 1) {
      const [at, bpm] = expected[i];
      if (i + 1 < expected.length && near(expected[i + 1][0], at)) continue;
      const played = midi.tempos.filter(([q]) => near(q, at));
      if (!played.length && inForce !== null && Math.abs(inForce - bpm) <= BPM_TOLERANCE) continue;
      assert.ok(played.length, `no tempo plays at quarter ${at} (${bpm} bpm)`);
      const last = played.at(-1)[1];
      assert.ok(Math.abs(last - bpm) <= BPM_TOLERANCE, `at quarter ${at}: ${last} bpm played, ${bpm} written`);
      inForce = bpm;
    }

    // No old tempo inside the region.
    for (const [q, bpm] of midi.tempos) {
      if (q < regionStart - 1e-9 || q >= regionEnd - 1e-9) continue;
      assert.ok(expected.some(([at]) => near(at, q)), `an old tempo of ${bpm} bpm plays at quarter ${q}, inside the region`);
    }
    // Outside the region the tempo map is the original's.
    const outside = (tempos) => tempos.filter(([q]) => q < regionStart - 1e-9 || q > regionEnd + MIDI_STEP).map(([q, b]) => [q, Math.round(b * 100)]);
    const afterRegion = (tempos) => outside(tempos).filter(([q]) => !expected.some(([at]) => near(at, q)));
    assert.deepEqual(afterRegion(midi.tempos), afterRegion(before.events.tempos));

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
    const back = openScore(readFileSync(written), name, DOM);
    assert.deepEqual(back.measures.map((m) => m.duration), openScore(readFileSync(path), name, DOM).measures.map((m) => m.duration));
  }
});

test('the demo scores themselves validate against the schema', () => {
  for (const [name, path] of Object.entries(demos)) assert.equal(schemaErrors(path), '', name);
});
