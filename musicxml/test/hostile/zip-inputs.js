// Hostile .mxl archives, made at test time: each generator gives the bytes
// of one archive as a Uint8Array. Nothing here touches a file or needs Node,
// so the page's tests can make the same archives in a browser.
//
// The bombs inflate to a run of zeros from a deflate block made by hand: a
// literal zero, then lengths of 258 at a distance of 1, each length and its
// distance a 1-bit code, so that every byte of the stream makes 1,032 bytes
// and a few MB make gigabytes without anything being compressed here.
import { deflateSync } from 'fflate';

import { SCORE_LIMITS } from '../../src/archive/container.js';
import { joinPieces as join } from '../../src/score/source-bytes.js';
import { crc32 } from '../../src/archive/zip-crc32.js';

const encoder = new TextEncoder();
const bytesOf = (text) => encoder.encode(text);

function measure(number, inside = '') {
  return `<measure number="${number}">${inside}<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure>`;
}

/** A small score of four measures of 4/4 with one tempo mark: what a ramp can work on. */
export const SCORE_XML = `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="4.0"><work><work-title>Archive</work-title></work>
<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1">${measure(1, '<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes><direction placement="above"><direction-type><words>Moderato</words></direction-type><sound tempo="100"/></direction>')}${measure(2)}${measure(3)}${measure(4)}</part>
</score-partwise>
`;

/** The arguments of a ramp over the score's first two measures, from IN to OUT. */
export const RAMP_ARGS = ['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90', '--quiet'];

