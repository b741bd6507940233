// A score opened from its bytes: what the reader found (measures and tempo
// marks), and the way back to bytes. The bytes are never parsed into a tree
// and never written out again whole: a change is a list of edits of the
// input's own bytes, and the written file is the input's bytes spliced
// with them, in pieces. After a change, the score reads its new bytes again
// the first time anything asks for its tempo marks, so what a score object
// tells is always the document as it stands.
import { buildContainer, looksLikeZip, openContainer, writeContainer } from '../archive/container.js';
import { scoreMeasures } from './measures.js';
import { partInstruments } from './instruments.js';
import { soundingNotes } from './notes.js';
import { readScoreSource } from './reader.js';
import { encodeText, joinPieces, openSource, splice } from './source-bytes.js';

/**
 * Opens the score in `bytes` (a MusicXML file or an .mxl archive);
 * `onProgress(done, total)` hears how far the reading is; with `notes`,
 * the score also keeps the notes it sounds.
 */
export function openScoreDocument(bytes, fileName, { onProgress, notes = false } = {}) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const container = looksLikeZip(data) ? openContainer(data) : null;
  const score = {
    fileName,
    format: container ? 'mxl' : 'musicxml',
    container,
    edits: null,
    keepsNotes: notes,
    // After a change, the marks the change leaves, as the new bytes read
    // back, until something needs the bytes' places read again.
    get tempoMarks() {
      if (typeof this.reading.after === 'function') this.reading.after = this.reading.after();
      if (this.edits && !this.reading.after) settleScore(this);
      return this.reading.after ?? this.reading.tempoMarks;
    },
  };
  readInto(score, container ? container.rootBytes : data, onProgress);
  return score;
}

function readInto(score, bytes, onProgress) {
  const source = openSource(bytes);
  const what = score.container ? `${score.fileName} (${score.container.rootPath})` : score.fileName;
  const read = readScoreSource(source, what, { onProgress, notes: score.keepsNotes });
  const measures = scoreMeasures(read.parts);
  read.marks.sort((a, b) => a.measure - b.measure || a.partIndex - b.partIndex);
  for (const mark of read.marks) mark.number = measures[mark.measure - 1].number;
  score.source = source;
  score.encoding = source.encoding;
  score.version = read.version;
  score.title = read.title;
  score.parts = read.parts;
  score.scaled = read.scaled;
  score.scaledOf = null;
  score.measures = measures;
  score.written = read.written;
  score.reading = { tempoMarks: read.marks };
  score.notes = read.notes ? soundingNotes(read.notes, measures, read.dynamics) : null;
  score.instruments = read.partList ? partInstruments(read.partList, read.parts) : null;
  score.jumps = read.jumps;
}

/**
 * Takes `edits` of the score's bytes; they are written, and read, when
 * asked. `marksAfter`, the tempo marks they leave (or a function that
 * gives them, called when they are first asked for), answers for them
 * until then.
 */
export function editScore(score, edits, marksAfter = null) {
  settleScore(score);
  score.edits = edits;
  score.reading.after = marksAfter;
}

/**
 * The notes the score sounds, read when first asked for: a score opened
 * without them reads its bytes once more, now keeping them (and what its
 * parts play them on).
 */
export function notesOfScore(score) {
  if (!score.keepsNotes) {
    score.keepsNotes = true;
    if (!score.edits) readInto(score, score.source.bytes);
  }
  settleScore(score);
  return score.notes;
}

/** The instrument of each part, read with the notes when first asked for. */
export function instrumentsOfScore(score) {
  notesOfScore(score);
  return score.instruments;
}

/**
 * The numbers (divisions, durations, offsets) of the part numbered
 * `partIndex`, for scaling its divisions: the first part's are kept as the
 * score is read; another's are read again, when first asked for.
 */
export function scaledNumbers(score, partIndex) {
  if (partIndex === 0) return score.scaled;
  score.scaledOf ??= new Map();
  if (!score.scaledOf.has(partIndex)) score.scaledOf.set(partIndex, readScoreSource(score.source, score.fileName, { scaledPart: partIndex }).scaled);
  return score.scaledOf.get(partIndex);
}

/** Reads the score again from its edited bytes, when it has edits. */
export function settleScore(score) {
  if (!score.edits) return;
  const bytes = joinPieces(rootPieces(score));
  score.edits = null;
  if (score.container) score.container = { ...score.container, rootBytes: bytes };
  readInto(score, bytes);
}

/** The root MusicXML file's bytes (inside an archive, the score's own file), as pieces. */
export function rootPieces(score) {
  const { bytes, encoding } = score.source;
  return score.edits ? splice(bytes, score.edits, encoding) : [bytes];
}

/**
 * The score's file as pieces to write one after another, never one array
 * of the whole: `as` 'score' (the format it came in), 'musicxml' (its root
 * MusicXML file, without the archive an .mxl wraps around it) or 'mxl' (an
 * archive: its own again with the new root file, every other entry kept as
 * its compressed bytes, or else a new one holding the root file as
 * `rootName`).
 */
export function scoreFilePieces(score, as, rootName) {
  const pieces = rootPieces(score);
  if (as === 'musicxml' || (as === 'score' && !score.container)) return pieces;
  if (score.container) return writeContainer(score.container, pieces);
  return buildContainer(rootName, pieces);
}

/**
 * The score's first `count` measures alone, as MusicXML bytes in the
 * file's encoding: everything before its first part, and each part cut
 * after its `count`-th measure. A drawing of a long score can show its
 * first page from them long before the whole is laid out.
 */
export function openingPieces(score, count) {
  settleScore(score);
  const { bytes, encoding } = score.source;
  const last = Math.max(1, Math.min(count, score.measures.length)) - 1;
  const pieces = [];
  score.parts.forEach((part, i) => {
    const from = i === 0 ? 0 : part.start;
    pieces.push(bytes.subarray(from, part.walk[last].closeEnd), encodeText(`${score.source.lineEnd}</part>${score.source.lineEnd}`, encoding));
  });
  pieces.push(encodeText('</score-partwise>', encoding), encodeText(score.source.lineEnd, encoding));
  return pieces;
}

/**
 * A copy of the score that changes apart from it: a ramp, a removal or a
 * realization of the copy leaves the score as it was, and so the other
 * way. The bytes and what was read of them are shared, since a change
 * never alters them but makes new ones.
 */
export function copyScore(score) {
  const copy = Object.defineProperties({}, Object.getOwnPropertyDescriptors(score));
  copy.reading = { ...score.reading };
  copy.scaledOf = score.scaledOf ? new Map(score.scaledOf) : null;
  return copy;
}
