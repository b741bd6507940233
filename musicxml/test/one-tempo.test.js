// One tempo at a time, and no note moved. A ramp laid again over its own
// region gives the file that laying it once gives; where its after-action
// meets a mark the score shows, that mark wins; ramp and then remove give
// back the file; and a mark goes into a part whose content reaches it, so
// that no part's measure grows and no note moves, as a reader that keeps
// each part's own measure lengths (music21's way) reads them.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { openScore, rampRegion, scoreBytes, tempoMap } from '../src/index.js';
import { readRegion, readTempo } from '../src/command/grammar.js';
import { attributes, command, demoScores, engine, note, parse, removeFolder, scoreXml, tempo, temporaryFolder } from './helpers.js';

const folder = temporaryFolder('ostrel-tempo-one-tempo-');
after(() => removeFolder(folder));

const bytesOf = (score) => Buffer.concat(scoreBytes(score));

async function rampBytes(bytes, name, from, to, start, stop, after = 'stop') {
  const score = openScore(bytes, name);
  const region = readRegion(score.measures, from, to);
  const result = rampRegion(score, await engine(), { region, start: readTempo(start), stop: readTempo(stop, 'stop'), afterAction: ['none', 'stop', 'start'].indexOf(after) });
  return { bytes: bytesOf(score), result };
}

// [name, score, from, to, the first ramp's and the second's start and stop, after]
const AGAIN = [
  ['whole measures, the stop tempo after', 'Fugue_1', '3', '6', ['quarter=84', 'quarter=50'], ['quarter=84', 'quarter=66'], 'stop'],
  ['to a beat, the start tempo after', 'Fugue_1', '3:beat2', '6:beat3', ['quarter=84', 'quarter=120'], ['quarter=70', 'quarter=100'], 'start'],
  ['in a 3/4 bar, over the score\'s marks', 'Reunion', '7:beat2', '8', ['half=40', 'half=60'], ['quarter=90', 'quarter=60'], 'stop'],
];
for (const [name, score, from, to, first, second, after] of AGAIN)
  test(`a ramp laid again over its own region gives the file of laying it once: ${score}, ${name}`, async () => {
    const input = readFileSync(demoScores()[score]);
    const once = await rampBytes(input, score, from, to, ...second, after);
    const twice = await rampBytes((await rampBytes(input, score, from, to, ...first, after)).bytes, score, from, to, ...second, after);
    assert.ok(twice.bytes.equals(once.bytes), 'the same bytes');
    assert.equal(twice.result.replaced, 1, 'the earlier ramp\'s mark after the region is replaced');
  });

