// The file's bytes as the reader sees them and the writer splices them: the
// encoding (UTF-8, with or without a byte-order mark, or UTF-16 with one),
// the text decoded in chunks for the parser, and the way back from a place
// in that text (a UTF-16 code unit, as the parser counts) to the byte it
// starts at. The writer never decodes the file again: what it keeps, it
// keeps as the input's own bytes.
import { refuse } from '../refusals.js';
import { lastAtOrBefore } from '../search.js';

// Large enough that the parser's per-call cost vanishes, small enough that
// no decoded copy of the whole file ever exists.
export const CHUNK_BYTES = 1 << 22;

// A chunk's UTF-8 is decoded as the ASCII runs between its few other
// characters, each run on its own: in the browser one character beyond ASCII
// makes the decoder take the whole chunk several times slower, and turns its
// string into one of two bytes a character, which the parser then reads more
// slowly too. Past this many runs a chunk is no longer mostly ASCII, and its
// rest is decoded whole.
const MOST_RUNS = 64;

// ASCII reads the same in every 8-bit decoding; in the browser the
// single-byte TextDecoder takes it, and in Node Buffer, ten times faster than
// Node's TextDecoder (which goes through ICU for a single-byte decoding).
export const decodeAscii = typeof Buffer === 'function'
  ? (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('ascii')
  : (() => {
      const latin1 = new TextDecoder('latin1');
      return (bytes) => latin1.decode(bytes);
    })();

/** The encoding of `bytes` and where its text starts (after a byte-order mark). */
function detectEncoding(bytes) {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return { encoding: 'utf-16le', textStart: 2, unit: 2 };
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return { encoding: 'utf-16be', textStart: 2, unit: 2 };
  const bom = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  return { encoding: 'utf-8', textStart: bom ? 3 : 0, unit: 1 };
}

/**
 * A source over `bytes`: `feed(write)` hands the text to `write` chunk by
 * chunk (calling `progress(done, total)` after each), and afterwards
 * `byteAt(offset)` gives the byte at which the text's code unit `offset`
 * starts, for every offset the parser has passed.
 */
export function openSource(bytes) {
  const { encoding, textStart, unit } = detectEncoding(bytes);
  // The byte-order mark is skipped by textStart; a U+FEFF that happens to
  // begin a later chunk is text, and must not be taken for one.
  const decoder = new TextDecoder(encoding, { fatal: true, ignoreBOM: true });
  // The text in pieces, each as the parser was handed it: its first code
  // unit, its first byte, and whether it is all ASCII (one byte a code
  // unit), which most of MusicXML is.
  const chunks = [];
  const cursor = { chunk: -1, char: 0, byte: 0 };
  let chars = 0;

  function hand(write, start, end, ascii) {
    let text;
    try {
      text = ascii ? decodeAscii(bytes.subarray(start, end)) : decoder.decode(bytes.subarray(start, end));
    } catch (error) {
      // The decoder's refusal of bytes is a TypeError; anything else (no
      // memory left, say) is not the file's fault.
      if (!(error instanceof TypeError)) throw error;
      refuse('not-text');
    }
    chunks.push({ char: chars, byte: start, ascii });
    chars += text.length;
    write(text);
  }

  // A chunk of UTF-8 by its runs: ASCII, then the bytes of the characters
  // beyond it, whole since a chunk never ends inside one, and so on.
  function handUtf8(write, start, end) {
    let at = start;
    for (let runs = 0; at < end && runs < MOST_RUNS; runs += 1) {
      const other = nextNonAscii(bytes, at, end);
      if (other > at) hand(write, at, other, true);
      if (other === end) return;
      at = other;
      while (at < end && bytes[at] & 0x80) at += 1;
      hand(write, other, at, false);
    }
    if (at < end) hand(write, at, end, false);
  }

  function feed(write, progress) {
    for (let at = textStart; at < bytes.length;) {
      const end = chunkEnd(bytes, at, encoding);
      if (unit === 1) handUtf8(write, at, end);
      else hand(write, at, end, false);
      at = end;
      if (progress) progress(at, bytes.length);
    }
  }

  // The last piece that starts at or before `offset`.
  function pieceAt(offset) {
    return lastAtOrBefore(chunks.length, (i) => chunks[i].char <= offset);
  }

  function byteAt(offset) {
    if (unit === 2) return textStart + 2 * offset;
    const index = pieceAt(offset);
    const chunk = chunks[index];
    if (!chunk) return textStart + offset;
    if (chunk.ascii) return chunk.byte + (offset - chunk.char);
    if (cursor.chunk !== index || cursor.char > offset) Object.assign(cursor, { chunk: index, char: chunk.char, byte: chunk.byte });
    let { char, byte } = cursor;
    while (char < offset) {
      const lead = bytes[byte];
      if (lead < 0x80) byte += 1;
      else if (lead < 0xe0) byte += 2;
      else if (lead < 0xf0) byte += 3;
      else {
        byte += 4;
        char += 1; // an astral character is two code units
      }
      char += 1;
    }
    cursor.char = char;
    cursor.byte = byte;
    return byte;
  }

  const scan = scanners(bytes, encoding, unit);
  return { bytes, encoding, textStart, unit, feed, byteAt, lineEnd: lineEndOf(scan.codeAt, textStart, unit, bytes.length), ...scan };
}

// The file's line ending, as its first line ends: "\r\n" or "\n".
function lineEndOf(codeAt, textStart, unit, length) {
  for (let at = textStart; at < length; at += unit) if (codeAt(at) === 0x0a) return at > textStart && codeAt(at - unit) === 0x0d ? '\r\n' : '\n';
  return '\n';
}

// The first byte at or after `start`, below `end`, that is not ASCII, or
// `end`: four bytes at a time where they are aligned.
function nextNonAscii(bytes, start, end) {
  let at = start;
  while (at < end && (bytes.byteOffset + at) % 4 !== 0) {
    if (bytes[at] & 0x80) return at;
    at += 1;
  }
  const words = Math.floor((end - at) / 4);
  const view = new Uint32Array(bytes.buffer, bytes.byteOffset + at, words);
  let word = 0;
  while (word < words && !(view[word] & 0x80808080)) word += 1;
  for (at += word * 4; at < end; at += 1) if (bytes[at] & 0x80) return at;
  return end;
}

// A chunk ends before a UTF-8 continuation byte never, and in UTF-16 never
// between the two halves of a surrogate pair.
function chunkEnd(bytes, at, encoding) {
  let end = Math.min(bytes.length, at + CHUNK_BYTES);
  if (end === bytes.length) return end;
  if (encoding === 'utf-8') {
    while (end > at && (bytes[end] & 0xc0) === 0x80) end -= 1;
    return end;
  }
  end -= (end - at) % 2;
  const high = encoding === 'utf-16le' ? bytes[end - 1] : bytes[end - 2];
  return high >= 0xd8 && high <= 0xdb ? end - 2 : end;
}

// Reading single ASCII characters back out of the bytes, in either
// encoding: enough to find where a tag begins and the blank text before it.
function scanners(bytes, encoding, unit) {
  const codeAt = unit === 1
    ? (byte) => bytes[byte]
    : encoding === 'utf-16le'
      ? (byte) => bytes[byte] | (bytes[byte + 1] << 8)
      : (byte) => (bytes[byte] << 8) | bytes[byte + 1];
  const isBlank = (code) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d;
  return {
    codeAt,
    /** The byte of the last '<' before `byte`: where the tag that ends there begins. */
    tagStart(byte) {
      let at = byte - unit;
      while (at >= 0 && codeAt(at) !== 0x3c) at -= unit;
      return at;
    },
    /**
     * Where the blank text before `byte` begins, when that text is all
     * blank and follows markup; `byte` itself otherwise.
     */
    blankBefore(byte) {
      let at = byte - unit;
      while (at >= 0 && isBlank(codeAt(at))) at -= unit;
      return at >= 0 && codeAt(at) === 0x3e ? at + unit : byte;
    },
    /** The text of bytes [start, end), decoded: for the few small spans the writer reads back. */
    textOf(start, end) {
      return new TextDecoder(encoding).decode(bytes.subarray(start, end));
    },
  };
}

/** `text` in the file's encoding, without a byte-order mark. */
export function encodeText(text, encoding) {
  if (encoding === 'utf-8') return new TextEncoder().encode(text);
  const bytes = new Uint8Array(text.length * 2);
  const little = encoding === 'utf-16le';
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    bytes[2 * i + (little ? 0 : 1)] = code & 0xff;
    bytes[2 * i + (little ? 1 : 0)] = code >> 8;
  }
  return bytes;
}