/** META-INF/container.xml naming `rootPath` as the score. */
export function containerXml(rootPath) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<container><rootfiles><rootfile full-path="${rootPath}" media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>
`;
}

// Little-endian fields, written into a new array.
function fields(list) {
  const length = list.reduce((sum, [width, value]) => sum + (width === 'bytes' ? value.length : width), 0);
  const bytes = new Uint8Array(length);
  const view = new DataView(bytes.buffer);
  let at = 0;
  for (const [width, value] of list) {
    if (width === 'bytes') bytes.set(value, at);
    else if (width === 2) view.setUint16(at, value, true);
    else if (width === 4) view.setUint32(at, value, true);
    else {
      view.setUint32(at, value % 2 ** 32, true);
      view.setUint32(at + 4, Math.floor(value / 2 ** 32), true);
    }
    at += width === 'bytes' ? value.length : width;
  }
  return bytes;
}

const clamp32 = (value) => Math.min(value, 0xffffffff);
const fits = (value) => value < 0xffffffff;

// A zip64 extra field for the sizes that do not fit: in a local header both
// sizes, in a central header each one that does not fit.
function zip64Extra(file, local) {
  const large = [file.size, file.compressedSize].filter((value) => local || !fits(value));
  if (fits(file.size) && fits(file.compressedSize)) return new Uint8Array(0);
  return fields([[2, 0x0001], [2, 8 * large.length], ...large.map((value) => [8, value])]);
}

/**
 * A local header for `file` ({ name, method, crc, size, compressedSize,
 * flags (default: UTF-8 names), nameBytes (the name's bytes, if not its
 * UTF-8) }).
 */
export function localHeader(file) {
  const name = file.nameBytes ?? bytesOf(file.name);
  const extra = zip64Extra(file, true);
  return fields([[4, 0x04034b50], [2, 20], [2, file.flags ?? 0x800], [2, file.method], [2, 0], [2, 0x21], [4, file.crc],
    [4, clamp32(file.compressedSize)], [4, clamp32(file.size)], [2, name.length], [2, extra.length], ['bytes', name], ['bytes', extra]]);
}

function centralHeader(file) {
  const name = file.nameBytes ?? bytesOf(file.name);
  const extra = zip64Extra(file, false);
  return fields([[4, 0x02014b50], [2, 0x031e], [2, 20], [2, file.flags ?? 0x800], [2, file.method], [2, 0], [2, 0x21], [4, file.crc],
    [4, clamp32(file.compressedSize)], [4, clamp32(file.size)], [2, name.length], [2, extra.length], [2, 0], [2, 0], [2, 0],
    [4, 0o100644 * 0x10000], [4, file.offset], ['bytes', name], ['bytes', extra]]);
}

/**
 * An archive of `body` (the local headers and data, as laid out by the
 * caller) and a central directory of `files` ({ name, method, crc, size,
 * compressedSize, offset }). `count` is what the end records claim
 * (default: the files' count); with `zip64`, the count is in a zip64 end
 * record and the classic one holds 0xFFFF.
 */
export function archiveOf(body, files, { count = files.length, zip64 = false } = {}) {
  const directory = join(files.map(centralHeader));
  const offset = body.length;
  const end = [];
  if (zip64)
    end.push(fields([[4, 0x06064b50], [8, 44], [2, 45], [2, 45], [4, 0], [4, 0], [8, count], [8, count], [8, directory.length], [8, offset],
      [4, 0x07064b50], [4, 0], [8, offset + directory.length], [4, 1]]));
  const shortCount = zip64 ? 0xffff : count;
  end.push(fields([[4, 0x06054b50], [2, 0], [2, 0], [2, shortCount], [2, shortCount], [4, directory.length], [4, offset], [2, 0]]));
  return join([body, directory, ...end]);
}

/** A file of an archive from its bytes, deflated (or stored when `stored`). */
export function fileOf(name, bytes, { stored = false } = {}) {
  const data = stored ? bytes : deflateSync(bytes, { level: 6 });
  return { name, method: stored ? 0 : 8, crc: crc32([bytes]), size: bytes.length, compressedSize: data.length, data };
}

/**
 * An archive of `files` one after another, each local header then its data.
 * A file's `central` fields, if it has them, are what the central directory
 * says instead of the truth.
 */
export function archive(files, options) {
  const body = [];
  const listed = [];
  let offset = 0;
  for (const file of files) {
    const record = join([localHeader(file), file.data]);
    body.push(record);
    listed.push({ ...file, offset, ...file.central });
    offset += record.length;
  }
  return archiveOf(join(body), listed, options);
}

/** The entries of an .mxl around the score at `rootPath`, "mimetype" first. */
export function scoreFiles(rootPath = 'score.xml', scoreFile = fileOf(rootPath, bytesOf(SCORE_XML))) {
  return [
    fileOf('mimetype', bytesOf('application/vnd.recordare.musicxml'), { stored: true }),
    fileOf('META-INF/container.xml', bytesOf(containerXml(rootPath))),
    scoreFile,
  ];
}

// Deflate's bits, least significant first; a Huffman code goes in from its
// first bit.
function bitWriter(length) {
  const bytes = new Uint8Array(length);
  let bit = 0;
  const put = (value, count) => {
    for (let i = 0; i < count; i += 1, bit += 1) if ((value >> i) & 1) bytes[bit >> 3] |= 1 << (bit & 7);
  };
  return {
    bits: put,
    code: (code, count) => {
      for (let i = count - 1; i >= 0; i -= 1) put((code >> i) & 1, 1);
    },
    skip: (count) => { bit += count; },
    bytes: () => bytes.subarray(0, (bit + 7) >> 3),
  };
}

// The order in which a dynamic block lists its code-length code lengths.
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/**
 * A deflate block of `pairs` lengths of 258 after a literal zero, the last
 * block of its stream: it inflates to 1 + 258 × pairs zero bytes, from
 * about pairs / 4 bytes. It starts at a byte's first bit, so it may follow
 * stored blocks.
 */
export function zeroBlock(pairs) {
  const out = bitWriter(32 + Math.ceil(pairs / 4));
  out.bits(1, 1); // the last block
  out.bits(2, 2); // dynamic Huffman codes
  out.bits(286 - 257, 5); // literal/length codes up to 285 (length 258)
  out.bits(2 - 1, 5); // two distance codes, each one bit
  out.bits(18 - 4, 4); // code-length code lengths given, in CODE_LENGTH_ORDER
  // The code-length codes: 18 (a run of zeros) one bit, 1 and 2 two bits.
  const lengths = { 18: 1, 1: 2, 2: 2 };
  for (const symbol of CODE_LENGTH_ORDER.slice(0, 18)) out.bits(lengths[symbol] ?? 0, 3);
  const codes = { 18: [0, 1], 1: [2, 2], 2: [3, 2] };
  const emit = (symbol) => out.code(...codes[symbol]);
  const zeros = (count) => {
    emit(18);
    out.bits(count - 11, 7);
  };
  // Literal 0 two bits, 1 to 255 none, end of block (256) two bits, 257 to
  // 284 none, 285 one bit; then the two distance codes of one bit.
  emit(2);
  zeros(138);
  zeros(117);
  emit(2);
  zeros(28);
  emit(1);
  emit(1);
  emit(1);
  // The codes: 285 is "0", literal 0 is "10", end of block "11", distance 1 "0".
  out.code(0b10, 2);
  out.skip(2 * pairs);
  out.code(0b11, 2);
  return out.bytes();
}

/** How many bytes a zero block of `pairs` inflates to. */
export const zeroBlockSize = (pairs) => 1 + 258 * pairs;

// Pairs enough for a bomb of about `bytes`.
const pairsFor = (bytes) => Math.ceil(bytes / 258);

// A bomb's file: its CRC-32 is not computed (it would take as long as the
// inflating), since nothing may inflate it.
function bombFile(name, inflatedBytes) {
  const pairs = pairsFor(inflatedBytes);
  const data = zeroBlock(pairs);
  return { name, method: 8, crc: 0, size: zeroBlockSize(pairs), compressedSize: data.length, data };
}

const BOMB_BYTES = 3.2e9;

/** The score entry a bomb: about 3.1 MB that inflate to 3.2 GB, its header saying so. */
export function scoreBomb() {
  return archive(scoreFiles('score.xml', bombFile('score.xml', BOMB_BYTES)));
}

/** The score entry the same bomb, its header saying it inflates to 1 MiB. */
export function understatedScoreBomb() {
  const file = bombFile('score.xml', BOMB_BYTES);
  return archive(scoreFiles('score.xml', { ...file, size: 1024 ** 2 }));
}

/** The name of the bomb beside the score in sideBomb. */
export const SIDE_BOMB_NAME = 'extra/recording.wav';

/** A good score, and beside it a side entry that is a bomb of 3.2 GB. */
export function sideBomb() {
  return archive([...scoreFiles(), bombFile(SIDE_BOMB_NAME, BOMB_BYTES)]);
}

/**
 * Entries whose bytes overlap: after the score, a chain of `count` entries,
 * each entry's data a stored block quoting the next entry's local header,
 * then that entry's data, down to one shared bomb of about 1 GB; all of
 * them together claim `count` GB from about 1 MB.
 */
export function overlappingEntries(count = 100) {
  const kernelPairs = pairsFor(1e9);
  const kernel = zeroBlock(kernelPairs);
  const names = Array.from({ length: count }, (_, i) => `part-${i + 1}.xml`);
  // From the last entry back: its header, then its data (the quote of the
  // next header and everything after it).
  let tail = kernel;
  let inflated = zeroBlockSize(kernelPairs);
  const files = [];
  for (let i = count - 1; i >= 0; i -= 1) {
    const file = { name: names[i], method: 8, crc: 0, size: inflated, compressedSize: tail.length };
    const header = localHeader(file);
    files.unshift({ ...file, header });
    if (i > 0) {
      // A stored block, not the last, quoting this header.
      tail = join([...storedBlocks(header), tail]);
      inflated += header.length;
    }
  }
  const head = scoreFiles();
  const front = join(head.map((file) => join([localHeader(file), file.data])));
  const listed = [];
  let offset = 0;
  for (const file of head) {
    listed.push({ ...file, offset });
    offset += localHeader(file).length + file.data.length;
  }
  // The chain's entries: each local header lies inside the one before's data.
  let at = front.length;
  for (const file of files) {
    listed.push({ ...file, offset: at });
    at += file.header.length + 5;
  }
  return archiveOf(join([front, files[0].header, tail]), listed);
}

/** About 1 KB of zip64 archive whose zip64 end record claims 2^40 entries. */
export function lyingEntryCount() {
  return archive(scoreFiles(), { zip64: true, count: 2 ** 40 });
}

/**
 * The score entry pointing past the end of the file: its local header
 * (`part` 'header') or its data (`part` 'data').
 */
export function entryPastTheFile(part = 'header') {
  const files = scoreFiles();
  const score = files[2];
  const central = part === 'header' ? { offset: 1e6 } : { compressedSize: score.compressedSize + 1e6 };
  return archive([files[0], files[1], { ...score, central }]);
}

/**
 * container.xml naming `name` (such as "__proto__" or "constructor") as the
 * score; with `present`, the archive holds the score under that name,
 * otherwise it holds no such entry.
 */
export function namedRoot(name, { present = true } = {}) {
  const files = scoreFiles(name);
  return archive(present ? files : files.slice(0, 2));
}

// A seeded stream of bytes that deflate cannot shrink.
function noise(length, seed = 0x9e3779b9) {
  const bytes = new Uint8Array(length);
  let state = seed >>> 0;
  for (let i = 0; i < length; i += 1) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

/**
 * Stored deflate blocks of `bytes`, none of them the last: they start and
 * end on a byte's edge, so a stream may go on after them.
 */
export function storedBlocks(bytes) {
  const pieces = [];
  const most = 0xffff;
  for (let at = 0; at < bytes.length; at += most) {
    const part = bytes.subarray(at, at + most);
    pieces.push(fields([['bytes', Uint8Array.of(0)], [2, part.length], [2, part.length ^ 0xffff], ['bytes', part]]));
  }
  return pieces;
}

/**
 * The score entry inflating to `ratio` times its compressed size, a little
 * more or less (default: half a step past the score's limit), its header
 * honest: noise that stretches the compressed size to the ratio, then zeros
 * of about 20 MB. Its CRC-32 is right, for an archive that is to open.
 */
export function ratioBomb(ratio = SCORE_LIMITS.ratio + 0.5) {
  const pairs = pairsFor(20e6);
  const zeros = zeroBlock(pairs);
  const zeroBytes = zeroBlockSize(pairs);
  // size / compressed = ratio, with compressed = zeros + noise + 5 a block.
  let noiseBytes = 0;
  for (let i = 0; i < 3; i += 1) {
    const blocks = Math.max(1, Math.ceil(noiseBytes / 0xffff));
    noiseBytes = Math.max(0, Math.floor((zeroBytes - ratio * (zeros.length + 5 * blocks)) / (ratio - 1)));
  }
  const filler = noise(noiseBytes);
  const data = join([...storedBlocks(filler), zeros]);
  const inflated = join([filler, new Uint8Array(zeroBytes)]);
  const file = { name: 'score.xml', method: 8, crc: crc32([inflated]), size: inflated.length, compressedSize: data.length, data };
  return archive(scoreFiles('score.xml', file));
}