test('where the stop tempo meets the score\'s own mark, that mark wins, and the summary says so', async () => {
  const out = join(folder, 'reunion.musicxml');
  const ramped = await command(['ramp', demoScores().Reunion, out, '--from', '10:beat2', '--to', '10', '--start', 'quarter=135', '--stop', 'quarter=100']);
  assert.equal(ramped.status, 0, ramped.stderr);
  assert.match(ramped.stdout, /; nothing was written after the region: the score's own tempo mark at measure 11, beat 1 \("tempo primo", quarter = 120\) plays there\n$/);
  const marks = tempoMap(openScore(readFileSync(out), 'reunion.musicxml')).filter((row) => row.number === '11');
  assert.deepEqual(marks.map((row) => [row.position, row.bpmText, row.text]), [[0, '120', 'tempo primo']]);
});

// [name, score, from, to, start, stop, after]. Each region holds none of
// the score's own marks (a removal takes their tempo), and each ramp needs
// no finer divisions than the part's (which stay scaled).
const BACK = [
  ['whole measures, the stop tempo after', 'Fugue_1', '3', '6', 'quarter=60', 'quarter=120', 'stop'],
  ['from a beat, the start tempo after', 'Fugue_1', '2:beat2', '5', 'dotted-quarter=50', 'quarter=100', 'start'],
  ['to a measure\'s last tick, the stop tempo after', 'Fugue_1', '7', '9:4095', 'quarter=60', 'quarter=90', 'stop'],
  ['to a beat, nothing after', 'Fugue_1', '7', '9:beat4', 'quarter=60', 'quarter=90', 'none'],
  ['in a score of two staves and its own marks', 'Reunion', '12', '13', 'quarter=120', 'quarter=80', 'stop'],
];
for (const [name, score, from, to, start, stop, after] of BACK)
  test(`ramp and then remove give the file back: ${score}, ${name}`, async () => {
    const input = readFileSync(demoScores()[score]);
    const ramped = join(folder, `${score}-back.musicxml`);
    const back = join(folder, `${score}-back-removed.musicxml`);
    const file = join(folder, `${score}-in.musicxml`);
    writeFileSync(file, input);
    assert.equal((await command(['ramp', file, ramped, '--from', from, '--to', to, '--start', start, '--stop', stop, '--after', after])).status, 0);
    const removed = await command(['remove', ramped, back, '--from', from, '--to', to]);
    assert.equal(removed.status, 0, removed.stderr);
    if (after !== 'none') assert.match(removed.stdout, /, and the hidden tempo mark a ramp wrote right after it; written to/);
    assert.ok(readFileSync(back).equals(input), 'the file as it was');
  });

test('a removal leaves a mark the score shows right after the region', async () => {
  const xml = scoreXml([[`${attributes(1)}${tempo(80, 'Lento')}${note(4, { type: 'whole' })}`, note(4, { type: 'whole' }), `${tempo(100, 'a tempo')}${note(4, { type: 'whole' })}`]]);
  const file = join(folder, 'shown-after.musicxml');
  writeFileSync(file, xml);
  const removed = await command(['remove', file, join(folder, 'shown-after-out.musicxml'), '--from', '1', '--to', '2']);
  assert.doesNotMatch(removed.stdout, /right after it/);
  const marks = tempoMap(openScore(readFileSync(join(folder, 'shown-after-out.musicxml')), 'x.musicxml'));
  assert.deepEqual(marks.map((row) => [row.number, row.bpmText]), [['3', '100']]);
});

// ---- no note moves ---------------------------------------------------------

// Each part's measures as a reader that keeps them apart reads them: the
// length of each part's own measure, and the onset of each of its notes, in
// quarters (chords, backups and forwards counted, as music21 counts them).
function partMeasures(text) {
  const doc = parse(text);
  return [...doc.getElementsByTagName('part')].map((part) => {
    let divisions = 1;
    return [...part.getElementsByTagName('measure')].map((measure) => {
      let at = 0;
      let length = 0;
      let last = 0;
      const onsets = [];
      for (const child of [...measure.childNodes].filter((n) => n.nodeType === 1)) {
        const duration = () => Number(child.getElementsByTagName('duration')[0]?.textContent ?? 0) / divisions;
        if (child.nodeName === 'attributes' && child.getElementsByTagName('divisions')[0]) divisions = Number(child.getElementsByTagName('divisions')[0].textContent);
        if (child.nodeName === 'note') {
          const chord = child.getElementsByTagName('chord').length > 0;
          const onset = chord ? last : at;
          onsets.push(onset);
          if (!chord) {
            last = at;
            at += duration();
          }
        }
        if (child.nodeName === 'backup') at -= duration();
        if (child.nodeName === 'forward') at += duration();
        length = Math.max(length, at);
      }
      return { length, onsets };
    });
  });
}

// Two parts whose second measure is short in the first part: two quarters
// where the second part holds four.
function unequalParts(secondDivisions) {
  const quarters = (count, divisions) => Array.from({ length: count }, () => note(divisions)).join('');
  return scoreXml([
    [`${attributes(4)}${tempo(84, 'Andante')}${quarters(4, 4)}`, quarters(2, 4), quarters(4, 4)],
    [`${attributes(secondDivisions)}${quarters(4, secondDivisions)}`, quarters(4, secondDivisions), quarters(4, secondDivisions)],
  ]);
}

for (const [name, divisions] of [['its divisions hold the ramp\'s grid', 4], ['its divisions scaled for it', 1]])
  test(`a mark past a short measure of the first part goes into a part that reaches it, ${name}, and no part's measure grows`, async () => {
    const xml = unequalParts(divisions);
    const score = openScore(new TextEncoder().encode(xml), 'unequal.musicxml');
    rampRegion(score, await engine(), { region: readRegion(score.measures, '1', '3'), start: readTempo('quarter=84'), stop: readTempo('quarter=60', 'stop'), afterAction: 0 });
    const written = bytesOf(score).toString();
    const before = partMeasures(xml);
    const afterRamp = partMeasures(written);
    const scale = (part) => part.map(({ length, onsets }) => ({ length, onsets }));
    assert.deepEqual(afterRamp.map(scale), before.map(scale), 'each part\'s measures last as long, and every note starts where it did');
    // Measure 2's marks past its first part's two quarters stand in the second part.
    const marks = openScore(bytesOf(score), 'unequal.musicxml').tempoMarks.filter((mark) => mark.number === '2');
    assert.ok(marks.length >= 4, `${marks.length} marks in measure 2`);
    assert.deepEqual([...new Set(marks.map((mark) => mark.part))], ['P2']);
    assert.ok(marks.some((mark) => mark.position > 2048), 'a mark past the first part\'s content');
  });
