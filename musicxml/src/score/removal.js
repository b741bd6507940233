// Removing tempo marks, as edits of the file's bytes: their tempo is taken
// away. The text they show stays, unless asked for the marks to go; a
// metronome mark among that text becomes the same text as words, because
// every notation program plays a metronome mark as a tempo. A mark left
// showing nothing (such as the hidden marks a ramp writes) is removed with
// the backups and forwards that only led to it.
import { attributeSpans } from './source-bytes.js';
import { metronomeText } from './tempo-marks.js';
import { escapeAttribute, escapeText } from '../xml-text.js';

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
