// The Ostrel Tempo ramp for MusicXML: the adapter's one entry module. It
// runs unchanged in browsers and in Node. The caller hands in the file's
// bytes and the bytes of the engine (ostrel-tempo.wasm); nothing here reads
// files or the network.
//
//   const engine = await loadEngine(wasmBytes);
//   const score = openScore(bytes, 'fugue.musicxml');
//   const region = rules.region(score.measures, { number: '3' }, { number: '6', end: true });
//   const result = rampRegion(score, engine, {
//     region, start: { noteValue: 2, bpm: 60 }, stop: { noteValue: 2, bpm: 120 }, afterAction: 1,
//   });
//   const pieces = scoreBytes(score); // the written file, in pieces
//
// The file is read as a stream, never held as a tree, and written as its
// own bytes with the tempo data's edits spliced in: every other byte stays.
// previewRamp takes rampRegion's options and gives the tempo map the ramp
// would leave, without changing the score: the page's live plot.
//
// Measures are numbered 1 to N in score order for the engine (`index`) and
// keep the numbers the score writes (`number`). Positions are ticks from the
// measure's start (units.TICKS_PER_QUARTER a quarter). Tempo values are the
// engine's host tempo values (units.hostTempoFromBpm). A choice is checked
// by `rules`, on its values; a bad input or a bad choice throws a refusal
// (`isRefusal(error)`) with a code of REFUSALS, the field it is about and
// its facts, for each front to word for its users.
import { buildTempoRamp, scanRegionForTempoData, shapeTempoValue, removeRegionTempoData } from './engine/binding.js';
import { scoreHost } from './engine/score-host.js';
import * as rules from './rules.js';
import { hiddenMarksAfter, settleAfterRecords } from './score/after-region.js';
import { copyScore as copyScoreDocument, editScore, instrumentsOfScore, notesOfScore, openingPieces, openScoreDocument, scaledNumbers, scoreFilePieces, settleScore } from './score/document.js';
import { removalEdits } from './score/removal.js';
import { windowPieces } from './score/window.js';
import { mapRow, marksAfter, tempoMap, timeOrder } from './score/tempo-map.js';
import { planTempoRecords, tempoPlanEdits } from './score/writing.js';
import { midiFileOf } from './midi/score-midi.js';
import { planWrittenTempo } from './written/plan.js';
import { repeatsOf } from './written/repeats.js';
import { TICKS_PER_QUARTER, bpmFromHostTempo } from './ticks.js';

export { loadEngine } from './engine/binding.js';
export { REFUSALS, isRefusal } from './refusals.js';
export { tempoMap };

export { VOCABULARY } from './vocabulary.js';
export * as dialogTexts from './dialog-texts.js';
export * as units from './ticks.js';
export { rules };

/**
 * Opens a score from the bytes of a .musicxml, .xml or .mxl file.
 * Gives the score: { title, format ('musicxml' or 'mxl'), version,
 * measures: [{ index, number, implicit, time ('3/4' or null), beatTicks,
 * duration (ticks) }], tempoMarks: [{ measure (index), number, position
 * (ticks), tempoValue, bpm (quarter notes per minute), bpmText (as the
 * file writes it), part (its id), text (what the mark shows) }] }.
 * Refuses, with line and column, a file that is not well-formed XML, and
 * a timewise score, a score without measures, a measure without a number.
 * `onProgress(done, total)` hears how far the reading is, in bytes. With
 * `notes`, the score also gives `notes`: every pitched or unpitched note
 * that is not a cue note, [{ part (index), measure (index), onset (ticks in
 * its measure), start (ticks from the score's start), duration (ticks),
 * pitch (MIDI note number; an unpitched note's its instrument's MIDI key),
 * velocity (1-127, from the dynamics), voice, staff }], tied notes joined
 * into one.
 */
export function openScore(bytes, fileName, { onProgress, notes = false } = {}) {
  return openScoreDocument(bytes, fileName, { onProgress, notes });
}

