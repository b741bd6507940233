// The command's words for a refusal: in its own grammar, quoting what was
// typed (grammar.js hands a refusal on with it), positions in ticks and in
// beats as the options write them. The codes the command words are those
// about its options; a refusal about the file is told in the adapter's
// words, which name no option form.
import { END_OF_MEASURE, NOTE_VALUES, TICKS_PER_QUARTER } from '../engine-constants.js';
import { rules } from '../index.js';
import { AFTER_FORMS, SHAPE_FORMS, TEMPO_FORMS } from './grammar.js';

const NOTE_NAMES = NOTE_VALUES.map((note) => note.name);

// Why a position is no position of its measure, as a tick or a beat option.
const POSITION_REASONS = {
  'not-a-position': () => 'it is neither a tick (such as 512) nor a beat (such as beat2.5)',
  'past-end': () => 'it is past the measure\'s end',
  'before-first-beat': () => 'beats count from beat1, the measure\'s start',
  'too-many-decimals': (d) => `it has too many decimals (${d.decimals}; a beat has at most ${d.mostDecimals})`,
  'off-grid': (d) => `it is off the tick grid: it falls between ticks ${d.between[0]} and ${d.between[1]}`,
};

// What is wrong with a factor of --factor.
const FACTOR_WORDS = {
  'not-a-number': 'is no number above 0 (TERM=F, such as rit=0.8)',
  'not-slower': 'must lie below 1: the word slows the tempo',
  'not-faster': 'must lie above 1: the word quickens the tempo',
};

// Each code the command words, from the refusal (its detail, and what was
// typed: `typed`, `option` and that option's `forms`).
const WORDING = {
  'no-note-value': (e) => `"${e.typed}" names no beat note value; valid forms: ${TEMPO_FORMS}`,
  'not-a-number': (e) => `"${e.typed}" has no whole number of beats per minute; valid forms: ${TEMPO_FORMS}`,
  'no-such-after-action': (e) => `"${e.typed}" is no after-action; valid forms: ${AFTER_FORMS}`,
  'no-such-shape': (e) => `"${e.typed}" is no shape of a ramp; valid forms: ${SHAPE_FORMS}`,
  missing: (e) => `${e.option} needs a value; valid forms: ${e.option} ${e.forms}`,
  'no-such-measure': (e) => `measure "${e.typed}" is not in the score; ${describeMeasureNumbers(e.detail)}`,
  'no-such-position': (e) => {
    const d = e.detail;
    return `"${e.typed}" is no position in measure ${d.measure.number}: ${POSITION_REASONS[d.problem](d)}; ${describePositions(d.measure)}`;
  },
  'no-such-term': (e) => `--factor "${e.typed}": "${e.detail.term}" names no word of the tempo table; give TERM=F with TERM one of ${e.detail.terms.join(', ')}, or ${e.detail.kinds.join(' or ')}`,
  'bad-factor': (e) => `--factor "${e.typed}": the factor of "${e.detail.term}" ${FACTOR_WORDS[e.detail.problem]}`,
  'start-after-end': (e) => `the region starts after it ends: ${describeRegionNumbers(e.detail.region, e.detail.startNumber, e.detail.endNumber)}; the start comes first`,
};

/**
 * The command's message for a refusal: its own words where it words the
 * code and knows what was typed, else the adapter's message.
 */
export function commandMessage(error) {
  const words = WORDING[error.code];
  return words && error.typed !== undefined ? words(error) : error.message;
}

function describeMeasureNumbers({ count, first, last }) {
  const numbers = count === 1 ? `measure ${first}` : `measures ${first} to ${last}`;
  return `it has ${numbers} (${count} in all; #N names the N-th measure)`;
}

/**
 * The positions of `measure` as a refusal names them: the ticks, and the
 * beats that a beat option takes, exactly (never rounded to a beat it
 * refuses).
 */
export function describePositions(measure) {
  if (measure.duration <= 0) return 'the measure lasts no time, so only its start (0) is in it';
  const beats = measure.duration / measure.beatTicks;
  const time = measure.time ? `${measure.time}, ` : '';
  return `it lasts ${measure.duration} ticks (${time}${trim(beats)} beat${beats === 1 ? '' : 's'} of ${measure.beatTicks} ticks), so a position is a tick from 0 to ${measure.duration - 1} (a quarter being ${TICKS_PER_QUARTER} ticks) or ${describeBeats(measure)}`;
}

function describeBeats(measure) {
  const { parts, step, lastBeat, lastWholeBeat } = rules.beatSteps(measure);
  const whole = lastWholeBeat === 1 ? 'beat1' : `beat1 to beat${lastWholeBeat}`;
  if (parts === 1) return `a whole beat: ${whole}`;
  const wholeText = lastWholeBeat === 1 ? 'its only whole beat is beat1' : `its whole beats are ${whole}`;
  return `a beat from beat1 to beat${lastBeat} in steps of 1/${parts} beat (${step} tick${step === 1 ? '' : 's'}); ${wholeText}`;
}

function trim(number) {
  return String(Math.round(number * 1000) / 1000);
}

function describeRegionNumbers(region, startNumber, endNumber) {
  const text = `from measure ${startNumber}, position ${region.startPosition} to `;
  if (region.endPosition === END_OF_MEASURE) return `${text}the end of measure ${endNumber}`;
  return `${text}measure ${endNumber}, position ${region.endPosition}`;
}

/** "from measure 1, position 0 to the end of measure 4", with the score's numbers. */
export function describeRegion(measures, region) {
  return describeRegionNumbers(region, measures[region.startMeasure - 1].number, measures[region.endMeasure - 1].number);
}

/** "quarter = 60", "dotted 8th = 90". */
export function describeTempo(tempo) {
  return `${tempo.dotted ? 'dotted ' : ''}${NOTE_NAMES[tempo.noteValue]} = ${tempo.bpm}`;
}
