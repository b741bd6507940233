// The written tempo as realize lays it, on small scores: one table for
// where a change ends (its dashes, the next mark, a return, a fermata, a
// double barline, the end, the default length, and overlaps), one for its
// targets (the tempo it leads into, its own, the word's factor, the
// returns), and one for what the reader finds (parts, lines, repeats).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openScore, realizeWrittenTempo, scoreBytes, writtenTempo } from '../src/index.js';
import { END_OF_MEASURE, tempoText } from '../src/ticks.js';
import { attributes, engine, note, scoreXml } from './helpers.js';

const Q = 4; // divisions of a quarter in every fixture
const quarter = () => note(Q);
const whole = (extra = '') => note(4 * Q, { type: 'whole', extra });
const bar = (...middle) => `${quarter()}${quarter()}${middle.join('')}${quarter()}${quarter()}`; // what stands at beat 3

// A direction: words, and what else it holds.
function words(text, { dashes = null, number = 1, tempo = null, metronome = null } = {}) {
  const lines = dashes ? `<direction-type><dashes type="${dashes}" number="${number}"/></direction-type>` : '';
  const shown = text === null ? '' : `<direction-type><words>${text}</words></direction-type>`;
  const beat = metronome ? `<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>${metronome}</per-minute></metronome></direction-type>` : '';
  const sound = tempo ? `<sound tempo="${tempo}"/>` : '';
  return `<direction placement="above">${shown}${lines}${beat}${sound}</direction>`;
}
const dashesStop = (number = 1) => `<direction><direction-type><dashes type="stop" number="${number}"/></direction-type></direction>`;
const barline = (style) => `<barline location="right"><bar-style>${style}</bar-style></barline>`;
const fermataWhole = () => whole('<notations><fermata/></notations>');

// A score of one part (or more): `bars` the measures' content after the
// first measure's attributes and quarter = 100 at its start.
function fixture(...parts) {
  const first = (measures, i) => measures.map((content, m) => (m === 0 ? `${attributes(Q)}${i === 0 ? words(null, { metronome: 100, tempo: 100 }) : ''}${content}` : content));
  return openScore(new TextEncoder().encode(scoreXml(parts.map(first))), 'fixture.musicxml');
}

const plain = (count) => Array.from({ length: count }, () => bar());
function withBars(count, at) {
  const bars = plain(count);
  for (const [measure, content] of Object.entries(at)) bars[measure - 1] = content;
  return bars;
}

async function rowsOf(score, options) {
  return writtenTempo(score, await engine(), options);
}

const region = (startMeasure, startPosition, endMeasure, endPosition) => ({ startMeasure, startPosition, endMeasure, endPosition });

// [name, the score, the text of the change, what ends it, its region, the after-action]
const ENDS = [
  ['the end of its dashes, a return following at once', () => fixture(withBars(8, { 3: `${words('rit.', { dashes: 'start' })}${bar()}`, 4: `${bar()}${dashesStop()}`, 5: `${words('a tempo')}${bar()}` })),
    'rit.', 'dashes', region(3, 0, 4, END_OF_MEASURE), 'start'],
  ['the end of its dashes', () => fixture(withBars(8, { 3: `${words('rit.', { dashes: 'start' })}${bar()}`, 4: bar(dashesStop()), 6: `${words('a tempo')}${bar()}` })),
    'rit.', 'dashes', region(3, 0, 4, 2047), 'stop'],
  ['the next tempo mark', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 5: `${words(null, { metronome: 60, tempo: 60 })}${bar()}` })),
    'rit.', 'tempo mark', region(3, 0, 4, END_OF_MEASURE), 'none'],
  ['a return', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 5: `${words('a tempo')}${bar()}` })),
    'rit.', 'instruction', region(3, 0, 4, END_OF_MEASURE), 'start'],
  ['a fermata: the target on its note', () => fixture([...plain(5), `${words('rall.')}${bar()}`, `${quarter()}${quarter()}${note(2 * Q, { type: 'half', extra: '<notations><fermata/></notations>' })}`, whole()]),
    'rall.', 'fermata', region(6, 0, 7, 2047), 'none'],
  ['a double barline', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 4: `${bar()}${barline('light-light')}` })),
    'rit.', 'double barline', region(3, 0, 4, END_OF_MEASURE), 'stop'],
  ['the end: the target on the last note', () => fixture([...plain(6), `${words('rit.')}${bar()}`, whole()]),
    'rit.', 'end', region(7, 0, 8, 0), 'none'],
  ['its default length, 24 quarters', () => fixture(withBars(12, { 2: `${words('accel.')}${bar()}` })),
    'accel.', 'default length', region(2, 0, 7, END_OF_MEASURE), 'stop'],
  ['the next instruction, though its dashes run on', () => fixture(withBars(8, { 3: `${words('rit.', { dashes: 'start' })}${bar()}`, 5: `${words('accel.')}${bar()}`, 6: bar(dashesStop()) })),
    'rit.', 'instruction', region(3, 0, 4, END_OF_MEASURE), 'none'],
];

