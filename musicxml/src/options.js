// The options of a ramp or a removal, in the demo's forms and with the
// dialog's ranges and refusals, for the command and the page alike:
//   a tempo        [dotted-]NOTE=BPM, NOTE 16th, 8th, quarter, half or whole, BPM 20 to 600
//   a region start MEASURE or MEASURE:POSITION
//   a region end   MEASURE (to its end), MEASURE:end or MEASURE:POSITION
//   a position     a tick (0 up to the measure's duration - 1, 1024 a quarter)
//                  or a beat of the measure's time signature: beat2, beat2.5
//   after          none, stop or start
//   shape          linear, exponential, ease-in, ease-out, ease-in-out, runner2 or runner3
//   a mark's text  any text that XML can hold: no control character but
//                  tab, line feed and carriage return
// Measures are named by their numbers as the score writes them.
import {
  AFTER_ACTION_NAMES,
  CONFIRM_REMOVE_TEXT,
  MODIFIER_DOTTED,
  MODIFIER_PLAIN,
  NOTE_VALUES,
  RAMP_SHAPE_NAMES,
  RANGE_ERROR_FORMAT,
  RANGE_ERROR_START_NAME,
  RANGE_ERROR_STOP_NAME,
  REMOVED_COUNT_FORMAT,
  REMOVED_MANY,
  REMOVED_ONE,
  SAME_TEMPO_TEXT,
  TEMPO_MAX_BPM,
  TEMPO_MIN_BPM,
} from './engine-constants.js';
import { refuse } from './refusals.js';
import { codePointName, forbiddenCharacter } from './score/xml-text.js';
import { END_OF_MEASURE, TICKS_PER_QUARTER, gcd } from './ticks.js';

export { AFTER_ACTION_NAMES, RAMP_SHAPE_NAMES, TEMPO_MAX_BPM, TEMPO_MIN_BPM };

// The beat note values 0 to 4, as the engine numbers them, by their names in
// the options.
export const NOTE_NAMES = NOTE_VALUES.map((note) => note.name);

/** The ticks of a beat of `noteValue` (0 = 16th … 4 = whole), half as many again when dotted. */
export function noteTicks(noteValue, dotted = false) {
  const { ticks } = NOTE_VALUES[noteValue];
  return dotted ? (ticks * 3) / 2 : ticks;
}
const DOTTED_PREFIX = 'dotted-';

// The options' names of the after-actions 0 to 2 (AFTER_ACTION_NAMES are the
// dialog's).
const AFTER_ACTIONS = ['none', 'stop', 'start'];

export const TEMPO_FORMS = `NOTE=BPM or dotted-NOTE=BPM, NOTE one of ${NOTE_NAMES.join(', ')}, BPM a whole number from ${TEMPO_MIN_BPM} to ${TEMPO_MAX_BPM} (quarter=60, dotted-8th=90)`;
export const FROM_FORMS = 'MEASURE or MEASURE:POSITION';
export const TO_FORMS = 'MEASURE (to its end), MEASURE:end or MEASURE:POSITION';
export const AFTER_FORMS = 'none, stop or start';
export const SHAPE_FORMS = `${RAMP_SHAPE_NAMES.slice(0, -1).join(', ')} or ${RAMP_SHAPE_NAMES.at(-1)}`;
export const POSITION_FORMS = `a tick (a quarter being ${TICKS_PER_QUARTER} ticks) or a beat: beat1, beat2.5`;

// The dialog's own messages, from its formats: each %s or %d takes the next
// value, as wsprintfA fills them.
function fillFormat(format, ...values) {
  let next = 0;
  return format.replace(/%[sd]/g, () => String(values[next++]));
}

const RANGE_NAMES = { start: RANGE_ERROR_START_NAME, stop: RANGE_ERROR_STOP_NAME };

