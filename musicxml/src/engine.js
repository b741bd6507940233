// The binding to the tempo engine compiled to WebAssembly: the engine's four
// host operations become the module's imports, answered by a host object
// that the caller hands to each call, and the engine's records (the region,
// the settings, the record keys and the tempo-change records) are read and
// written in the module's linear memory in the layouts the engine uses.
//
// A host object has four functions, each given the call's arguments as the
// engine passed them:
//   loadRecord({ tag, measure, incidence, withBuffer, size, version })
//       → { position, tempoValue, scale, reserved } when the record exists, else null
//   saveNewRecord({ tag, measure, incidence, record, size, version }) → nonzero when created
//   deleteRecord({ tag, measure, incidence, version }) → the host's answer
//   measureDuration({ zero, measure, version }) → ticks

export const TEMPO_RECORD_TAG = 0x6f744143;
export const HOST_INTERFACE_VERSION = 0x05000005;
export const TEMPO_RECORD_SIZE = 12;
export const TEMPO_RECORD_SCALE = 1000;

// The settings record's fourteen 16-bit fields, in their stored order.
export const SETTINGS_FIELDS = [
  'startNoteValue', 'startModifier', 'startTempo', 'startDivisor',
  'stopNoteValue', 'stopModifier', 'stopTempo', 'stopDivisor',
  'afterAction', 'reserved1', 'reserved2', 'regionHasTempo', 'dialogLeft', 'dialogTop',
];

// The region record's bytes that the engine never reads hold this marker.
const REGION_UNREAD_MARKER = 0xa5;
const REGION_SIZE = 20;

/** Instantiates the engine from the bytes of ostrel-tempo.wasm. */
export async function loadEngine(wasmBytes) {
  const engine = { exports: null, host: null };
  const hostOf = () => {
    if (!engine.host) throw new Error('the tempo engine called its host outside a call');
    return engine.host;
  };
  const view = () => new DataView(engine.exports.memory.buffer);
  const key = (pointer) => ({ measure: view().getInt16(pointer, true), incidence: view().getInt16(pointer + 2, true) });
  const imports = {
    env: {
      HostLoadRecord(tag, keyPointer, buffer, sizePointer, version) {
        const size = sizePointer ? view().getUint32(sizePointer, true) : null;
        const record = hostOf().loadRecord({ tag: tag >>> 0, ...key(keyPointer), withBuffer: buffer !== 0, size, version: version >>> 0 });
        if (!record) return 0;
        if (buffer) writeRecord(view(), buffer, record);
        return 1;
      },
      HostSaveNewRecord(tag, keyPointer, recordPointer, size, version) {
        const record = readRecord(view(), recordPointer);
        return hostOf().saveNewRecord({ tag: tag >>> 0, ...key(keyPointer), record, size: size >>> 0, version: version >>> 0 }) | 0;
      },
      HostDeleteRecord(tag, keyPointer, version) {
        return hostOf().deleteRecord({ tag: tag >>> 0, ...key(keyPointer), version: version >>> 0 }) | 0;
      },
      HostGetMeasureDuration(zero, measure, version) {
        return hostOf().measureDuration({ zero: zero >>> 0, measure: (measure << 16) >> 16, version: version >>> 0 }) | 0;
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(wasmBytes, imports);
  engine.exports = instance.exports;
  return engine;
}

function readRecord(view, pointer) {
  return {
    position: view.getInt32(pointer, true),
    tempoValue: view.getInt32(pointer + 4, true),
    scale: view.getInt16(pointer + 8, true),
    reserved: view.getInt16(pointer + 10, true),
  };
}

function writeRecord(view, pointer, record) {
  view.setInt32(pointer, record.position, true);
  view.setInt32(pointer + 4, record.tempoValue, true);
  view.setInt16(pointer + 8, record.scale ?? TEMPO_RECORD_SCALE, true);
  view.setInt16(pointer + 10, record.reserved ?? 0, true);
}

function putRegion(engine, region) {
  const pointer = engine.exports.RegionBuffer();
  const view = new DataView(engine.exports.memory.buffer);
  for (let i = 0; i < REGION_SIZE; i += 1) view.setUint8(pointer + i, REGION_UNREAD_MARKER);
  view.setInt16(pointer + 4, region.startMeasure, true);
  view.setInt32(pointer + 6, region.startPosition, true);
  view.setInt16(pointer + 14, region.endMeasure, true);
  view.setInt32(pointer + 16, region.endPosition, true);
  return pointer;
}

function putSettings(engine, settings) {
  const pointer = engine.exports.SettingsBuffer();
  engine.exports.InitTempoSettings(pointer);
  const view = new DataView(engine.exports.memory.buffer);
  SETTINGS_FIELDS.forEach((field, i) => {
    if (settings[field] !== undefined) view.setInt16(pointer + 2 * i, settings[field], true);
  });
  return pointer;
}

// The host answers only while its call runs.
function withHost(engine, host, call) {
  engine.host = host;
  try {
    return call();
  } finally {
    engine.host = null;
  }
}

/** The engine's defaults of the settings record, as an object of its fields. */
export function defaultSettings(engine) {
  const pointer = engine.exports.SettingsBuffer();
  engine.exports.InitTempoSettings(pointer);
  const view = new DataView(engine.exports.memory.buffer);
  return Object.fromEntries(SETTINGS_FIELDS.map((field, i) => [field, view.getInt16(pointer + 2 * i, true)]));
}

/** Host tempo value of `bpm` beats of `noteValue` (0 = 16th … 4 = whole), dotted when `modifier` is 2. */
export function noteTempoToHostTempo(engine, noteValue, bpm, modifier) {
  return engine.exports.NoteTempoToHostTempo(noteValue, bpm, modifier);
}

/** Clears the region's tempo data and writes the ramp through the host. */
export function buildTempoRamp(engine, host, settings, region) {
  withHost(engine, host, () => engine.exports.BuildTempoRamp(putSettings(engine, settings), putRegion(engine, region)));
}

/** 1 when a tempo record lies inside the region, else 0. */
export function scanRegionForTempoData(engine, host, region) {
  return withHost(engine, host, () => engine.exports.ScanRegionForTempoData(putRegion(engine, region)));
}

/** Deletes the region's tempo records through the host; gives how many. */
export function removeRegionTempoData(engine, host, region) {
  return withHost(engine, host, () => engine.exports.RemoveRegionTempoData(putRegion(engine, region)));
}

/** The region's length in ticks, as the ramp measures it. */
export function measureRegionLength(engine, host, region) {
  return withHost(engine, host, () => engine.exports.MeasureRegionLength(putRegion(engine, region)));
}
