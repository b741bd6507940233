// The engine's host over a score: measure durations from the measures read,
// and each measure's tempo records (the tempo marks in it, in part order and
// then in document order) with the host's rules. A measure's records load at
// incidences 0 to n-1; deleting one keeps the numbers of those below it; a
// creation appends. What the engine deleted and created is kept, to be
// applied to the document afterwards.
import { HOST_INTERFACE_VERSION, TEMPO_RECORD_SCALE, TEMPO_RECORD_SIZE, TEMPO_RECORD_TAG } from '../engine-constants.js';

/**
 * A host for `measures` (numbered 1 to N) and `marks` (tempo marks with
 * `measure`, `position` and `tempoValue`). Measures outside 1 to N last 0
 * ticks and take no records.
 */
export function scoreHost(measures, marks) {
  const records = new Map();
  for (const mark of marks) {
    if (!records.has(mark.measure)) records.set(mark.measure, []);
    records.get(mark.measure).push({ position: mark.position, tempoValue: mark.tempoValue, scale: TEMPO_RECORD_SCALE, reserved: 0, mark });
  }
  const deleted = [];
  const created = [];
  const inScore = (measure) => measure >= 1 && measure <= measures.length;
  const isRecordCall = (call) => call.tag === TEMPO_RECORD_TAG && call.version === HOST_INTERFACE_VERSION;
  const host = {
    loadRecord(call) {
      if (!isRecordCall(call) || call.size !== TEMPO_RECORD_SIZE) return null;
      const list = records.get(call.measure);
      return list && call.incidence >= 0 && call.incidence < list.length ? list[call.incidence] : null;
    },
    saveNewRecord(call) {
      if (!isRecordCall(call) || call.size !== TEMPO_RECORD_SIZE || !inScore(call.measure)) return 0;
      const { position, tempoValue, scale, reserved } = call.record;
      // One shape for every record, with the places the writer gives it.
      const record = { position, tempoValue, scale, reserved, measure: call.measure, mark: null, placedAt: position, unwritten: false };
      if (!records.has(call.measure)) records.set(call.measure, []);
      records.get(call.measure).push(record);
      created.push(record);
      return 1;
    },
    deleteRecord(call) {
      if (!isRecordCall(call)) return 0;
      const list = records.get(call.measure);
      if (!list || call.incidence < 0 || call.incidence >= list.length) return 0;
      const [record] = list.splice(call.incidence, 1);
      if (record.mark) deleted.push(record.mark);
      else created.splice(created.indexOf(record), 1);
      return 1;
    },
    measureDuration(call) {
      if (call.version !== HOST_INTERFACE_VERSION || call.zero !== 0 || !inScore(call.measure)) return 0;
      return measures[call.measure - 1].duration;
    },
  };
  // A record the front writes itself, through the host's own rule for a
  // creation: a single new tempo, where no ramp lays it.
  const add = (measure, position, tempoValue) =>
    host.saveNewRecord({ tag: TEMPO_RECORD_TAG, measure, incidence: -1, record: { position, tempoValue, scale: TEMPO_RECORD_SCALE, reserved: 0 }, size: TEMPO_RECORD_SIZE, version: HOST_INTERFACE_VERSION });
  return { host, deleted, created, add };
}