/**
 * The bytes with `edits` ({ start, end, text }: bytes [start, end) replaced
 * by `text`) applied, as pieces: the input's own bytes between the edits and
 * the new text encoded. Edits inside a span that another edit removes are
 * dropped; edits at one place keep their order.
 */
export function splice(bytes, edits, encoding) {
  const ordered = edits
    .map((edit, order) => ({ ...edit, order }))
    .sort((a, b) => a.start - b.start || a.end - b.end || a.order - b.order);
  const pieces = [];
  let at = 0;
  for (const edit of ordered) {
    if (edit.start < at) continue;
    if (edit.start > at) pieces.push(bytes.subarray(at, edit.start));
    if (edit.text) pieces.push(encodeText(edit.text, encoding));
    at = edit.end;
  }
  if (at < bytes.length) pieces.push(bytes.subarray(at));
  return pieces;
}

/** The pieces as one array of bytes (a lone piece as it is). */
export function joinPieces(pieces) {
  if (pieces.length === 1) return pieces[0];
  const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

/** The attributes of a start tag's text: name, and where it stands with the blank before it. */
export function attributeSpans(tag) {
  const spans = [];
  const pattern = /\s+([^\s=/>]+)\s*=\s*("[^"]*"|'[^']*')/g;
  for (let found = pattern.exec(tag); found; found = pattern.exec(tag))
    spans.push({ name: found[1], start: found.index, end: found.index + found[0].length, value: found[2].slice(1, -1) });
  return spans;
}
