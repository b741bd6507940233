// Reading a zip archive that nobody vouches for. The central directory is
// found from the end-of-central-directory record (and its zip64 record when
// that one's fields run out), and nothing it says is believed before it is
// checked against the file: its entry count against its size, every entry's
// local header and data inside the file and before the directory, no two
// entries' bytes shared, names unique. An entry is inflated only when asked,
// as a stream, into no more than the size its header states, once that size
// has passed the caller's limits; its CRC-32 and size are checked after.
//
// The rest of an entry is never touched: its compressed bytes stay a view of
// the archive's own, for a writer to copy as they are.
import { Inflate } from 'fflate';

import { refuse } from '../refusals.js';
import { updateCrc32 } from './zip-crc32.js';
import { FLAG, METHOD, SATURATED, SIGNATURE, SIZE, ZIP64_EXTRA, extraBlocks } from './zip-format.js';

const MOST_COMMENT = 0xffff;
// Far more than an .mxl holds (a score, its container, a few images), and
// no more than a classic zip can count without zip64.
export const MOST_ENTRIES = 0xffff;
// Compressed bytes handed to the inflater at a time: one step inflates to at
// most about a thousand times as much, which is what may come past a limit.
const INFLATE_STEP = 1 << 14;

/** Refuses the archive as damaged, saying why. */
export function damaged(reason) {
  return refuse('bad-archive', { detail: { problem: 'damaged', reason } });
}

/** Refuses the archive past one of the caller's limits: `problem` 'entries', 'bytes' or 'ratio'. */
function pastLimit(problem, detail) {
  return refuse('too-large', { detail: { problem, ...detail } });
}

const UNITS = [['GiB', 1024 ** 3], ['MiB', 1024 ** 2], ['KiB', 1024]];

/** A size in bytes as a message says it: "512 MiB", "3.2 GiB", "900 bytes". */
export function sizeText(bytes) {
  const unit = UNITS.find(([, size]) => bytes >= size);
  if (!unit) return `${bytes} bytes`;
  const value = bytes / unit[1];
  return `${Number.isInteger(value) ? value : value.toFixed(1)} ${unit[0]}`;
}

function reader(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return {
    u16: (at) => view.getUint16(at, true),
    u32: (at) => view.getUint32(at, true),
    // Past 2^53 a value loses its low bits, but it is then far past any
    // file's end or limit, which is all it is compared with.
    u64: (at) => view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32,
  };
}

// Where the end-of-central-directory record starts: the last signature
// whose comment fits in the file, within the longest comment's reach of
// the end; -1 when there is none.
function findEnd(bytes, read) {
  const last = bytes.length - SIZE.end;
  for (let at = last; at >= 0 && at >= last - MOST_COMMENT; at -= 1)
    if (read.u32(at) === SIGNATURE.end && at + SIZE.end + read.u16(at + 20) <= bytes.length) return at;
  return -1;
}

// The directory as the classic end record states it.
function classicDirectory(bytes, read, at) {
  return {
    disk: read.u16(at + 4),
    directoryDisk: read.u16(at + 6),
    diskCount: read.u16(at + 8),
    count: read.u16(at + 10),
    size: read.u32(at + 12),
    offset: read.u32(at + 16),
    comment: bytes.subarray(at + SIZE.end, at + SIZE.end + read.u16(at + 20)),
    end: at,
  };
}

function saturates(directory) {
  return directory.count === SATURATED.short || directory.diskCount === SATURATED.short
    || directory.size === SATURATED.long || directory.offset === SATURATED.long;
}

// Whether a zip64 locator stands just before the classic end record.
function hasZip64Locator(read, classic) {
  const locator = classic.end - SIZE.locator64;
  return locator >= 0 && read.u32(locator) === SIGNATURE.locator64;
}

// The directory as the zip64 end record states it, found through the
// locator just before the classic end record.
function zip64Directory(read, classic) {
  const locator = classic.end - SIZE.locator64;
  const at = read.u64(locator + 8);
  if (read.u32(locator + 4) !== 0 || read.u32(locator + 16) > 1) damaged('it spans several disks');
  if (at + SIZE.end64 > locator || read.u32(at) !== SIGNATURE.end64) damaged('its zip64 locator points at no zip64 end record');
  return {
    disk: read.u32(at + 16),
    directoryDisk: read.u32(at + 20),
    diskCount: read.u64(at + 24),
    count: read.u64(at + 32),
    size: read.u64(at + 40),
    offset: read.u64(at + 48),
    comment: classic.comment,
    end: at,
  };
}