/**
 * The score's bytes as pieces to write one after another (a Blob takes
 * them as they are). `as`:
 *   'score'     in the format it came in: an .mxl stays an archive (the default);
 *   'musicxml'  its MusicXML file itself, without the archive an .mxl wraps around it;
 *   'mxl'       an archive: its own, or a new one holding the score as `rootName`;
 *   'opening'   its first `measures` measures alone, as a MusicXML file,
 *               for drawing a long score's first page soon;
 *   'window'    measures `from` to `to` (indexes) alone, as a MusicXML file
 *               whose first measure opens with the attributes in force there
 *               (divisions, key, time, clefs...): any stretch of a long
 *               score, drawn soon. A window outside the score throws a RangeError.
 */
export function scoreBytes(score, { as = 'score', rootName = 'score.musicxml', measures = 1, from = 1, to = from } = {}) {
  if (as === 'opening') return openingPieces(score, measures);
  if (as === 'window') return windowPieces(score, from, to);
  if (as !== 'score' && as !== 'musicxml' && as !== 'mxl') throw new TypeError(`scoreBytes: no format "${as}"`);
  return scoreFilePieces(score, as, rootName);
}

/**
 * A copy of the score that changes apart from it, for keeping a score as
 * it stood before a change (an editor's undo): what rampRegion,
 * removeRegion or realizeWrittenTempo do to one leaves the other as it was.
 */
export function copyScore(score) {
  return copyScoreDocument(score);
}

/**
 * The notes the score sounds, as `openScore` with `notes` gives them; a
 * score opened without them reads them now (a whole reading of the file
 * again), once.
 */
export function scoreNotes(score) {
  return notesOfScore(score);
}

/**
 * The instrument each part plays, in part order, as its <midi-instrument>
 * says, else as its instrument's name tells, else a piano: [{ part (index),
 * id, name, program (General MIDI, 0-127), channel (0-15; 9 for unpitched
 * percussion), volume (0-127), pan (0-127, 64 the centre), percussion }].
 * Read with the notes (scoreNotes), once.
 */
export function scoreInstruments(score) {
  return instrumentsOfScore(score);
}

/**
 * The score as a Standard MIDI File (type 1), its bytes: a track of the
 * tempo map, each tempo mark at its own position, and a track for each
 * part, on its instrument (as scoreInstruments gives it), with its notes
 * at their velocities; the repeats, endings and jumps played out. `from` and `to`
 * (measure indexes from 1) play those measures alone; without them, the
 * whole score. Refuses a measure not in the score, and a `from` after `to`.
 */
export function scoreMidi(score, { from, to } = {}) {
  settleScore(score);
  const last = score.measures.length;
  const range = rules.region(score.measures, { index: from ?? 1 }, { index: to ?? last, end: true });
  const notes = notesOfScore(score);
  return midiFileOf({
    title: score.title,
    measures: score.measures,
    barlines: score.written.barlines,
    jumps: score.jumps,
    tempoRows: tempoMap(score),
    notes,
    instruments: instrumentsOfScore(score),
  }, range.startMeasure, range.endMeasure);
}

function checkRegion(score, region) {
  for (const [key, field] of [['startMeasure', 'startMeasure'], ['endMeasure', 'endMeasure']])
    rules.measure(score.measures, { index: region[key] }, field);
}

/**
 * True when a tempo mark lies inside the region, as the engine scans it.
 * The region: { startMeasure, startPosition, endMeasure, endPosition } with
 * measure indexes and ticks, as rules.region gives it; endPosition
 * units.END_OF_MEASURE runs to the end.
 */
export function scanRegion(score, engine, region) {
  checkRegion(score, region);
  const { host } = scoreHost(score.measures, score.tempoMarks);
  return scanRegionForTempoData(engine, host, region) !== 0;
}

/**
 * Removes the region's tempo data: the playback tempo of every tempo mark
 * inside it, and the hidden mark that a ramp over the region wrote right
 * after it. A mark's visible text stays unless `dropText` is set. Gives
 * { count (the engine's count of removed records), after (the hidden
 * marks taken from right after the region, as tempoMap rows) }.
 */
