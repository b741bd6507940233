// Writing a zip archive as a list of pieces, never as one array: each
// entry's local header, then its compressed bytes as they are given (a view
// of another archive's own bytes, or a deflate stream made here), then the
// central directory and its end. Zip64 fields appear only where a size, an
// offset or the count does not fit in the classic ones.
import { Deflate } from 'fflate';

import { crc32 } from './zip-crc32.js';
import { FLAG, METHOD, SATURATED, SIGNATURE, SIZE, ZIP64_EXTRA, extraBlocks } from './zip-format.js';

// Midnight, 1 January 1980 (the earliest time a zip can say), for every
// entry made here: two writes of the same score are the same bytes.
export const FIXED_TIME = { time: 0, date: (1 << 5) | 1 };
const VERSION = { deflate: 20, zip64: 45 };
const DEFLATE_LEVEL = 6;
// The deflater is handed the bytes in steps of this size, whatever pieces
// they come in, so that what it makes depends on the bytes alone.
const DEFLATE_STEP = 1 << 16;
const MOST_EXTRA = 0xffff;
const EMPTY = new Uint8Array(0);

function lengthOf(pieces) {
  return pieces.reduce((sum, piece) => sum + piece.length, 0);
}

function writer(length) {
  const bytes = new Uint8Array(length);
  const view = new DataView(bytes.buffer);
  let at = 0;
  const put = {
    u16(value) { view.setUint16(at, value, true); at += 2; return put; },
    u32(value) { view.setUint32(at, value, true); at += 4; return put; },
    u64(value) { view.setUint32(at, value % 2 ** 32, true); view.setUint32(at + 4, Math.floor(value / 2 ** 32), true); at += 8; return put; },
    bytes(value) { bytes.set(value, at); at += value.length; return put; },
    done: () => bytes,
  };
  return put;
}

// The deflate stream of `pieces`, in pieces.
function deflatedPieces(pieces) {
  const out = [];
  const deflater = new Deflate({ level: DEFLATE_LEVEL }, (chunk) => out.push(chunk));
  const step = new Uint8Array(DEFLATE_STEP);
  let filled = 0;
  for (const piece of pieces) {
    for (let at = 0; at < piece.length;) {
      const count = Math.min(piece.length - at, DEFLATE_STEP - filled);
      step.set(piece.subarray(at, at + count), filled);
      filled += count;
      at += count;
      // The deflater copies what it is handed, so the step is used again.
      if (filled === DEFLATE_STEP) {
        deflater.push(step, false);
        filled = 0;
      }
    }
  }
  deflater.push(step.subarray(0, filled), true);
  return out;
}

/**
 * An entry made here from `pieces` (its bytes), deflated, or stored when
 * `stored`; dated FIXED_TIME. `like`, an entry read from an archive that it
 * stands in for, lends it what says nothing of its bytes: its system and
 * attributes, its comment, its name's UTF-8 flag.
 */
export function newEntry(nameBytes, pieces, { stored = false, like = null } = {}) {
  const data = stored ? pieces : deflatedPieces(pieces);
  const utf8 = nameBytes.some((byte) => byte >= 0x80) ? FLAG.utf8 : 0;
  return {
    nameBytes,
    versionMadeBy: like ? like.versionMadeBy : VERSION.deflate,
    versionNeeded: VERSION.deflate,
    flags: like ? like.flags & FLAG.utf8 : utf8,
    method: stored ? METHOD.stored : METHOD.deflated,
    ...FIXED_TIME,
    crc: crc32(pieces),
    compressedSize: lengthOf(data),
    size: lengthOf(pieces),
    localExtra: EMPTY,
    extra: EMPTY,
    comment: like ? like.comment : EMPTY,
    internal: like ? like.internal : 0,
    external: like ? like.external : 0,
    data,
  };
}

// An extra field without its zip64 block, which the writer makes anew when
// it needs one; a field whose blocks do not add up is dropped whole.
function withoutZip64(extra) {
  const blocks = extraBlocks(extra);
  if (!blocks) return EMPTY;
  if (!blocks.some((block) => block.id === ZIP64_EXTRA)) return extra;
  const kept = blocks.filter((block) => block.id !== ZIP64_EXTRA);
  const put = writer(lengthOf(kept.map((block) => block.data)) + 4 * kept.length);
  for (const block of kept) put.u16(block.id).u16(block.data.length).bytes(block.data);
  return put.done();
}

/**
 * The entry of a read archive (zip-reader.js) copied as it is: its
 * compressed bytes (a view of the archive's, not a copy) and its headers'
 * name, method, CRC-32, sizes, times, attributes, extra fields and comment.
 * Its sizes go into its local header, with no data descriptor after it.
 */
