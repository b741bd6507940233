// Writing the engine's records as tempo marks and removing tempo marks, on
// small fixtures: the marks read back as exactly the engine's records, at
// positions that need finer divisions too; old marks lose their tempo but
// keep their text; a ramp removed again leaves the file as it was; .mxl
// stays an archive.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { strFromU8, strToU8, unzipSync, zipSync } from 'fflate';

import { readTempo } from '../src/command/grammar.js';
import { openScore, rampRegion, removeRegion, scanRegion } from '../src/index.js';
import { END_OF_MEASURE, hostTempoFromBpm, tempoText } from '../src/ticks.js';
import { attributes, engine, note, parse, scoreFile, scoreXml, tempo } from './helpers.js';

const bytesOf = (xml) => new TextEncoder().encode(xml);
const open = (xml, name = 'fixture.musicxml') => openScore(typeof xml === 'string' ? bytesOf(xml) : xml, name);
const reopen = (score) => open(scoreFile(score), score.fileName);
const region = (startMeasure, startPosition, endMeasure, endPosition = END_OF_MEASURE) => ({ startMeasure, startPosition, endMeasure, endPosition });
const ramp = async (score, where, start = 'quarter=60', stop = 'quarter=120', afterAction = 1, extra = {}) =>
  rampRegion(score, await engine(), { region: where, start: readTempo(start), stop: readTempo(stop, 'stop'), afterAction, ...extra });
const placed = (list) => list.map((r) => [r.measure, r.position, r.tempoValue]);
// Where the file holds the engine's records: a change on the last tick of a
// measure (4096 ticks in these fixtures), which MuseScore's grid of 480 a
// quarter would round onto the barline, stands at the last tick that the
// grid keeps inside the measure.
const heldAt = (position, duration = 4096) => {
  let at = position;
  while (at > 0 && Math.round((at * 480) / 1024) >= Math.round((duration * 480) / 1024)) at -= 1;
  return at;
};
const held = (records) => placed(records).map(([measure, position, value]) => [measure, heldAt(position), value]);

function fourQuarters(divisions = 1) {
  return `${note(divisions)}${note(divisions)}${note(divisions)}${note(divisions)}`;
}

function twoPartScore(measures = 4, divisions = 1) {
  const part = (extraFirst = '') => Array.from({ length: measures }, (_, i) => (i === 0 ? `${attributes(divisions)}${extraFirst}` : '') + fourQuarters(divisions));
  return scoreXml([part(tempo(100, 'Moderato')), part()]);
}

test('every host tempo value reads back exactly from the text written for it', () => {
  for (let value = 5592; value <= 4026531; value += 7) {
    const text = tempoText(value);
    assert.equal(hostTempoFromBpm(Number(text)), value, `value ${value} written as ${text}`);
    assert.ok(!/\.\d{5,}/.test(text), `${text} has more than four decimal places`);
  }
});

const RAMPS = [
  { name: 'whole measures', where: region(1, 0, 4), after: 1 },
  { name: 'from a position that divisions 1 cannot express', where: region(1, 100, 3, 2047), after: 0 },
  { name: 'a partial last measure with the start tempo after it', where: region(2, 512, 3, 1500), after: 2 },
  { name: 'one measure, to its end, with nothing after', where: region(3, 0, 3), after: 0 },
];

for (const row of RAMPS) {
  test(`a ramp reads back as the engine's records: ${row.name}`, async () => {
    const score = open(twoPartScore());
    const result = await ramp(score, row.where, 'quarter=60', 'dotted-quarter=100', row.after);
    assert.ok(result.records.length > 3);
    const back = reopen(score);
    const written = back.tempoMarks.filter((m) => m.part === 'P1' && !(m.measure === 1 && m.position === 0 && m.text === 'Moderato'));
    const expected = held(result.records).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.deepEqual(placed(written), expected);
    assert.ok(back.tempoMarks.every((m) => m.part === 'P1'), 'marks go into the first part only');
    // The notes keep their times: every measure lasts what it lasted.
    assert.deepEqual(back.measures.map((m) => m.duration), [4096, 4096, 4096, 4096]);
  });
}