export function removeRegion(score, engine, region, { dropText = false } = {}) {
  settleScore(score);
  checkRegion(score, region);
  const { host, deleted } = scoreHost(score.measures, score.tempoMarks);
  const count = removeRegionTempoData(engine, host, region);
  const before = score.tempoMarks;
  const gone = new Set(deleted);
  const after = hiddenMarksAfter(score.measures, before.filter((mark) => !gone.has(mark)), region);
  deleted.push(...after);
  editScore(score, removalEdits(deleted, dropText, score.source), () => marksAfter(score, before, deleted, []));
  return { count, after: after.map((mark) => mapRow(score, mark)) };
}

// The ramp as the engine lays it over the score's host: what it deletes
// and creates, the document not yet touched. A real ramp and its preview
// both start here, so the preview is what the ramp writes.
function runRamp(score, engine, options) {
  const { region, afterAction = 1, shape = 'linear' } = options;
  const shapeNumber = rules.shape(shape);
  const start = rules.tempo(options.start ?? {}, 'start');
  const stop = rules.tempo(options.stop ?? {}, 'stop');
  const after = rules.afterAction(afterAction);
  settleScore(score);
  checkRegion(score, region);
  rules.tempi(engine, start, stop);
  const { host, deleted, created } = scoreHost(score.measures, score.tempoMarks);
  buildTempoRamp(engine, host, rules.rampSettings(start, stop, after), region, shapeNumber);
  const count = created.length;
  const removed = deleted.length;
  const settled = settleAfterRecords(score.measures, score.tempoMarks, region, deleted, created);
  return { deleted, created, count, removed, settled };
}

// The plan of `created`, each measure's records in a part that reaches
// them, none on a grid tick of the marks that stay.
function planOf(score, created, deleted) {
  const gone = new Set(deleted);
  return planTempoRecords(score, created, (partIndex) => scaledNumbers(score, partIndex), score.tempoMarks.filter((mark) => !gone.has(mark)));
}

/**
 * Writes the ramp: clears the region's tempo data and lays the engine's
 * records through it as tempo marks in the first part. `options`:
 * { region (as rules.region gives it), start, stop ({ noteValue, dotted,
 * bpm }, as rules.tempo takes them), afterAction (0 none, 1 stop, 2 start;
 * 1 when not given), shape (a name of RAMP_SHAPE_NAMES, 'linear' when not
 * given: the plug-in's straight line), text (shown at the first mark, e.g.
 * "accel."; otherwise every mark is hidden), dropText (old marks' text goes
 * too) }. Refuses what the rules refuse. Gives { count (of the engine's
 * records), records: [{ measure, number, position, tempoValue, bpm }] (what
 * the engine wrote, in its order, made when first asked for), removed (old
 * marks in the region whose tempo went), replaced (hidden marks right after
 * the region that the after-action's record replaced), yielded (tempoMap
 * rows of the score's own marks right after the region, where the
 * after-action's record is not written: the score's mark wins) }.
 */
export function rampRegion(score, engine, options) {
  const { text = '', dropText = false } = options;
  rules.markText(text);
  const { deleted, created, count, removed, settled } = runRamp(score, engine, options);
  const written = [...created];
  // Planned first: a ramp that cannot be written changes nothing.
  const plans = planOf(score, created, deleted);
  const removal = removalEdits(deleted, dropText, score.source);
  const before = score.tempoMarks;
  const yielded = settled.yielded.map(({ mark }) => ({ ...mapRow(score, mark), part: mark.part, text: mark.text }));
  editScore(score, [...removal, ...tempoPlanEdits(plans, text, score.source)], () => marksAfter(score, before, deleted, created, text));
  // The records as rows only when asked for: a ramp over a long score
  // writes hundreds of thousands.
  let records = null;
  const engineRecords = [...written, ...settled.yielded.map(({ record }) => record)];
  return {
    count,
    get records() {
      records ??= engineRecords.map((r) => ({
        measure: r.measure,
        number: score.measures[r.measure - 1].number,
        position: r.position,
        tempoValue: r.tempoValue,
        bpm: bpmFromHostTempo(r.tempoValue),
      }));
      return records;
    },
    removed,
    replaced: settled.replaced.length,
    yielded,
  };
}