/** The dialog's refusal of a start or stop tempo (`which`) outside its range. */
export function rangeMessage(which) {
  return fillFormat(RANGE_ERROR_FORMAT, RANGE_NAMES[which], TEMPO_MIN_BPM, TEMPO_MAX_BPM);
}
export const SAME_TEMPO_MESSAGE = SAME_TEMPO_TEXT;
export const CONFIRM_REMOVE_MESSAGE = CONFIRM_REMOVE_TEXT;
/** What the dialog tells after a removal of `count` tempo data items. */
export function removedCountMessage(count) {
  return fillFormat(REMOVED_COUNT_FORMAT, count, count === 1 ? REMOVED_ONE : REMOVED_MANY);
}

/**
 * A tempo option: { noteValue 0-4, dotted, bpm }. `which` is "start" or
 * "stop", for the dialog's range message.
 */
export function parseTempo(text, which = 'start') {
  let rest = String(text).trim();
  const dotted = rest.startsWith(DOTTED_PREFIX);
  if (dotted) rest = rest.slice(DOTTED_PREFIX.length);
  const equals = rest.indexOf('=');
  const noteValue = NOTE_NAMES.indexOf(equals < 0 ? rest : rest.slice(0, equals));
  if (equals < 0 || noteValue < 0)
    refuse(`"${text}" names no beat note value; valid forms: ${TEMPO_FORMS}`, { field: which, code: 'no-note-value' });
  const number = rest.slice(equals + 1);
  if (!/^\d{1,9}$/.test(number))
    refuse(`"${text}" has no whole number of beats per minute; valid forms: ${TEMPO_FORMS}`, { field: which, code: 'not-a-number' });
  const bpm = Number(number);
  if (bpm < TEMPO_MIN_BPM || bpm > TEMPO_MAX_BPM) refuse(rangeMessage(which), { field: which, code: 'out-of-range' });
  return { noteValue, dotted, bpm };
}

/** "quarter = 60", "dotted 8th = 90". */
export function describeTempo(tempo) {
  return `${tempo.dotted ? 'dotted ' : ''}${NOTE_NAMES[tempo.noteValue]} = ${tempo.bpm}`;
}

/** The after-action 0, 1 or 2 of "none", "stop" or "start". */
export function parseAfterAction(text) {
  const action = AFTER_ACTIONS.indexOf(String(text).trim());
  if (action < 0) refuse(`"${text}" is no after-action; valid forms: ${AFTER_FORMS}`);
  return action;
}

/** The shape 0 to 6 (the engine's numbers) of its name; linear is the plug-in's. */
export function parseShape(text) {
  const shape = RAMP_SHAPE_NAMES.indexOf(String(text).trim());
  if (shape < 0) refuse(`"${text}" is no shape of a ramp; valid forms: ${SHAPE_FORMS}`, { field: 'shape', code: 'no-such-shape' });
  return shape;
}

/**
 * The text to show at the first new mark, as it is; refused when it holds a
 * character that no XML file can hold, naming the first such character.
 */
export function checkMarkText(text) {
  const found = forbiddenCharacter(text);
  if (found !== null)
    refuse(`the text "${text}" holds ${codePointName(found)}, a character that no MusicXML file can hold; give the text without it`, { field: 'text', code: 'forbidden-character' });
  return text;
}

/**
 * Refuses two tempi of the same speed, as the dialog does: the test is on
 * the engine's converted values, so quarter=120 and 8th=240 are the same.
 * `convert(noteValue, bpm, modifier)` is the engine's NoteTempoToHostTempo.
 */
export function checkTempi(start, stop, convert) {
  const value = (t) => convert(t.noteValue, t.bpm, t.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN);
  // Named at the stop tempo, the one a user changes to mend it.
  if (value(start) === value(stop)) refuse(SAME_TEMPO_MESSAGE, { field: 'stop', code: 'same-tempo' });
}

/** The settings record for the engine from two tempi and an after-action. */
export function rampSettings(start, stop, afterAction) {
  return {
    startNoteValue: start.noteValue,
    startModifier: start.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN,
    startTempo: start.bpm,
    stopNoteValue: stop.noteValue,
    stopModifier: stop.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN,
    stopTempo: stop.bpm,
    afterAction,
  };
}

