// A window of a score: measures `from` to `to` alone, as a MusicXML file of
// their own, cut from the file's own bytes, so that a drawing of a long
// score can lay out any stretch of it in about the time of a short score.
// Everything before the first part is kept (the part list above all); each
// part keeps its start tag and the window's measures, and its first measure
// opens with the attributes in force there, as the measures before it left
// them: divisions, key, time, staves, part symbol, instruments, each staff's
// clef and staff details, transposition. The measure's own attributes come
// after them, so they still win.
import { settleScore } from './document.js';
import { decodeAscii, encodeText } from './source-bytes.js';

// The attributes carried, in the order MusicXML wants them inside <attributes>.
const CARRIED = ['divisions', 'key', 'time', 'staves', 'part-symbol', 'instruments', 'clef', 'staff-details', 'transpose'];
const CARRIED_SET = new Set(CARRIED);

// The attributes in force at the start of a measure, per source and part:
// snapshots taken at the windows asked for so far, so that the next window
// reads only the measures between the nearest snapshot and its own start.
const inForce = new WeakMap();

/**
 * The pieces of the window of measures `from` to `to` (indexes from 1, in
 * score order) as a MusicXML file in the score's encoding. A window outside
 * the score's measures is the caller's fault, and throws a RangeError.
 */
export function windowPieces(score, from, to) {
  settleScore(score);
  const count = score.measures.length;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from < 1 || to > count || from > to)
    throw new RangeError(`scoreBytes: no window from measure ${from} to ${to} in a score of measures 1 to ${count}`);
  const { source } = score;
  const { bytes, encoding, lineEnd } = source;
  const pieces = [bytes.subarray(0, score.parts[0].start)];
  for (const part of score.parts) {
    const first = part.walk[from - 1];
    // The part's start tag and what precedes its first measure, then the
    // window's first measure's own start tag.
    if (from === 1) pieces.push(bytes.subarray(part.start, first.openEnd));
    else pieces.push(bytes.subarray(part.start, source.tagStart(part.walk[0].openEnd)), bytes.subarray(source.tagStart(first.openEnd), first.openEnd));
    const carried = attributesText(attributesInForce(source, part, from));
    if (carried) pieces.push(encodeText(carried, encoding));
    pieces.push(bytes.subarray(first.openEnd, part.walk[to - 1].closeEnd), encodeText(`${lineEnd}</part>${lineEnd}`, encoding));
  }
  pieces.push(encodeText(`</score-partwise>${lineEnd}`, encoding));
  return pieces;
}

// The last of each carried attribute in the part's measures before
// measure `from`: Map kind → Map staff number ('' for all) → its text.
function attributesInForce(source, part, from) {
  let partSnapshots = inForce.get(source);
  if (!partSnapshots) inForce.set(source, (partSnapshots = new Map()));
  const snapshots = partSnapshots.get(part.index) ?? [{ before: 1, state: new Map() }];
  partSnapshots.set(part.index, snapshots);
  const nearest = snapshots.filter((s) => s.before <= from).reduce((a, b) => (b.before > a.before ? b : a));
  if (nearest.before === from) return nearest.state;
  const state = copyState(nearest.state);
  const start = nearest.before === 1 ? source.tagStart(part.walk[0].openEnd) : part.walk[nearest.before - 2].closeEnd;
  for (const block of attributeBlocks(source, start, part.walk[from - 2].closeEnd)) takeAttributes(state, block);
  snapshots.push({ before: from, state });
  return state;
}

function copyState(state) {
  return new Map([...state].map(([kind, staves]) => [kind, new Map(staves)]));
}

// The text of every <attributes> element between two bytes. A UTF-8 file is
// searched as one byte a character, where a character's place is its
// byte's (the ASCII decoding makes one character of every byte), and only
// the elements found are decoded as UTF-8.
function* attributeBlocks(source, start, end) {
  if (source.unit === 2) {
    yield* blocksIn(source.textOf(start, end));
    return;
  }
  const bytes = decodeAscii(source.bytes.subarray(start, end));
  const pattern = /<attributes\b[^>]*>[\s\S]*?<\/attributes>/g;
  for (let found = pattern.exec(bytes); found; found = pattern.exec(bytes))
    yield source.textOf(start + found.index, start + found.index + found[0].length);
}

function* blocksIn(text) {
  for (const found of text.matchAll(/<attributes\b[^>]*>[\s\S]*?<\/attributes>/g)) yield found[0];
}

// One <attributes> element's carried children into the state: a child with
// a number holds for that staff, one without for every staff.
function takeAttributes(state, block) {
  const inner = block.slice(block.indexOf('>') + 1, block.lastIndexOf('</attributes>'));
  for (const child of inner.matchAll(/<([A-Za-z][\w.-]*)\b([^>]*?)(?:\/>|>[\s\S]*?<\/\1\s*>)/g)) {
    const kind = child[1];
    if (!CARRIED_SET.has(kind)) continue;
    const number = /\bnumber\s*=\s*["']([^"']*)["']/.exec(child[2])?.[1] ?? '';
    if (!state.has(kind) || number === '') state.set(kind, new Map());
    state.get(kind).set(number, child[0]);
  }
}

// The state as one <attributes> element, or '' when nothing is in force.
function attributesText(state) {
  const children = CARRIED.flatMap((kind) => [...(state.get(kind) ?? new Map()).values()]);
  return children.length ? `<attributes>${children.join('')}</attributes>` : '';
}
