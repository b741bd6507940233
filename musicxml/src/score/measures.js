// The score's measures from what the reader found in each part: their
// numbers as written, their time signatures and their durations in ticks.
// A measure lasts as long as its longest part really runs (notes, chords,
// grace notes, backup and forward, several voices and staves, changes of
// divisions); a measure with no content at all lasts as its time signature
// says. So a pickup or another short measure lasts what it holds, as
// notation programs play it.
import { refuse } from '../refusals.js';
import { LAST_MEASURE } from '../engine-constants.js';
import { TICKS_PER_QUARTER } from '../ticks.js';

// Larger divisions are refused: they express nothing that a score needs,
// and positions must stay exact in double arithmetic.
export const MAX_DIVISIONS = 16777216;
export const MAX_UNIT = 2 ** 36;
export const MAX_POSITION = 2 ** 52;

// A longer measure is refused: a ramp through it would write a mark every
// 16th, hundreds of thousands of them. 1024 quarters is far more than any
// cadenza or unmeasured passage holds.
const MAX_MEASURE_TICKS = 1024 * TICKS_PER_QUARTER;

// The engine numbers measures in 16 bits and may write one measure past the
// region, so the last measure's number must leave room for that.
const MAX_MEASURES = LAST_MEASURE - 1;

/** A whole number written in `text`, or null when it is none. */
export function wholeNumber(text) {
  if (text === null || text === undefined || !/^\s*[+]?\d{1,15}\s*$/.test(text)) return null;
  return Number(text.trim());
}

/**
 * A time signature from the texts of its <beats> and <beat-type>s, as a
 * length in ticks and its text ("3/4", "3+2/8"); null for one that cannot
 * be read.
 */
export function readTime(beatTexts, typeTexts) {
  const beats = beatTexts.map((b) => b.trim());
  const types = typeTexts.map((t) => t.trim());
  if (!beats.length || beats.length !== types.length) return null;
  let ticks = 0;
  for (let i = 0; i < beats.length; i += 1) {
    const count = beats[i].split('+').reduce((sum, b) => sum + (wholeNumber(b) ?? NaN), 0);
    const type = wholeNumber(types[i]);
    if (!Number.isFinite(count) || !type) return null;
    ticks += (count * 4 * TICKS_PER_QUARTER) / type;
  }
  const beatType = wholeNumber(types[types.length - 1]);
  return {
    text: beats.map((b, i) => `${b}/${types[i]}`).join('+'),
    ticks: Math.round(ticks),
    beatTicks: Math.round((4 * TICKS_PER_QUARTER) / beatType),
  };
}

/** Ticks of a position in a part's unit. */
export function toTicks(position, unit) {
  return Math.round((position * TICKS_PER_QUARTER) / unit);
}

/**
 * The score's measures, numbered 1 to N by their order (the engine's
 * measure numbers), each with its own number as written, its time
 * signature and its duration in ticks: the longest part's content, or the
 * time signature's length when no part holds anything.
 */
export function scoreMeasures(parts) {
  const first = parts[0];
  if (first.walk.length > MAX_MEASURES) refuse('too-many-measures', { detail: { count: first.walk.length, most: MAX_MEASURES } });
  return first.walk.map((own, i) => {
    const { number } = own;
    if (number === null || number.trim() === '')
      refuse('no-number', { detail: { index: i + 1, part: first.id, ordinal: ordinal(i + 1) } });
    let contentTicks = 0;
    let time = null;
    for (const part of parts) {
      const measure = part.walk[i];
      contentTicks = Math.max(contentTicks, toTicks(measure.length, measure.unit));
      time = time ?? measure.time;
    }
    const duration = contentTicks > 0 ? contentTicks : time ? time.ticks : 0;
    if (duration > MAX_MEASURE_TICKS)
      refuse('measure-too-long', { detail: { measure: number, quarters: duration / TICKS_PER_QUARTER, most: MAX_MEASURE_TICKS / TICKS_PER_QUARTER } });
    return {
      index: i + 1,
      number,
      implicit: own.implicit,
      time: time ? time.text : null,
      beatTicks: time ? time.beatTicks : TICKS_PER_QUARTER,
      duration,
    };
  });
}

function ordinal(n) {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  return `${n}${['th', 'st', 'nd', 'rd'][n % 10] || 'th'}`;
}