// The central directory's place and count, checked against the file before
// a single entry is read.
function readDirectory(bytes, read) {
  const endAt = findEnd(bytes, read);
  if (endAt < 0) damaged('it has no end-of-central-directory record');
  const classic = classicDirectory(bytes, read, endAt);
  // A saturated field says that the zip64 record holds the value only when
  // there is one (APPNOTE 4.4.1.4): without it, 0xFFFF is the count itself,
  // as Python's zipfile writes an archive of exactly 65,535 entries.
  const directory = saturates(classic) && hasZip64Locator(read, classic) ? zip64Directory(read, classic) : classic;
  const { count, size, offset } = directory;
  if (directory.disk !== 0 || directory.directoryDisk !== 0 || directory.diskCount !== count) damaged('it spans several disks');
  if (offset + size > directory.end)
    damaged(`its central directory (${size} bytes from byte ${offset}) runs past the end record that places it`);
  if (count * SIZE.central > size)
    damaged(`its central directory claims ${count} entries, but its ${size} bytes hold at most ${Math.floor(size / SIZE.central)}`);
  if (count > MOST_ENTRIES) pastLimit('entries', { count, limit: MOST_ENTRIES });
  return directory;
}

// The sizes and offset that the central header saturates, from its zip64
// extra field, in the order the format gives them.
function zip64Values(entry, extra, name) {
  const wanted = ['size', 'compressedSize', 'localOffset'].filter((key) => entry[key] === SATURATED.long);
  if (entry.diskStart === SATURATED.short) wanted.push('diskStart');
  if (!wanted.length) return;
  const block = (extraBlocks(extra) ?? []).find((b) => b.id === ZIP64_EXTRA);
  const needed = wanted.reduce((sum, key) => sum + (key === 'diskStart' ? 4 : 8), 0);
  if (!block || block.data.length < needed) damaged(`entry ${name} has no zip64 field for the sizes its header leaves to one`);
  const read = reader(block.data);
  let at = 0;
  for (const key of wanted) {
    entry[key] = key === 'diskStart' ? read.u32(at) : read.u64(at);
    at += key === 'diskStart' ? 4 : 8;
  }
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const latin1 = new TextDecoder('latin1');

// An entry's name: UTF-8 when it is (as most writers write, flagged or
// not), otherwise each byte a character.
function entryName(bytes, flags) {
  let name;
  try {
    name = utf8.decode(bytes);
  } catch {
    if (flags & FLAG.utf8) damaged('an entry\'s name is marked as UTF-8 but is not');
    name = latin1.decode(bytes);
  }
  if (!name || name.includes('\0')) damaged('an entry has an empty name, or one holding a NUL');
  return name;
}

// One central header at `at`, with its end; its data not yet placed.
function readCentralHeader(bytes, read, at, end, index) {
  if (at + SIZE.central > end || read.u32(at) !== SIGNATURE.central) damaged(`entry ${index + 1} of its central directory is missing or damaged`);
  const nameLength = read.u16(at + 28);
  const extraLength = read.u16(at + 30);
  const commentLength = read.u16(at + 32);
  const next = at + SIZE.central + nameLength + extraLength + commentLength;
  if (next > end) damaged(`entry ${index + 1} of its central directory runs past the directory's end`);
  const nameBytes = bytes.subarray(at + SIZE.central, at + SIZE.central + nameLength);
  const extra = bytes.subarray(at + SIZE.central + nameLength, at + SIZE.central + nameLength + extraLength);
  const flags = read.u16(at + 8);
  const entry = {
    name: entryName(nameBytes, flags),
    nameBytes,
    versionMadeBy: read.u16(at + 4),
    versionNeeded: read.u16(at + 6),
    flags,
    method: read.u16(at + 10),
    time: read.u16(at + 12),
    date: read.u16(at + 14),
    crc: read.u32(at + 16),
    compressedSize: read.u32(at + 20),
    size: read.u32(at + 24),
    diskStart: read.u16(at + 34),
    internal: read.u16(at + 36),
    external: read.u32(at + 38),
    localOffset: read.u32(at + 42),
    extra,
    comment: bytes.subarray(next - commentLength, next),
  };
  zip64Values(entry, extra, entry.name);
  return { entry, next };
}

// The entry's local header and data: inside the file, before the central
// directory, under the same name, its sizes those a stored entry can have.
function placeData(bytes, read, entry, directory) {
  const { name, localOffset } = entry;
  if (entry.diskStart !== 0) damaged('it spans several disks');
  if (localOffset + SIZE.local > bytes.length) damaged(`entry ${name} points past the end of the file`);
  if (read.u32(localOffset) !== SIGNATURE.local) damaged(`entry ${name} points at no local header`);
  const nameLength = read.u16(localOffset + 26);
  const extraLength = read.u16(localOffset + 28);
  const dataStart = localOffset + SIZE.local + nameLength + extraLength;
  const dataEnd = dataStart + entry.compressedSize;
  if (dataEnd > bytes.length) damaged(`entry ${name}'s data runs past the end of the file`);
  if (dataEnd > directory.offset) damaged(`entry ${name}'s data runs into the central directory`);
  const localName = bytes.subarray(localOffset + SIZE.local, localOffset + SIZE.local + nameLength);
  if (localName.length !== entry.nameBytes.length || localName.some((b, i) => b !== entry.nameBytes[i]))
    damaged(`entry ${name}'s local header names another file`);
  if (entry.method === METHOD.stored && !(entry.flags & FLAG.encrypted) && entry.compressedSize !== entry.size)
    damaged(`entry ${name} is stored, yet its sizes differ (${entry.compressedSize} and ${entry.size} bytes)`);
  entry.localExtra = bytes.subarray(localOffset + SIZE.local + nameLength, dataStart);
  entry.dataStart = dataStart;
  entry.dataEnd = dataEnd;
}

// No two entries may share a byte: each entry's local header and data end
// before the next one's header starts.
function checkApart(entries) {
  const ordered = [...entries].sort((a, b) => a.localOffset - b.localOffset);
  for (let i = 1; i < ordered.length; i += 1)
    if (ordered[i - 1].dataEnd > ordered[i].localOffset)
      damaged(`entries ${ordered[i - 1].name} and ${ordered[i].name} overlap: their bytes are the same part of the file`);
}

/**
 * The archive in `bytes`, checked: { entries (in the central directory's
 * order, each { name, nameBytes, method, flags, crc, compressedSize, size,
 * time, date, versionMadeBy, versionNeeded, internal, external, extra,
 * localExtra, comment, localOffset, dataStart, dataEnd }), byName (a Map),
 * comment }. Refuses, with the reason, an archive that is damaged or lies.
 */
export function readArchive(bytes) {
  const read = reader(bytes);
  const directory = readDirectory(bytes, read);
  const end = directory.offset + directory.size;
  const entries = [];
  const byName = new Map();
  let at = directory.offset;
  for (let index = 0; index < directory.count; index += 1) {
    const { entry, next } = readCentralHeader(bytes, read, at, end, index);
    if (byName.has(entry.name)) damaged(`two entries are named ${entry.name}`);
    placeData(bytes, read, entry, directory);
    entries.push(entry);
    byName.set(entry.name, entry);
    at = next;
  }
  if (at !== end) damaged(`its central directory holds ${end - at} bytes more than its ${directory.count} entries`);
  checkApart(entries);
  return { bytes, entries, byName, comment: directory.comment };
}

// Inflates `data` (raw deflate) into `out`, a step at a time, refusing as
// soon as it would pass out's end; gives the count of bytes it made.
function inflateInto(data, out, name) {
  let made = 0;
  const inflater = new Inflate((chunk) => {
    if (made + chunk.length > out.length) damaged(`entry ${name} inflates past the ${sizeText(out.length)} its header states`);
    out.set(chunk, made);
    made += chunk.length;
  });
  try {
    for (let at = 0; at < data.length || at === 0; at += INFLATE_STEP)
      inflater.push(data.subarray(at, at + INFLATE_STEP), at + INFLATE_STEP >= data.length);
  } catch (error) {
    // The inflater's errors carry its number for what is wrong with the
    // stream; anything else (a refusal, no memory left) is not about it.
    if (typeof error?.code !== 'number') throw error;
    damaged(`entry ${name}'s compressed data is damaged (${error.message})`);
  }
  return made;
}

/**
 * The bytes of `entry`, inflated. `limits` ({ bytes, ratio }): the most
 * bytes it may inflate to, and the most times its compressed size; `what`
 * names it in the refusal ("the score inside the .mxl (score.xml)"). Its
 * header's size is held to both before anything is inflated, and the
 * inflating to that size; then the CRC-32 must be the header's.
 */
export function entryBytes(archive, entry, limits, what) {
  const { name, size, compressedSize } = entry;
  if (entry.flags & FLAG.encrypted) damaged(`entry ${name} is encrypted`);
  if (entry.method !== METHOD.stored && entry.method !== METHOD.deflated)
    damaged(`entry ${name} is compressed by method ${entry.method}; only stored (0) and deflated (8) entries can be read`);
  if (size > limits.bytes) pastLimit('bytes', { what, limit: limits.bytes, limitText: sizeText(limits.bytes), size, sizeText: sizeText(size) });
  if (size > limits.ratio * compressedSize)
    pastLimit('ratio', { what, ratio: limits.ratio, size, sizeText: sizeText(size), compressedSize, compressedText: sizeText(compressedSize) });
  const data = archive.bytes.subarray(entry.dataStart, entry.dataEnd);
  let bytes = data;
  if (entry.method === METHOD.deflated) {
    bytes = new Uint8Array(size);
    const made = inflateInto(data, bytes, name);
    if (made !== size) damaged(`entry ${name} inflates to ${made} bytes, not the ${size} its header states`);
  }
  if (updateCrc32(0, bytes) !== entry.crc) damaged(`entry ${name}'s bytes do not match its CRC-32`);
  return bytes;
}
