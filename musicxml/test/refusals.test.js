// Each refusal of an option names the option it is about (`field`) and what
// is wrong with it (`code`), so that the page can show it at its control
// without reading its text. A refusal that names the wrong field, or none,
// fails its row.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { checkTempi, isRefusal, noteTempoToHostTempo, parseRegion, parseTempo } from '../src/index.js';
import { engine } from './helpers.js';

function refusalOf(action) {
  try {
    action();
  } catch (error) {
    assert.ok(isRefusal(error), `not a refusal: ${error && error.stack}`);
    return { field: error.field, code: error.code };
  }
  assert.fail('no refusal');
}

const TEMPO_REFUSALS = [
  ['a start below the range', 'quarter=19', 'start', { field: 'start', code: 'out-of-range' }],
  ['a stop above the range', '8th=601', 'stop', { field: 'stop', code: 'out-of-range' }],
  ['a stop without a whole number', 'quarter=60.5', 'stop', { field: 'stop', code: 'not-a-number' }],
  ['a start with a negative number', 'quarter=-60', 'start', { field: 'start', code: 'not-a-number' }],
  ['a start without a note value', 'crotchet=60', 'start', { field: 'start', code: 'no-note-value' }],
  ['a stop without an equals sign', 'quarter', 'stop', { field: 'stop', code: 'no-note-value' }],
];
for (const [name, text, which, expected] of TEMPO_REFUSALS)
  test(`tempo refusal: ${name}`, () => assert.deepEqual(refusalOf(() => parseTempo(text, which)), expected));

test('tempo refusal: the same speed is named at the stop tempo', async () => {
  const e = await engine();
  const convert = (n, b, m) => noteTempoToHostTempo(e, n, b, m);
  assert.deepEqual(refusalOf(() => checkTempi(parseTempo('quarter=120'), parseTempo('8th=240'), convert)), { field: 'stop', code: 'same-tempo' });
});

// A pickup "0" of one quarter, then measures 1 and 2 of 3/4.
const MEASURES = [
  { index: 1, number: '0', duration: 1024, beatTicks: 1024, time: '3/4' },
  { index: 2, number: '1', duration: 3072, beatTicks: 1024, time: '3/4' },
  { index: 3, number: '2', duration: 3072, beatTicks: 1024, time: '3/4' },
];

const REGION_REFUSALS = [
  ['no start', '', '2', { field: 'startMeasure', code: 'missing' }],
  ['no end', '1', ' ', { field: 'endMeasure', code: 'missing' }],
  ['a start measure not in the score', '3', '2', { field: 'startMeasure', code: 'no-such-measure' }],
  ['an end measure not in the score', '1', '#4', { field: 'endMeasure', code: 'no-such-measure' }],
  ['a start position past its measure', '0:1024', '2', { field: 'startPosition', code: 'no-such-position' }],
  ['an end beat past its measure', '1', '2:beat4', { field: 'endPosition', code: 'no-such-position' }],
  ['the start measure after the end measure', '2', '1', { field: 'endMeasure', code: 'start-after-end' }],
  ['the start position after the end position', '1:600', '1:500', { field: 'endPosition', code: 'start-after-end' }],
];
for (const [name, from, to, expected] of REGION_REFUSALS)
  test(`region refusal: ${name}`, () => assert.deepEqual(refusalOf(() => parseRegion(MEASURES, from, to)), expected));
