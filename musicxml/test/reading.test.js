// Reading measures and tempo marks from small fixtures, one row for each
// thing the MuseScore demo scores do not show: changes of divisions, voices
// with backup and forward, pickups, time changes, parts of unequal content,
// chords and grace notes, staves, offsets, tempo marks in a second part.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readTempo } from '../src/command/grammar.js';
import { openScore, rampRegion, scoreNotes } from '../src/index.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { CHUNK_BYTES } from '../src/score/source-bytes.js';
import { attributes, engine, note, scoreFile, scoreXml, tempo } from './helpers.js';

const open = (xml) => openScore(new TextEncoder().encode(xml), 'fixture.musicxml');
// The host tempo value of a quarter bpm, as the engine converts a tempo:
// truncated toward zero.
const host = (bpm) => Math.trunc((bpm * 1024 * 65536) / 60000);
const marks = (score) => score.tempoMarks.map((m) => [m.number, m.position, m.tempoValue, m.part]);

const ROWS = [
  {
    name: 'a change of divisions between measures',
    parts: [[`${attributes(2)}${note(2)}${note(2)}${note(2)}${note(2)}`, `<attributes><divisions>8</divisions></attributes>${note(8)}${tempo(60)}${note(8)}${note(16, { type: 'half' })}`]],
    durations: [4096, 4096],
    marks: [['2', 1024, host(60), 'P1']],
  },
  {
    name: 'a change of divisions inside a measure (triplets after a quarter)',
    parts: [[`${attributes(1)}${note(1)}<attributes><divisions>3</divisions></attributes>${note(1, { type: 'eighth' })}${note(1, { type: 'eighth' })}${tempo(120)}${note(1, { type: 'eighth' })}${note(6, { type: 'half' })}`]],
    durations: [4096],
    marks: [['1', 1024 + 683, host(120), 'P1']],
  },
  {
    name: 'two voices with backup and forward',
    parts: [[`${attributes(4)}${note(16, { type: 'whole', extra: '<voice>1</voice>' })}<backup><duration>16</duration></backup>${note(8, { extra: '<voice>2</voice>', type: 'half' })}${tempo(90)}<forward><duration>8</duration></forward>`]],
    durations: [4096],
    marks: [['1', 2048, host(90), 'P1']],
  },
  {
    name: 'a pickup (implicit) before measures of 3/4',
    parts: [[`${attributes(1, 3, 4)}${note(1)}`, `${note(1)}${note(1)}${tempo(100)}${note(1)}`, `${note(3, { type: 'half' })}`]],
    numbers: ['0', '1', '2'],
    implicit: true,
    durations: [1024, 3072, 3072],
    marks: [['1', 2048, host(100), 'P1']],
  },
  {
    name: 'a change of time signature to 3/8',
    parts: [[`${attributes(2)}${note(8, { type: 'whole' })}`, `<attributes><time><beats>3</beats><beat-type>8</beat-type></time></attributes>${note(1, { type: 'eighth' })}${note(2)}`]],
    durations: [4096, 1536],
    marks: [],
  },
  {
    name: 'parts of unequal content: the longest counts',
    parts: [[`${attributes(1)}${note(1)}${note(1)}${note(1)}`], [`${attributes(1)}${note(4, { type: 'whole' })}`]],
    durations: [4096],
    marks: [],
  },
  {
    name: 'measures with no content last as their time signature',
    parts: [[`${attributes(4, 6, 8)}`, '']],
    durations: [3072, 3072],
    marks: [],
  },
  {
    name: 'chords and grace notes take no time of their own',
    parts: [[`${attributes(4)}<note><grace/><pitch><step>D</step><octave>4</octave></pitch><type>eighth</type></note>${note(4)}${note(4, { extra: '<chord/>', step: 'E' })}${tempo(66)}${note(12, { type: 'half' })}`]],
    durations: [4096],
    marks: [['1', 1024, host(66), 'P1']],
  },
  {
    name: 'two staves, the second behind a backup',
    parts: [[`${attributes(2)}${note(8, { type: 'whole', extra: '<staff>1</staff>' })}<backup><duration>8</duration></backup>${note(4, { type: 'half', extra: '<staff>2</staff>' })}${note(4, { type: 'half', extra: '<staff>2</staff>' })}${tempo(72)}`]],
    durations: [4096],
    marks: [['1', 4096, host(72), 'P1']],
  },
  {
    name: 'a tempo with an offset, and a sound standing alone',
    parts: [[`${attributes(4)}<direction><direction-type><words>Lento</words></direction-type><offset>2</offset><sound tempo="50"/></direction>${note(8, { type: 'half' })}<sound tempo="55.5"/>${note(8, { type: 'half' })}`]],
    durations: [4096],
    marks: [['1', 512, host(50), 'P1'], ['1', 2048, host(55.5), 'P1']],
  },
  {
    name: 'tempo marks in a second part are tempo data too',
    parts: [[`${attributes(1)}${note(4, { type: 'whole' })}`, `${note(4, { type: 'whole' })}`], [`${attributes(1)}${note(4, { type: 'whole' })}`, `${note(2, { type: 'half' })}${tempo(132.25, 'Vivo')}${note(2, { type: 'half' })}`]],
    durations: [4096, 4096],
    marks: [['2', 2048, host(132.25), 'P2']],
  },
];

