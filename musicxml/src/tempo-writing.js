// Writing tempo marks: the engine's records become <direction>s holding a
// <sound tempo>, in the first part, each at its exact position. Notation
// programs place a direction at the current time of the measure and some
// (MuseScore 3.2 among them) ignore <offset> on a tempo, so the marks go at
// the end of the measure's content, reached by a <backup> to the first
// record's position, <forward>s between the records and a last <forward> (or
// <backup>) to where the content ended. The notes and their durations stay.
// When the part's divisions cannot express a position, every divisions and
// duration of that part is scaled by the same whole factor.
//
// Removing tempo marks takes their tempo away; the text they show stays,
// unless asked for the marks to go. A mark left showing nothing (such as the
// hidden marks written here) is removed with the backup and forward that
// only led to it.
import { refuse } from './errors.js';
import { childElements, firstChildElement, removeWithIndent } from './dom.js';
import { MAX_DIVISIONS, measureLabel } from './measures.js';
import { TICKS_PER_QUARTER, tempoText } from './ticks.js';

/**
 * Writes `records` (each with `measure`, `position` in ticks, `tempoValue`)
 * into `part`, whose measures `walk` describes. `text`, when given, shows on
 * the first mark; every other mark is hidden.
 */
export function writeTempoRecords(part, walk, records, text, durations) {
  if (!records.length) return;
  const byMeasure = groupByMeasure(records);
  for (const [measure, list] of byMeasure)
    for (const record of list) record.placedAt = playablePosition(record.position, durations[measure - 1]);
  const factor = divisionsFactor(part, walk, byMeasure);
  if (factor > 1n) scalePartDivisions(part, factor);
  let shownText = text || '';
  for (const [measure, list] of byMeasure) {
    const info = walk[measure - 1];
    const divisions = BigInt(info.divisions) * factor;
    const end = (BigInt(info.end) * divisions) / BigInt(info.unit);
    const inDivisions = (ticks) => (BigInt(ticks) * divisions) / BigInt(TICKS_PER_QUARTER);
    const places = list.map((r) => ({ at: inDivisions(r.placedAt), offset: inDivisions(r.position - r.placedAt) }));
    insertMarks(info.element, list, places, end, shownText);
    shownText = '';
  }
}

// MuseScore 3.2 holds positions on a grid of 480 a quarter, rounding to the
// nearest, and drops a tempo that the rounding puts on the barline at the
// measure's end: the last tick of a measure (where "None" puts the stop
// tempo) is such a place. It ignores <offset> on a tempo, so such a mark
// stands at the last tick it can hold and an <offset> carries it to its exact
// position, which this reader and readers that honour offsets take. Every
// other mark stands at its exact position with no offset.
const READER_GRID = 480 / TICKS_PER_QUARTER;