test('a position that the divisions cannot express scales that part only', async () => {
  const score = open(twoPartScore(4, 2));
  await ramp(score, region(1, 100, 2, 900), 'quarter=60', 'quarter=90', 0);
  const doc = parse(new TextDecoder().decode(scoreFile(score)));
  const divisions = [...doc.getElementsByTagName('part')].map((p) => p.getElementsByTagName('divisions')[0].textContent);
  assert.deepEqual(divisions, ['256', '2']);
  const firstNote = doc.getElementsByTagName('part')[0].getElementsByTagName('note')[0];
  assert.equal(firstNote.getElementsByTagName('duration')[0].textContent, '256');
});

test('the old tempo marks of the region lose their tempo, in any part, and keep their text', async () => {
  const xml = scoreXml([
    [`${attributes(1)}${tempo(100, 'Moderato')}${fourQuarters()}`, `${note(2)}${tempo(90, 'meno mosso')}${note(2)}`, fourQuarters()],
    [`${attributes(1)}${fourQuarters()}`, `${note(1)}${tempo(80)}${note(3)}`, fourQuarters()],
  ]);
  const score = open(xml);
  assert.equal(scanRegion(score, await engine(), region(2, 0, 2)), true);
  const result = await ramp(score, region(2, 0, 3), 'quarter=60', 'quarter=120', 0);
  assert.equal(result.removed, 2);
  const back = reopen(score);
  assert.ok(!back.tempoMarks.some((m) => m.bpm === 90 || m.bpm === 80), 'no old tempo inside the region');
  const text = new TextDecoder().decode(scoreFile(score));
  assert.match(text, /<words>meno mosso<\/words>/);
  assert.match(text, /<sound tempo="100"\/>/, 'the mark before the region stays');
});

test('removal with and without the marks\' text', async () => {
  const xml = scoreXml([[`${attributes(1)}${fourQuarters()}`, `${note(2)}${tempo(90, 'meno mosso')}${note(2)}`]]);
  for (const dropText of [false, true]) {
    const score = open(xml);
    const { count } = removeRegion(score, await engine(), region(1, 0, 2), { dropText });
    assert.equal(count, 1);
    const text = new TextDecoder().decode(scoreFile(score));
    assert.doesNotMatch(text, /tempo=/);
    assert.equal(/meno mosso/.test(text), !dropText);
    assert.equal(reopen(score).tempoMarks.length, 0);
  }
});

test('a ramp removed again over the same region gives the file back', async () => {
  const score = open(twoPartScore(6, 4));
  const before = new TextDecoder().decode(scoreFile(score));
  // Every position lies on the 16th grid, which divisions 4 express.
  await ramp(score, region(2, 0, 5, 3071), 'quarter=72', 'half=40', 1);
  const { count } = removeRegion(score, await engine(), region(2, 0, 5, 3072));
  assert.ok(count > 10);
  assert.equal(new TextDecoder().decode(scoreFile(score)), before);
});

test('a text shows at the first new mark only; the others show a blank', async () => {
  const score = open(twoPartScore(4, 4));
  const result = await ramp(score, region(2, 0, 3), 'quarter=72', 'half=40', 0, { text: 'rit.' });
  const doc = parse(new TextDecoder().decode(scoreFile(score)));
  const words = [...doc.getElementsByTagName('words')].map((w) => w.textContent).filter((t) => t !== 'Moderato');
  assert.equal(words.length, result.records.length);
  assert.equal(words[0], 'rit.');
  assert.ok(words.slice(1).every((t) => t === ' '));
});

test('a ramp over the marks of an earlier ramp replaces them', async () => {
  const score = open(twoPartScore(4, 4));
  await ramp(score, region(1, 0, 4), 'quarter=60', 'quarter=120', 0);
  const second = await ramp(score, region(1, 0, 4), 'quarter=120', 'quarter=60', 0);
  const back = reopen(score);
  assert.deepEqual(placed(back.tempoMarks), held(second.records));
});

