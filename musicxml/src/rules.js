// The rules of a ramp's and a removal's choices, as checks on values: the
// dialog's tempo range and its refusal of two tempi of the same speed, the
// after-actions and the shapes the engine has, the characters a mark's text
// may hold, and the region: measures that the score has, positions that
// fall on a tick of their measure, a start that comes before the end. Each
// check gives the value the engine takes, or refuses with a code, the field
// it is about and the facts (refusals.js); it never reads option text, which
// is each front's own to read.
//
// Measures are named by their index (1 to N in score order) or by the
// number the score writes; a position by its tick (1024 a quarter) or by a
// beat of the measure's time signature counted from 1, a decimal given as a
// number or as its digits ("2.5"), and worked out exactly.
import { AFTER_ACTION_NAMES, MODIFIER_DOTTED, MODIFIER_PLAIN, NOTE_VALUES, RAMP_SHAPE_NAMES, TEMPO_MAX_BPM, TEMPO_MIN_BPM } from './engine-constants.js';
import { noteTempoToHostTempo } from './engine/binding.js';
import { refuse } from './refusals.js';
import { holdableText } from './xml-text.js';
import { END_OF_MEASURE, gcd } from './ticks.js';
import { VOCABULARY, wordsOf } from './vocabulary.js';

/** A beat has at most this many decimals, so a part of a beat that falls on a tick may still be one that cannot be given. */
export const BEAT_DECIMALS = 6;

/**
 * A start or stop tempo (`field`): { noteValue 0-4 (16th to whole), dotted,
 * bpm a whole number from TEMPO_MIN_BPM to TEMPO_MAX_BPM }.
 */
export function tempo({ noteValue, dotted = false, bpm }, field = 'start') {
  if (!Number.isInteger(noteValue) || !NOTE_VALUES[noteValue]) refuse('no-note-value', { field, detail: { noteValue } });
  if (!Number.isSafeInteger(bpm) || bpm < 0) refuse('not-a-number', { field, detail: { bpm } });
  if (bpm < TEMPO_MIN_BPM || bpm > TEMPO_MAX_BPM) refuse('out-of-range', { field, detail: { bpm, min: TEMPO_MIN_BPM, max: TEMPO_MAX_BPM } });
  return { noteValue, dotted: Boolean(dotted), bpm };
}

/**
 * Refuses two tempi of the same speed, as the dialog does: the test is on
 * the engine's converted values, so quarter = 120 and 8th = 240 are the
 * same. Named at the stop tempo, the one a user changes to mend it.
 */
export function tempi(engine, start, stop) {
  if (hostTempo(engine, start) === hostTempo(engine, stop)) refuse('same-tempo', { field: 'stop', detail: { start, stop } });
}

/** The engine's host tempo value of a tempo. */
export function hostTempo(engine, { noteValue, dotted, bpm }) {
  return noteTempoToHostTempo(engine, noteValue, bpm, dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN);
}

/** What comes directly after the region: 0 nothing, 1 the stop tempo, 2 the start tempo. */
export function afterAction(action) {
  if (!Number.isInteger(action) || !AFTER_ACTION_NAMES[action]) refuse('no-such-after-action', { field: 'after', detail: { afterAction: action } });
  return action;
}

/** The engine's number (0 to 6) of the shape named `name`; linear, 0, is the plug-in's. */
export function shape(name) {
  const number = RAMP_SHAPE_NAMES.indexOf(name);
  if (number < 0) refuse('no-such-shape', { field: 'shape', detail: { shape: name } });
  return number;
}

/** The text a ramp shows at its first mark, as it is, when XML can hold every character of it. */
export function markText(text) {
  return holdableText(text, 'text');
}

/** The settings record for the engine from two tempi and an after-action. */
export function rampSettings(start, stop, after) {
  return {
    startNoteValue: start.noteValue,
    startModifier: start.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN,
    startTempo: start.bpm,
    stopNoteValue: stop.noteValue,
    stopModifier: stop.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN,
    stopTempo: stop.bpm,
    afterAction: after,
  };
}