export function copiedEntry(archive, entry) {
  return {
    nameBytes: entry.nameBytes,
    versionMadeBy: entry.versionMadeBy,
    versionNeeded: entry.versionNeeded,
    flags: entry.flags & ~FLAG.descriptor,
    method: entry.method,
    time: entry.time,
    date: entry.date,
    crc: entry.crc,
    compressedSize: entry.compressedSize,
    size: entry.size,
    localExtra: withoutZip64(entry.localExtra),
    extra: withoutZip64(entry.extra),
    comment: entry.comment,
    internal: entry.internal,
    external: entry.external,
    data: [archive.bytes.subarray(entry.dataStart, entry.dataEnd)],
  };
}

const fits = (value) => value < SATURATED.long;

// `extra` with a zip64 block of `values` (8 bytes each) after it; the block
// alone when both would not fit in an extra field.
function withZip64(extra, values) {
  if (!values.length) return extra;
  const blockLength = 4 + 8 * values.length;
  const kept = extra.length + blockLength > MOST_EXTRA ? EMPTY : extra;
  const put = writer(kept.length + blockLength).bytes(kept).u16(ZIP64_EXTRA).u16(8 * values.length);
  for (const value of values) put.u64(value);
  return put.done();
}

// The entry's fields as its local header or its central header writes
// them: a size that does not fit saturated, and the zip64 block holding it.
// A local header's zip64 block holds both sizes; a central header's, each
// value that does not fit, in the order size, compressed size, offset.
function headerFields(entry, offset) {
  const large = !fits(entry.size) || !fits(entry.compressedSize);
  const local = large ? [entry.size, entry.compressedSize] : [];
  const central = [entry.size, entry.compressedSize, offset].filter((value) => !fits(value));
  const zip64 = large || central.length > 0;
  return {
    versionNeeded: zip64 ? Math.max(entry.versionNeeded, VERSION.zip64) : entry.versionNeeded,
    size: Math.min(entry.size, SATURATED.long),
    compressedSize: Math.min(entry.compressedSize, SATURATED.long),
    offset: Math.min(offset, SATURATED.long),
    localExtra: withZip64(entry.localExtra, local),
    extra: withZip64(entry.extra, central),
  };
}

function localHeader(entry, fields) {
  return writer(SIZE.local + entry.nameBytes.length + fields.localExtra.length)
    .u32(SIGNATURE.local).u16(fields.versionNeeded).u16(entry.flags).u16(entry.method)
    .u16(entry.time).u16(entry.date).u32(entry.crc).u32(fields.compressedSize).u32(fields.size)
    .u16(entry.nameBytes.length).u16(fields.localExtra.length)
    .bytes(entry.nameBytes).bytes(fields.localExtra)
    .done();
}

function centralHeader(entry, fields) {
  return writer(SIZE.central + entry.nameBytes.length + fields.extra.length + entry.comment.length)
    .u32(SIGNATURE.central).u16(entry.versionMadeBy).u16(fields.versionNeeded).u16(entry.flags).u16(entry.method)
    .u16(entry.time).u16(entry.date).u32(entry.crc).u32(fields.compressedSize).u32(fields.size)
    .u16(entry.nameBytes.length).u16(fields.extra.length).u16(entry.comment.length)
    .u16(0).u16(entry.internal).u32(entry.external).u32(fields.offset)
    .bytes(entry.nameBytes).bytes(fields.extra).bytes(entry.comment)
    .done();
}

// The end of the archive: a zip64 end record and its locator when the
// count, the directory's size or its offset does not fit, then the classic
// end record.
function endRecords(count, size, offset, comment) {
  const pieces = [];
  const zip64 = count >= SATURATED.short || !fits(size) || !fits(offset);
  if (zip64) {
    const at = offset + size;
    pieces.push(writer(SIZE.end64 + SIZE.locator64)
      .u32(SIGNATURE.end64).u64(SIZE.end64 - 12).u16(VERSION.zip64).u16(VERSION.zip64).u32(0).u32(0)
      .u64(count).u64(count).u64(size).u64(offset)
      .u32(SIGNATURE.locator64).u32(0).u64(at).u32(1)
      .done());
  }
  const shortCount = Math.min(count, SATURATED.short);
  pieces.push(writer(SIZE.end + comment.length)
    .u32(SIGNATURE.end).u16(0).u16(0).u16(shortCount).u16(shortCount)
    .u32(Math.min(size, SATURATED.long)).u32(Math.min(offset, SATURATED.long)).u16(comment.length)
    .bytes(comment)
    .done());
  return pieces;
}

/**
 * The archive of `entries` (as newEntry and copiedEntry give them), in
 * their order, with `comment`: a list of pieces to write one after another.
 */
export function zipPieces(entries, comment = EMPTY) {
  const pieces = [];
  const directory = [];
  let offset = 0;
  for (const entry of entries) {
    const fields = headerFields(entry, offset);
    const header = localHeader(entry, fields);
    pieces.push(header);
    for (const piece of entry.data) pieces.push(piece);
    directory.push(centralHeader(entry, fields));
    offset += header.length + entry.compressedSize;
  }
  return pieces.concat(directory, endRecords(entries.length, lengthOf(directory), offset, comment));
}
