// Writing tempo marks, as edits of the file's bytes: the engine's records
// become <direction>s holding a <sound tempo>, each at its exact position,
// in the first part, or in a part whose content reaches the position when
// the first part's does not; every other byte stays as it was.
//
// A measure of one part can be shorter than the same measure of another
// (an encoding slip, say). A mark beyond a part's own content would be
// reached by a <forward> past it, which makes that part's measure longer,
// and readers that take each part's measure as it is written would move
// every later note of the part: so a mark goes into a part that already
// holds the music up to it, and no part's measure grows.
//
// Notation programs place a direction at the current time of the measure,
// and honour <offset> on a tempo differently (MuseScore 3 ignores it,
// MuseScore 4 follows it), so no mark written here has one: the marks go at
// the end of the measure's content, reached by a <backup> to the first
// record's position, <forward>s between the records and a last <forward>
// (or <backup>) to where the content ended. The notes and their durations
// stay. When the part's divisions cannot express a position, every
// divisions, duration and offset of that part is scaled by the same whole
// factor, which changes no time.

import { refuse } from '../refusals.js';
import { gridTick, playablePosition } from './grid.js';
import { MAX_DIVISIONS } from './measures.js';
import { TICKS_PER_QUARTER, tempoText } from '../ticks.js';
import { escapeText, holdableText } from '../xml-text.js';

/**
 * Where `records` (each with `measure`, `position` in ticks, `tempoValue`)
 * go and how divisions must be scaled, without changing anything yet;
 * refuses what cannot be written. Gives a plan for each part written into:
 * { part, byMeasure, factor, scaling }, each record given its `placedAt`,
 * `unwritten` and `partIndex`. `score` is the reader's score,
 * `scaledNumbers(partIndex)` the numbers of a part that scaling changes,
 * and `kept` the score's marks that stay, which no record may meet on one
 * grid tick.
 */
export function planTempoRecords(score, records, scaledNumbers, kept = []) {
  const byMeasure = groupByMeasure(records);
  const keptTicks = new Map();
  for (const mark of kept) {
    if (!keptTicks.has(mark.measure)) keptTicks.set(mark.measure, []);
    keptTicks.get(mark.measure).push(mark.position);
  }
  const parts = new Map();
  for (const [measure, list] of byMeasure) {
    placeRecords(list, score.measures[measure - 1].duration, keptTicks.get(measure) ?? []);
    const part = partFor(score.parts, measure, list.filter((r) => !r.unwritten));
    for (const record of list) record.partIndex = part.index;
    if (!parts.has(part.index)) parts.set(part.index, { part, byMeasure: new Map() });
    parts.get(part.index).byMeasure.set(measure, list);
  }
  return [...parts.values()].map(({ part, byMeasure: own }) => {
    const factor = divisionsFactor(part, own);
    const scaling = factor > 1n ? scaleEdits(scaledNumbers(part.index), factor, score.source, part) : [];
    return { part, byMeasure: own, factor, scaling };
  });
}

// The part a measure's `written` records go into: one whose content
// reaches the farthest of them, so that no part's measure grows. The first
// part when it does, where a ramp has always written; else the first that
// reaches and needs no finer divisions, else the first that reaches. When
// none does (a measure that holds no music), the first part.
function partFor(parts, measure, written) {
  const farthest = written.reduce((most, record) => Math.max(most, record.placedAt), 0);
  const reaches = (part) => {
    const info = part.walk[measure - 1];
    return BigInt(farthest) * BigInt(info.unit) <= BigInt(info.length) * BigInt(TICKS_PER_QUARTER);
  };
  if (reaches(parts[0])) return parts[0];
  const reaching = parts.filter(reaches);
  const exact = (part) => part.walk[measure - 1].divisions !== null && measureFactor(part.walk[measure - 1], written) === 1n;
  return reaching.find(exact) ?? reaching[0] ?? parts[0];
}

