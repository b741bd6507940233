// Only the tempo changes, byte for byte: small fixtures for what MuseScore's
// exports never hold (CDATA, character references, single quotes, comments
// and processing instructions inside a part, CRLF, a byte-order mark,
// UTF-16, a DOCTYPE with an internal subset, astral characters before a
// changed place), and the demo scores themselves, each ramped and cleared.
// The written file must be the input with its edits spliced in, every edit
// tempo data, and the file must read back as the engine wrote it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { readTempo } from '../src/command/grammar.js';
import { openScore, rampRegion, removeRegion } from '../src/index.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { attributes, demoScores, engine, note, scoreFile, scoreXml, tempo } from './helpers.js';
import { spliceFaults } from './splice-check.js';

const region = (startMeasure, startPosition, endMeasure, endPosition = END_OF_MEASURE) => ({ startMeasure, startPosition, endMeasure, endPosition });
const quarters = (n) => Array.from({ length: n }, () => note(4)).join('');

// Three measures of 4/4 in divisions 4, which say every 16th; measure 1
// starts at quarter = 100, measure 2 holds a mark of 90 that a ramp over
// measures 2 and 3 takes away.
const BASE = scoreXml([[`${attributes(4)}${tempo(100, 'Moderato')}${quarters(4)}`, `${note(8, { type: 'half' })}${tempo(90, 'meno mosso')}${note(8, { type: 'half' })}`, quarters(4)]]);

function utf16(text, little) {
  const bytes = new Uint8Array(2 + text.length * 2);
  bytes.set(little ? [0xff, 0xfe] : [0xfe, 0xff]);
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    bytes[2 + 2 * i + (little ? 0 : 1)] = code & 0xff;
    bytes[2 + 2 * i + (little ? 1 : 0)] = code >> 8;
  }
  return bytes;
}
const utf8 = (text) => new TextEncoder().encode(text);

// Each fixture: the file's bytes, and texts that must come out exactly as
// they went in (decoded), beside the byte check of every other byte.
const FIXTURES = [
  { name: 'CDATA in a removed mark\'s words', xml: BASE.replace('<words>meno mosso</words>', '<words><![CDATA[<meno> & mosso]]></words>'), keeps: ['<words><![CDATA[<meno> & mosso]]></words>'] },
  { name: 'character references', xml: BASE.replace('<work-title>Fixture</work-title>', '<work-title>Fix&#x74;ure &amp; &#9833;</work-title>').replace('meno mosso', 'meno&#32;mosso'), keeps: ['Fix&#x74;ure &amp; &#9833;', 'meno&#32;mosso'], title: 'Fixture & ♩' },
  { name: 'single-quoted attributes', xml: BASE.replace('<sound tempo="90"/>', "<sound tempo='90' dynamics='80'/>").replace('<measure number="2">', "<measure number='2'>"), keeps: ["<sound dynamics='80'/>", "<measure number='2'>"] },
  { name: 'comments and processing instructions inside a part', xml: BASE.replace(`${tempo(90, 'meno mosso')}`, `<!-- before the mark -->${tempo(90, 'meno mosso')}<?app after the mark?>`).replace(/(<measure number="3">[\s\S]*?)(\n  <\/measure>)/, '$1<!-- the end of 3 --><?app last?>$2'), keeps: ['<!-- before the mark -->', '<?app after the mark?>', '<!-- the end of 3 --><?app last?>'] },
  { name: 'CRLF line endings', xml: BASE.replace(/\n/g, '\r\n'), keeps: ['<work><work-title>Fixture</work-title></work>\r\n'], lineEnd: '\r\n' },
  { name: 'a UTF-8 byte-order mark', bytes: utf8(`\uFEFF${BASE}`), keeps: [] },
  { name: 'UTF-16, little-endian', bytes: utf16(BASE.replace('UTF-8', 'UTF-16').replace('Moderato', 'Moderato ♩'), true), keeps: ['Moderato ♩'] },
  { name: 'UTF-16, big-endian', bytes: utf16(BASE.replace('UTF-8', 'UTF-16'), false), keeps: [] },
  { name: 'a DOCTYPE with an internal subset', xml: BASE.replace('?>\n', '?>\n<!DOCTYPE score-partwise [\n  <!ATTLIST measure width CDATA #IMPLIED>\n  <!-- a > in a comment -->\n]>\n'), keeps: ['<!ATTLIST measure width CDATA #IMPLIED>'] },
  { name: 'more than 64 runs of characters beyond ASCII before the changed places', xml: BASE.replace('<work>', `<!-- ${'é a '.repeat(100)}-->\n<work>`).replace('meno mosso', 'más lento ♩'), keeps: ['é a é a ', 'más lento ♩'] },
  { name: 'astral characters before every changed place', xml: BASE.replace('<work-title>Fixture</work-title>', '<work-title>Fugue 🎻😀</work-title>').replace('meno mosso', '🎺 meno mosso').replace('Moderato', 'Moderato 𝅘𝅥 = 100'), keeps: ['Fugue 🎻😀', '🎺 meno mosso'], title: 'Fugue 🎻😀' },
];

