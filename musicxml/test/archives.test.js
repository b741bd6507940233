// The .mxl container in-process: archives that other writers make open; each
// lie or fault of an archive is refused with its reason and code; the limits
// hold at their edge; and writing copies every entry the score does not need
// as its own compressed bytes, mimetype first and stored, the same bytes
// every time. The hostile table (hostile/archives.js) runs the worst of
// these through the command under time and memory bounds.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Zip, ZipDeflate, ZipPassThrough, inflateSync, strFromU8, strToU8, unzipSync, zipSync } from 'fflate';

import { SCORE_LIMITS, SMALL_ENTRY_LIMITS, buildContainer, openContainer, writeContainer } from '../src/archive/container.js';
import { joinPieces } from '../src/score/source-bytes.js';
import { crc32 } from '../src/archive/zip-crc32.js';
import { MOST_ENTRIES, readArchive, sizeText } from '../src/archive/zip-reader.js';
import { FIXED_TIME } from '../src/archive/zip-writer.js';
import {
  SCORE_XML,
  archive,
  containerXml,
  entryPastTheFile,
  fileOf,
  lyingEntryCount,
  namedRoot,
  overlappingEntries,
  ratioBomb,
  scoreBomb,
  scoreFiles,
  understatedScoreBomb,
  zeroBlock,
  zeroBlockSize,
} from './hostile/zip-inputs.js';

const MIMETYPE = 'application/vnd.recordare.musicxml';
const CONTAINER = containerXml('score.xml');
const NOTES = 'kept as it is, never inflated';

