// The MIDI file of a score, on small fixtures read back with midi-file's
// parser: the order the measures play in (repeats and endings), the tracks
// and their settings, the tempo map at its positions, a range of measures,
// unisons, and what is refused.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { parseMidi } from 'midi-file';

import { readTempo } from '../src/command/grammar.js';
import { isRefusal, openScore, rampRegion, scoreMidi } from '../src/index.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { playOrder } from '../src/midi/play-order.js';
import { microsecondsPerQuarter } from '../src/midi/score-midi.js';
import { attributes, engine, note, scoreFile, scoreXml, tempo } from './helpers.js';

const open = (xml) => openScore(new TextEncoder().encode(xml), 'fixture.musicxml');

// Barlines as the reader gathers them, from a short form: 'f3' a forward
// repeat at measure 3, 'b5' a backward repeat at 5 ('b5x3' played three
// times), 'e4-5:1' an ending numbered 1 over measures 4 to 5. Jumps are
// written 'segno@2', 'coda@6', 'tocoda@4', 'dacapo@5', 'dalsegno@5',
// 'fine@3'.
function barlines(forms) {
  return forms.filter((form) => !form.includes('@')).flatMap((form) => {
    const repeat = /^([fb])(\d+)(?:x(\d+))?$/.exec(form);
    if (repeat) return [{ measure: Number(repeat[2]), repeat: repeat[1] === 'f' ? 'forward' : 'backward', times: repeat[3] ?? null, endings: [] }];
    const [, from, to, number] = /^e(\d+)-(\d+):(.+)$/.exec(form);
    return [
      { measure: Number(from), repeat: null, times: null, endings: [{ number, type: 'start' }] },
      { measure: Number(to), repeat: null, times: null, endings: [{ number, type: 'stop' }] },
    ];
  }).sort((a, b) => a.measure - b.measure);
}

function jumps(forms) {
  const values = { segno: 's', coda: 'c', tocoda: 'c', dacapo: 'yes', dalsegno: 's', fine: 'yes' };
  return forms.filter((form) => form.includes('@')).map((form) => {
    const [kind, measure] = form.split('@');
    return { measure: Number(measure), [kind]: values[kind] };
  });
}

const ORDERS = [
  { name: 'no repeats: straight through', count: 4, forms: [], order: [1, 2, 3, 4] },
  { name: 'a backward repeat alone goes back to the start', count: 3, forms: ['b2'], order: [1, 2, 1, 2, 3] },
  { name: 'a forward and a backward repeat', count: 5, forms: ['f2', 'b3'], order: [1, 2, 3, 2, 3, 4, 5] },
  { name: 'played three times', count: 3, forms: ['f2', 'b2x3'], order: [1, 2, 2, 2, 3] },
  { name: 'first and second endings', count: 5, forms: ['f1', 'e3-3:1', 'b3', 'e4-4:2'], order: [1, 2, 3, 1, 2, 4, 5] },
  { name: 'an ending of two measures, then one for passes 2 and 3 that repeats too', count: 6, forms: ['e3-4:1', 'b4', 'e5-5:2, 3', 'b5'], order: [1, 2, 3, 4, 1, 2, 5, 1, 2, 5, 6] },
  { name: 'an ending for a pass that never comes is never played', count: 4, forms: ['e2-2:1', 'b2', 'e3-3:3'], order: [1, 2, 1, 4] },
  { name: 'two sections, each repeated, the second after endings', count: 7, forms: ['e2-2:1', 'b2', 'e3-3:2', 'b5'], order: [1, 2, 1, 3, 4, 5, 4, 5, 6, 7] },
  { name: 'repeats that would run on without end play on straight after 16 passes', count: 2, forms: ['b2x1000'], order: [...Array.from({ length: 16 }, () => [1, 2]).flat()] },
  { name: 'da capo al fine', count: 5, forms: ['fine@2', 'dacapo@4'], order: [1, 2, 3, 4, 1, 2] },
  { name: 'dal segno al coda: to the coda on the way back, not before', count: 6, forms: ['segno@2', 'tocoda@3', 'dalsegno@4', 'coda@5'], order: [1, 2, 3, 4, 2, 3, 5, 6] },
  { name: 'after the jump the repeats are not taken again, and the last ending plays', count: 5, forms: ['f1', 'e2-2:1', 'b2', 'e3-3:2', 'dacapo@4'], order: [1, 2, 1, 3, 4, 1, 3, 4, 5] },
  { name: 'a repeat and a da capo at one measure: the repeat first', count: 3, forms: ['b2', 'dacapo@2'], order: [1, 2, 1, 2, 1, 2, 3] },
  { name: 'a dal segno without its segno, and a coda never jumped to, play on straight', count: 4, forms: ['dalsegno@2', 'tocoda@3', 'coda@4'], order: [1, 2, 3, 4] },
];