/**
 * The measure of `measures` whose written number is `text`, or a refusal
 * naming the valid ones, about `field` ('startMeasure' or 'endMeasure').
 */
function findMeasure(measures, text, field = null) {
  const wanted = String(text).trim();
  const byOrder = /^#(\d+)$/.exec(wanted);
  const found = byOrder
    ? measures[Number(byOrder[1]) - 1]
    : measures.find((m) => m.number === wanted);
  if (!found) refuse(`measure "${wanted}" is not in the score; ${describeMeasureNumbers(measures)}`, { field, code: 'no-such-measure' });
  return found;
}

function describeMeasureNumbers(measures) {
  const first = measures[0].number;
  const last = measures[measures.length - 1].number;
  const numbers = measures.length === 1 ? `measure ${first}` : `measures ${first} to ${last}`;
  return `it has ${numbers} (${measures.length} in all; #N names the N-th measure)`;
}

/**
 * A position inside `measure` in ticks, from a tick ("512") or a beat of
 * the measure's time signature ("beat2", "beat2.5"; beat1 is its start).
 * A refusal, about `field` ('startPosition' or 'endPosition'), says why
 * the position is not in the measure (past its end, off the tick grid, too
 * many decimals), then names the positions it has.
 */
export function parsePosition(text, measure, field = null) {
  const wanted = String(text).trim();
  const { ticks, reason } = positionTicks(wanted, measure);
  if (reason) refuse(`"${wanted}" is no position in measure ${measure.number}: ${reason}; ${describePositions(measure)}`, { field, code: 'no-such-position' });
  return ticks;
}

// A beat option has at most this many decimals, so a part of a beat that
// falls on a tick may still be one that cannot be written.
const BEAT_DECIMALS = 6;

// { ticks } of a position, or { reason } it is not one of the measure's.
// A beat is worked out exactly, in parts of a beat as fine as its decimals,
// so no rounding takes or refuses it wrongly.
function positionTicks(text, measure) {
  const duration = BigInt(Math.max(0, Math.round(measure.duration)));
  if (/^\d+$/.test(text)) {
    const tick = BigInt(text);
    if (tick >= duration) return { reason: 'it is past the measure\'s end' };
    return { ticks: Number(tick) };
  }
  const beat = /^beat(\d+)(?:\.(\d+))?$/.exec(text);
  if (!beat) return { reason: 'it is neither a tick (such as 512) nor a beat (such as beat2.5)' };
  const [, whole, decimals = ''] = beat;
  if (BigInt(whole) < 1n) return { reason: 'beats count from beat1, the measure\'s start' };
  const scale = 10n ** BigInt(decimals.length);
  // The position in ticks × scale.
  const scaled = ((BigInt(whole) - 1n) * scale + BigInt(decimals || '0')) * BigInt(Math.round(measure.beatTicks));
  if (scaled >= duration * scale) return { reason: 'it is past the measure\'s end' };
  if (decimals.length > BEAT_DECIMALS) return { reason: `it has too many decimals (${decimals.length}; a beat has at most ${BEAT_DECIMALS})` };
  if (scaled % scale !== 0n) return { reason: `it is off the tick grid: it falls between ticks ${scaled / scale} and ${scaled / scale + 1n}` };
  return { ticks: Number(scaled / scale) };
}

/**
 * The positions of `measure` as a refusal names them: the ticks, and the
 * beats that parsePosition takes, exactly (never rounded to a beat it
 * refuses).
 */
export function describePositions(measure) {
  if (measure.duration <= 0) return `the measure lasts no time, so only its start (0) is in it`;
  const beats = measure.duration / measure.beatTicks;
  const time = measure.time ? `${measure.time}, ` : '';
  return `it lasts ${measure.duration} ticks (${time}${trim(beats)} beat${beats === 1 ? '' : 's'} of ${measure.beatTicks} ticks), so a position is a tick from 0 to ${measure.duration - 1} (a quarter being ${TICKS_PER_QUARTER} ticks) or ${describeBeats(measure)}`;
}

