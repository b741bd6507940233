// The command's option values, in the demo's forms, read into the values
// the rules check:
//   a tempo        [dotted-]NOTE=BPM, NOTE 16th, 8th, quarter, half or whole, BPM a whole number
//   a region start MEASURE or MEASURE:POSITION
//   a region end   MEASURE (to its end), MEASURE:end or MEASURE:POSITION
//   a measure      its number as the score writes it, or #N for the N-th
//   a position     a tick (1024 a quarter) or a beat of the measure's time
//                  signature: beat2, beat2.5
//   after          none, stop or start
//   shape          a shape's name
// A refusal of the rules goes on with what was typed (`typed`, and the
// option it was given to, `option`), which the command's messages quote.
import { AFTER_ACTION_NAMES, NOTE_VALUES, RAMP_SHAPE_NAMES, TEMPO_MAX_BPM, TEMPO_MIN_BPM, TICKS_PER_QUARTER } from '../engine-constants.js';
import { isRefusal, rules } from '../index.js';

const NOTE_NAMES = NOTE_VALUES.map((note) => note.name);
const DOTTED_PREFIX = 'dotted-';
// The options' names of the after-actions, in the engine's order (the
// dialog's names are AFTER_ACTION_NAMES).
export const AFTER_OPTION_NAMES = ['none', 'stop', 'start'];
if (AFTER_OPTION_NAMES.length !== AFTER_ACTION_NAMES.length) throw new Error('an option name for each after-action of the engine');

const or = (names) => `${names.slice(0, -1).join(', ')} or ${names.at(-1)}`;
export const TEMPO_FORMS = `NOTE=BPM or dotted-NOTE=BPM, NOTE one of ${NOTE_NAMES.join(', ')}, BPM a whole number from ${TEMPO_MIN_BPM} to ${TEMPO_MAX_BPM} (quarter=60, dotted-8th=90)`;
export const FROM_FORMS = 'MEASURE or MEASURE:POSITION';
export const TO_FORMS = 'MEASURE (to its end), MEASURE:end or MEASURE:POSITION';
export const AFTER_FORMS = or(AFTER_OPTION_NAMES);
export const SHAPE_FORMS = or(RAMP_SHAPE_NAMES);
export const POSITION_FORMS = `a tick (a quarter being ${TICKS_PER_QUARTER} ticks) or a beat: beat1, beat2.5`;

// Runs `check`; a refusal from it goes on carrying what was typed.
function asTyped(typed, option, check) {
  try {
    return check();
  } catch (error) {
    if (isRefusal(error)) Object.assign(error, { typed, option });
    throw error;
  }
}

/** A tempo option (`field` 'start' or 'stop'): { noteValue, dotted, bpm }. */
export function readTempo(text, field = 'start') {
  let rest = String(text).trim();
  const dotted = rest.startsWith(DOTTED_PREFIX);
  if (dotted) rest = rest.slice(DOTTED_PREFIX.length);
  const equals = rest.indexOf('=');
  const noteValue = NOTE_NAMES.indexOf(equals < 0 ? rest : rest.slice(0, equals));
  const number = rest.slice(equals + 1);
  // Nine digits at most: a longer number is no tempo a person types.
  const bpm = equals >= 0 && /^\d{1,9}$/.test(number) ? Number(number) : NaN;
  return asTyped(text, `--${field}`, () => rules.tempo({ noteValue: equals < 0 ? -1 : noteValue, dotted, bpm }, field));
}

/** The after-action 0, 1 or 2 of "none", "stop" or "start". */
export function readAfterAction(text) {
  return asTyped(text, '--after', () => rules.afterAction(AFTER_OPTION_NAMES.indexOf(String(text).trim())));
}

/** The shape's number of its name. */
export function readShape(text) {
  return asTyped(text, '--shape', () => rules.shape(String(text).trim()));
}

/** The text to show at the first new mark, as it is. */
export function readMarkText(text) {
  return asTyped(text, '--text', () => rules.markText(text));
}

/** A region end's measure and position texts, split at the last colon. */
export function splitEnd(text) {
  const value = String(text ?? '').trim();
  const colon = value.lastIndexOf(':');
  return colon < 0 ? { measure: value, where: null } : { measure: value.slice(0, colon), where: value.slice(colon + 1) };
}

// A measure's text: #N the N-th, else its number as written.
function measureOf(text) {
  const byOrder = /^#(\d+)$/.exec(text.trim());
  return byOrder ? { index: Number(byOrder[1]) } : { number: text.trim() };
}

// A position's text: a tick, a beat, "end" (for --to), or none; any other
// text is no beat, which the rules refuse as no position.
function positionOf(where) {
  if (where === null) return {};
  const text = where.trim();
  if (text === 'end') return { end: true };
  if (/^\d+$/.test(text)) return { ticks: Number(text) };
  const beat = /^beat(\d+(?:\.\d+)?)$/.exec(text);
  return { beat: beat ? beat[1] : text };
}

// One end of the region as the rules take it, and as it was typed; nothing
// typed is no end.
function endOf(text) {
  const { measure, where } = splitEnd(text);
  if (!measure && where === null) return { end: null, typed: null };
  return { end: { ...measureOf(measure), ...positionOf(where) }, typed: { measure: measure.trim(), where: where === null ? null : where.trim() } };
}

const ENDS = {
  startMeasure: ['from', 'measure'],
  startPosition: ['from', 'where'],
  endMeasure: ['to', 'measure'],
  endPosition: ['to', 'where'],
};

/**
 * The region from the --from and --to texts over the score's measures, as
 * the engine takes it. A refusal carries the end's text as typed (its
 * measure's, or its position's), its option and that option's forms.
 */
export function readRegion(measures, fromText, toText) {
  const ends = { from: endOf(fromText), to: endOf(toText) };
  try {
    return rules.region(measures, ends.from.end, ends.to.end);
  } catch (error) {
    if (!isRefusal(error) || !ENDS[error.field]) throw error;
    const [which, part] = ENDS[error.field];
    const typed = ends[which].typed;
    Object.assign(error, { typed: typed ? typed[part] : '', option: `--${which}`, forms: which === 'from' ? FROM_FORMS : TO_FORMS });
    throw error;
  }
}

/**
 * The factors of --factor: "rit=0.8,accel=1.2" as { term or kind: factor }.
 * A piece without "=" or a number is refused as a factor that is no number.
 */
export function readFactors(text) {
  const pairs = String(text).split(',').map((piece) => piece.trim()).filter(Boolean).map((piece) => {
    const equals = piece.indexOf('=');
    const value = equals < 0 ? '' : piece.slice(equals + 1).trim();
    return [equals < 0 ? piece : piece.slice(0, equals).trim(), /^\d+(\.\d+)?$/.test(value) ? Number(value) : Number.NaN];
  });
  return asTyped(text, '--factor', () => rules.factors(pairs));
}

/** The measure numbers of --only: "5,9,12". */
export function readOnly(text) {
  return String(text).split(',').map((piece) => piece.trim()).filter(Boolean);
}
