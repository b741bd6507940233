// Writing tempo marks, as edits of the file's bytes: the engine's records
// become <direction>s holding a <sound tempo>, in the first part, each at
// its exact position; every other byte stays as it was.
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
//
// Removing tempo marks takes their tempo away. The text they show stays,
// unless asked for the marks to go; a metronome mark among that text
// becomes the same text as words, because every notation program plays a
// metronome mark as a tempo. A mark left showing nothing (such as the
// hidden marks written here) is removed with the backups and forwards that
// only led to it.
import { refuse } from '../refusals.js';
import { attributeSpans } from './source-bytes.js';
import { MAX_DIVISIONS } from './measures.js';
import { checkMarkText } from '../options.js';
import { metronomeText } from './tempo-marks.js';
import { TICKS_PER_QUARTER, tempoText } from '../ticks.js';

/**
 * Where `records` (each with `measure`, `position` in ticks, `tempoValue`)
 * go in `part` (the reader's first part) and how its divisions must be
 * scaled, without changing anything yet; refuses what cannot be written.
 */
export function planTempoRecords(part, records, durations, numbers = null) {
  const byMeasure = groupByMeasure(records);
  for (const [measure, list] of byMeasure) placeRecords(list, durations[measure - 1]);
  const factor = records.length ? divisionsFactor(part, byMeasure) : 1n;
  const scaling = factor > 1n && numbers ? scaleEdits(numbers.scaled, factor, numbers.source, part) : [];
  return { part, byMeasure, factor, scaling };
}

// MuseScore holds positions on a grid of 480 a quarter, rounding to the
// nearest. It drops a tempo that the rounding puts on the barline at the
// measure's end: the last tick of a measure (where "None" puts the stop
// tempo) is such a place. And of two tempi that the rounding puts on one
// grid tick, MuseScore 3.2 plays the later and 3.6 and 4.0 the earlier:
// the ramp's last record on the region's last tick and the record just
// after the region are such a pair. So a mark stands at its exact position
// unless the grid would lose it or play it in place of the next one; then
// it moves back, tick by tick, to the last place where the grid keeps it
// apart (at most a few ticks, a few thousandths of a beat).
const READER_GRID = 480 / TICKS_PER_QUARTER;
const gridTick = (ticks) => Math.round(ticks * READER_GRID);

/** The position at which a lone record at `position` of a measure of `duration` ticks is written. */
function playablePosition(position, duration) {
  const barline = gridTick(duration);
  let at = position;
  while (at > 0 && at < duration && gridTick(at) >= barline) at -= 1;
  return at;
}

