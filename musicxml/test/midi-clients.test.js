// Real MIDI clients check the MIDI file the midi command writes of the
// MuseScore demo scores (converted at test time), as they are and with
// ramps laid by the command:
//   - mido reads its tempo map: the tempo events are the rows of `show`
//     for the same file, each at its position and bpm;
//   - its notes are those of Debian's MuseScore 3's MIDI of the same file:
//     pitch, onset and duration in quarters, part by part (by channel).
//     MuseScore times grace notes, arpeggios and glissandi in seconds, and
//     plays them as notes of its own, so those are counted apart: each row
//     says how many notes each side plays that the other does not;
//   - fluidsynth renders it with MuseScore's SoundFont, and the audio lasts
//     as long as its tempo map says, within 1 %, after fluidsynth's own
//     tail of 2.0 s (measured here: 2.003 s when the last note ends with
//     its measure and its release is short).
// The scores play their repeats, endings and jumps; the copies compared
// with show's rows, and most of those compared with MuseScore, have their
// jumps (D.S., to coda) taken out, so that each measure plays once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { openScore, scoreInstruments } from '../src/index.js';
import { DOM, command, demoScores, midiEvents, musescore, parse, removeFolder, temporaryFolder } from './helpers.js';
import { JUMPS, PLAYED_ROWS, SHAPE_ROWS, measureStarts } from './playback.js';

const SOUNDFONT = '/usr/share/sounds/sf3/MuseScore_General_Lite.sf3';
const FLUIDSYNTH = '/usr/bin/fluidsynth';
// What fluidsynth renders after the end of the file.
const FLUIDSYNTH_TAIL = 2.0;

let demos;
let folder;
before(() => {
  demos = demoScores();
  folder = temporaryFolder('ostrel-tempo-midi-');
});
after(() => removeFolder(folder));

/** The MusicXML text of a score without its jumps: every direction or sound that holds one. */
function withoutJumps(text) {
  const doc = parse(text);
  for (const sound of [...doc.getElementsByTagName('sound')])
    if (JUMPS.some((jump) => sound.hasAttribute(jump))) {
      const gone = sound.parentNode.nodeName === 'direction' ? sound.parentNode : sound;
      gone.parentNode.removeChild(gone);
    }
  return new DOM.XMLSerializer().serializeToString(doc);
}

const copies = new Map();
// The demo score without its jumps, written once.
function copyOf(name) {
  if (!copies.has(name)) {
    const path = join(folder, `${name}.musicxml`);
    writeFileSync(path, withoutJumps(readFileSync(demos[name], 'utf8')));
    copies.set(name, path);
  }
  return copies.get(name);
}

// The file of a row: the copy, or the copy with the row's ramp laid by the command.
async function rowFile(row, index) {
  if (row.withJumps) {
    const path = join(folder, `${row.score}.jumps.musicxml`);
    writeFileSync(path, readFileSync(demos[row.score]));
    return path;
  }
  if (!row.args) return copyOf(row.score);
  const output = join(folder, `${row.score}-ramp-${index}.musicxml`);
  const result = await command([row.remove ? 'remove' : 'ramp', copyOf(row.score), output, ...row.args, '--quiet']);
  assert.equal(result.status, 0, result.stderr);
  return output;
}

async function midiOf(path) {
  const output = `${path}.mid`;
  const result = await command(['midi', path, output, '--quiet']);
  assert.equal(result.status, 0, result.stderr);
  return output;
}

// `show --json`'s rows as [quarters from the start, bpm].
async function shownTempi(path) {
  const result = await command(['show', path, '--json']);
  assert.equal(result.status, 0, result.stderr);
  const score = openScore(readFileSync(path), path);
  const starts = measureStarts(score);
  const indexOf = new Map([...score.measures].reverse().map((m) => [m.number, m.index]));
  return JSON.parse(result.stdout).map((row) => [starts[indexOf.get(row.measure) - 1] + row.position / 1024, row.bpm]);
}

const TEMPO_ROWS = [
  ...['Fugue_1', 'Reunion', 'Brassed_Up', 'Dynamic_Strings'].map((score) => ({ name: 'as exported', score })),
  ...PLAYED_ROWS.filter((row) => !row.remove),
  SHAPE_ROWS[0],
  SHAPE_ROWS[4],
];

TEMPO_ROWS.forEach((row, index) => {
  test(`the MIDI file's tempo events are show's rows: ${row.score}, ${row.name}`, async () => {
    const path = await rowFile(row, index);
    const shown = await shownTempi(path);
    const { tempos } = midiEvents(await midiOf(path));
    assert.ok(shown.length > 0, 'the score has tempo marks');
    assert.equal(tempos.length, shown.length, 'a tempo event for each row');
    // MIDI holds a tempo as whole microseconds a quarter.
    const microseconds = (bpm) => 60e6 / bpm;
    const off = shown.filter(([at, bpm], i) => Math.abs(tempos[i][0] - at) > 1e-9 || Math.abs(microseconds(tempos[i][1]) - microseconds(bpm)) > 0.5 + 1e-6);
    assert.deepEqual(off, [], 'rows whose event is elsewhere or at another tempo');
  });
});

