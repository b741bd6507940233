// Reading a partwise score as a stream: one pass of a streaming XML parser
// (saxes) over the file's text, building only what the engine and the
// writer need:
//   - the parts and their measures (numbers, time signatures, lengths);
//   - each part's positions: divisions, notes, chords, grace notes,
//     backup and forward, so that every measure's length and every tempo
//     mark's position is exact;
//   - the tempo marks, each with the places in the bytes of what a removal
//     changes;
//   - what the score writes of its tempo in words, in any part: each
//     direction's words and dashes at its position, the fermatas, the
//     first part's barlines (their styles, repeats and endings) and where
//     the last note starts, for the reading of written tempo;
//   - in the first part, which the ramp writes into, where each measure's
//     new marks go and where every divisions, duration and offset number
//     stands, should the part's divisions have to be scaled; in every
//     other part, the place of each measure's last element, for a measure
//     whose first part is too short to hold a mark (and, when asked, that
//     part's numbers too).
// With the notes, when asked for, it also gathers what playing them needs:
// the part list's instruments and MIDI settings, and each part's dynamics.
// A measure lasts as long as its longest part really runs; a measure with
// no content at all lasts as its time signature says.
import { SaxesParser } from 'saxes';

import { refuse } from '../refusals.js';
import { MAX_DIVISIONS, MAX_POSITION, MAX_UNIT, readTime, toTicks, wholeNumber } from './measures.js';
import { keptText, releaseHeldText, watchHeldLimits } from './held-text.js';
import { directionPosition, readTempoMark } from './tempo-marks.js';
import { attributeSpans } from './source-bytes.js';
import { codePointName } from '../xml-text.js';
import { lcm } from '../ticks.js';
import { unpitchedKey } from './instruments.js';

// What saxes says of a character that XML does not allow where it stands.
const DISALLOWED = 'disallowed character';

// The parser holds every open element; a file that nests without end
// would hold them all. MusicXML itself nests a few tens deep.
export const MAX_DEPTH = 1000;

const MEASURE_DEPTH = 3;
const ITEM_DEPTH = 4;

// The sound attributes that make the score jump.
const JUMP_ATTRIBUTES = ['segno', 'coda', 'tocoda', 'dacapo', 'dalsegno', 'fine'];

// The numbers whose text the writer may have to scale, anywhere in the first part.
const SCALED = new Set(['divisions', 'duration', 'offset']);

/**
 * Reads the score from `source` (openSource's). `what` names the file in
 * a message. Gives { version, title, parts: [{ id, walk }] }: a walk has,
 * for each measure, { number, implicit, label, length, end, divisions,
 * unit, time, lastChild } and, in the first part, its `entries`; plus
 * `marks` (the tempo marks in document order), `scaled` (the numbers of
 * the part `scaledPart`, the first unless told), and `written`: { words
 * (the directions that show words or dashes, in document order),
 * fermatas, barlines, lastNote }.
 */
export function readScoreSource(source, what, { onProgress, notes = false, scaledPart = 0 } = {}) {
  const reader = scoreReader(source, notes, what, scaledPart);
  const parser = new SaxesParser({ position: true });
  reader.attach(parser);
  watchHeldLimits(parser, what);
  parser.on('error', (error) => {
    const detail = String(error.message).replace(/^\d+:\d+: /, '').replace(/\.$/, '');
    // saxes stands just past a character it refuses (one XML forbids, a
    // control character say): that one is named, as it may well show as
    // nothing, at its own column.
    if (detail === DISALLOWED) {
      const at = source.byteAt(parser.position - 1);
      const name = codePointName(source.textOf(at, at + 4).codePointAt(0));
      refuse('malformed', { detail: { file: what, line: parser.line, column: parser.column, problem: detail, characterName: name } });
    }
    refuse('malformed', { detail: { file: what, line: parser.line, column: parser.column + 1, problem: detail } });
  });
  source.feed((text) => {
    parser.write(text);
    reader.boundHeldText();
  }, onProgress);
  parser.close();
  return reader.finish();
}