// Each record's `placedAt`, from the measure's last record back, each one
// before the grid tick of the record after it (grid.js): the ramp's last
// record on the region's last tick and the record just after the region
// are such a pair, and the earlier moves back a grid step, a few
// thousandths of a beat. A mark the score keeps at or after a record stands
// where it is: the record moves back from its grid tick alike (a ramp that
// ends right before the score's own mark). A record that cannot stand
// apart from the next (at the same position, or both within the measure's
// first ticks) is not written: the next one replaces it within a tick, as
// the last of the engine's records at one position wins.
function placeRecords(list, duration, keptPositions) {
  let next = null;
  let nextTick = Infinity; // the grid tick of the record after, once placed
  for (let i = list.length - 1; i >= 0; i -= 1) {
    const record = list[i];
    let at = playablePosition(record.position, duration);
    const keptTick = Math.min(...keptPositions.filter((position) => position >= record.position).map(gridTick));
    if (next !== null && next.position !== record.position) while (at > 0 && gridTick(at) >= nextTick) at -= 1;
    while (at > 0 && gridTick(at) >= keptTick) at -= 1;
    record.placedAt = at;
    record.unwritten = gridTick(at) >= Math.min(nextTick, keptTick);
    if (!record.unwritten) {
      next = record;
      nextTick = gridTick(at);
    }
  }
}

function groupByMeasure(records) {
  const byMeasure = new Map();
  for (const record of records) {
    if (!byMeasure.has(record.measure)) byMeasure.set(record.measure, []);
    byMeasure.get(record.measure).push(record);
  }
  // Records at the same position keep the engine's order: the last one wins.
  for (const list of byMeasure.values()) list.sort((a, b) => a.position - b.position);
  return new Map([...byMeasure].sort((a, b) => a[0] - b[0]));
}

function bigGcd(a, b) {
  while (b) [a, b] = [b, a % b];
  return a;
}

function denominator(numerator, divisor) {
  return divisor / bigGcd(numerator < 0n ? -numerator : numerator, divisor);
}

const lcmOf = (a, b) => (a / bigGcd(a, b)) * b;

// The smallest whole factor that makes the positions of `records` in the
// measure of `info`, and the measure's end, whole numbers of divisions.
function measureFactor(info, records) {
  const divisions = BigInt(info.divisions);
  let factor = denominator(BigInt(info.end) * divisions, BigInt(info.unit));
  for (const record of records) factor = lcmOf(factor, denominator(BigInt(record.placedAt) * divisions, BigInt(TICKS_PER_QUARTER)));
  return factor;
}

// The smallest whole factor that makes every position to be written in
// `part`, and the end of each measure that gets a mark, whole numbers of
// divisions.
function divisionsFactor(part, byMeasure) {
  let factor = 1n;
  let largest = 1;
  for (const [measure, list] of byMeasure) {
    const info = part.walk[measure - 1];
    if (info.divisions === null)
      refuse('no-divisions', { detail: { part: part.id, measure: info.label } });
    factor = lcmOf(factor, measureFactor(info, list));
    largest = Math.max(largest, info.divisions);
  }
  if (BigInt(largest) * factor > BigInt(MAX_DIVISIONS))
    refuse('divisions-too-fine', { detail: { part: part.id, divisions: largest } });
  return factor;
}

/**
 * The edits that write the plans: the scaled numbers and, in each measure,
 * the new marks after its last element that is not a barline nor removed.
 * `text`, when given, shows on the score's first new mark; every other
 * mark is hidden.
 */
export function tempoPlanEdits(plans, text, source) {
  const edits = plans.flatMap((plan) => plan.scaling);
  // A text that no XML file can hold is never written, whoever hands it in.
  let shownText = holdableText(text || '');
  const measures = plans.flatMap((plan) => [...plan.byMeasure].map(([measure, list]) => ({ plan, measure, list })));
  measures.sort((a, b) => a.measure - b.measure);
  for (const { plan, measure, list } of measures) {
    const info = plan.part.walk[measure - 1];
    const divisions = BigInt(info.divisions) * plan.factor;
    const end = (BigInt(info.end) * divisions) / BigInt(info.unit);
    const written = list.filter((r) => !r.unwritten);
    if (!written.length) continue;
    const places = written.map((r) => (BigInt(r.placedAt) * divisions) / BigInt(TICKS_PER_QUARTER));
    const { at, indent } = insertionPoint(plan.part, info, source);
    edits.push({ start: at, end: at, text: marksMarkup(written, places, end, indent, shownText) });
    shownText = '';
  }
  return edits;
}