/** The last whole beat a position of `measure` can be (beat1 for a measure of no time). */
export function lastWholeBeat(measure) {
  return Math.max(1, Math.ceil(measure.duration / measure.beatTicks));
}

// A beat is taken when it falls on a tick and has at most BEAT_DECIMALS
// decimals: its part of a beat is then a multiple of 1/parts, parts being
// the largest divisor of the beat's ticks that divides 10^BEAT_DECIMALS.
function describeBeats(measure) {
  const parts = gcd(measure.beatTicks, 10 ** BEAT_DECIMALS);
  const step = measure.beatTicks / parts;
  const lastWhole = lastWholeBeat(measure);
  const whole = lastWhole === 1 ? 'beat1' : `beat1 to beat${lastWhole}`;
  if (parts === 1) return `a whole beat: ${whole}`;
  const lastTick = Math.floor((measure.duration - 1) / step) * step;
  const last = 1 + lastTick / measure.beatTicks;
  const wholeText = lastWhole === 1 ? 'its only whole beat is beat1' : `its whole beats are ${whole}`;
  return `a beat from beat1 to beat${last} in steps of 1/${parts} beat (${step} tick${step === 1 ? '' : 's'}); ${wholeText}`;
}

function trim(number) {
  return String(Math.round(number * 1000) / 1000);
}

/**
 * The region from a start and an end option over the score's measures:
 * { startMeasure, startPosition, endMeasure, endPosition } as the engine
 * takes it (measures numbered 1 to N in score order, END_OF_MEASURE for the
 * end of the end measure).
 */
export function parseRegion(measures, fromText, toText) {
  const [fromMeasure, fromWhere] = splitEnd(fromText, '--from', FROM_FORMS, 'startMeasure');
  const [toMeasure, toWhere] = splitEnd(toText, '--to', TO_FORMS, 'endMeasure');
  const start = findMeasure(measures, fromMeasure, 'startMeasure');
  const end = findMeasure(measures, toMeasure, 'endMeasure');
  const startPosition = fromWhere === null ? 0 : start.duration <= 0 && fromWhere === '0' ? 0 : parsePosition(fromWhere, start, 'startPosition');
  const endPosition = toWhere === null || toWhere === 'end' ? END_OF_MEASURE : parsePosition(toWhere, end, 'endPosition');
  const region = { startMeasure: start.index, startPosition, endMeasure: end.index, endPosition };
  // Named at the end measure, or at the end position when both ends are in
  // one measure: the end is what a user moves to mend it.
  const endsFirst = start.index > end.index ? 'endMeasure'
    : start.index === end.index && endPosition !== END_OF_MEASURE && startPosition > endPosition ? 'endPosition'
      : null;
  if (endsFirst)
    refuse(`the region starts after it ends: ${describeRegion(measures, region)}; the start comes first`, { field: endsFirst, code: 'start-after-end' });
  return region;
}

function splitEnd(text, option, forms, field) {
  const value = String(text ?? '').trim();
  if (!value) refuse(`${option} needs a value; valid forms: ${option} ${forms}`, { field, code: 'missing' });
  const colon = value.lastIndexOf(':');
  return colon < 0 ? [value, null] : [value.slice(0, colon), value.slice(colon + 1)];
}

/** "from measure 1, position 0 to the end of measure 4", with the score's numbers. */
export function describeRegion(measures, region) {
  const number = (index) => measures[index - 1].number;
  const text = `from measure ${number(region.startMeasure)}, position ${region.startPosition} to `;
  if (region.endPosition === END_OF_MEASURE) return `${text}the end of measure ${number(region.endMeasure)}`;
  return `${text}measure ${number(region.endMeasure)}, position ${region.endPosition}`;
}