// A refusal's code and message, or null when the archive opens.
function refusalOf(bytes) {
  try {
    openContainer(bytes);
    return null;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
}

// The archive of scoreFiles with the score's file changed by `change`.
const withScore = (change) => {
  const files = scoreFiles();
  return archive([files[0], files[1], change(files[2])]);
};

// The archive with fields of its end record (16 bits each, by their offset
// from its start) set to other values.
function withEnd(bytes, values) {
  const copy = bytes.slice();
  for (const [offset, value] of Object.entries(values)) new DataView(copy.buffer).setUint16(copy.length - 22 + Number(offset), value, true);
  return copy;
}

// [name, the archive, the refusal's code, its message]
const REFUSALS = [
  ['a bomb in the score entry', scoreBomb, 'too-large', /^the score inside the \.mxl \(score\.xml\) inflates past 512 MiB, the limit \(its header says 3\.0 GiB\)$/],
  ['a bomb whose header understates it', understatedScoreBomb, 'bad-archive', /^the file is not a readable \.mxl \(zip\) archive: entry score\.xml inflates past the 1 MiB its header states$/],
  ['a ratio bomb just past the limit', () => ratioBomb(SCORE_LIMITS.ratio + 0.5), 'too-large', /^the score inside the \.mxl \(score\.xml\) inflates to more than 200 times its compressed size, the limit \(19\.\d MiB from 9\d\.\d KiB\)$/],
  ['a container.xml past its own limit', () => archive([fileOf('META-INF/container.xml', strToU8(CONTAINER.replace('<container>', `<container>${' '.repeat(SMALL_ENTRY_LIMITS.bytes)}`))), fileOf('score.xml', strToU8(SCORE_XML))]),
    'too-large', /^META-INF\/container\.xml inside the \.mxl inflates past 64 KiB, the limit/],
  ['entries whose bytes overlap', () => overlappingEntries(3), 'bad-archive', /entries part-1\.xml and part-2\.xml overlap: their bytes are the same part of the file$/],
  ['a zip64 count that the directory cannot hold', lyingEntryCount, 'bad-archive', /its central directory claims 1099511627776 entries, but its \d+ bytes hold at most 3$/],
  ['a count past the most entries', () => archive([...scoreFiles(), ...Array.from({ length: MOST_ENTRIES - 2 }, (_, i) => fileOf(`${i}`, new Uint8Array(0), { stored: true }))], { zip64: true }),
    'too-large', /^the \.mxl archive holds 65536 entries, past 65535, the limit$/],
  ['a local header past the end of the file', () => entryPastTheFile('header'), 'bad-archive', /entry score\.xml points past the end of the file$/],
  ['data past the end of the file', () => entryPastTheFile('data'), 'bad-archive', /entry score\.xml's data runs past the end of the file$/],
  ['an offset to no local header', () => withScore((f) => ({ ...f, central: { offset: 1 } })), 'bad-archive', /entry score\.xml points at no local header$/],
  ['a local header of another name', () => withScore((f) => ({ ...f, central: { name: 'other.xml' } })), 'bad-archive', /entry other\.xml's local header names another file$/],
  ['two entries of one name', () => archive([...scoreFiles(), fileOf('score.xml', strToU8(SCORE_XML))]), 'bad-archive', /two entries are named score\.xml$/],
  ['a wrong CRC-32', () => withScore((f) => ({ ...f, central: { crc: f.crc ^ 1 } })), 'bad-archive', /entry score\.xml's bytes do not match its CRC-32$/],
  ['a size larger than the data inflates to', () => withScore((f) => ({ ...f, central: { size: f.size + 10 } })), 'bad-archive', /entry score\.xml inflates to 979 bytes, not the 989 its header states$/],
  ['a truncated deflate stream', () => withScore((f) => ({ ...f, data: f.data.subarray(0, 40), compressedSize: 40 })), 'bad-archive', /entry score\.xml's compressed data is damaged \(unexpected EOF\)$/],
  ['a stored entry of two sizes', () => withScore(() => ({ ...fileOf('score.xml', strToU8(SCORE_XML), { stored: true }), central: { size: 5 } })), 'bad-archive', /entry score\.xml is stored, yet its sizes differ \(979 and 5 bytes\)$/],
  ['a method that cannot be read', () => withScore((f) => ({ ...f, method: 12 })), 'bad-archive', /entry score\.xml is compressed by method 12; only stored \(0\) and deflated \(8\) entries can be read$/],
  ['an encrypted score', () => withScore((f) => ({ ...f, flags: 0x801 })), 'bad-archive', /entry score\.xml is encrypted$/],
  ['a name marked UTF-8 that is not', () => archive([...scoreFiles(), { ...fileOf('x', new Uint8Array(0), { stored: true }), nameBytes: Uint8Array.of(0xff) }]), 'bad-archive', /an entry's name is marked as UTF-8 but is not$/],
  ['no end record', () => scoreBomb().subarray(0, 1000), 'bad-archive', /^the file is not a readable \.mxl \(zip\) archive: it has no end-of-central-directory record$/],
  ['several disks', () => withEnd(namedRoot('score.xml'), { 4: 1 }), 'bad-archive', /it spans several disks$/],
  ['a directory of more bytes than its entries', () => withEnd(namedRoot('score.xml'), { 8: 2, 10: 2 }), 'bad-archive', /its central directory holds \d+ bytes more than its 2 entries$/],
  ['a count of more entries than the directory holds', () => archive([...scoreFiles(), fileOf('x'.repeat(60), new Uint8Array(0), { stored: true })], { count: 5 }), 'bad-archive', /entry 5 of its central directory is missing or damaged$/],
  ['no container.xml', () => archive([fileOf('score.xml', strToU8(SCORE_XML))]), 'bad-archive', /^the \.mxl archive has no META-INF\/container\.xml, which names the score inside it$/],
  ['__proto__ named but absent', () => namedRoot('__proto__', { present: false }), 'bad-archive', /^the \.mxl archive has no __proto__, the root file that META-INF\/container\.xml names$/],
  ['constructor named but absent', () => namedRoot('constructor', { present: false }), 'bad-archive', /^the \.mxl archive has no constructor, the root file/],
];

for (const [name, make, code, message] of REFUSALS) {
  test(`an .mxl refused: ${name}`, () => {
    const refusal = refusalOf(make());
    assert.ok(refusal, 'it opened');
    assert.equal(refusal.code, code, refusal.message);
    assert.match(refusal.message, message);
  });
}

test('the ratio limit: half a step under it opens, half a step past it is refused', () => {
  for (const [ratio, opens] of [[SCORE_LIMITS.ratio - 0.5, true], [SCORE_LIMITS.ratio + 0.5, false]]) {
    const bytes = ratioBomb(ratio);
    const entry = readArchive(bytes).byName.get('score.xml');
    assert.ok(Math.abs(entry.size / entry.compressedSize - ratio) < 0.01, `the archive's ratio is ${ratio}`);
    assert.equal(refusalOf(bytes) === null, opens, `ratio ${ratio}`);
  }
});

// Archives of the same entries as other writers make them: names, order,
// and what each flag or field can be.
function fflateStreamed(files) {
  const chunks = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    chunks.push(chunk);
  });
  for (const [name, bytes, stored] of files) {
    const file = stored ? new ZipPassThrough(name) : new ZipDeflate(name, { level: 9 });
    zip.add(file);
    file.push(bytes, true);
  }
  zip.end();
  return joinPieces(chunks);
}

const ENTRIES = [['mimetype', strToU8(MIMETYPE), true], ['META-INF/container.xml', strToU8(CONTAINER), false], ['score.xml', strToU8(SCORE_XML), false], ['extra/notes.txt', strToU8(NOTES), false], ['extra/image.png', Uint8Array.from({ length: 300 }, (_, i) => (i * 7) & 0xff), true]];
const fflateFiles = (options) => Object.fromEntries(ENTRIES.map(([name, bytes, stored]) => [name, [bytes, { level: stored ? 0 : 6, ...options(name) }]]));

const WRITERS = [
  ['fflate, all at once', () => zipSync(fflateFiles(() => ({})))],
  ['fflate, with extra fields and comments', () => zipSync(fflateFiles((name) => ({ extra: { 0x5455: Uint8Array.of(1, 2, 3, 4, 5) }, comment: `about ${name}` })))],
  ['fflate, streamed: sizes in data descriptors', () => fflateStreamed(ENTRIES)],
  ['the mimetype deflated and not first', () => zipSync({ 'score.xml': strToU8(SCORE_XML), mimetype: strToU8(MIMETYPE), 'META-INF/container.xml': strToU8(CONTAINER), 'extra/notes.txt': strToU8(NOTES) })],
];

test('archives that other writers make open, and their score is its bytes', () => {
  for (const [name, make] of WRITERS) {
    const bytes = make();
    const container = openContainer(bytes);
    assert.equal(container.rootPath, 'score.xml', name);
    assert.equal(strFromU8(container.rootBytes), SCORE_XML, name);
    assert.deepEqual(readArchive(bytes).entries.map((e) => e.name), Object.keys(unzipSync(bytes)), name);
  }
});

// An entry's fields that a copy keeps, its compressed bytes among them.
function kept(archive, name) {
  const entry = archive.byName.get(name);
  const { method, crc, size, compressedSize, time, date, external, internal, versionMadeBy, comment, extra, localExtra } = entry;
  return { method, crc, size, compressedSize, time, date, external, internal, versionMadeBy, comment, extra, localExtra, data: archive.bytes.subarray(entry.dataStart, entry.dataEnd) };
}

const NEW_SCORE = SCORE_XML.replace('Moderato', 'Allegro');

test('writing an .mxl again: mimetype first and stored, the score new, every other entry its own compressed bytes', () => {
  for (const [name, make] of WRITERS) {
    const input = make();
    const container = openContainer(input);
    const pieces = writeContainer(container, strToU8(NEW_SCORE));
    const output = joinPieces(pieces);
    const before = readArchive(input);
    const after = readArchive(output);
    const others = before.entries.map((e) => e.name).filter((n) => n !== 'mimetype');
    assert.deepEqual(after.entries.map((e) => e.name), ['mimetype', ...others], name);
    // Another reader reads every entry, the score's new bytes among them.
    const read = unzipSync(output);
    assert.equal(strFromU8(read.mimetype), MIMETYPE, name);
    assert.equal(strFromU8(read['score.xml']), NEW_SCORE, name);
    assert.equal(new DataView(output.buffer, output.byteOffset).getUint16(8, true), 0, `${name}: the first entry is stored`);
    assert.equal(strFromU8(output.subarray(30, 38)), 'mimetype', name);
    const score = after.byName.get('score.xml');
    assert.deepEqual([score.method, score.time, score.date], [8, FIXED_TIME.time, FIXED_TIME.date], name);
    for (const side of others.filter((n) => n !== 'score.xml')) {
      assert.deepEqual(kept(after, side), kept(before, side), `${name}: ${side}`);
      // Written from the input's own bytes, not from a copy of them.
      const entry = before.byName.get(side);
      assert.ok(pieces.some((piece) => piece.buffer === input.buffer && piece.byteOffset === input.byteOffset + entry.dataStart), `${name}: ${side} is a view of IN`);
    }
  }
});

test('an .mxl written twice, or from its score in other pieces, is the same bytes', () => {
  const container = openContainer(WRITERS[1][1]());
  const score = strToU8(NEW_SCORE.repeat(400));
  const cut = [0, 7, 9000, 70000, 150001, score.length].map((at, i, ends) => score.subarray(at, ends[i + 1] ?? at)).slice(0, -1);
  const written = [writeContainer(container, score), writeContainer(container, score), writeContainer(container, cut)].map(joinPieces);
  assert.deepEqual(written[1], written[0]);
  assert.deepEqual(written[2], written[0]);
  const built = [buildContainer('a.musicxml', score), buildContainer('a.musicxml', cut)].map(joinPieces);
  assert.deepEqual(built[1], built[0]);
});

test('a side entry of more than 4 GiB keeps its size through zip64 fields', () => {
  const huge = zeroBlock(10);
  const side = { name: 'extra/huge.bin', method: 8, crc: 0x12345678, size: 5 * 1024 ** 3, compressedSize: huge.length, data: huge };
  const input = archive([...scoreFiles(), side]);
  const output = joinPieces(writeContainer(openContainer(input), strToU8(NEW_SCORE)));
  const after = readArchive(output);
  assert.deepEqual(kept(after, side.name), kept(readArchive(input), side.name));
  assert.ok(after.byName.get(side.name).versionNeeded >= 45, 'zip64 needs version 4.5');
  assert.equal(strFromU8(unzipSync(output, { filter: (f) => f.name !== side.name })['score.xml']), NEW_SCORE);
});

test('an archive of the most entries opens, and is written back with zip64 end records', () => {
  const many = Array.from({ length: MOST_ENTRIES - 3 }, (_, i) => fileOf(`${i}`, new Uint8Array(0), { stored: true }));
  const output = joinPieces(writeContainer(openContainer(archive([...scoreFiles(), ...many], { zip64: true })), strToU8(NEW_SCORE)));
  assert.equal(new DataView(output.buffer).getUint32(output.length - 22 - 20, true), 0x07064b50, 'a zip64 locator before the end record');
  assert.equal(readArchive(output).entries.length, MOST_ENTRIES);
  assert.equal(Object.keys(unzipSync(output)).length, MOST_ENTRIES);
});

// Python's zipfile writes 65,535 entries without zip64: the classic count
// field holds 0xFFFF, and no zip64 record follows.
test('an archive of exactly 65,535 entries without zip64, its count 0xFFFF, opens with every entry', () => {
  const many = Array.from({ length: MOST_ENTRIES - 3 }, (_, i) => fileOf(`${i}`, new Uint8Array(0), { stored: true }));
  const input = archive([...scoreFiles(), ...many], { count: MOST_ENTRIES });
  assert.equal(new DataView(input.buffer).getUint16(input.length - 22 + 10, true), 0xffff, 'the classic count saturated');
  assert.notEqual(new DataView(input.buffer).getUint32(input.length - 22 - 20, true), 0x07064b50, 'no zip64 locator');
  const opened = openContainer(input);
  assert.equal(opened.archive.entries.length, MOST_ENTRIES);
  assert.equal(strFromU8(opened.rootBytes), SCORE_XML);
});

test('a score named __proto__ is read and written under its name', () => {
  const container = openContainer(namedRoot('__proto__'));
  assert.equal(container.rootPath, '__proto__');
  assert.equal(strFromU8(container.rootBytes), SCORE_XML);
  const after = readArchive(joinPieces(writeContainer(container, strToU8(NEW_SCORE))));
  assert.deepEqual(after.entries.map((e) => e.name), ['mimetype', 'META-INF/container.xml', '__proto__']);
  assert.equal(strFromU8(openContainer(after.bytes).rootBytes), NEW_SCORE);
});

test('a new archive: mimetype first and stored, the container naming the score', () => {
  const pieces = buildContainer('Fugue "1".musicxml', [strToU8(SCORE_XML)]);
  const bytes = joinPieces(pieces);
  const read = unzipSync(bytes);
  assert.deepEqual(Object.keys(read), ['mimetype', 'META-INF/container.xml', 'Fugue "1".musicxml']);
  assert.equal(strFromU8(read.mimetype), MIMETYPE);
  assert.match(strFromU8(read['META-INF/container.xml']), /<rootfile full-path="Fugue &quot;1&quot;\.musicxml" media-type="application\/vnd\.recordare\.musicxml\+xml"\/>/);
  assert.equal(strFromU8(read['Fugue "1".musicxml']), SCORE_XML);
  assert.equal(new DataView(bytes.buffer).getUint16(8, true), 0, 'the first entry is stored');
  assert.equal(openContainer(bytes).rootPath, 'Fugue "1".musicxml');
});

test('CRC-32: known values, and the same over any cut of the bytes', () => {
  const digits = strToU8('123456789');
  for (const [bytes, crc] of [[new Uint8Array(0), 0], [strToU8('a'), 0xe8b7be43], [digits, 0xcbf43926]]) assert.equal(crc32([bytes]), crc);
  for (let cut = 0; cut <= digits.length; cut += 1) assert.equal(crc32([digits.subarray(0, cut), digits.subarray(cut)]), 0xcbf43926, `cut at ${cut}`);
});

test('sizes as messages say them', () => {
  for (const [bytes, text] of [[900, '900 bytes'], [64 * 1024, '64 KiB'], [512 * 1024 ** 2, '512 MiB'], [3.2e9, '3.0 GiB'], [1536, '1.5 KiB']]) assert.equal(sizeText(bytes), text);
});

test('the bombs\' zero block inflates to the zeros it says', () => {
  const inflated = inflateSync(zeroBlock(1000));
  assert.equal(inflated.length, zeroBlockSize(1000));
  assert.ok(inflated.every((byte) => byte === 0));
});