function playablePosition(position, duration) {
  const barline = Math.round(duration * READER_GRID);
  let at = position;
  while (at > 0 && at < duration && Math.round(at * READER_GRID) >= barline) at -= 1;
  return at;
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

function denominator(numerator, divisor) {
  const g = bigGcd(numerator < 0n ? -numerator : numerator, divisor);
  return divisor / g;
}

function bigGcd(a, b) {
  while (b) [a, b] = [b, a % b];
  return a;
}

// The smallest whole factor that makes every position to be written, and
// the end of each measure that gets a mark, whole numbers of divisions.
function divisionsFactor(part, walk, byMeasure) {
  let factor = 1n;
  let largest = 1;
  for (const [measure, list] of byMeasure) {
    const info = walk[measure - 1];
    if (info.divisions === null)
      refuse(`part ${part.id} has no <divisions> before measure ${measureLabel(info.element)}, so no tempo mark can be placed there`);
    const divisions = BigInt(info.divisions);
    const needs = [denominator(BigInt(info.end) * divisions, BigInt(info.unit))];
    for (const record of list)
      for (const ticks of [record.position, record.placedAt])
        needs.push(denominator(BigInt(ticks) * divisions, BigInt(TICKS_PER_QUARTER)));
    for (const need of needs) factor = (factor / bigGcd(factor, need)) * need;
    largest = Math.max(largest, info.divisions);
  }
  if (BigInt(largest) * factor > BigInt(MAX_DIVISIONS))
    refuse(`part ${part.id}: its divisions (${largest}) cannot be made fine enough for the tempo marks' positions`);
  return factor;
}

/** Multiplies every divisions, duration and offset of the part by `factor`. */
export function scalePartDivisions(part, factor) {
  const scale = (element) => {
    const text = element.textContent.trim();
    const value = Number(text);
    if (!Number.isFinite(value)) return;
    element.textContent = /^[+-]?\d+$/.test(text) ? String(BigInt(text) * factor) : String(value * Number(factor));
  };
  for (const name of ['divisions', 'duration', 'offset'])
    for (const element of Array.from(part.element.getElementsByTagName(name))) scale(element);
  for (const note of Array.from(part.element.getElementsByTagName('note')))
    for (const name of ['attack', 'release'])
      if (note.hasAttribute(name) && Number.isFinite(Number(note.getAttribute(name))))
        note.setAttribute(name, String(Number(note.getAttribute(name)) * Number(factor)));
}

// The marks of one measure, after its last element that is not a barline.
function insertMarks(measure, records, places, end, shownText) {
  const doc = measure.ownerDocument;
  let anchor = null;
  for (let node = measure.lastChild; node; node = node.previousSibling)
    if (node.nodeType === 1 && node.nodeName !== 'barline') {
      anchor = node;
      break;
    }
  const indent = indentOf(anchor ?? measure, anchor ? '' : '  ');
  const before = anchor ? anchor.nextSibling : measure.firstChild;
  const add = (element) => {
    measure.insertBefore(doc.createTextNode(indent), before);
    measure.insertBefore(element, before);
  };
  let at = end;
  records.forEach((record, i) => {
    const move = moveElement(doc, places[i].at - at, indent);
    if (move) add(move);
    add(tempoDirection(doc, record.tempoValue, i === 0 ? shownText : '', places[i].offset, indent));
    at = places[i].at;
  });
  const back = moveElement(doc, end - at, indent);
  if (back) add(back);
}

function indentOf(node, extra) {
  const before = node.previousSibling;
  const text = before && before.nodeType === 3 && !before.nodeValue.trim() ? before.nodeValue : '\n';
  return text.replace(/^[^\n]*\n?/, '\n') + extra;
}

function element(doc, name, attributes, children, indent) {
  const node = doc.createElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  for (const child of children) {
    node.appendChild(doc.createTextNode(`${indent}  `));
    node.appendChild(typeof child === 'function' ? child(`${indent}  `) : child);
  }
  if (children.length) node.appendChild(doc.createTextNode(indent));
  return node;
}

// A <forward> for a positive distance, a <backup> for a negative one.
function moveElement(doc, distance, indent) {
  if (distance === 0n) return null;
  const duration = doc.createElement('duration');
  duration.textContent = String(distance < 0n ? -distance : distance);
  return element(doc, distance < 0n ? 'backup' : 'forward', {}, [duration], indent);
}

// A hidden mark shows one blank: MuseScore 3.2 gives every tempo it imports
// a text, "♩ = 61.874" when the direction has none (also with print-object
// "no" on a metronome, or for a bare sound), but takes this blank as the
// text, so the mark shows nothing and the layout stays as it was.
const HIDDEN_TEXT = ' ';

function tempoDirection(doc, tempoValue, shownText, offset, indent) {
  const words = doc.createElement('words');
  words.textContent = shownText || HIDDEN_TEXT;
  const sound = doc.createElement('sound');
  sound.setAttribute('tempo', tempoText(tempoValue));
  const type = (inner) => element(doc, 'direction-type', {}, [words], inner);
  const children = [type, sound];
  if (offset) {
    const shift = doc.createElement('offset');
    shift.textContent = String(offset);
    children.splice(1, 0, shift);
  }
  return element(doc, 'direction', shownText ? { placement: 'above' } : {}, children, indent);
}

/**
 * Takes the tempo away from `marks` (as the reading gives them). With
 * `dropText`, a mark's direction goes with its text; without, its text stays.
 */
export function removeTempoMarks(marks, dropText) {
  const spots = [];
  const take = (node) => {
    spots.push([previousElement(node), nextElement(node)]);
    removeWithIndent(node);
  };
  for (const mark of marks) {
    mark.sound.removeAttribute('tempo');
    const soundEmpty = !mark.sound.attributes.length && !childElements(mark.sound).length;
    if (!mark.direction) {
      if (soundEmpty) take(mark.sound);
      continue;
    }
    if (soundEmpty && mark.sound.parentNode) removeWithIndent(mark.sound);
    if (!firstChildElement(mark.direction, 'sound') && (dropText || showsNothing(mark.direction)))
      take(mark.direction);
  }
  for (const [before, after] of spots) collapseMoves(before, after);
}

function previousElement(node) {
  let at = node.previousSibling;
  while (at && at.nodeType !== 1) at = at.previousSibling;
  return at;
}

function nextElement(node) {
  let at = node.nextSibling;
  while (at && at.nodeType !== 1) at = at.nextSibling;
  return at;
}

// A direction shows nothing when each of its direction types holds only
// empty words or marks not printed.
function showsNothing(direction) {
  for (const type of childElements(direction, 'direction-type'))
    for (const child of childElements(type)) {
      const emptyWords = child.nodeName === 'words' && !child.textContent.trim();
      if (!emptyWords && child.getAttribute('print-object') !== 'no') return false;
    }
  return true;
}

const isMove = (node) => node && node.parentNode && (node.nodeName === 'backup' || node.nodeName === 'forward');

// Backups and forwards that met at a removed mark and now add up to nothing
// are removed too: the longest such stretch of the run around the removed
// mark, so that a move of the music's own next to it stays.
function collapseMoves(before, after) {
  const seed = isMove(before) ? before : isMove(after) ? after : null;
  if (!seed) return;
  let first = seed;
  while (isMove(previousElement(first))) first = previousElement(first);
  const run = [];
  for (let at = first; isMove(at); at = nextElement(at)) run.push(at);
  const values = run.map(moveValue);
  const seedAt = run.indexOf(seed);
  let best = null;
  for (let i = 0; i <= seedAt; i += 1) {
    let net = 0n;
    for (let j = i; j < run.length; j += 1) {
      if (values[j] === null) break;
      net += values[j];
      if (j >= seedAt && net === 0n && (!best || j - i > best[1] - best[0])) best = [i, j];
    }
  }
  if (best) for (const move of run.slice(best[0], best[1] + 1)) removeWithIndent(move);
}

// A plain move's signed distance; null for one that carries more than a duration.
function moveValue(move) {
  const children = childElements(move);
  if (children.length !== 1 || children[0].nodeName !== 'duration') return null;
  const text = children[0].textContent.trim();
  if (!/^\d+$/.test(text)) return null;
  return move.nodeName === 'forward' ? BigInt(text) : -BigInt(text);
}
