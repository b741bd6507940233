// Reading measures: the parts of a partwise score, every measure's number,
// time signature and duration in ticks, and the time position of everything
// a measure holds. A measure lasts as long as its longest part really runs
// (notes, chords, grace notes, backup and forward, several voices and
// staves, changes of divisions); a measure with no content at all lasts as
// its time signature says. So a pickup or another short measure lasts what
// it holds, as notation programs play it.
import { refuse } from './errors.js';
import { childElements, childText, firstChildElement, wholeNumber } from './dom.js';
import { TICKS_PER_QUARTER, lcm } from './ticks.js';

// Larger divisions are refused: they express nothing that a score needs,
// and positions must stay exact in double arithmetic.
export const MAX_DIVISIONS = 16777216;
const MAX_UNIT = 2 ** 36;
const MAX_POSITION = 2 ** 52;

// A longer measure is refused: a ramp through it would write a mark every
// 16th, hundreds of thousands of them. 1024 quarters is far more than any
// cadenza or unmeasured passage holds.
export const MAX_MEASURE_TICKS = 1024 * TICKS_PER_QUARTER;

// The engine numbers measures in 16 bits and may write one measure past the
// region, so the last measure's number must leave room for that.
export const MAX_MEASURES = 32766;

/** The parts of the score and their measures; refuses what is not a partwise score. */
export function readParts(doc) {
  const root = doc.documentElement;
  if (root.nodeName === 'score-timewise')
    refuse('the score is timewise (<score-timewise>); only partwise MusicXML (<score-partwise>) can be read, as notation programs write it');
  if (root.nodeName !== 'score-partwise')
    refuse(`the file is no MusicXML score: its root element is <${root.nodeName}>, not <score-partwise>`);
  const parts = childElements(root, 'part').map((element, index) => ({
    id: element.getAttribute('id') || `#${index + 1}`,
    element,
    measures: childElements(element, 'measure'),
  }));
  if (!parts.length) refuse('the score has no parts (<part>)');
  const count = parts[0].measures.length;
  if (!count) refuse(`the score has no measures: part ${parts[0].id} holds no <measure>`);
  for (const part of parts)
    if (part.measures.length !== count)
      refuse(`part ${part.id} has ${part.measures.length} measures, but part ${parts[0].id} has ${count}; every part must have the same measures`);
  if (count > MAX_MEASURES) refuse(`the score has ${count} measures; at most ${MAX_MEASURES} can be worked on`);
  return parts;
}

/** Every divisions value of a part, checked, and their least common multiple. */
export function partUnit(part) {
  let unit = 1;
  for (const measure of part.measures)
    for (const attributes of childElements(measure, 'attributes')) {
      const text = childText(attributes, 'divisions');
      if (text === null) continue;
      const divisions = wholeNumber(text);
      if (divisions === null || divisions < 1 || divisions > MAX_DIVISIONS)
        refuse(`part ${part.id}, measure ${measureLabel(measure)}: divisions "${text}" must be a whole number from 1 to ${MAX_DIVISIONS}`);
      unit = lcm(unit, divisions);
      if (unit > MAX_UNIT)
        refuse(`part ${part.id}: its divisions values (${divisions} among them) have no common unit below ${MAX_UNIT}`);
    }
  return unit;
}

export function measureLabel(measure) {
  const number = measure.getAttribute('number');
  return number === null || number === '' ? '(without a number)' : number;
}

/**
 * Walks the measures of one part in time. For each measure it gives the
 * content's length and the position at its end in the part's unit (the
 * least common multiple of its divisions, a quarter being `unit` long), the
 * divisions in force at its end, and calls `visit(element, position,
 * divisions, unit, measureIndex)` for every direction and sound standing in
 * the measure, measures counted from 1.
 */
export function walkPart(part, visit) {
  const unit = partUnit(part);
  let divisions = null;
  let time = null;
  return part.measures.map((measure, index) => {
    let position = 0;
    let chordStart = 0;
    let length = 0;
    const perDivision = () => {
      if (divisions === null)
        refuse(`part ${part.id}, measure ${measureLabel(measure)}: a duration comes before any <divisions>`);
      return unit / divisions;
    };
    const duration = (element) => {
      const text = childText(element, 'duration');
      const value = wholeNumber(text);
      if (value === null)
        refuse(`part ${part.id}, measure ${measureLabel(measure)}: <${element.nodeName}> has no whole-number <duration> (found "${text ?? ''}")`);
      const span = value * perDivision();
      if (span > MAX_POSITION) refuse(`part ${part.id}, measure ${measureLabel(measure)}: a duration of ${value} is too long`);
      return span;
    };
    for (const element of childElements(measure)) {
      switch (element.nodeName) {
        case 'attributes': {
          const text = childText(element, 'divisions');
          if (text !== null) divisions = wholeNumber(text);
          time = readTime(element) ?? time;
          break;
        }
        case 'note': {
          if (firstChildElement(element, 'grace')) break;
          const span = duration(element);
          if (firstChildElement(element, 'chord')) {
            length = Math.max(length, chordStart + span);
          } else {
            chordStart = position;
            position += span;
          }
          break;
        }
        case 'backup':
          position = Math.max(0, position - duration(element));
          chordStart = position;
          break;
        case 'forward':
          position += duration(element);
          chordStart = position;
          break;
        case 'direction':
        case 'sound':
          if (visit) visit(element, position, divisions ?? 1, unit, index + 1);
          break;
        default:
          break;
      }
      if (position > MAX_POSITION) refuse(`part ${part.id}, measure ${measureLabel(measure)} is too long`);
      length = Math.max(length, position);
    }
    return { element: measure, length, end: position, divisions, unit, time };
  });
}

// A time signature as a length in ticks and its text ("3/4", "3+2/8");
// null for senza misura or a signature that cannot be read.
function readTime(attributes) {
  const time = firstChildElement(attributes, 'time');
  if (!time || firstChildElement(time, 'senza-misura')) return null;
  const beats = childElements(time, 'beats').map((e) => e.textContent.trim());
  const types = childElements(time, 'beat-type').map((e) => e.textContent.trim());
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
export function scoreMeasures(parts, walks) {
  return parts[0].measures.map((element, i) => {
    const number = element.getAttribute('number');
    if (number === null || number.trim() === '')
      refuse(`measure ${i + 1} of part ${parts[0].id} (the ${ordinal(i + 1)} <measure>) has no number; every measure needs number="..."`);
    let contentTicks = 0;
    let time = null;
    for (const walk of walks) {
      contentTicks = Math.max(contentTicks, toTicks(walk[i].length, walk[i].unit));
      time = time ?? walk[i].time;
    }
    const duration = contentTicks > 0 ? contentTicks : time ? time.ticks : 0;
    if (duration > MAX_MEASURE_TICKS)
      refuse(`measure ${number} lasts ${duration / TICKS_PER_QUARTER} quarters; a measure of at most ${MAX_MEASURE_TICKS / TICKS_PER_QUARTER} quarters can be worked on`);
    return {
      index: i + 1,
      number,
      implicit: element.getAttribute('implicit') === 'yes',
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