const bytesOf = (fixture) => fixture.bytes ?? utf8(fixture.xml);
const decodeAs = (bytes) => {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  return new TextDecoder().decode(bytes);
};

async function rampAndCheck(bytes, where, options = {}) {
  const score = openScore(bytes, 'fixture.musicxml');
  const result = rampRegion(score, await engine(), { region: where, start: readTempo('quarter=60'), stop: readTempo('half=45', 'stop'), afterAction: 1, ...options });
  const { edits } = score;
  const output = scoreFile(score);
  return { score, result, edits, output, faults: spliceFaults(bytes, output, edits, score.encoding) };
}

for (const fixture of FIXTURES) {
  test(`only the tempo changes, byte for byte: ${fixture.name}`, async () => {
    const input = bytesOf(fixture);
    const ramped = await rampAndCheck(input, region(2, 0, 3), { text: 'rit.' });
    assert.deepEqual(ramped.faults, []);
    assert.equal(ramped.result.removed, 1);
    const text = decodeAs(ramped.output);
    for (const kept of fixture.keeps) assert.ok(text.includes(kept), `${JSON.stringify(kept)} is not kept as written`);
    if (fixture.lineEnd) assert.doesNotMatch(text.replace(/\r\n/g, ''), /\n/, 'every new line ends as the file\'s lines do');
    if (fixture.title) assert.equal(ramped.score.title, fixture.title);
    // The file reads back with the ramp's marks and no other tempo in the region.
    const back = openScore(ramped.output, 'fixture.musicxml');
    const inRegion = back.tempoMarks.filter((m) => m.measure >= 2 && m.measure <= 3);
    assert.deepEqual(inRegion.map((m) => m.tempoValue), ramped.result.records.filter((r) => r.measure <= 3).map((r) => r.tempoValue));
    assert.equal(back.tempoMarks[0].text.startsWith('Moderato'), true, 'the mark before the region stays');

    // A removal of everything, and the ramp removed again: still only tempo.
    const cleared = openScore(input, 'fixture.musicxml');
    removeRegion(cleared, await engine(), region(1, 0, 3));
    const clearedEdits = cleared.edits;
    const clearedOutput = scoreFile(cleared);
    assert.deepEqual(spliceFaults(input, clearedOutput, clearedEdits, cleared.encoding), []);
    assert.deepEqual(openScore(clearedOutput, 'fixture.musicxml').tempoMarks, []);
  });
}

test('a ramp removed again over its region gives back the bytes it started from', async () => {
  for (const fixture of FIXTURES) {
    const input = bytesOf(fixture).slice();
    // Over measure 3 alone, which holds no old mark, to the tick before its
    // last beat, where the stop tempo then stands: every mark on the 16th
    // grid, which divisions 4 express.
    const score = openScore(input, 'fixture.musicxml');
    rampRegion(score, await engine(), { region: region(3, 0, 3, 3071), start: readTempo('quarter=72'), stop: readTempo('quarter=50', 'stop'), afterAction: 1 });
    const ramped = scoreFile(score);
    const again = openScore(ramped, 'fixture.musicxml');
    removeRegion(again, await engine(), region(3, 0, 3, 3072));
    assert.deepEqual(Buffer.from(scoreFile(again)), Buffer.from(input), fixture.name);
  }
});

test('only the tempo changes, byte for byte: every demo score, ramped and cleared', async () => {
  for (const [name, path] of Object.entries(demoScores())) {
    const input = new Uint8Array(readFileSync(path));
    const count = openScore(input, name).measures.length;
    const ramped = await rampAndCheck(input, region(2, 0, count - 1));
    assert.deepEqual(ramped.faults, [], `${name}: the ramp`);
    const cleared = openScore(input, name);
    removeRegion(cleared, await engine(), region(1, 0, count));
    assert.deepEqual(spliceFaults(input, scoreFile(cleared), cleared.edits, cleared.encoding), [], `${name}: the removal`);
  }
});

test('scaled divisions change only the numbers: attack and release, a number before a comment, a tempo among other attributes', async () => {
  const xml = scoreXml([[`${attributes(1)}<note attack="1" release='-1'><pitch><step>C</step><octave>4</octave></pitch><duration>2<!-- two --></duration><type>half</type></note>${note(2, { type: 'half' })}`, `${note(2, { type: 'half' })}<direction><direction-type><words>x</words></direction-type><sound dynamics="80" pan="tempo='9'" tempo="90"/></direction>${note(2, { type: 'half' })}`]]);
  const input = utf8(xml);
  // From a 16th into measure 1: divisions 1 cannot say it, so the part's
  // numbers are multiplied by 4.
  const ramped = await rampAndCheck(input, region(1, 256, 2));
  assert.deepEqual(ramped.faults, []);
  const text = decodeAs(ramped.output);
  assert.match(text, /<note attack="4" release='-4'>/);
  assert.match(text, /<duration>8<!-- two --><\/duration>/);
  assert.match(text, /<sound dynamics="80" pan="tempo='9'"\/>/);
  assert.deepEqual(openScore(ramped.output, 'fixture.musicxml').measures.map((m) => m.duration), [4096, 4096]);
});