// A measure as a refusal tells it.
const measureFacts = ({ index, number, duration, beatTicks, time }) => ({ index, number, duration, beatTicks, time });

/**
 * The measure of `measures` that `asked` names: { index } (1 to N) or
 * { number } (as the score writes it); refused about `field`
 * ('startMeasure' or 'endMeasure').
 */
export function measure(measures, asked, field = 'startMeasure') {
  const found = asked.index !== undefined
    ? (Number.isInteger(asked.index) ? measures[asked.index - 1] : undefined)
    : measures.find((m) => m.number === String(asked.number).trim());
  if (!found) {
    const detail = { asked, count: measures.length, first: measures[0].number, last: measures[measures.length - 1].number };
    refuse('no-such-measure', { field, detail });
  }
  return found;
}

/**
 * The tick of `measure` that `asked` names: { ticks } or { beat } (a beat
 * of its time signature, from 1); refused about `field` ('startPosition'
 * or 'endPosition'), saying why: not a position at all, past the measure's
 * end, before its first beat, too many decimals, between two ticks.
 */
export function position(measure, asked, field = 'startPosition') {
  const found = asked.ticks !== undefined ? tickPosition(asked.ticks, measure) : asked.beat !== undefined ? beatPosition(asked.beat, measure) : { problem: 'not-a-position' };
  if (found.problem) refuse('no-such-position', { field, detail: { measure: measureFacts(measure), asked, ...found } });
  return found.ticks;
}

function tickPosition(ticks, measure) {
  if (!Number.isInteger(ticks) || ticks < 0) return { problem: 'not-a-position' };
  if (ticks >= measure.duration) return { problem: 'past-end' };
  return { ticks };
}

// A beat's digits: a decimal's text as given, or a number's shortest one.
function beatDigits(beat) {
  if (typeof beat === 'number') {
    if (!Number.isFinite(beat)) return null;
    if (beat < 0) return { negative: true };
    // Below 1e21 fixed notation holds every digit the number has.
    const text = beat >= 1e21 ? null : String(beat).includes('e') ? beat.toFixed(20).replace(/0+$/, '') : String(beat);
    return text === null ? null : /^(\d+)(?:\.(\d+))?$/.exec(text);
  }
  return /^(\d+)(?:\.(\d+))?$/.exec(String(beat).trim());
}

// A beat is worked out exactly, in parts of a beat as fine as its decimals,
// so no rounding takes or refuses it wrongly.
function beatPosition(beat, measure) {
  const digits = beatDigits(beat);
  if (digits && digits.negative) return { problem: 'before-first-beat' };
  if (!digits) return { problem: 'not-a-position' };
  const [, whole, decimals = ''] = digits;
  if (BigInt(whole) < 1n) return { problem: 'before-first-beat' };
  const duration = BigInt(Math.max(0, Math.round(measure.duration)));
  const scale = 10n ** BigInt(decimals.length);
  // The position in ticks × scale.
  const scaled = ((BigInt(whole) - 1n) * scale + BigInt(decimals || '0')) * BigInt(Math.round(measure.beatTicks));
  if (scaled >= duration * scale) return { problem: 'past-end' };
  if (decimals.length > BEAT_DECIMALS) return { problem: 'too-many-decimals', decimals: decimals.length, mostDecimals: BEAT_DECIMALS };
  if (scaled % scale !== 0n) return { problem: 'off-grid', between: [Number(scaled / scale), Number(scaled / scale + 1n)] };
  return { ticks: Number(scaled / scale) };
}

/** The last whole beat a position of `measure` can be (beat 1 for a measure of no time). */
export function lastWholeBeat(measure) {
  return Math.max(1, Math.ceil(measure.duration / measure.beatTicks));
}

