// The generated constants (build/native/wasm/engine-constants.js, written
// from the C++ headers) against what the wasm engine computes and writes:
// if the module and the engine were built from different headers, or the
// generator wrote a value wrongly, a row here fails.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  AFTER_INSERT_STOP_TEMPO,
  HOST_INTERFACE_VERSION,
  INCIDENCE_APPEND,
  MODIFIER_DOTTED,
  MODIFIER_PLAIN,
  NOTE_QUARTER,
  NOTE_VALUES,
  SETTINGS_LAYOUT,
  SETTINGS_SIZE,
  TEMPO_RECORD_SCALE,
  TEMPO_RECORD_SIZE,
  TEMPO_RECORD_TAG,
  TICKS_PER_QUARTER,
} from '../src/engine-constants.js';
import { buildTempoRamp } from '../src/engine/binding.js';
import { noteTempoToHostTempo } from '../src/engine/binding.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { engine } from './helpers.js';

// The host's conversion as an independent model: ticks per minute × 65536 /
// 60000 in its own order of steps, each division truncating.
function hostTempo(ticks, bpm) {
  return Math.trunc((Math.trunc((ticks * 4096 * bpm) / 60) * 16) / 1000);
}

const BPMS = [20, 59, 100, 333, 600];

test('each note value\'s ticks are the beat the engine converts, plain and dotted', async () => {
  const e = await engine();
  assert.equal(NOTE_VALUES.length, 5);
  NOTE_VALUES.forEach(({ name, ticks }, noteValue) => {
    for (const bpm of BPMS) {
      assert.equal(noteTempoToHostTempo(e, noteValue, bpm, MODIFIER_PLAIN), hostTempo(ticks, bpm), `${name} = ${bpm}`);
      assert.equal(noteTempoToHostTempo(e, noteValue, bpm, MODIFIER_DOTTED), hostTempo((ticks * 3) / 2, bpm), `dotted ${name} = ${bpm}`);
    }
  });
  // The engine knows no note value past the table's last.
  assert.equal(noteTempoToHostTempo(e, NOTE_VALUES.length, 100, MODIFIER_PLAIN), 0);
  assert.equal(NOTE_VALUES[NOTE_QUARTER].ticks, TICKS_PER_QUARTER);
  assert.equal(TICKS_PER_QUARTER, 1024);
});

// The engine's defaults, as the plug-in starts with them: an independent list.
const DEFAULTS = {
  startNoteValue: 2, startModifier: 0, startTempo: 100, startDivisor: 3,
  stopNoteValue: 2, stopModifier: 0, stopTempo: 100, stopDivisor: 3,
  afterAction: 1, reserved1: 0, reserved2: 0, dialogLeft: -32768, dialogTop: -32768,
};
const MARKER = 0xa5;

test('the settings layout is where the engine writes its defaults, and nothing past it', async () => {
  const e = await engine();
  const pointer = e.exports.SettingsBuffer();
  const bytes = new Uint8Array(e.exports.memory.buffer, pointer, SETTINGS_SIZE);
  bytes.fill(MARKER);
  e.exports.InitTempoSettings(pointer);
  const view = new DataView(e.exports.memory.buffer);
  const read = Object.fromEntries(SETTINGS_LAYOUT.map((f) => [f.name, view[`get${f.type}`](pointer + f.offset, true)]));
  // The fields tile the record, one after another, with neither gap nor overlap.
  const widths = { Int16: 2, Int32: 4 };
  const ends = SETTINGS_LAYOUT.reduce((at, f) => (assert.equal(f.offset, at, f.name), at + widths[f.type]), 0);
  assert.equal(ends, SETTINGS_SIZE);
  const { regionHasTempo, ...written } = read;
  assert.deepEqual(written, DEFAULTS);
  assert.equal(written.afterAction, AFTER_INSERT_STOP_TEMPO);
  // The defaults leave regionHasTempo as it was: its two bytes keep the marker.
  assert.equal(regionHasTempo, (MARKER << 8 | MARKER) << 16 >> 16);
  // Every byte of the record but regionHasTempo's is written.
  const field = SETTINGS_LAYOUT.find((f) => f.name === 'regionHasTempo');
  bytes.forEach((byte, i) => {
    const inFlag = i >= field.offset && i < field.offset + 2;
    assert.equal(byte === MARKER, inFlag, `byte ${i}`);
  });
});

test('the tempo record calls carry the tag, size, version, scale and incidence the engine writes', async () => {
  const e = await engine();
  const saves = [];
  const host = {
    loadRecord: () => null,
    saveNewRecord: (call) => (saves.push(call), 1),
    deleteRecord: () => 0,
    measureDuration: (call) => (call.version === HOST_INTERFACE_VERSION ? 4 * TICKS_PER_QUARTER : 0),
  };
  const region = { startMeasure: 1, startPosition: 512, endMeasure: 2, endPosition: END_OF_MEASURE };
  buildTempoRamp(e, host, { startNoteValue: NOTE_QUARTER, startTempo: 60, stopNoteValue: NOTE_QUARTER, stopTempo: 120, afterAction: AFTER_INSERT_STOP_TEMPO }, region);
  assert.ok(saves.length > 2, `only ${saves.length} records written`);
  for (const call of saves) {
    assert.equal(call.tag, TEMPO_RECORD_TAG);
    assert.equal(call.size, TEMPO_RECORD_SIZE);
    assert.equal(call.version, HOST_INTERFACE_VERSION);
    assert.equal(call.incidence, INCIDENCE_APPEND);
    assert.equal(call.record.scale, TEMPO_RECORD_SCALE);
    assert.equal(call.record.reserved, 0);
  }
  // Read by the generated layout, the first record is the start tempo at the
  // region's start, and the stop tempo follows the region's end.
  assert.deepEqual([saves[0].measure, saves[0].record.position, saves[0].record.tempoValue], [1, 512, hostTempo(TICKS_PER_QUARTER, 60)]);
  const last = saves.at(-1);
  assert.deepEqual([last.measure, last.record.position, last.record.tempoValue], [3, 0, hostTempo(TICKS_PER_QUARTER, 120)]);
});
