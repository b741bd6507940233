// What a score's parts play on and how loud: each part's instrument from
// its part list (program, channel, volume, pan, percussion), and each
// note's velocity from the dynamics in force where it starts. Small
// fixtures, a row for each thing a part list or a dynamics mark can say.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openScore, scoreInstruments, scoreNotes } from '../src/index.js';
import { midiPan, midiVolume, programOfName } from '../src/score/instruments.js';
import { attributes, note, scoreXml } from './helpers.js';

// A score whose part list is `list` (the XML inside <part-list>) and
// whose parts are `parts`, as scoreXml takes them.
function scoreWith(list, parts) {
  const xml = scoreXml(parts).replace(/<part-list>.*<\/part-list>/s, `<part-list>${list}</part-list>`);
  return openScore(new TextEncoder().encode(xml), 'fixture.musicxml');
}

const scorePart = (id, inside) => `<score-part id="${id}">${inside}</score-part>`;
const midi = (id, fields) => `<midi-instrument id="${id}">${Object.entries(fields).map(([k, v]) => `<${k}>${v}</${k}>`).join('')}</midi-instrument>`;
const instrument = (id, name) => `<score-instrument id="${id}"><instrument-name>${name}</instrument-name></score-instrument>`;
const whole = `${attributes(1)}${note(4, { type: 'whole' })}`;
const drum = (step, octave, id) => `<note><unpitched><display-step>${step}</display-step><display-octave>${octave}</display-octave></unpitched><duration>1</duration>${id ? `<instrument id="${id}"/>` : ''}<type>quarter</type></note>`;
const picked = (entry) => [entry.program, entry.channel, entry.volume, entry.pan, entry.percussion];

const INSTRUMENTS = [
  {
    name: 'a midi-instrument says it all, counting program and channel from 1',
    list: scorePart('P1', `<part-name>Viola</part-name>${instrument('P1-I1', 'Viola')}${midi('P1-I1', { 'midi-channel': 3, 'midi-program': 41, volume: 50, pan: -90 })}`),
    parts: [[whole]],
    want: [[40, 2, 64, 0, false]],
  },
  {
    name: 'no midi-instrument: the instrument\'s name chooses the program, the rest its defaults',
    list: scorePart('P1', `<part-name>Fl.</part-name>${instrument('P1-I1', 'Alto Flute')}`),
    parts: [[whole]],
    want: [[73, 0, 100, 64, false]],
  },
  {
    name: 'no instrument at all, and a name no table knows: a piano',
    list: scorePart('P1', '<part-name>Part 1</part-name>'),
    parts: [[whole]],
    want: [[0, 0, 100, 64, false]],
  },
  {
    name: 'the part\'s name when its instrument has none: Violoncello',
    list: scorePart('P1', '<part-name>Violoncello</part-name>'),
    parts: [[whole]],
    want: [[42, 0, 100, 64, false]],
  },
  {
    name: 'values out of range are not taken: channel 17, program 0, a volume in words',
    list: scorePart('P1', `<part-name>Trumpet</part-name>${instrument('P1-I1', 'Trumpet')}${midi('P1-I1', { 'midi-channel': 17, 'midi-program': 0, volume: 'loud', pan: 200 })}`),
    parts: [[whole]],
    want: [[56, 0, 100, 64, false]],
  },
  {
    name: 'a pan behind the listener folds to the front; hard right is 127',
    list: scorePart('P1', midi('P1-I1', { pan: 135 })) + scorePart('P2', midi('P2-I1', { pan: 90 })),
    parts: [[whole], [whole]],
    want: [[0, 0, 100, 96, false], [0, 1, 100, 127, false]],
  },
  {
    name: 'parts that name no channel take the free ones, never the percussion channel',
    list: scorePart('P1', '') + scorePart('P2', midi('P2-I1', { 'midi-channel': 1 })) + Array.from({ length: 9 }, (_, i) => scorePart(`P${i + 3}`, '')).join(''),
    parts: Array.from({ length: 11 }, () => [whole]),
    want: [1, 0, 2, 3, 4, 5, 6, 7, 8, 10, 11].map((channel) => [0, channel, 100, 64, false]),
  },
  {
    name: 'unpitched notes: percussion on channel 10, each note at its instrument\'s key',
    list: scorePart('P1', `<part-name>Drumset</part-name>${instrument('P1-I36', 'Bass Drum')}${instrument('P1-I39', 'Snare')}${midi('P1-I36', { 'midi-channel': 10, 'midi-program': 1, 'midi-unpitched': 36 })}${midi('P1-I39', { 'midi-channel': 10, 'midi-program': 1, 'midi-unpitched': 39 })}`),
    parts: [[`${attributes(1)}${drum('F', 4, 'P1-I36')}${drum('C', 5, 'P1-I39')}${drum('C', 5, null)}${drum('F', 4, 'P1-I36')}`]],
    want: [[0, 9, 100, 64, true]],
    pitches: [35, 38, 35, 35],
  },
  {
    name: 'unpitched notes without a MIDI key: percussion, at the pitch where each is written',
    list: scorePart('P1', '<part-name>Percussion</part-name>') + scorePart('P2', midi('P2-I1', { 'midi-channel': 10 })),
    parts: [[`${attributes(1)}${drum('E', 4)}${drum('G', 5)}${note(2, { type: 'half' })}`], [whole]],
    want: [[0, 9, 100, 64, true], [0, 9, 100, 64, true]],
    pitches: [64, 79, 60, 60],
  },
];

