// The WebAssembly engine makes the same host calls as the native engine, in
// the same order, with the same answers. The native engine_call_trace runs
// thousands of seeded cases (random durations, regions, existing records,
// settings; ramps of every shape, scans and removals) against the in-memory document and
// prints each call; here each case runs again on the wasm engine against a
// document of the same rules, and the calls must be identical.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { test } from 'node:test';

import {
  HOST_INTERFACE_VERSION,
  SETTINGS_FIELDS,
  TEMPO_RECORD_SIZE,
  TEMPO_RECORD_TAG,
  buildTempoRamp,
  removeRegionTempoData,
  scanRegionForTempoData,
} from '../src/engine/binding.js';
import { readFileSync } from 'node:fs';

import { RAMP_SHAPE_NAMES } from '../src/engine-constants.js';
import { TRACE_PATH, WASM_PATH, engine } from './helpers.js';

const SEED = Number(process.env.OSTREL_SEED || 20261218);
const CASES = Number(process.env.OSTREL_ITERATIONS || 3000);
const ORDINAL = { load: 9, save: 11, remove: 12, duration: 50 };
const DEFAULT_DURATION = 4096;

// The in-memory document's rules: records at incidences 0 to n-1, deletion
// keeps the lower ones, creation appends; every call logged as the native
// host logs it.
function traceHost(testCase) {
  const durations = new Map(testCase.durations);
  const records = new Map();
  for (const [measure, position, tempoValue, scale, reserved] of testCase.records) {
    if (!records.has(measure)) records.set(measure, []);
    records.get(measure).push({ position, tempoValue, scale, reserved });
  }
  const calls = [];
  const log = (ordinal, call, record, result) => {
    const r = record || { position: 0, tempoValue: 0, scale: 0, reserved: 0 };
    calls.push([ordinal, call.measure, call.incidence ?? 0, call.withBuffer === false ? 1 : 0, call.size ?? 0, r.position, r.tempoValue, r.scale, r.reserved, result]);
    return result;
  };
  const good = (call) => call.version === HOST_INTERFACE_VERSION && call.tag === TEMPO_RECORD_TAG;
  const host = {
    loadRecord(call) {
      const list = records.get(call.measure) || [];
      const found = good(call) && call.size === TEMPO_RECORD_SIZE && call.incidence >= 0 && call.incidence < list.length ? list[call.incidence] : null;
      log(ORDINAL.load, call, found && call.withBuffer ? found : null, found ? 1 : 0);
      return found;
    },
    saveNewRecord(call) {
      const ok = good(call) && call.size === TEMPO_RECORD_SIZE && call.incidence === -1 && (records.get(call.measure) || []).length < 32768;
      if (ok) {
        if (!records.has(call.measure)) records.set(call.measure, []);
        records.get(call.measure).push({ ...call.record });
      }
      return log(ORDINAL.save, call, call.record, ok ? 1 : 0);
    },
    deleteRecord(call) {
      const list = records.get(call.measure) || [];
      const ok = good(call) && call.incidence >= 0 && call.incidence < list.length;
      if (ok) list.splice(call.incidence, 1);
      return log(ORDINAL.remove, { measure: call.measure, incidence: call.incidence }, null, ok ? 1 : 0);
    },
    measureDuration(call) {
      const ok = call.version === HOST_INTERFACE_VERSION && call.zero === 0;
      const duration = durations.has(call.measure) ? durations.get(call.measure) : DEFAULT_DURATION;
      return log(ORDINAL.duration, { measure: call.measure, incidence: 0 }, null, ok ? duration : 0);
    },
  };
  return { host, calls };
}

function runOnWasm(wasm, testCase) {
  const { host, calls } = traceHost(testCase);
  const [startMeasure, startPosition, endMeasure, endPosition] = testCase.region;
  const region = { startMeasure, startPosition, endMeasure, endPosition };
  let result = 0;
  if (testCase.operation === 'ramp') {
    const settings = Object.fromEntries(SETTINGS_FIELDS.map((field, i) => [field, testCase.settings[i]]));
    buildTempoRamp(wasm, host, settings, region, testCase.shape);
  } else if (testCase.operation === 'scan') {
    result = scanRegionForTempoData(wasm, host, region);
  } else {
    result = removeRegionTempoData(wasm, host, region);
  }
  return { calls, result };
}

test(`the wasm engine makes the native engine's host calls (${CASES} seeded cases from ${SEED})`, async () => {
  const wasm = await engine();
  const trace = spawn(TRACE_PATH, [String(SEED), String(CASES)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => trace.on('close', resolve));
  let count = 0;
  const operations = { ramp: 0, scan: 0, remove: 0 };
  const shapes = new Set();
  let calls = 0;
  for await (const line of createInterface({ input: trace.stdout })) {
    const testCase = JSON.parse(line);
    const wasmRun = runOnWasm(wasm, testCase);
    const where = `seed ${testCase.seed} (${testCase.operation}, region ${testCase.region.join(' ')})`;
    assert.equal(wasmRun.calls.length, testCase.calls.length, `${where}: number of host calls`);
    for (let i = 0; i < testCase.calls.length; i += 1)
      assert.deepEqual(wasmRun.calls[i], testCase.calls[i], `${where}: host call ${i}`);
    assert.equal(wasmRun.result, testCase.result, `${where}: result`);
    count += 1;
    operations[testCase.operation] += 1;
    if (testCase.operation === 'ramp') shapes.add(testCase.shape);
    calls += testCase.calls.length;
  }
  assert.equal(await exited, 0, 'the native trace noted no interface violation');
  assert.equal(count, CASES);
  assert.ok(operations.ramp > CASES / 3 && operations.scan > 0 && operations.remove > 0);
  assert.equal(shapes.size, RAMP_SHAPE_NAMES.length, 'ramps of every shape compared');
  assert.ok(calls > CASES * 10, `only ${calls} host calls compared`);
});

test('the wasm module imports only the four host operations and exports the entry points', () => {
  const module = new WebAssembly.Module(readFileSync(WASM_PATH));
  assert.deepEqual(WebAssembly.Module.imports(module).map((i) => `${i.module}.${i.name}`).sort(),
    ['env.HostDeleteRecord', 'env.HostGetMeasureDuration', 'env.HostLoadRecord', 'env.HostSaveNewRecord']);
  const exports = WebAssembly.Module.exports(module).map((e) => e.name);
  for (const name of ['BuildTempoRamp', 'BuildShapedTempoRamp', 'ScanRegionForTempoData', 'RemoveRegionTempoData', 'NoteTempoToHostTempo', 'RegionBuffer', 'SettingsBuffer', 'memory'])
    assert.ok(exports.includes(name), `${name} is exported`);
});