for (const row of ORDERS) {
  test(`play order: ${row.name}`, () => {
    assert.deepEqual(playOrder(barlines(row.forms), row.count, jumps(row.forms)), row.order);
  });
}

// The file read back: its header and, for each track, its events at their
// ticks, as [tick, type, values...].
function readBack(bytes) {
  const midi = parseMidi(bytes);
  const tracks = midi.tracks.map((events) => {
    let tick = 0;
    return events.map((event) => {
      tick += event.deltaTime;
      return { tick, ...event };
    });
  });
  return { header: midi.header, tracks };
}

const tempi = (track) => track.filter((e) => e.type === 'setTempo').map((e) => [e.tick, e.microsecondsPerBeat]);
const notesOf = (track) => {
  const open_ = new Map();
  const found = [];
  for (const e of track) {
    if (e.type === 'noteOn' && e.velocity > 0) open_.set(e.noteNumber, e);
    else if ((e.type === 'noteOff' || e.type === 'noteOn') && open_.has(e.noteNumber)) {
      const on = open_.get(e.noteNumber);
      open_.delete(e.noteNumber);
      found.push([on.tick, e.tick - on.tick, e.noteNumber, on.velocity, on.channel]);
    }
  }
  return found.sort((a, b) => a[0] - b[0] || a[2] - b[2]);
};

const q = 1024;

test('the file: type 1, a quarter of 1024 ticks, a track for the tempo and one for each part, with its name, program, volume and pan', () => {
  const xml = scoreXml([[`${attributes(1, 3, 4)}${note(3, { type: 'half' })}`], [`${attributes(1, 3, 4)}${note(3, { type: 'half' })}`]])
    .replace(/<part-list>.*<\/part-list>/s, '<part-list><score-part id="P1"><part-name>B♭ Clarinet</part-name><midi-instrument id="P1-I1"><midi-channel>2</midi-channel><midi-program>72</midi-program><volume>50</volume><pan>45</pan></midi-instrument></score-part><score-part id="P2"><part-name>Cello</part-name></score-part></part-list>');
  const { header, tracks } = readBack(scoreMidi(open(xml)));
  assert.deepEqual([header.format, header.numTracks, header.ticksPerBeat], [1, 3, 1024]);
  const name = (track) => Buffer.from(track.find((e) => e.type === 'trackName').text, 'latin1').toString('utf8');
  assert.deepEqual(tracks.map(name), ['Fixture', 'B♭ Clarinet', 'Cello']);
  const time = tracks[0].find((e) => e.type === 'timeSignature');
  assert.deepEqual([time.numerator, time.denominator], [3, 4]);
  const settings = (track) => track.filter((e) => e.type === 'programChange' || e.type === 'controller').map((e) => [e.channel, e.programNumber ?? `${e.controllerType}=${e.value}`]);
  assert.deepEqual(tracks.slice(1).map(settings), [[[1, 71], [1, '7=64'], [1, '10=96']], [[0, 42], [0, '7=100'], [0, '10=64']]]);
  assert.deepEqual(tracks.slice(1).map(notesOf), [[[0, 3 * q, 60, 80, 1]], [[0, 3 * q, 60, 80, 0]]]);
  assert.ok(tracks.every((track) => track.at(-1).type === 'endOfTrack' && track.at(-1).tick === 3 * q), 'every track ends at the end of the score');
});

