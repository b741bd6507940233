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

import {
  HOST_INTERFACE_VERSION,
  HOST_OPERATIONS,
  RAMP_LINEAR,
  RECORD_KEY_LAYOUT,
  REGION_LAYOUT,
  REGION_SIZE,
  SETTINGS_LAYOUT,
  TEMPO_RECORD_LAYOUT,
  TEMPO_RECORD_SCALE,
  TEMPO_RECORD_SIZE,
  TEMPO_RECORD_TAG,
} from '../engine-constants.js';

export { HOST_INTERFACE_VERSION, TEMPO_RECORD_SIZE, TEMPO_RECORD_TAG };

// The settings record's fourteen 16-bit fields, in their stored order.
export const SETTINGS_FIELDS = SETTINGS_LAYOUT.map((field) => field.name);

// The region record's bytes that the engine never reads hold this marker.
const REGION_UNREAD_MARKER = 0xa5;

// Each field of a layout (the generated one: { name, offset, type } with
// type a DataView accessor's suffix) with its accessors, looked up once.
const accessorsOf = new Map();
function accessors(layout) {
  if (!accessorsOf.has(layout))
    accessorsOf.set(layout, layout.map((field) => ({ ...field, get: DataView.prototype[`get${field.type}`], set: DataView.prototype[`set${field.type}`] })));
  return accessorsOf.get(layout);
}

// A record's fields as an object, read from `pointer` by its layout,
// little-endian as the engine lays them out.
function readFields(view, pointer, layout) {
  const fields = {};
  for (const field of accessors(layout)) fields[field.name] = field.get.call(view, pointer + field.offset, true);
  return fields;
}

// Writes the fields of `values` that are given; the others keep their bytes.
function writeFields(view, pointer, layout, values) {
  for (const field of accessors(layout))
    if (values[field.name] !== undefined) field.set.call(view, pointer + field.offset, values[field.name], true);
}

/** Instantiates the engine from the bytes of ostrel-tempo.wasm. */
export async function loadEngine(wasmBytes) {
  const engine = { exports: null, host: null };
  const hostOf = () => {
    if (!engine.host) throw new Error('the tempo engine called its host outside a call');
    return engine.host;
  };
  // One view of the memory, made again only when the memory has grown.
  let memoryView = null;
  const view = () => {
    const { buffer } = engine.exports.memory;
    if (!memoryView || memoryView.buffer !== buffer) memoryView = new DataView(buffer);
    return memoryView;
  };
  const key = (pointer) => readFields(view(), pointer, RECORD_KEY_LAYOUT);
  // The four host operations the engine imports, by the names the host's
  // interface gives them.
  const imports = {
    env: {
      [HOST_OPERATIONS.LOAD_RECORD.name](tag, keyPointer, buffer, sizePointer, version) {
        const size = sizePointer ? view().getUint32(sizePointer, true) : null;
        const record = hostOf().loadRecord({ tag: tag >>> 0, ...key(keyPointer), withBuffer: buffer !== 0, size, version: version >>> 0 });
        if (!record) return 0;
        if (buffer) writeRecord(view(), buffer, record);
        return 1;
      },
      [HOST_OPERATIONS.SAVE_NEW_RECORD.name](tag, keyPointer, recordPointer, size, version) {
        const record = readRecord(view(), recordPointer);
        return hostOf().saveNewRecord({ tag: tag >>> 0, ...key(keyPointer), record, size: size >>> 0, version: version >>> 0 }) | 0;
      },
      [HOST_OPERATIONS.DELETE_RECORD.name](tag, keyPointer, version) {
        return hostOf().deleteRecord({ tag: tag >>> 0, ...key(keyPointer), version: version >>> 0 }) | 0;
      },
      [HOST_OPERATIONS.GET_MEASURE_DURATION.name](zero, measure, version) {
        return hostOf().measureDuration({ zero: zero >>> 0, measure: (measure << 16) >> 16, version: version >>> 0 }) | 0;
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(wasmBytes, imports);
  engine.exports = instance.exports;
  return engine;
}

function readRecord(view, pointer) {
  return readFields(view, pointer, TEMPO_RECORD_LAYOUT);
}

function writeRecord(view, pointer, record) {
  writeFields(view, pointer, TEMPO_RECORD_LAYOUT, { ...record, scale: record.scale ?? TEMPO_RECORD_SCALE, reserved: record.reserved ?? 0 });
}

function putRegion(engine, region) {
  const pointer = engine.exports.RegionBuffer();
  const view = new DataView(engine.exports.memory.buffer);
  for (let i = 0; i < REGION_SIZE; i += 1) view.setUint8(pointer + i, REGION_UNREAD_MARKER);
  writeFields(view, pointer, REGION_LAYOUT, region);
  return pointer;
}

function putSettings(engine, settings) {
  const pointer = engine.exports.SettingsBuffer();
  engine.exports.InitTempoSettings(pointer);
  writeFields(new DataView(engine.exports.memory.buffer), pointer, SETTINGS_LAYOUT, settings);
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

/** Host tempo value of `bpm` beats of `noteValue` (0 = 16th … 4 = whole), dotted when `modifier` is 2. */
export function noteTempoToHostTempo(engine, noteValue, bpm, modifier) {
  return engine.exports.NoteTempoToHostTempo(noteValue, bpm, modifier);
}

/**
 * Clears the region's tempo data and writes the ramp through the host, along
 * `shape` (0 to 6, as RAMP_SHAPE_NAMES numbers them; 0, the straight line,
 * is the plug-in's BuildTempoRamp call for call).
 */
export function buildTempoRamp(engine, host, settings, region, shape = RAMP_LINEAR) {
  withHost(engine, host, () => engine.exports.BuildShapedTempoRamp(putSettings(engine, settings), putRegion(engine, region), shape));
}

/**
 * The tempo value of `shape` (0 to 6) `position` ticks into a ramp from
 * `startValue` to `stopValue` over `length` ticks, as the ramp lays it.
 */
export function shapeTempoValue(engine, shape, startValue, stopValue, position, length) {
  return engine.exports.ShapeTempoValue(shape, startValue, stopValue, position, length);
}

/** 1 when a tempo record lies inside the region, else 0. */
export function scanRegionForTempoData(engine, host, region) {
  return withHost(engine, host, () => engine.exports.ScanRegionForTempoData(putRegion(engine, region)));
}

/** Deletes the region's tempo records through the host; gives how many. */
export function removeRegionTempoData(engine, host, region) {
  return withHost(engine, host, () => engine.exports.RemoveRegionTempoData(putRegion(engine, region)));
}