// Each record's `placedAt`, from the measure's last record back, each one
// before the grid tick of the record after it. A record that cannot stand
// apart from the next (at the same position, or both within the measure's
// first ticks) is not written: the next one replaces it within a tick, as
// the last of the engine's records at one position wins.
function placeRecords(list, duration) {
  let next = null;
  let nextTick = Infinity; // the grid tick of the record after, once placed
  for (let i = list.length - 1; i >= 0; i -= 1) {
    const record = list[i];
    let at = playablePosition(record.position, duration);
    if (next !== null && next.position !== record.position) while (at > 0 && gridTick(at) >= nextTick) at -= 1;
    record.placedAt = at;
    record.unwritten = gridTick(at) >= nextTick;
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

// The smallest whole factor that makes every position to be written, and
// the end of each measure that gets a mark, whole numbers of divisions.
function divisionsFactor(part, byMeasure) {
  let factor = 1n;
  let largest = 1;
  for (const [measure, list] of byMeasure) {
    const info = part.walk[measure - 1];
    if (info.divisions === null)
      refuse(`part ${part.id} has no <divisions> before measure ${info.label}, so no tempo mark can be placed there`, { code: 'no-divisions' });
    const divisions = BigInt(info.divisions);
    const needs = [denominator(BigInt(info.end) * divisions, BigInt(info.unit))];
    for (const record of list) needs.push(denominator(BigInt(record.placedAt) * divisions, BigInt(TICKS_PER_QUARTER)));
    for (const need of needs) factor = (factor / bigGcd(factor, need)) * need;
    largest = Math.max(largest, info.divisions);
  }
  if (BigInt(largest) * factor > BigInt(MAX_DIVISIONS))
    refuse(`part ${part.id}: its divisions (${largest}) cannot be made fine enough for the tempo marks' positions`, { code: 'divisions-too-fine' });
  return factor;
}

/**
 * The edits that write the plan: the scaled numbers and, in each measure,
 * the new marks after its last element that is not a barline nor removed.
 * `text`, when given, shows on the first mark; every other mark is hidden.
 */
export function tempoPlanEdits(plan, text, source) {
  const { part, byMeasure, factor } = plan;
  const edits = [...plan.scaling];
  // A text that no XML file can hold is never written, whoever hands it in.
  let shownText = checkMarkText(text || '');
  for (const [measure, list] of byMeasure) {
    const info = part.walk[measure - 1];
    const divisions = BigInt(info.divisions) * factor;
    const end = (BigInt(info.end) * divisions) / BigInt(info.unit);
    const written = list.filter((r) => !r.unwritten);
    const places = written.map((r) => (BigInt(r.placedAt) * divisions) / BigInt(TICKS_PER_QUARTER));
    const { at, indent } = insertionPoint(info, source);
    edits.push({ start: at, end: at, text: marksMarkup(written, places, end, indent, shownText) });
    shownText = '';
  }
  return edits;
}

// After the measure's last element that stays and is not a barline, with
// that element's indentation; at the measure's start, one step in from the
// measure's own, when it holds nothing else.
function insertionPoint(info, source) {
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

// The controls that an XML 1.1 file holds only as character references
// (C0 but tab, line feed and carriage return; DEL and C1, whose U+0085 it
// would read as a line break), which a metronome's text read from one can
// hold; XML 1.0 takes them as references too, those it takes at all.
const REFERENCED = /[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/g;

function escapeText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(REFERENCED, (char) => `&#x${char.charCodeAt(0).toString(16).toUpperCase()};`);
}

function escapeAttribute(text) {
  return escapeText(text).replace(/"/g, '&quot;');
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
        refuse(`part ${part.id}: the number "${text}" at byte ${number.start} stands among other markup, so its divisions cannot be scaled for the tempo marks' positions`, { code: 'divisions-unscalable' });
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

// ---- removing tempo marks ---------------------------------------------------

/**
 * The edits that take the tempo away from `marks` (as the reader gives
 * them). With `dropText`, a mark's direction goes with its text; without,
 * its text stays. Marks their entries as removed, for the writing after.
 */
export function removalEdits(marks, dropText, source) {
  const edits = [];
  const taken = [];
  const take = (entry) => {
    entry.removed = true;
    taken.push(entry);
    edits.push(removeSpan(entry.start, entry.end, source));
  };
  for (const mark of marks) {
    const data = mark.source;
    if (data.kind === 'sound') {
      if (soundEmptied(data)) take(mark.entry);
      else edits.push(tempoAttributeEdit(data, source));
      continue;
    }
    const sound = data.sound && data.sound.attributes.tempo !== undefined ? data.sound : null;
    const soundStays = data.sound && !(sound && soundEmptied(sound));
    if (!soundStays && (dropText || showsNothing(data))) {
      take(mark.entry);
      continue;
    }
    if (sound) edits.push(soundEmptied(sound) ? removeSpan(sound.start, sound.end, source) : tempoAttributeEdit(sound, source));
    for (const type of data.types) if (type.name === 'metronome') edits.push(metronomeAsWords(type));
  }
  edits.push(...collapseAllMoves(taken, source));
  return edits;
}

function removeSpan(start, end, source) {
  return { start: source.blankBefore(start), end, text: '' };
}

// A sound with nothing left once its tempo goes.
function soundEmptied(sound) {
  return sound.children === 0 && Object.keys(sound.attributes).every((name) => name === 'tempo');
}

// The sound's tempo="..." with the blank before it, found in its start tag
// attribute by attribute, so that no other attribute's value is taken for it.
function tempoAttributeEdit(sound, source) {
  const tag = source.textOf(sound.start, sound.openEnd);
  const found = attributeSpans(tag).find((attribute) => attribute.name === 'tempo');
  const toByte = (chars) => sound.start + byteLength(tag.slice(0, chars), source);
  return { start: toByte(found.start), end: toByte(found.end), text: '' };
}


function byteLength(text, source) {
  return source.encoding === 'utf-8' ? new TextEncoder().encode(text).length : 2 * text.length;
}

// A direction shows nothing when each of its direction types holds only
// empty words or marks not printed.
function showsNothing(direction) {
  return direction.types.every((type) => (type.name === 'words' && !(type.text ?? '').trim()) || type.printObject === 'no');
}

// The attributes that a metronome mark and words both take.
const WORDS_ATTRIBUTES = ['default-x', 'default-y', 'relative-x', 'relative-y', 'font-family', 'font-style', 'font-size',
  'font-weight', 'color', 'halign', 'valign', 'justify', 'id'];

// A metronome mark as words that show the same and play nothing; one not
// printed becomes empty words.
function metronomeAsWords(metronome) {
  const hidden = metronome.printObject === 'no';
  const attributes = WORDS_ATTRIBUTES
    .filter((name) => metronome.attributes[name] !== undefined && (!hidden || name === 'id'))
    .map((name) => ` ${name}="${escapeAttribute(metronome.attributes[name])}"`)
    .join('');
  const text = hidden ? '' : escapeText(metronomeText(metronome));
  return { start: metronome.start, end: metronome.end, text: `<words${attributes}>${text}</words>` };
}

const isPlainMove = (entry) => entry.kind === 'move' && moveValue(entry) !== null;

// Backups and forwards that met at removed marks and now add up to nothing
// are removed too. A run is a stretch of plain moves with only removed
// entries between them; each removed mark seeds the move just before it
// (or, when that is no move, the one just after). In a run, the longest
// stretch around its first seed that adds up to nothing goes; then the same
// right of that stretch for the next seed, and so on, so that a move of the
// music's own next to a mark stays. Each measure is walked once, whatever
// the number of marks removed from it.
function collapseAllMoves(taken, source) {
  const byList = new Map();
  for (const entry of taken) {
    if (!byList.has(entry.list)) byList.set(entry.list, new Set());
    byList.get(entry.list).add(entry);
  }
  const edits = [];
  for (const [list, removed] of byList)
    for (const move of collapsedMoves(list, removed)) {
      move.removed = true;
      edits.push(removeSpan(move.start, move.end, source));
    }
  return edits;
}

// The moves of `list` that the removal of `removed` (entries of it) leaves
// adding up to nothing, by runs.
export function collapsedMoves(list, removed) {
  const present = list.filter((entry) => !entry.removed);
  const seeds = seedIndices(list, removed, present);
  const moves = [];
  let runStart = 0;
  let next = 0; // the first seed not yet in a run
  for (let i = 0; i <= present.length; i += 1) {
    if (i < present.length && isPlainMove(present[i])) continue;
    const runSeeds = [];
    for (; next < seeds.length && seeds[next] <= i; next += 1) if (seeds[next] < i) runSeeds.push(seeds[next] - runStart);
    if (runSeeds.length) moves.push(...zeroStretches(present.slice(runStart, i), runSeeds));
    runStart = i + 1;
  }
  return moves;
}

// For each removed entry, the place in `present` of the move it seeds:
// the present entry just before it when that is a move, else the one just
// after; ascending, each once.
function seedIndices(list, removed, present) {
  const place = new Map(present.map((entry, i) => [entry, i]));
  const after = new Array(list.length).fill(-1);
  for (let i = list.length - 1, next = -1; i >= 0; i -= 1) {
    after[i] = next;
    if (!list[i].removed) next = place.get(list[i]);
  }
  const seeds = new Set();
  let before = -1;
  for (let i = 0; i < list.length; i += 1) {
    const entry = list[i];
    if (!entry.removed) before = place.get(entry);
    else if (removed.has(entry)) {
      const seed = before >= 0 && present[before].kind === 'move' ? before : after[i] >= 0 && present[after[i]].kind === 'move' ? after[i] : -1;
      if (seed >= 0) seeds.add(seed);
    }
  }
  return [...seeds].sort((a, b) => a - b);
}

// The moves of `run` (plain moves, in order) in the longest stretch around
// each seed (indices into `run`, ascending) that adds up to nothing, each
// stretch right of the one before. With the sums before each move, P, a
// stretch from i to j adds up to nothing when P[i] = P[j + 1]; for a start
// i the longest such stretch ends at the last boundary with P[i]. Starts
// wait in a heap, longest first; one whose stretch ends before the seed is
// dead for every later seed too.
function zeroStretches(run, seeds) {
  const sums = [0n];
  for (const move of run) sums.push(sums[sums.length - 1] + moveValue(move));
  const last = new Map();
  sums.forEach((sum, boundary) => last.set(sum, boundary));
  const taken = [];
  const heap = [];
  const longer = (a, b) => a.end - a.start > b.end - b.start || (a.end - a.start === b.end - b.start && a.start < b.start);
  let cursor = 0;
  let added = 0;
  for (const seed of seeds) {
    if (seed < cursor) continue;
    for (; added <= seed; added += 1) heapPush(heap, { start: added, end: last.get(sums[added]) }, longer);
    while (heap.length && heap[0].end <= seed) heapPop(heap, longer);
    if (!heap.length) continue;
    const { start, end } = heap[0];
    taken.push(...run.slice(start, end));
    cursor = end;
    added = end;
    heap.length = 0;
  }
  return taken;
}

function heapPush(heap, item, before) {
  heap.push(item);
  for (let i = heap.length - 1; i > 0; ) {
    const parent = (i - 1) >> 1;
    if (!before(heap[i], heap[parent])) break;
    [heap[i], heap[parent]] = [heap[parent], heap[i]];
    i = parent;
  }
}

function heapPop(heap, before) {
  const top = heap[0];
  const tail = heap.pop();
  if (heap.length) {
    heap[0] = tail;
    for (let i = 0; ; ) {
      const left = 2 * i + 1;
      const right = left + 1;
      let best = i;
      if (left < heap.length && before(heap[left], heap[best])) best = left;
      if (right < heap.length && before(heap[right], heap[best])) best = right;
      if (best === i) break;
      [heap[i], heap[best]] = [heap[best], heap[i]];
      i = best;
    }
  }
  return top;
}

// A plain move's signed distance; null for one that carries more than a
// whole-number duration.
function moveValue(move) {
  const text = move.distance === null ? '' : move.distance.trim();
  if (!/^\d+$/.test(text)) return null;
  return move.forward ? BigInt(text) : -BigInt(text);
}