function mxl(xml, { container = true, rootPath = 'score.xml' } = {}) {
  const files = { mimetype: [strToU8('application/vnd.recordare.musicxml'), { level: 0 }] };
  if (container)
    files['META-INF/container.xml'] = strToU8(`<?xml version="1.0" encoding="UTF-8"?><container><rootfiles><rootfile full-path="${rootPath}" media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>`);
  files[rootPath] = strToU8(xml);
  files['extra/notes.txt'] = strToU8('kept as it is');
  return zipSync(files);
}

test('.mxl: the root file is read, ramped and written back into the archive', async () => {
  const score = open(mxl(twoPartScore(), { rootPath: 'music/fugue.xml' }), 'fugue.mxl');
  assert.equal(score.format, 'mxl');
  const result = await ramp(score, region(1, 0, 2), 'quarter=60', 'quarter=120', 0);
  const bytes = scoreFile(score);
  const entries = unzipSync(bytes);
  assert.deepEqual(Object.keys(entries), ['mimetype', 'META-INF/container.xml', 'music/fugue.xml', 'extra/notes.txt']);
  assert.equal(strFromU8(entries['extra/notes.txt']), 'kept as it is');
  // The mimetype entry comes first and is stored, so its name and bytes start the archive.
  assert.equal(new TextDecoder().decode(bytes.subarray(30, 38)), 'mimetype');
  assert.equal(new TextDecoder().decode(bytes.subarray(38, 72)), 'application/vnd.recordare.musicxml');
  const back = open(bytes, 'fugue.mxl');
  assert.deepEqual(placed(back.tempoMarks.filter((m) => m.text !== 'Moderato')), held(result.records));
});

test('the prolog (declaration, DOCTYPE, comments) is kept as written', async () => {
  const xml = twoPartScore().replace('<?xml version="1.0" encoding="UTF-8"?>\n', '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">\n<!-- a comment -->\n');
  const score = open(xml);
  await ramp(score, region(1, 0, 1));
  const text = new TextDecoder().decode(scoreFile(score));
  assert.ok(text.startsWith('<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n<!DOCTYPE score-partwise PUBLIC "-//Recordare//DTD MusicXML 4.0 Partwise//EN" "http://www.musicxml.org/dtds/partwise.dtd">\n<!-- a comment -->\n<score-partwise'));
});

export { mxl };

test('a UTF-16 file is written back in UTF-16, with its byte-order mark', async () => {
  const xml = twoPartScore().replace('UTF-8', 'UTF-16').replace('Moderato', 'Moderato ♩');
  const bytes = new Uint8Array(2 + xml.length * 2);
  bytes.set([0xfe, 0xff]);
  for (let i = 0; i < xml.length; i += 1) {
    bytes[2 + 2 * i] = xml.charCodeAt(i) >> 8;
    bytes[3 + 2 * i] = xml.charCodeAt(i) & 0xff;
  }
  const score = open(bytes);
  const result = await ramp(score, region(1, 0, 2));
  const written = scoreFile(score);
  assert.deepEqual([...written.subarray(0, 2)], [0xfe, 0xff]);
  assert.ok(new TextDecoder('utf-16be').decode(written.subarray(2)).startsWith('<?xml version="1.0" encoding="UTF-16"?>'));
  assert.match(new TextDecoder('utf-16be').decode(written.subarray(2)), /<words>Moderato ♩<\/words>/);
  const back = open(written);
  assert.deepEqual(placed(back.tempoMarks), placed(result.records));
});

test('a ramp that cannot be written refuses and changes nothing', async () => {
  // No part holds any music, and none has divisions, so no position can be
  // said in any: the measures last as their time signature says.
  const time = '<attributes><time><beats>4</beats><beat-type>4</beat-type></time></attributes>';
  const xml = scoreXml([[`${time}<direction><direction-type><words>Andante</words></direction-type><sound tempo="70"/></direction>`, '']]);
  const score = open(xml);
  const before = new TextDecoder().decode(scoreFile(score));
  await assert.rejects(ramp(score, region(1, 0, 2)), /part P1 has no <divisions> before measure 1, so no tempo mark can be placed there/);
  assert.equal(new TextDecoder().decode(scoreFile(score)), before);
});