// A score of four measures of 4/4, a quarter a division, a note a measure
// (C, D, E, F), with `marks` ([measure, beat offset in divisions, bpm]) in
// the first part.
function fourMeasures(marks, { second = false } = {}) {
  const measure = (m) => {
    const own = marks.filter(([at]) => at === m);
    const notes = own.length
      ? own.reduce((text, [, offset, bpm], i) => `${text}${i === 0 && offset ? `<forward><duration>${offset}</duration></forward>` : ''}${tempo(bpm)}`, '') + `<backup><duration>${own[0][1]}</duration></backup>`
      : '';
    return `${m === 1 ? attributes(1) : ''}${notes}${note(4, { type: 'whole', step: 'CDEF'[m - 1] })}`;
  };
  const part = [1, 2, 3, 4].map(measure);
  return scoreXml(second ? [part, [1, 2, 3, 4].map((m) => `${m === 1 ? attributes(1) : ''}${note(4, { type: 'whole', step: 'G' })}`)] : [part]);
}

const RANGES = [
  {
    name: 'the whole score: each mark at its position',
    marks: [[1, 0, 60], [2, 2, 90], [4, 1, 120]],
    range: {},
    tempi: [[0, 1000000], [4 * q + 2 * q, 666667], [12 * q + q, 500000]],
    notes: [[0, 60], [4 * q, 62], [8 * q, 64], [12 * q, 65]],
  },
  {
    name: 'measures 3 and 4: from the tempo in force at measure 3',
    marks: [[1, 0, 60], [2, 2, 90], [4, 1, 120]],
    range: { from: 3, to: 4 },
    tempi: [[0, 666667], [4 * q + q, 500000]],
    notes: [[0, 64], [4 * q, 65]],
  },
  {
    name: 'measure 2 alone: a mark at its start, none before it',
    marks: [[2, 0, 75]],
    range: { from: 2, to: 2 },
    tempi: [[0, 800000]],
    notes: [[0, 62]],
  },
  {
    name: 'no tempo mark: MIDI\'s own 120',
    marks: [],
    range: { from: 1, to: 2 },
    tempi: [],
    notes: [[0, 60], [4 * q, 62]],
  },
];

for (const row of RANGES) {
  test(`the tempo map and the notes: ${row.name}`, () => {
    const { tracks } = readBack(scoreMidi(open(fourMeasures(row.marks)), row.range));
    assert.deepEqual(tempi(tracks[0]), row.tempi);
    assert.deepEqual(notesOf(tracks[1]).map(([tick, , pitch]) => [tick, pitch]), row.notes);
  });
}

test('a ramp\'s tempo: microseconds a quarter as MIDI holds them, and no tempo for none', () => {
  assert.deepEqual([60, 120, 59.9992, 84, 3, 0, -5, null].map(microsecondsPerQuarter), [1000000, 500000, 1000013, 714286, 0xffffff, null, null, null]);
});

test('repeats play out: the notes and the tempo marks of a repeated measure play on each pass', () => {
  const xml = fourMeasures([[2, 0, 90]]).replace('</note>\n  </measure>\n  <measure number="3">', '</note><barline location="right"><repeat direction="backward"/></barline>\n  </measure>\n  <measure number="3">');
  const { tracks } = readBack(scoreMidi(open(xml)));
  assert.deepEqual(notesOf(tracks[1]).map(([tick, , pitch]) => [tick / q, pitch]), [[0, 60], [4, 62], [8, 60], [12, 62], [16, 64], [20, 65]]);
  assert.deepEqual(tempi(tracks[0]), [[4 * q, 666667], [12 * q, 666667]]);
});

test('a tie into the first ending goes on into the second, as it is played', () => {
  const whole = (tie) => note(4, { type: 'whole', extra: tie });
  const xml = scoreXml([[
    `${attributes(1)}${whole('<tie type="start"/>')}`,
    `<barline location="left"><ending number="1" type="start"/></barline>${whole('<tie type="stop"/>')}<barline location="right"><ending number="1" type="stop"/><repeat direction="backward"/></barline>`,
    `<barline location="left"><ending number="2" type="start"/></barline>${whole('')}<barline location="right"><ending number="2" type="discontinue"/></barline>`,
    note(4, { type: 'whole', step: 'E' }),
  ]]);
  const { tracks } = readBack(scoreMidi(open(xml)));
  assert.deepEqual(notesOf(tracks[1]).map(([tick, length, pitch]) => [tick / q, length / q, pitch]), [[0, 8, 60], [8, 8, 60], [16, 4, 64]]);
});