for (const row of ROWS) {
  test(`reading: ${row.name}`, () => {
    let xml = scoreXml(row.parts, { numbers: row.numbers });
    if (row.implicit) xml = xml.replace('<measure number="0"', '<measure number="0" implicit="yes"');
    const score = open(xml);
    assert.deepEqual(score.measures.map((m) => m.duration), row.durations);
    assert.deepEqual(marks(score), row.marks);
    if (row.numbers) assert.deepEqual(score.measures.map((m) => m.number), row.numbers);
    if (row.implicit) assert.equal(score.measures[0].implicit, true);
  });
}

test('reading: the title, the format and the version', () => {
  const score = open(scoreXml([[`${attributes(1)}${note(4, { type: 'whole' })}`]], { version: '2.0' }));
  assert.equal(score.title, 'Fixture');
  assert.equal(score.format, 'musicxml');
  assert.equal(score.version, '2.0');
});

test('reading: UTF-16 with a byte-order mark reads like UTF-8', () => {
  const xml = scoreXml([[`${attributes(1)}${note(2)}${tempo(80, 'Andante – ♩')}${note(2)}`]]).replace('UTF-8', 'UTF-16');
  const bytes = new Uint8Array(2 + xml.length * 2);
  bytes.set([0xff, 0xfe]);
  for (let i = 0; i < xml.length; i += 1) {
    bytes[2 + 2 * i] = xml.charCodeAt(i) & 0xff;
    bytes[3 + 2 * i] = xml.charCodeAt(i) >> 8;
  }
  const score = openScore(bytes, 'utf16.musicxml');
  assert.deepEqual(marks(score), [['1', 2048, host(80), 'P1']]);
  assert.equal(score.tempoMarks[0].text, 'Andante – ♩');
});

// The notes a score sounds, for playing it: [start, duration, pitch] in
// ticks and MIDI note numbers, tied notes joined.
const NOTE_ROWS = [
  {
    name: 'a tie across the barline joins two notes into one',
    parts: [[`${attributes(1)}${note(3, { type: 'half' })}${note(1, { extra: '<tie type="start"/>' })}`, `${note(2, { extra: '<tie type="stop"/>', type: 'half' })}${note(2, { step: 'D', type: 'half' })}`]],
    notes: [[0, 3072, 60], [3072, 3072, 60], [6144, 2048, 62]],
  },
  {
    name: 'chords, a second voice behind a backup, rests, grace and cue notes',
    parts: [[`${attributes(2)}<note><grace/><pitch><step>B</step><octave>3</octave></pitch><type>eighth</type></note>${note(2)}${note(2, { step: 'E', extra: '<chord/>' })}${note(2, { rest: true })}<note><cue/><pitch><step>G</step><octave>5</octave></pitch><duration>4</duration><type>half</type></note><backup><duration>8</duration></backup>${note(8, { step: 'C', octave: 3, type: 'whole' })}`]],
    notes: [[0, 1024, 60], [0, 1024, 64], [0, 4096, 48]],
  },
  {
    name: 'a sharp, a flat and a transposing instrument',
    parts: [[`<attributes><divisions>1</divisions><time><beats>2</beats><beat-type>4</beat-type></time><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes><note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note><note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>`]],
    notes: [[0, 1024, 64], [1024, 1024, 68]],
  },
];