for (const [name, make, text, kind, expected, after] of ENDS)
  test(`a change ends at ${name}`, async () => {
    const rows = await rowsOf(make());
    const row = rows.find((r) => r.text === text);
    assert.equal(row.status, 'realize', JSON.stringify(row));
    assert.equal(row.endsAt.kind, kind);
    assert.deepEqual(row.region, expected);
    assert.equal(row.after, after);
  });

test('a change whose dashes run past the next instruction ends there, and says where they ran to', async () => {
  const rows = await rowsOf(ENDS.at(-1)[1]());
  assert.deepEqual(rows[0].dashesRunOn, { measure: 6, position: 2048 });
});

test('instructions at one place that say otherwise are both reported and neither laid', async () => {
  const rows = await rowsOf(fixture(withBars(6, { 3: `${words('rit.')}${bar()}` }), withBars(6, { 3: `${words('accel.')}${bar()}` })));
  assert.deepEqual(rows.map((r) => [r.text, r.status, r.with]), [['rit.', 'contradicted', ['accel.']], ['accel.', 'contradicted', ['rit.']]]);
  const score = fixture(withBars(6, { 3: `${words('rit.')}${bar()}` }), withBars(6, { 3: `${words('accel.')}${bar()}` }));
  const before = Buffer.concat(scoreBytes(score));
  assert.equal(realizeWrittenTempo(score, await engine()).count, 0);
  assert.ok(Buffer.concat(scoreBytes(score)).equals(before), 'the file as it was');
});

// [name, the score, the text, the start and stop bpm, why it stops there]
const TARGETS = [
  ['the word\'s factor', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 6: `${words('a tempo')}${bar()}` })), 'rit.', 100, 75, 'factor'],
  ['poco halves it', () => fixture(withBars(8, { 3: `${words('poco rit.')}${bar()}`, 6: `${words('a tempo')}${bar()}` })), 'poco rit.', 100, 87.5, 'factor'],
  ['molto, half as much again', () => fixture(withBars(8, { 3: `${words('molto accel.')}${bar()}`, 6: `${words('a tempo')}${bar()}` })), 'molto accel.', 100, 149.5, 'factor'],
  ['its own tempo, a user\'s step', () => fixture(withBars(8, { 3: `${words('poco rit.', { tempo: 90 })}${bar()}`, 6: `${words('a tempo')}${bar()}` })), 'poco rit.', 100, 90, 'own mark'],
  ['the mark it leads into', () => fixture(withBars(8, { 3: `${words('accel.')}${bar()}`, 6: `${words(null, { metronome: 132, tempo: 132 })}${bar()}` })), 'accel.', 100, 132, 'leads into'],
  ['not a mark the other way', () => fixture(withBars(8, { 3: `${words('accel.')}${bar()}`, 6: `${words(null, { metronome: 80, tempo: 80 })}${bar()}` })), 'accel.', 100, 133, 'factor'],
  ['not the tempo of the return it ends at', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 6: `${words('a tempo', { tempo: 100 })}${bar()}` })), 'rit.', 100, 75, 'factor'],
  ['the factor given', () => fixture(withBars(8, { 3: `${words('rit.')}${bar()}`, 6: `${words('a tempo')}${bar()}` })), 'rit.', 100, 50, 'factor', { factors: { rit: 0.5 } }],
];

for (const [name, make, text, start, stop, why, options] of TARGETS)
  test(`a change's target: ${name}`, async () => {
    const row = (await rowsOf(make(), options)).find((r) => r.text === text);
    assert.equal(row.status, 'realize', JSON.stringify(row));
    assert.deepEqual([tempoText(row.start.value), tempoText(row.stop.value), row.stop.why.kind], [String(start), String(stop), why]);
  });