for (const row of INSTRUMENTS) {
  test(`instruments: ${row.name}`, () => {
    const score = scoreWith(row.list, row.parts);
    assert.deepEqual(scoreInstruments(score).map(picked), row.want);
    if (row.pitches) assert.deepEqual(scoreNotes(score).map((n) => n.pitch), row.pitches);
  });
}

test('instruments: one entry a part, in part order, with its index, id and name', () => {
  const score = scoreWith(scorePart('P2', '<part-name>Horn in F</part-name>') + scorePart('P1', `<part-name/>${instrument('P1-I1', 'Oboe')}`), [[whole], [whole]]);
  assert.deepEqual(scoreInstruments(score).map(({ part, id, name, program }) => [part, id, name, program]), [[0, 'P1', 'Oboe', 68], [1, 'P2', 'Horn in F', 60]]);
});

const NAMES = [
  ['Piano', 0], ['Electric Piano', 4], ['Violin I', 40], ['Viola', 41], ['Contrabass', 43], ['Double Bass', 43],
  ['B♭ Trumpet', 56], ['English Horn', 69], ['Horn in F', 60], ['Tenor Saxophone', 66], ['Bassoon', 70],
  ['Contrabassoon', 70], ['Bass Guitar', 33], ['Soprano', 52], ['Kazoo', null],
];

test('programOfName: the more particular name wins', () => {
  assert.deepEqual(NAMES.map(([name]) => [name, programOfName(name)]), NAMES);
});

test('midiPan and midiVolume: the ends and the centre', () => {
  assert.deepEqual([-180, -90, -45, 0, 45, 90, 180].map(midiPan), [64, 0, 32, 64, 96, 127, 64]);
  assert.deepEqual([0, 50, 78.7402, 100].map(midiVolume), [0, 64, 100, 127]);
});

// Each note's velocity, in the order the notes are read.
const dynamics = (mark, sound = '', offset = '') => `<direction><direction-type><dynamics>${mark ? `<${mark}/>` : '<other-dynamics>subito</other-dynamics>'}</dynamics></direction-type>${offset}${sound}</direction>`;

const VELOCITIES = [
  { name: 'no dynamics: mf', parts: [[`${attributes(1)}${note(1)}${note(1)}`]], want: [80, 80] },
  { name: 'a mark alone plays at its level', parts: [[`${attributes(1)}${dynamics('pp')}${note(1)}${dynamics('ff')}${note(1)}`]], want: [33, 112] },
  { name: 'a sound\'s percentage wins over its mark; 100 is forte, 90', parts: [[`${attributes(1)}${dynamics('ff', '<sound dynamics="50"/>')}${note(1)}<sound dynamics="100"/>${note(1)}`]], want: [45, 90] },
  { name: 'a mark the table does not know changes nothing', parts: [[`${attributes(1)}${dynamics('p')}${note(1)}${dynamics(null)}${note(1)}`]], want: [49, 49] },
  { name: 'a note\'s own dynamics wins, for that note alone', parts: [[`${attributes(1)}${dynamics('p')}<note dynamics="120"><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>${note(1)}`]], want: [108, 49] },
  {
    name: 'in time order, not in the order written: a later mark in the first voice, an earlier one in the second',
    parts: [[`${attributes(1)}${note(1)}${note(1)}${dynamics('f')}${note(1)}${note(1)}<backup><duration>4</duration></backup>${dynamics('p')}${note(2, { step: 'E', type: 'half' })}${note(2, { step: 'E', type: 'half' })}`]],
    want: [49, 49, 96, 96, 49, 96],
  },
  { name: 'an offset moves where a mark takes effect', parts: [[`${attributes(1)}${dynamics('p', '', '<offset>1</offset>')}${note(1)}${note(1)}`]], want: [80, 49] },
  { name: 'each part its own dynamics', parts: [[`${attributes(1)}${dynamics('pp')}${note(1)}`], [`${attributes(1)}${note(1)}`]], want: [33, 80] },
  {
    name: 'a tied note keeps the velocity of its start, across a new mark',
    parts: [[`${attributes(1)}${dynamics('p')}${note(3, { type: 'half', extra: '<tie type="start"/>' })}${dynamics('f')}${note(1, { extra: '<tie type="stop"/>' })}`, note(4, { type: 'whole' })]],
    want: [49, 96],
  },
];

for (const row of VELOCITIES) {
  test(`velocities: ${row.name}`, () => {
    const score = openScore(new TextEncoder().encode(scoreXml(row.parts)), 'fixture.musicxml', { notes: true });
    assert.deepEqual(score.notes.map((n) => n.velocity), row.want);
  });
}

test('the part list and the dynamics are read only with the notes', () => {
  const score = scoreWith(scorePart('P1', midi('P1-I1', { 'midi-program': 41 })), [[`${attributes(1)}${dynamics('pp')}${note(4, { type: 'whole' })}`]]);
  assert.equal(score.instruments, null);
  assert.equal(score.notes, null);
  assert.deepEqual(scoreInstruments(score).map(picked), [[40, 0, 100, 64, false]]);
  assert.deepEqual(score.notes.map((n) => n.velocity), [33]);
});