/**
 * The beats that `position` takes in `measure`: a part of a beat is a
 * multiple of 1/parts, parts being the largest divisor of the beat's ticks
 * that divides 10^BEAT_DECIMALS; so a beat is taken from 1 to `lastBeat` in
 * steps of `step` ticks, and `lastWholeBeat` is its last whole one.
 */
export function beatSteps(measure) {
  const parts = gcd(measure.beatTicks, 10 ** BEAT_DECIMALS);
  const step = measure.beatTicks / parts;
  const lastTick = Math.floor((measure.duration - 1) / step) * step;
  return { parts, step, lastBeat: 1 + lastTick / measure.beatTicks, lastWholeBeat: lastWholeBeat(measure) };
}

/**
 * The region of `measures` from `from` to `to`, each end a measure
 * ({ index } or { number }) with a position ({ ticks } or { beat }; none is
 * the measure's start, and for the end, as `end: true`, its end): gives
 * { startMeasure, startPosition, endMeasure, endPosition } as the engine
 * takes it, END_OF_MEASURE for the end of the end measure.
 */
export function region(measures, from, to) {
  if (!from) refuse('missing', { field: 'startMeasure', detail: { end: 'start' } });
  if (!to) refuse('missing', { field: 'endMeasure', detail: { end: 'end' } });
  const start = measure(measures, from, 'startMeasure');
  const end = measure(measures, to, 'endMeasure');
  const startPosition = startOf(start, from);
  const endPosition = to.end || (to.ticks === undefined && to.beat === undefined) ? END_OF_MEASURE : position(end, to, 'endPosition');
  const found = { startMeasure: start.index, startPosition, endMeasure: end.index, endPosition };
  // Named at the end measure, or at the end position when both ends are in
  // one measure: the end is what a user moves to mend it.
  const endsFirst = start.index > end.index ? 'endMeasure'
    : start.index === end.index && endPosition !== END_OF_MEASURE && startPosition > endPosition ? 'endPosition'
      : null;
  if (endsFirst) refuse('start-after-end', { field: endsFirst, detail: { region: found, startNumber: start.number, endNumber: end.number } });
  return found;
}

// A measure that lasts no time still has its start, tick 0.
function startOf(measure, from) {
  if (from.ticks === undefined && from.beat === undefined) return 0;
  if (measure.duration <= 0 && from.ticks === 0) return 0;
  return position(measure, from, 'startPosition');
}

// The kinds whose every term a factor may set at once.
const FACTOR_KINDS = ['slower', 'faster'];

/**
 * The factors that replace the vocabulary's, from [[name, value]]: a name
 * is a term of the vocabulary, as its words are read ("rit", "poco rit"
 * reads as "rit"), or the kind "slower" or "faster" for all of its terms;
 * a slowing's factor lies below 1 and a quickening's above. Gives
 * { term or kind: factor }.
 */
export function factors(pairs) {
  const found = {};
  for (const [name, value] of pairs) {
    const key = wordsOf(name).join(' ');
    const entry = VOCABULARY.find((e) => e.term === key);
    const kind = FACTOR_KINDS.includes(key) ? key : entry?.kind;
    if (!kind || kind === 'return') refuse('no-such-term', { field: 'factor', detail: { term: name, terms: VOCABULARY.filter((e) => e.kind !== 'return').map((e) => e.term), kinds: FACTOR_KINDS } });
    const slows = kind === 'slower' || (kind === 'sudden' && entry.factor < 1);
    if (!Number.isFinite(value) || value <= 0) refuse('bad-factor', { field: 'factor', detail: { term: name, factor: value, problem: 'not-a-number' } });
    if (slows ? value >= 1 : value <= 1) refuse('bad-factor', { field: 'factor', detail: { term: name, factor: value, problem: slows ? 'not-slower' : 'not-faster' } });
    found[key] = value;
  }
  return found;
}

/** The measures of `numbers` (as the score writes them), each one of the score's: a Set of their numbers. */
export function onlyMeasures(measures, numbers) {
  return new Set(numbers.map((number) => measure(measures, { number }, 'only').number));
}