// Each row: how many of MuseScore's notes the file does not play
// (`museScore`: notes it plays of its own, or at other times than written),
// and how many of the file's notes MuseScore does not play as written
// (`file`).
const NOTE_ROWS = [
  { name: 'four parts, no ornaments', score: 'Fugue_1', museScore: 0, file: 0 },
  { name: 'the same with a ramp over measures 3 to 6', score: 'Fugue_1', args: PLAYED_ROWS[0].args, museScore: 0, file: 0 },
  { name: '10 grace notes, and the 10 notes after them that MuseScore starts 0.075 quarters late', score: 'Dynamic_Strings', museScore: 20, file: 10 },
  { name: '21 notes of arpeggios spread after the beat, and a run of 16 cue notes that MuseScore plays', score: 'Reunion', museScore: 37, file: 21 },
  { name: 'two glissandi played as 21 notes, from 2 notes MuseScore cuts short', score: 'Brassed_Up', museScore: 23, file: 2 },
  { name: 'repeats and two endings played out, a tie into the first ending held into the second', score: 'Unclaimed_Gift', museScore: 0, file: 0 },
  { name: 'with its jumps, dal segno al coda: the glissandi again, and the notes tied over a jump, which MuseScore holds for their written length past it', score: 'Brassed_Up', withJumps: true, museScore: 28, file: 6 },
];

const near = (a, b) => Math.abs(a - b) <= 1 / 480 + 1 / 1024 + 1e-9;

// The notes of `ours` that `theirs` has too (the same channel and pitch,
// onset and duration to MuseScore's grid), and those left on each side.
function matchNotes(ours, theirs) {
  const left = [...theirs];
  const unmatched = [];
  for (const n of ours) {
    const i = left.findIndex((m) => m[1] === n[1] && m[2] === n[2] && near(m[3], n[3]) && near(m[4], n[4]));
    if (i < 0) unmatched.push(n);
    else left.splice(i, 1);
  }
  return { unmatched, left };
}

NOTE_ROWS.forEach((row, index) => {
  test(`MuseScore 3 plays the MIDI file's notes: ${row.score}, ${row.name}`, async () => {
    const path = await rowFile(row, 100 + index);
    const ours = midiEvents(await midiOf(path)).notes;
    const theirs = midiEvents(musescore(path, `${path}.musescore.mid`)).notes;
    const channels = scoreInstruments(openScore(readFileSync(path), path)).map((instrument) => instrument.channel);
    for (const channel of new Set(channels)) assert.ok(ours.some((n) => n[1] === channel), `notes on channel ${channel + 1}`);
    const { unmatched, left } = matchNotes(ours, theirs);
    assert.deepEqual({ museScore: left.length, file: unmatched.length }, { museScore: row.museScore, file: row.file }, JSON.stringify({ unmatched: unmatched.slice(0, 5), left: left.slice(0, 5) }));
  });
});

// The seconds a tempo map ([quarters, bpm] in time order) gives a file of
// `quarters` quarters; 120 bpm before its first change.
function secondsOf(tempi, quarters) {
  let seconds = 0;
  let at = 0;
  let bpm = 120;
  for (const [q, next] of tempi) {
    seconds += ((q - at) * 60) / bpm;
    [at, bpm] = [q, next];
  }
  return seconds + ((quarters - at) * 60) / bpm;
}

// A WAV file's length in seconds, from its header and its data chunk.
function wavSeconds(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  let at = 12;
  let format = null;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') format = { channels: bytes.readUInt16LE(at + 10), rate: bytes.readUInt32LE(at + 12), bits: bytes.readUInt16LE(at + 22) };
    if (id === 'data') return size / (format.channels * format.rate * (format.bits / 8));
    at += 8 + size + (size % 2);
  }
  throw new Error(`${path} has no data`);
}

const AUDIO_ROWS = [
  { name: 'a ramp in 2/2 at a fast tempo, then the start tempo', score: 'Brassed_Up', args: PLAYED_ROWS[6].args, fromShow: true },
  { name: 'repeats and endings played out', score: 'Unclaimed_Gift' },
];

AUDIO_ROWS.forEach((row, index) => {
  test(`fluidsynth plays the MIDI file as long as its tempo map says: ${row.score}, ${row.name}`, async () => {
    assert.ok(existsSync(FLUIDSYNTH), `${FLUIDSYNTH} is not installed: scripts/setup installs it (Debian's fluidsynth)`);
    const path = await rowFile(row, 200 + index);
    const midi = await midiOf(path);
    const wav = `${midi}.wav`;
    execFileSync(FLUIDSYNTH, ['-ni', '-q', '-F', wav, '-r', '44100', SOUNDFONT, midi], { stdio: 'ignore', timeout: 300000 });
    // The tempo map's time, as mido reads the file (its set_tempo events
    // and its end), and, where no repeat plays, as show's rows give it.
    const mapped = Number(execFileSync('/usr/bin/python3', ['-c', 'import sys, mido; print(mido.MidiFile(sys.argv[1]).length)', midi], { encoding: 'utf8' }));
    if (row.fromShow) {
      const score = openScore(readFileSync(path), path);
      assert.ok(Math.abs(secondsOf(await shownTempi(path), measureStarts(score).at(-1)) - mapped) < 1e-3, 'the tempo map is show\'s');
    }
    const heard = wavSeconds(wav) - FLUIDSYNTH_TAIL;
    assert.ok(Math.abs(heard - mapped) <= 0.01 * mapped, `${heard.toFixed(3)} s of audio before the tail, ${mapped.toFixed(3)} s by the tempo map`);
  });
});