const UNISONS = [
  {
    name: 'a unison of two voices sounds the key anew and lets it go when the last note ends',
    voices: `${note(4, { type: 'whole' })}<backup><duration>4</duration></backup><forward><duration>1</duration></forward>${note(1)}${note(2, { type: 'half', step: 'D' })}`,
    events: [[0, 'noteOn', 60], [q, 'noteOff', 60], [q, 'noteOn', 60], [2 * q, 'noteOn', 62], [4 * q, 'noteOff', 60], [4 * q, 'noteOff', 62]],
  },
  {
    name: 'two voices that strike one key together sound it once, as long as the longer',
    voices: `${note(4, { type: 'whole' })}<backup><duration>4</duration></backup>${note(2, { type: 'half' })}${note(2, { type: 'half', step: 'D' })}`,
    events: [[0, 'noteOn', 60], [2 * q, 'noteOn', 62], [4 * q, 'noteOff', 60], [4 * q, 'noteOff', 62]],
  },
];

for (const row of UNISONS) {
  test(row.name, () => {
    const { tracks } = readBack(scoreMidi(open(scoreXml([[`${attributes(1)}${row.voices}`]]))));
    assert.deepEqual(tracks[1].filter((e) => e.type === 'noteOn' || e.type === 'noteOff').map((e) => [e.tick, e.type, e.noteNumber]), row.events);
  });
}

test('a tied note plays once, as long as its notes together', () => {
  const xml = scoreXml([[`${attributes(1)}${note(2, { type: 'half' })}${note(2, { type: 'half', extra: '<tie type="start"/>' })}`, `${note(1, { extra: '<tie type="stop"/>' })}${note(3, { type: 'half', step: 'E' })}`]]);
  const { tracks } = readBack(scoreMidi(open(xml)));
  assert.deepEqual(notesOf(tracks[1]).map(([tick, length, pitch]) => [tick / q, length / q, pitch]), [[0, 2, 60], [2, 3, 60], [5, 3, 64]]);
  const first = readBack(scoreMidi(open(xml), { from: 1, to: 1 })).tracks;
  assert.deepEqual(notesOf(first[1]).map(([tick, length, pitch]) => [tick / q, length / q, pitch]), [[0, 2, 60], [2, 2, 60]], 'cut at the end of the measures played');
});

const REFUSED = [
  { name: 'a measure past the last', range: { from: 1, to: 5 }, code: 'no-such-measure', field: 'endMeasure' },
  { name: 'a measure before the first', range: { from: 0 }, code: 'no-such-measure', field: 'startMeasure' },
  { name: 'a start after the end', range: { from: 3, to: 2 }, code: 'start-after-end', field: 'endMeasure' },
];

for (const row of REFUSED) {
  test(`scoreMidi refuses ${row.name}`, () => {
    assert.throws(() => scoreMidi(open(fourMeasures([])), row.range), (error) => isRefusal(error) && error.code === row.code && error.field === row.field);
  });
}

test('after a ramp, the score\'s MIDI file is that of the file it writes, read again', async () => {
  const score = open(fourMeasures([[1, 0, 60]], { second: true }));
  const before = scoreMidi(score);
  rampRegion(score, await engine(), { region: { startMeasure: 2, startPosition: 0, endMeasure: 3, endPosition: END_OF_MEASURE }, start: readTempo('quarter=60'), stop: readTempo('quarter=120', 'stop') });
  const after = scoreMidi(score);
  assert.deepEqual(after, scoreMidi(openScore(scoreFile(score), 'ramped.musicxml')));
  assert.ok(tempi(readBack(after).tracks[0]).length > tempi(readBack(before).tracks[0]).length + 10, 'the ramp\'s marks are in the file');
  assert.deepEqual(readBack(after).tracks.slice(1).map(notesOf), readBack(before).tracks.slice(1).map(notesOf), 'the notes are as they were');
});