function scoreReader(source, wantNotes, what, scaledPart) {
  const { byteAt, tagStart } = source;
  const result = {
    version: '1.0',
    title: '',
    parts: [],
    marks: [],
    scaled: [],
    notes: wantNotes ? [] : null,
    partList: wantNotes ? [] : null,
    dynamics: wantNotes ? [] : null,
    jumps: wantNotes ? [] : null,
    written: { words: [], fermatas: [], barlines: [], lastNote: null },
  };
  const titles = { work: null, movement: null, credit: null };
  let parser = null;
  let depth = 0;
  let rootSeen = false;
  const stack = []; // the names of the open elements

  // Text wanted of the element open at captureDepth (CDATA included). The
  // parser hears of text only while some is wanted: without a handler saxes
  // neither cuts the text out nor calls anyone, and most of a score's text
  // is the blanks between its tags.
  let capture = null;
  let captureDepth = 0;
  const onText = (text) => {
    capture = keptText(capture, text);
  };
  const startCapture = () => {
    capture = '';
    captureDepth = depth;
    parser.on('text', onText);
  };
  const endCapture = () => {
    const text = capture;
    capture = null;
    captureDepth = 0;
    parser.off('text');
    return text ?? '';
  };

  // Where the parser stands, as a byte.
  const here = () => byteAt(parser.position);

  let part = null; // the part being read
  let measure = null; // its measure being read
  let item = null; // the measure's child being read
  let scaling = null; // the first part's number being read

  function openPart(attributes) {
    const index = result.parts.length;
    part = {
      id: attributes.id || `#${index + 1}`,
      index,
      start: tagStart(here()),
      walk: [],
      unit: 1,
      divisions: null,
      time: null,
      transpose: 0,
      unpitched: false,
    };
    result.parts.push(part);
  }

  function closePart() {
    const first = result.parts[0];
    if (part.index === 0) {
      if (!part.walk.length) refuse('no-measures', { detail: { part: part.id } });
    } else if (part.walk.length !== first.walk.length) {
      refuse('uneven-parts', { detail: { part: part.id, measures: part.walk.length, firstPart: first.id, firstMeasures: first.walk.length } });
    }
    part = null;
  }

  function openMeasure(attributes) {
    const number = attributes.number ?? null;
    measure = {
      number,
      label: number === null || number === '' ? '(without a number)' : number,
      implicit: attributes.implicit === 'yes',
      position: 0,
      chordStart: 0,
      length: 0,
      openEnd: here(),
      entries: [],
      hasMark: false,
      // The parser's offsets of the last element but a barline: every
      // element passes, so two numbers, not a pair made each time.
      lastOpened: -1,
      lastClosed: -1,
    };
  }

  function closeMeasure() {
    const m = measure;
    part.walk.push({
      closeEnd: here(),
      number: m.number,
      label: m.label,
      implicit: m.implicit,
      length: m.length,
      end: m.position,
      divisions: part.divisions,
      unit: part.unit,
      time: part.time,
      openEnd: m.openEnd,
      entries: part.index === 0 || m.hasMark ? m.entries : null,
      // Where the last element but a barline stands, as the parser's
      // offsets in the text (its start tag's end, its end), which the
      // writer turns into bytes only in a measure that it writes into.
      lastChild: m.lastOpened < 0 ? null : [m.lastOpened, m.lastClosed],
    });
    measure = null;
  }

  const where = () => `part ${part.id}, measure ${measure.label}`;

  // A new divisions value: checked, and the part's unit (the least common
  // multiple of its divisions so far) grown to hold it exactly.
  function takeDivisions(text) {
    const divisions = wholeNumber(text);
    if (divisions === null || divisions < 1 || divisions > MAX_DIVISIONS)
      refuse('bad-divisions', { detail: { problem: 'out-of-range', where: where(), text: text.trim(), most: MAX_DIVISIONS } });
    const unit = lcm(part.unit, divisions);
    if (unit > MAX_UNIT)
      refuse('bad-divisions', { detail: { problem: 'no-common-unit', part: part.id, divisions, most: MAX_UNIT } });
    const grow = unit / part.unit;
    if (grow > 1) {
      measure.position *= grow;
      measure.chordStart *= grow;
      measure.length *= grow;
    }
    part.unit = unit;
    part.divisions = divisions;
  }

  // A duration in the part's unit.
  function span(name, text) {
    const value = wholeNumber(text);
    if (value === null)
      refuse('bad-duration', { detail: { problem: 'not-a-number', where: where(), element: name, text: (text ?? '').trim() } });
    if (part.divisions === null) refuse('no-divisions', { detail: { where: where() } });
    const length = value * (part.unit / part.divisions);
    if (length > MAX_POSITION) refuse('bad-duration', { detail: { problem: 'too-long', where: where(), value } });
    return length;
  }

  // An element that no removal takes: runs of them are one entry, with the
  // last one's place (where new marks go after it).
  function addSolid(start, end) {
    const list = measure.entries;
    const last = list[list.length - 1];
    if (last && last.kind === 'solid') {
      last.start = start;
      last.end = end;
    } else {
      list.push({ kind: 'solid', start, end });
    }
  }

  // ---- the measure's children -------------------------------------------

  function openItem(name, node) {
    item = { name, start: -1, duration: null, grace: false, chord: false, rest: false, fermata: false, children: 0, data: null, tone: null, opened: parser.position };
    if (wantNotes && name === 'note') item.dynamics = node.attributes.dynamics ?? null;
    if (part.index === 0 || part.index === scaledPart || name === 'direction' || name === 'sound' || name === 'backup' || name === 'forward')
      item.start = tagStart(here());
    if (name === 'direction') item.data = openDirection(item.start);
    else if (name === 'sound') item.data = openSound(node, item.start);
    else if (name === 'attributes') item.data = { divisions: null, beats: [], beatTypes: [], time: false, senza: false, transpose: null };
    else if (name === 'barline') item.data = { location: node.attributes.location ?? 'right', style: null, repeat: null, times: null, endings: [] };
    if (name === 'note' && part.index === scaledPart && (node.attributes.attack !== undefined || node.attributes.release !== undefined))
      scaleAttributes(item.start, here(), ['attack', 'release']);
  }

  function closeItem() {
    const m = measure;
    const { name } = item;
    // Only the first part's elements, and the moves and marks of every
    // part, need their place in the bytes.
    const placed = part.index === 0 || name === 'backup' || name === 'forward' || name === 'direction' || name === 'sound';
    const end = placed ? here() : -1;
    let entry = null;
    switch (name) {
      case 'attributes':
        closeAttributes(item.data);
        break;
      case 'note': {
        if (item.grace) break;
        const length = span('note', item.duration);
        const onset = item.chord ? m.chordStart : m.position;
        if (wantNotes && item.tone) keepNote(item.tone, onset, length, item.dynamics);
        if (item.fermata || !item.rest) noteWritten(onset, item.fermata, item.rest);
        if (item.chord) {
          m.length = Math.max(m.length, m.chordStart + length);
        } else {
          m.chordStart = m.position;
          m.position += length;
        }
        break;
      }
      case 'backup':
      case 'forward': {
        const length = span(name, item.duration);
        m.position = name === 'backup' ? Math.max(0, m.position - length) : m.position + length;
        m.chordStart = m.position;
        // A plain move (a duration and nothing else) can be collapsed with
        // others; its signed distance is worked out only then.
        const plain = item.children === 1 && item.duration !== null;
        entry = { kind: 'move', start: item.start, end, forward: name === 'forward', distance: plain ? item.duration : null };
        break;
      }
      case 'direction':
      case 'sound': {
        item.data.end = end;
        const mark = readTempoMark(item.data, m.position, part.divisions ?? 1, part.unit);
        if (name === 'direction') directionWritten(item.data, mark);
        if (wantNotes) {
          dynamicsWritten(item.data);
          jumpsWritten(item.data);
        }
        if (mark) {
          mark.part = part.id;
          mark.partIndex = part.index;
          mark.measure = part.walk.length + 1;
          result.marks.push(mark);
          m.hasMark = true;
          entry = { kind: 'mark', start: item.start, end, mark, list: m.entries };
          mark.entry = entry;
        }
        break;
      }
      case 'barline':
        if (part.index === 0) entry = { kind: 'barline', start: item.start, end };
        barlineWritten(item.data, item.fermata);
        break;
      default:
        break;
    }
    if (entry) m.entries.push(entry);
    else addSolid(item.start, end);
    if (name !== 'barline') {
      m.lastOpened = item.opened;
      m.lastClosed = parser.position;
    }
    if (m.position > MAX_POSITION) refuse('bad-duration', { detail: { problem: 'measure-too-long', where: where() } });
    m.length = Math.max(m.length, m.position);
    item = null;
  }

  function closeAttributes(data) {
    if (data.divisions !== null) takeDivisions(data.divisions);
    // Senza misura keeps the signature in force, as an unreadable one does.
    if (data.time && !data.senza) part.time = readTime(data.beats, data.beatTypes) ?? part.time;
    // A transposing instrument is written at one pitch and sounds at another.
    if (data.transpose) part.transpose = Math.round(data.transpose.chromatic + 12 * data.transpose.octaves);
  }

  // ---- what the score writes of its tempo in words ------------------------

  const here_ = () => ({ measure: part.walk.length + 1, partIndex: part.index, part: part.id });

  // A direction that shows words or draws dashes, with its tempo mark if it
  // holds one.
  function directionWritten(data, mark) {
    const words = data.types.filter((type) => type.name === 'words' && type.printObject !== 'no').map((type) => (type.text ?? '').trim()).filter(Boolean);
    const dashes = data.types.filter((type) => type.name === 'dashes').map((type) => ({ type: type.attributes.type ?? null, number: type.attributes.number ?? '1' }));
    if (!words.length && !dashes.length) return;
    const position = directionPosition(data, measure.position, part.divisions ?? 1, part.unit);
    result.written.words.push({ ...here_(), position, words, dashes, mark: mark ?? null });
  }

  // A note's onset: the last note's (kept as two numbers, since every note
  // passes here), and a fermata's.
  let lastMeasure = 0;
  let lastPosition = -1;
  function noteWritten(onset, fermata, rest) {
    const measureIndex = part.walk.length + 1;
    const position = toTicks(onset, part.unit);
    if (fermata) result.written.fermatas.push({ ...here_(), position });
    if (!rest && (measureIndex > lastMeasure || (measureIndex === lastMeasure && position > lastPosition))) {
      lastMeasure = measureIndex;
      lastPosition = position;
    }
  }

  // The first part's barlines: each part writes the same.
  function barlineWritten(data, fermata) {
    if (part.index === 0) result.written.barlines.push({ measure: part.walk.length + 1, ...data });
    if (fermata) result.written.fermatas.push({ ...here_(), position: toTicks(measure.position, part.unit), barline: data.location });
  }

  // ---- directions and sounds: what a tempo mark holds ---------------------

  function openDirection(start) {
    return { kind: 'direction', start, end: -1, types: [], offset: null, sound: null, current: null };
  }

  function openSound(node, start) {
    return { kind: 'sound', start, openEnd: here(), end: -1, attributes: node.attributes, children: 0, offset: null };
  }

  const parentIs = (name) => stack[stack.length - 2] === name;

  // Elements inside a direction or a standalone sound (depth 5 and below).
  function openInside(name, node) {
    const data = item.data;
    const level = depth - ITEM_DEPTH;
    if (item.name === 'sound') {
      if (level === 1) openSoundChild(data, name, node);
      return;
    }
    if (level === 1) {
      if (name === 'sound' && data.sound === null) data.sound = openSound(node, tagStart(here()));
      else if (name === 'offset' && data.offset === null) {
        data.offset = { text: null, sound: node.attributes.sound ?? null };
        startCapture();
      }
    } else if (level === 2 && parentIs('direction-type')) {
      data.current = { name, printObject: node.attributes['print-object'] ?? null, attributes: node.attributes, start: tagStart(here()), end: -1, text: null, parts: [] };
      if (name === 'words' || name === 'rehearsal' || name === 'metronome') startCapture();
    } else if (level === 2 && parentIs('sound') && data.sound) {
      openSoundChild(data.sound, name, node);
    } else if (level === 3 && data.current && data.current.name === 'metronome' && parentIs('metronome')) {
      data.current.parts.push({ name, from: capture === null ? 0 : capture.length, text: '' });
    } else if (wantNotes && level === 3 && data.current && data.current.name === 'dynamics' && parentIs('dynamics')) {
      data.current.parts.push({ name });
    }
  }

  function openSoundChild(sound, name, node) {
    sound.children += 1;
    if (name !== 'offset' || sound.offset !== null) return;
    sound.offset = { text: null, sound: node.attributes.sound ?? null };
    startCapture();
  }

  function closeInside(name) {
    const data = item.data;
    const level = depth - ITEM_DEPTH;
    if (item.name === 'sound') {
      if (level === 1 && name === 'offset' && captureDepth === depth) data.offset.text = endCapture();
      return;
    }
    if (level === 1) {
      if (name === 'offset' && captureDepth === depth) data.offset.text = endCapture();
      else if (name === 'sound' && data.sound && data.sound.end < 0) data.sound.end = here();
    } else if (level === 2 && parentIs('direction-type') && data.current) {
      const current = data.current;
      current.end = here();
      if (captureDepth === depth) current.text = endCapture();
      data.types.push(current);
      data.current = null;
    } else if (level === 2 && parentIs('sound') && data.sound && name === 'offset' && captureDepth === depth) {
      data.sound.offset.text = endCapture();
    } else if (level === 3 && data.current && data.current.name === 'metronome' && parentIs('metronome')) {
      const last = data.current.parts[data.current.parts.length - 1];
      if (last && capture !== null) last.text = capture.slice(last.from).trim();
    }
  }

  // ---- the first part's numbers, for scaling its divisions -----------------

  function scaleAttributes(start, end, names) {
    const text = source.textOf(start, end);
    const bytes = (chars) => (source.encoding === 'utf-8' ? new TextEncoder().encode(chars).length : 2 * chars.length);
    for (const attribute of attributeSpans(text)) {
      if (!names.includes(attribute.name)) continue;
      const valueAt = attribute.end - 1 - attribute.value.length;
      const first = start + bytes(text.slice(0, valueAt));
      result.scaled.push({ start: first, end: first + bytes(attribute.value), text: attribute.value, raw: true });
    }
  }

  // ---- events ------------------------------------------------------------

  function onOpen(node) {
    depth += 1;
    if (depth > MAX_DEPTH)
      refuse('too-deep', { detail: { most: MAX_DEPTH, line: parser.line } });
    const { name } = node;
    stack.push(name);
    if (depth === 1) {
      openRoot(node);
      return;
    }
    if (depth === 2) {
      if (name === 'part') openPart(node.attributes);
      else if (name === 'movement-title' && titles.movement === null) startCapture();
      else if (name === 'credit') titles.current = { type: null, words: null };
      return;
    }
    if (part === null) {
      if (wantNotes && stack[1] === 'part-list') openPartListChild(name, node);
      else if (depth === 3 && stack[1] === 'work' && name === 'work-title' && titles.work === null) startCapture();
      else if (depth === 3 && stack[1] === 'credit' && (name === 'credit-type' || name === 'credit-words')) startCapture();
      return;
    }
    if (depth === MEASURE_DEPTH) {
      if (name === 'measure') openMeasure(node.attributes);
      return;
    }
    if (measure === null) return;
    if (depth === ITEM_DEPTH) {
      openItem(name, node);
    } else if (item !== null) {
      if (depth === ITEM_DEPTH + 1) openItemChild(name, node);
      else if (wantNotes && item.name === 'note' && depth === ITEM_DEPTH + 2 && (stack[ITEM_DEPTH] === 'pitch' || stack[ITEM_DEPTH] === 'unpitched')) startCapture();
      else if (item.name === 'attributes' && depth === ITEM_DEPTH + 2 && stack[ITEM_DEPTH] === 'time') openTimeChild(name);
      else if (item.name === 'attributes' && depth === ITEM_DEPTH + 2 && stack[ITEM_DEPTH] === 'transpose' && item.data.transpose) startCapture();
      if (name === 'fermata' && ((item.name === 'note' && depth === ITEM_DEPTH + 2 && stack[ITEM_DEPTH] === 'notations') || (item.name === 'barline' && depth === ITEM_DEPTH + 1))) item.fermata = true;
      if (item.name === 'direction' || item.name === 'sound') openInside(name, node);
    }
    if (part.index === scaledPart && SCALED.has(name)) {
      scaling = { start: here(), depth };
      if (capture === null) startCapture();
      else scaling.shared = true;
    }
  }

  function openItemChild(name, node) {
    item.children += 1;
    if (wantNotes && item.name === 'note') openNoteChild(name, node);
    switch (name) {
      case 'duration':
        if (item.name === 'note' || item.name === 'backup' || item.name === 'forward') if (item.duration === null) startCapture();
        break;
      case 'grace':
        if (item.name === 'note') item.grace = true;
        break;
      case 'rest':
        if (item.name === 'note') item.rest = true;
        break;
      case 'bar-style':
        if (item.name === 'barline') startCapture();
        break;
      case 'repeat':
        if (item.name === 'barline') {
          item.data.repeat = node.attributes.direction ?? null;
          item.data.times = node.attributes.times ?? null;
        }
        break;
      case 'ending':
        if (item.name === 'barline') item.data.endings.push({ number: node.attributes.number ?? '', type: node.attributes.type ?? null });
        break;
      case 'chord':
        if (item.name === 'note') item.chord = true;
        break;
      case 'divisions':
        if (item.name === 'attributes' && item.data.divisions === null) startCapture();
        break;
      case 'time':
        if (item.name === 'attributes' && !item.data.time) item.data.time = 'reading';
        break;
      case 'transpose':
        if (item.name === 'attributes' && wantNotes && item.data.transpose === null) item.data.transpose = { chromatic: 0, octaves: 0 };
        break;
      default:
        break;
    }
  }

  function openTimeChild(name) {
    const data = item.data;
    if (data.time !== 'reading') return;
    if (name === 'senza-misura') data.senza = true;
    else if (name === 'beats' || name === 'beat-type') startCapture();
  }

  function openRoot(node) {
    rootSeen = true;
    if (node.name === 'score-timewise')
      refuse('timewise');
    if (node.name !== 'score-partwise')
      refuse('not-a-score', { detail: { root: node.name } });
    result.version = node.attributes.version || '1.0';
  }

  function onClose(node) {
    const { name } = node;
    if (scaling !== null && scaling.depth === depth) closeScaled();
    if (measure !== null) {
      if (depth === ITEM_DEPTH) closeItem();
      else if (depth > ITEM_DEPTH && item !== null) {
        if (item.name === 'direction' || item.name === 'sound') closeInside(name);
        if (wantNotes && item.name === 'note') closeNoteChild(name);
        if (depth === ITEM_DEPTH + 1) closeItemChild(name);
        else if (item.name === 'attributes' && depth === ITEM_DEPTH + 2 && captureDepth === depth) {
          if (name === 'beats') item.data.beats.push(endCapture());
          else if (name === 'beat-type') item.data.beatTypes.push(endCapture());
          else if (name === 'chromatic') item.data.transpose.chromatic = Number(endCapture()) || 0;
          else if (name === 'octave-change') item.data.transpose.octaves = Number(endCapture()) || 0;
          else endCapture();
        }
      } else if (depth === MEASURE_DEPTH) closeMeasure();
    } else if (part !== null) {
      if (depth === 2) closePart();
    } else {
      if (wantNotes && stack[1] === 'part-list') closePartListChild(name);
      closeTitle(name);
    }
    stack.pop();
    depth -= 1;
  }

  // A number of the first part: its place, for scaling, and its text.
  function closeScaled() {
    const end = tagStart(here());
    const text = capture ?? '';
    if (end >= scaling.start) result.scaled.push({ start: scaling.start, end, text });
    if (!scaling.shared) endCapture();
    scaling = null;
  }

  // ---- the notes, for playing the score: only when asked for -------------

  // A note's pitch, ties, voice and staff, as its children give them.
  function openNoteChild(name, node) {
    if (!item.tone) item.tone = { step: null, alter: 0, octave: null, pitched: false, unpitched: false, instrument: null, cue: false, tieStart: false, tieStop: false, voice: null, staff: null };
    const tone = item.tone;
    if (name === 'pitch') tone.pitched = true;
    else if (name === 'unpitched') tone.unpitched = true;
    else if (name === 'instrument') tone.instrument ??= node.attributes.id ?? null;
    else if (name === 'cue') tone.cue = true;
    else if (name === 'tie') {
      if (node.attributes.type === 'start') tone.tieStart = true;
      if (node.attributes.type === 'stop') tone.tieStop = true;
    } else if ((name === 'voice' || name === 'staff') && capture === null) startCapture();
  }

  function closeNoteChild(name) {
    const tone = item.tone;
    if (!tone || captureDepth !== depth) return;
    if (depth === ITEM_DEPTH + 2 && (stack[ITEM_DEPTH] === 'pitch' || stack[ITEM_DEPTH] === 'unpitched')) {
      const text = endCapture().trim();
      if (name === 'step' || name === 'display-step') tone.step = text;
      else if (name === 'alter') tone.alter = Number(text) || 0;
      else if (name === 'octave' || name === 'display-octave') tone.octave = wholeNumber(text);
    } else if (depth === ITEM_DEPTH + 1 && (name === 'voice' || name === 'staff')) {
      tone[name] = endCapture().trim();
    }
  }

  const STEP_SEMITONES = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };

  // A sounding note (pitched or unpitched, not a cue) of the measure being
  // read, its onset and length in ticks, its pitch as a MIDI note number:
  // an unpitched note's is its instrument's MIDI key, else the pitch of
  // where it is written on the staff. `dynamics` is its own loudness, as a
  // percentage of forte, if it says one.
  function keepNote(tone, onset, length, dynamics) {
    if (!(tone.pitched || tone.unpitched) || tone.cue) return;
    const written = tone.step in STEP_SEMITONES && tone.octave !== null ? 12 * (tone.octave + 1) + STEP_SEMITONES[tone.step] + Math.round(tone.alter) : null;
    const pitch = tone.unpitched ? (unpitchedKey(result.partList, part.id, tone.instrument) ?? written) : written === null ? null : written + part.transpose;
    if (pitch === null) return;
    if (tone.unpitched) part.unpitched = true;
    result.notes.push({
      part: part.index,
      measure: part.walk.length + 1,
      onset: toTicks(onset, part.unit),
      duration: toTicks(onset + length, part.unit) - toTicks(onset, part.unit),
      pitch,
      dynamics,
      tieStart: tone.tieStart,
      tieStop: tone.tieStop,
      voice: tone.voice,
      staff: tone.staff,
    });
  }

  // ---- the part list's instruments: only with the notes ------------------

  // What a <midi-instrument> says, each as written.
  const MIDI_FIELDS = new Set(['midi-channel', 'midi-program', 'volume', 'pan', 'midi-unpitched']);

  // Inside <part-list>: each <score-part>, its name, its <score-instrument>s
  // and its <midi-instrument>s.
  function openPartListChild(name, node) {
    const list = result.partList;
    const current = list[list.length - 1];
    if (depth === 3 && name === 'score-part') list.push({ id: node.attributes.id ?? '', name: '', instruments: [], midi: [] });
    if (!current || depth === 3 || stack[2] !== 'score-part' || capture !== null) return;
    if (depth === 4 && name === 'part-name') startCapture();
    else if (depth === 4 && name === 'score-instrument') current.instruments.push({ id: node.attributes.id ?? '', name: '' });
    else if (depth === 4 && name === 'midi-instrument') current.midi.push({ id: node.attributes.id ?? '' });
    else if (depth === 5 && stack[3] === 'score-instrument' && name === 'instrument-name') startCapture();
    else if (depth === 5 && stack[3] === 'midi-instrument' && MIDI_FIELDS.has(name)) startCapture();
  }

  function closePartListChild(name) {
    if (captureDepth !== depth) return;
    const current = result.partList[result.partList.length - 1];
    const text = endCapture().trim();
    if (depth === 4) current.name = text;
    else if (stack[3] === 'score-instrument') current.instruments[current.instruments.length - 1].name = text;
    else current.midi[current.midi.length - 1][name] = text;
  }

  // ---- the dynamics, for the notes' loudness: only with the notes ---------

  // A direction's dynamics marks and its sound's dynamics (a percentage of
  // forte), or a standalone sound's, at the place it takes effect.
  function dynamicsWritten(data) {
    const sound = data.kind === 'sound' ? data : data.sound;
    const percent = sound ? sound.attributes.dynamics ?? null : null;
    const marks = data.kind === 'direction' ? data.types.filter((type) => type.name === 'dynamics').flatMap((type) => type.parts.map((mark) => mark.name)) : [];
    if (percent === null && !marks.length) return;
    const position = directionPosition(data, measure.position, part.divisions ?? 1, part.unit);
    result.dynamics.push({ part: part.index, measure: part.walk.length + 1, position, percent, marks });
  }

  // ---- the jumps, for the order of play: only with the notes ---------------

  // A sound's segno, coda, to coda, da capo, dal segno and fine, in its measure.
  function jumpsWritten(data) {
    const sound = data.kind === 'sound' ? data : data.sound;
    if (!sound) return;
    const found = JUMP_ATTRIBUTES.filter((name) => sound.attributes[name] !== undefined);
    if (found.length) result.jumps.push({ measure: part.walk.length + 1, ...Object.fromEntries(found.map((name) => [name, sound.attributes[name]])) });
  }

  function closeItemChild(name) {
    if (name === 'time' && item.name === 'attributes' && item.data.time === 'reading') item.data.time = 'done';
    if (captureDepth !== depth) return;
    if (name === 'duration' && (item.name === 'note' || item.name === 'backup' || item.name === 'forward')) item.duration = endCapture();
    else if (name === 'divisions' && item.name === 'attributes') item.data.divisions = endCapture();
    else if (name === 'bar-style' && item.name === 'barline') item.data.style = endCapture().trim();
  }

  function closeTitle(name) {
    if (captureDepth !== depth) return;
    if (depth === 2 && name === 'movement-title') titles.movement = endCapture().trim();
    else if (depth === 3 && name === 'work-title') titles.work = endCapture().trim();
    else if (depth === 3 && titles.current) {
      const text = endCapture().trim();
      if (name === 'credit-type' && titles.current.type === null) titles.current.type = text;
      if (name === 'credit-words' && titles.current.words === null) titles.current.words = text;
    }
    if (depth === 2 && name === 'credit' && titles.current) {
      if (titles.current.type === 'title' && titles.credit === null) titles.credit = titles.current.words ?? '';
      titles.current = null;
    }
  }

  return {
    attach(saxes) {
      parser = saxes;
      saxes.on('opentag', onOpen);
      saxes.on('closetag', onClose);
      saxes.on('cdata', (text) => {
        if (capture !== null) capture = keptText(capture, text);
      });
    },
    // After each chunk, the text the parser holds goes to the capture,
    // bounded, or nowhere when nothing wants it (held-text.js).
    boundHeldText() {
      releaseHeldText(parser, (text) => {
        if (capture !== null) capture = keptText(capture, text);
      }, what);
    },
    finish() {
      if (!rootSeen || !result.parts.length) refuse('no-parts');
      if (lastMeasure) result.written.lastNote = { measure: lastMeasure, position: lastPosition };
      result.title = titles.work || titles.movement || titles.credit || '';
      return result;
    },
  };
}