// A bar of 4/4 between two points of a curve: a ramp's values are those of
// a region a few bars long.
const SHAPE_CURVE_STEP = 4 * TICKS_PER_QUARTER;

/**
 * The curve of the shape named `shape` as the engine lays it, without a
 * score: `steps + 1` tempo values at equal distances from `startValue` to
 * `stopValue` (host tempo values), for drawing the shape.
 */
export function shapeCurve(engine, shape, startValue, stopValue, steps) {
  const number = rules.shape(shape);
  const length = steps * SHAPE_CURVE_STEP;
  return Array.from({ length: steps + 1 }, (_, i) => shapeTempoValue(engine, number, startValue, stopValue, i * SHAPE_CURVE_STEP, length));
}

/**
 * The score's tempo map as rampRegion with the same options would leave
 * it, the document unchanged: rows as tempoMap gives them, with measure,
 * number, position, beat, tempoValue and bpm (as the file will write it).
 * Refuses what rampRegion refuses.
 */
export function previewRamp(score, engine, options) {
  const { deleted, created } = runRamp(score, engine, options);
  planOf(score, created, deleted);
  return timeOrder(marksAfter(score, score.tempoMarks, deleted, created)).map((row) => mapRow(score, row));
}

/**
 * The repeat barlines and endings that a region holds or ends at, where
 * MuseScore's generations play a ramp's tempo differently on the repeat:
 * [{ kind ('forward repeat', 'backward repeat', 'ending'), measure, number,
 * ending }].
 */
export function regionRepeats(score, region) {
  checkRegion(score, region);
  return repeatsOf(score, region);
}

/**
 * The tempo the score writes in words: a row for each instruction, in time
 * order, as realizeWrittenTempo would lay it. Each row: { measure, number,
 * position, text, part, parts, kind ('slower', 'faster', 'sudden',
 * 'return', or 'ignored' with `reason`), term, modifier, factor, status }.
 * `status`: 'realize' (what it lays), 'played' (the score's marks play it
 * already: `playedBy`), 'unchanged' (it would change no tempo), 'no room',
 * 'contradicted' (another instruction at its place says otherwise: `with`),
 * 'not chosen' (outside `only`), 'ignored'. A change also gives `region`,
 * `endsAt` ({ kind, measure, number, position, mark, text }), `start` and
 * `stop` ({ tempo, value, bpm, source or why }), `after` ('none', 'stop',
 * 'start'), `shape`, `repeats` and `dashesRunOn`; a sudden change or a
 * return gives `at` and `tempo`. `options`: { shape, factors, only }.
 */
export function writtenTempo(score, engine, options = {}) {
  settleScore(score);
  return planWrittenTempo(score, engine, options).map((row) => (row.region ? { ...row, repeats: repeatsOf(score, row.region) } : row));
}

/**
 * Lays every written change and return that writtenTempo plans, in one
 * pass and one edit of the file: each change as a ramp, each sudden change
 * or return as one new tempo mark, every mark hidden. Gives { rows (as
 * writtenTempo gives them), count (the tempo changes written) }; a score
 * with nothing to realize is left as it is.
 */
export function realizeWrittenTempo(score, engine, options = {}) {
  const rows = writtenTempo(score, engine, options);
  const laid = rows.filter((row) => row.status === 'realize');
  const marks = score.tempoMarks;
  const { host, deleted, created, add } = scoreHost(score.measures, marks);
  for (const row of laid) {
    if (row.region) {
      buildTempoRamp(engine, host, row.settings, row.region, rules.shape(row.shape));
      settleAfterRecords(score.measures, marks, row.region, deleted, created);
    } else {
      add(row.at.measure, row.at.position, row.tempo.value);
    }
  }
  if (!created.length && !deleted.length) return { rows, count: 0 };
  const plans = planOf(score, created, deleted);
  editScore(score, [...removalEdits(deleted, false, score.source), ...tempoPlanEdits(plans, '', score.source)], () => marksAfter(score, marks, deleted, created));
  return { rows, count: created.length };
}
