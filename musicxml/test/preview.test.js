// The preview of a ramp is the tempo map the ramp leaves: the same rows as
// tempoMap after rampRegion and after reading the written file back, the
// document untouched by the preview, the same refusals.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readTempo } from '../src/command/grammar.js';
import { openScore, previewRamp, rampRegion, removeRegion, tempoMap } from '../src/index.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { attributes, engine, note, scoreFile, scoreXml, tempo } from './helpers.js';

const open = (xml) => openScore(new TextEncoder().encode(xml), 'fixture.musicxml');
const region = (startMeasure, startPosition, endMeasure, endPosition = END_OF_MEASURE) => ({ startMeasure, startPosition, endMeasure, endPosition });
const text = (target) => new TextDecoder().decode(scoreFile(target));
const withoutPlace = (rows) => rows.map(({ part, text, ...row }) => row);

// Parts of `count` measures of `beats` quarters (a pickup of one quarter
// first when asked), with tempo marks put in by (part, measure) → XML.
function score({ parts = 2, count = 4, beats = 4, beatType = 4, divisions = 2, pickup = false, marks = {} }) {
  const length = (divisions * 4 * beats) / beatType;
  return scoreXml(Array.from({ length: parts }, (_, p) =>
    Array.from({ length: count }, (_, m) => {
      const head = m === 0 ? attributes(divisions, beats, beatType) : '';
      const notes = pickup && m === 0 ? note(divisions) : note(length, { type: 'whole' });
      return `${head}${marks[`${p + 1}:${m + 1}`] ?? ''}${notes}`;
    })), { first: pickup ? 0 : 1 });
}

const ROWS = [
  { name: 'whole measures over an old mark, stop tempo after', xml: score({ marks: { '1:1': tempo(100, 'Moderato') } }),
    options: { region: region(1, 0, 3), start: 'quarter=60', stop: 'quarter=120', afterAction: 1 } },
  { name: 'from a position, old marks of both parts kept after the region', xml: score({ marks: { '1:4': tempo(90), '2:4': tempo(80), '2:1': tempo(70) } }),
    options: { region: region(1, 700, 3, 2047), start: 'dotted-8th=90', stop: 'half=40', afterAction: 2 } },
  { name: 'the after-action on a measure whose old marks start it', xml: score({ marks: { '1:3': tempo(90), '2:3': tempo(80) } }),
    options: { region: region(1, 0, 2), start: 'quarter=140', stop: 'quarter=70', afterAction: 1 } },
  { name: 'a pickup and 6/8, to the last measure', xml: score({ beats: 6, beatType: 8, pickup: true, marks: { '2:2': tempo(66) } }),
    options: { region: region(1, 0, 4), start: 'dotted-quarter=50', stop: 'dotted-quarter=80', afterAction: 2 } },
  { name: 'a runner\'s ritardando from a position', xml: score({ marks: { '1:4': tempo(90) } }),
    options: { region: region(1, 700, 3, 2047), start: 'quarter=120', stop: 'quarter=50', afterAction: 1, shape: 'runner3' } },
  { name: 'an exponential accelerando over a pickup', xml: score({ beats: 6, beatType: 8, pickup: true }),
    options: { region: region(1, 0, 4), start: '8th=100', stop: 'dotted-quarter=150', afterAction: 0, shape: 'exponential' } },
];

for (const row of ROWS)
  test(`the preview is the tempo map the ramp leaves: ${row.name}`, async () => {
    const options = { ...row.options, start: readTempo(row.options.start), stop: readTempo(row.options.stop, 'stop') };
    const target = open(row.xml);
    const before = text(target);
    const preview = previewRamp(target, await engine(), options);
    assert.equal(text(target), before, 'the preview leaves the document as it was');
    rampRegion(target, await engine(), options);
    assert.ok(preview.length > 3);
    assert.deepEqual(preview, withoutPlace(tempoMap(target)));
    assert.deepEqual(preview, withoutPlace(tempoMap(open(text(target)))));
  });

test('the preview refuses what the ramp refuses, with its messages', async () => {
  const target = open(score({}));
  const e = await engine();
  const options = { region: region(1, 0, 2), start: readTempo('quarter=120'), stop: readTempo('8th=240', 'stop') };
  assert.throws(() => previewRamp(target, e, options), { message: 'Start tempo is the same as stop tempo.' });
  assert.throws(() => previewRamp(target, e, { ...options, region: region(1, 0, 9), stop: readTempo('quarter=60') }), { code: 'no-such-measure', field: 'endMeasure' });
});

// The shape reaches the engine: each curve lays its own values between the
// same two ends, the straight line is the default, and a name that is no
// shape is refused at the shape.
test('a ramp follows its shape between the same two ends', async () => {
  const e = await engine();
  const options = { region: region(1, 0, 3), start: readTempo('quarter=120'), stop: readTempo('quarter=50', 'stop'), afterAction: 1 };
  const valuesOf = (shape) => rampRegion(open(score({})), e, shape ? { ...options, shape } : options).records.map((r) => r.tempoValue);
  const linear = valuesOf(null);
  assert.deepEqual(valuesOf('linear'), linear);
  const seen = new Set([linear.join()]);
  for (const shape of ['exponential', 'ease-in', 'ease-out', 'ease-in-out', 'runner2', 'runner3']) {
    const values = valuesOf(shape);
    assert.equal(values[0], linear[0], `${shape} starts at the start tempo`);
    assert.equal(values.at(-1), linear.at(-1), `${shape} ends with the stop tempo`);
    assert.ok(values.every((v, i) => i === 0 || v <= values[i - 1]), `${shape} never turns back`);
    assert.ok(!seen.has(values.join()), `${shape} lays values of its own`);
    seen.add(values.join());
  }
  assert.throws(() => rampRegion(open(score({})), e, { ...options, shape: 'cubic' }), { field: 'shape', code: 'no-such-shape' });
});

// After a change the score answers with the marks the change leaves, before
// it reads its new bytes again: they must be what reading them gives.
test('after a ramp or a removal the score tells the tempo map its new bytes read back', async () => {
  for (const row of ROWS) {
    const options = { ...row.options, start: readTempo(row.options.start), stop: readTempo(row.options.stop, 'stop'), text: 'accel.' };
    const ramped = open(row.xml);
    rampRegion(ramped, await engine(), options);
    assert.deepEqual(tempoMap(ramped), tempoMap(open(text(ramped))), `${row.name}: the ramp`);
    const removed = open(text(ramped));
    removeRegion(removed, await engine(), row.options.region);
    assert.deepEqual(tempoMap(removed), tempoMap(open(text(removed))), `${row.name}: the removal`);
  }
});