// [name, the score, the text, the bpm it sets, why]
const SINGLES = [
  ['più mosso, by its factor', () => fixture(withBars(6, { 3: `${words('più mosso')}${bar()}` })), 'più mosso', 115, 'factor'],
  ['meno mosso, by its factor', () => fixture(withBars(6, { 3: `${words('meno mosso')}${bar()}` })), 'meno mosso', 85, 'factor'],
  ['a tempo after a sudden change: the tempo before it', () => fixture(withBars(6, { 2: `${words('meno mosso')}${bar()}`, 4: `${words('a tempo')}${bar()}` })), 'a tempo', 100, 'before'],
  ['Tempo I: the movement\'s first tempo', () => fixture(withBars(8, { 3: `${words(null, { metronome: 80, tempo: 80 })}${bar()}`, 4: `${words('rit.')}${bar()}`, 6: `${words('Tempo I')}${bar()}` })), 'Tempo I', 100, 'first'],
];

for (const [name, make, text, bpm, why] of SINGLES)
  test(`one new tempo: ${name}`, async () => {
    const row = (await rowsOf(make())).find((r) => r.text === text);
    assert.equal(row.status, 'realize', JSON.stringify(row));
    assert.deepEqual([tempoText(row.tempo.value), row.tempo.why.kind], [String(bpm), why]);
  });

test('a return right after the change it ends is laid by the change\'s after-action, and a return to nothing changes nothing', async () => {
  const rows = await rowsOf(fixture(withBars(8, { 2: `${words('a tempo')}${bar()}`, 3: `${words('rit.')}${bar()}`, 5: `${words('a tempo')}${bar()}` })));
  assert.deepEqual(rows.map((r) => [r.text, r.number, r.status]), [['a tempo', '2', 'unchanged'], ['rit.', '3', 'realize'], ['a tempo', '5', 'played']]);
  assert.deepEqual(rows[2].playedBy, { kind: 'change before' });
});

test('what the score\'s own marks play already is left: a change at a mark, a sudden change with its tempo', async () => {
  const rows = await rowsOf(fixture(withBars(6, { 2: `${words('rit.')}${words(null, { metronome: 90, tempo: 90 })}${bar()}`, 4: `${words('più mosso', { tempo: 120 })}${bar()}` })));
  assert.deepEqual(rows.map((r) => [r.text, r.status, r.playedBy.kind]), [['rit.', 'played', 'mark'], ['più mosso', 'played', 'own mark']]);
});

test('the reader: the same text in every part is one instruction; one in a lower part alone is read; words and dashes in two directions are one line', async () => {
  const everyPart = withBars(6, { 3: `${words('poco rall.')}${bar()}`, 5: `${words('a tempo')}${bar()}` });
  const rows = await rowsOf(fixture(everyPart, everyPart, everyPart));
  assert.deepEqual(rows.map((r) => [r.text, r.parts]), [['poco rall.', ['P1', 'P2', 'P3']], ['a tempo', ['P1', 'P2', 'P3']]]);
  const lower = await rowsOf(fixture(plain(6), withBars(6, { 2: `${words('accel.')}${bar()}` })));
  assert.deepEqual(lower.map((r) => [r.text, r.part, r.status]), [['accel.', 'P2', 'realize']]);
  const twoDirections = await rowsOf(fixture(withBars(8, { 3: `${words('rit.')}${words(null, { dashes: 'start', number: 2 })}${bar()}`, 4: bar(dashesStop(2)) })));
  assert.deepEqual([twoDirections[0].endsAt.kind, twoDirections[0].region], ['dashes', region(3, 0, 4, 2047)]);
});

test('a change through a repeat, or into an ending, says so', async () => {
  const repeat = `${bar()}<barline location="right"><bar-style>light-heavy</bar-style><ending number="1" type="stop"/><repeat direction="backward"/></barline>`;
  const score = fixture(withBars(8, {
    2: `<barline location="left"><bar-style>heavy-light</bar-style><repeat direction="forward"/></barline>${words('rit.')}${bar()}`,
    4: `<barline location="left"><ending number="1" type="start"/></barline>${repeat}`,
    5: `<barline location="left"><ending number="2" type="start"/></barline>${words('a tempo')}${bar()}`,
  }));
  const [rit] = await rowsOf(score);
  assert.deepEqual(rit.repeats.map((r) => [r.kind, r.number, r.ending]), [['forward repeat', '2', undefined], ['backward repeat', '4', undefined], ['ending', '4', '1'], ['ending', '5', '2']]);
});