// After the measure's last element that stays and is not a barline, with
// that element's indentation; at the measure's start, one step in from the
// measure's own, when it holds nothing else. In a part but the first, the
// reader kept only where the last element stands: after it, though it be
// removed, the marks stand where they would stand after the one before.
function insertionPoint(part, info, source) {
  if (part.index !== 0) {
    if (!info.lastChild) return { at: info.openEnd, indent: indentBefore(source.tagStart(info.openEnd), source, '  ') };
    const [opened, closed] = info.lastChild;
    return { at: source.byteAt(closed), indent: indentBefore(source.tagStart(source.byteAt(opened)), source, '') };
  }
  let anchor = null;
  for (let i = info.entries.length - 1; i >= 0 && !anchor; i -= 1) {
    const entry = info.entries[i];
    if (entry.kind !== 'barline' && !entry.removed) anchor = entry;
  }
  if (anchor) return { at: anchor.end, indent: indentBefore(anchor.start, source, '') };
  return { at: info.openEnd, indent: indentBefore(source.tagStart(info.openEnd), source, '  ') };
}

// The line break and the blanks that begin the line of `start`, in the
// file's own line endings.
function indentBefore(start, source, extra) {
  const blank = source.blankBefore(start);
  const text = blank < start ? source.textOf(blank, start) : '';
  const line = /(\r\n|\n|\r)([^\r\n]*)$/.exec(text);
  return (line ? line[1] + line[2] : source.lineEnd) + extra;
}

// One flat string: a measure's marks joined, not a chain of pieces.
function marksMarkup(records, places, end, indent, shownText) {
  const markup = [];
  let at = end;
  records.forEach((record, i) => {
    markup.push(moveMarkup(places[i] - at, indent), directionMarkup(record.tempoValue, i === 0 ? shownText : '', indent));
    at = places[i];
  });
  markup.push(moveMarkup(end - at, indent));
  return markup.join('');
}

// A <forward> for a positive distance, a <backup> for a negative one.
function moveMarkup(distance, indent) {
  if (distance === 0n) return '';
  const name = distance < 0n ? 'backup' : 'forward';
  return `${indent}<${name}>${indent}  <duration>${distance < 0n ? -distance : distance}</duration>${indent}</${name}>`;
}

// A hidden mark shows one blank: MuseScore gives every tempo it imports a
// text, "♩ = 61.874" when the direction has none (also with print-object
// "no" on a metronome, or for a bare sound), but takes this blank as the
// text, so the mark shows nothing and the layout stays as it was.
const HIDDEN_TEXT = ' ';

function directionMarkup(tempoValue, shownText, indent) {
  const inner = `${indent}  `;
  const open = shownText ? '<direction placement="above">' : '<direction>';
  return `${indent}${open}${inner}<direction-type>${inner}  <words>${escapeText(shownText || HIDDEN_TEXT)}</words>${inner}</direction-type>`
    + `${inner}<sound tempo="${tempoText(tempoValue)}"/>${indent}</direction>`;
}

// Every divisions, duration and offset of the part, and the attack and
// release of its notes, times `factor`; the blanks around a number stay.
// A number followed by markup inside its element (a comment, say) is
// scaled in place; one that markup splits or leads cannot be, and the
// ramp is refused before anything changes.
function scaleEdits(scaled, factor, source, part) {
  const edits = [];
  for (const number of scaled) {
    const text = number.text.trim();
    const value = Number(text);
    if (text === '' || !Number.isFinite(value)) continue;
    let end = number.end;
    if (!number.raw) {
      const markup = firstMarkup(source, number.start, number.end);
      if (markup < number.end && source.textOf(number.start, markup).trim() !== text)
        refuse('divisions-unscalable', { detail: { part: part.id, text, byte: number.start } });
      end = markup;
    }
    const own = number.raw ? number.text : source.textOf(number.start, end);
    const times = /^[+-]?\d+$/.test(text) ? String(BigInt(text) * factor) : String(value * Number(factor));
    edits.push({ start: number.start, end, text: /^\s*/.exec(own)[0] + times + /\s*$/.exec(own)[0] });
  }
  return edits;
}

function firstMarkup(source, start, end) {
  for (let at = start; at < end; at += source.unit) if (source.codeAt(at) === 0x3c) return at;
  return end;
}