for (const row of NOTE_ROWS) {
  test(`reading the notes: ${row.name}`, () => {
    const score = openScore(new TextEncoder().encode(scoreXml(row.parts)), 'fixture.musicxml', { notes: true });
    assert.deepEqual(score.notes.map((n) => [n.start, n.duration, n.pitch]), row.notes);
  });
}

test('reading the notes only when asked', () => {
  assert.equal(open(scoreXml([[`${attributes(1)}${note(4, { type: 'whole' })}`]])).notes, null);
});

test('the opening of a score: its first measures alone, a score of their own', () => {
  const parts = [0, 1].map((p) => Array.from({ length: 5 }, (_, m) => `${m === 0 ? attributes(1) : ''}${m === 2 && p === 1 ? tempo(90) : ''}${note(4, { type: 'whole', step: 'CDEFG'[m] })}`));
  const score = open(scoreXml(parts));
  for (const count of [1, 3, 5, 9]) {
    const opening = openScore(scoreFile(score, { as: 'opening', measures: count }), 'opening.musicxml');
    const kept = Math.min(count, 5);
    assert.deepEqual(opening.measures.map((m) => m.number), ['1', '2', '3', '4', '5'].slice(0, kept), `${count} measures`);
    assert.equal(opening.parts.length, 2);
    assert.deepEqual(marks(opening), count >= 3 ? [['3', 0, host(90), 'P2']] : []);
  }
});

test('the notes read when first asked for are those an opening with notes gives, also after a ramp', async () => {
  const xml = scoreXml([[`${attributes(1)}${note(3, { type: 'half' })}${note(1, { extra: '<tie type="start"/>' })}`, `${note(2, { extra: '<tie type="stop"/>', type: 'half' })}${note(2, { step: 'D', type: 'half' })}`]]);
  const bytes = new TextEncoder().encode(xml);
  const withNotes = openScore(bytes, 'fixture.musicxml', { notes: true }).notes;
  const later = openScore(bytes, 'fixture.musicxml');
  assert.equal(later.notes, null);
  assert.deepEqual(scoreNotes(later), withNotes);
  const ramped = openScore(bytes, 'fixture.musicxml');
  rampRegion(ramped, await engine(), { region: { startMeasure: 1, startPosition: 0, endMeasure: 2, endPosition: END_OF_MEASURE }, start: readTempo('quarter=60'), stop: readTempo('quarter=90', 'stop') });
  assert.deepEqual(scoreNotes(ramped), withNotes);
});

// The reader takes what the parser holds of a text after every chunk; at a
// chunk's end inside a reference, what it holds is a text's only in text,
// and in an attribute's value it is that value so far. Each place of the
// reference's first bytes at the chunk's end, in an attribute and in words.
test('a character reference across the end of a chunk reads whole, in an attribute and in text', () => {
  for (let cut = 1; cut <= 5; cut += 1) {
    const [head, tail] = scoreXml([[`${attributes(1)}@@<direction><direction-type><words>a&#48;b</words></direction-type><sound tempo="6&#48;"/></direction>${note(4, { type: 'whole' })}`]]).split('@@');
    for (const reference of [tail.indexOf('&#48;"'), tail.indexOf('&#48;b')]) {
      // A comment fills the file up to `cut` bytes into the reference at the chunk's end.
      const fill = CHUNK_BYTES - head.length - reference - cut - '<!---->'.length;
      const score = open(`${head}<!--${'p'.repeat(fill)}-->${tail}`);
      assert.deepEqual(score.tempoMarks.map((m) => [m.tempoValue, m.text]), [[host(60), 'a0b']], `cut ${cut} into the reference at ${reference}`);
    }
  }
});
