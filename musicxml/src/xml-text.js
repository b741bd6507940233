// The text of an XML file: bytes to text and back in the file's own encoding,
// parsing through the DOMParser the caller hands in (the browser's own, or a
// DOM package's in Node) with the line and column of the first error, and
// serializing with the file's prolog (declaration, DOCTYPE, comments) kept
// as it was written.
import { refuse } from './errors.js';

/** Decodes a file's bytes: UTF-8 unless a byte-order mark says UTF-16. */
export function decodeXml(bytes) {
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe)
    return { text: new TextDecoder('utf-16le').decode(bytes.subarray(2)), encoding: 'utf-16le' };
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff)
    return { text: new TextDecoder('utf-16be').decode(bytes.subarray(2)), encoding: 'utf-16be' };
  const bom = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bom ? bytes.subarray(3) : bytes);
  } catch {
    refuse('the file is not text in UTF-8 or UTF-16, so it is no MusicXML file');
  }
  return { text, encoding: bom ? 'utf-8-bom' : 'utf-8' };
}

/** Encodes text back into the encoding that `decodeXml` found. */
export function encodeXml(text, encoding) {
  if (encoding.startsWith('utf-16')) {
    const mark = encoding.endsWith('-plain') ? 0 : 2;
    const bytes = new Uint8Array(mark + text.length * 2);
    const little = encoding.startsWith('utf-16le');
    if (mark) {
      bytes[0] = little ? 0xff : 0xfe;
      bytes[1] = little ? 0xfe : 0xff;
    }
    for (let i = 0; i < text.length; i += 1) {
      const code = text.charCodeAt(i);
      bytes[mark + 2 * i + (little ? 0 : 1)] = code & 0xff;
      bytes[mark + 2 * i + (little ? 1 : 0)] = code >> 8;
    }
    return bytes;
  }
  const body = new TextEncoder().encode(text);
  if (encoding !== 'utf-8-bom') return body;
  const bytes = new Uint8Array(body.length + 3);
  bytes.set([0xef, 0xbb, 0xbf]);
  bytes.set(body, 3);
  return bytes;
}

/**
 * Parses `text` as XML with `DOMParser`; a malformed file is refused with the
 * line and column of its first error. `what` names the file in the message.
 */
export function parseXml(text, DOMParser, what) {
  let first = null;
  const onError = (level, message, context) => {
    if (level === 'warning' || first) return;
    const locator = context && context.locator;
    first = { message, line: locator && locator.lineNumber, column: locator && locator.columnNumber };
  };
  let doc = null;
  try {
    doc = new DOMParser({ locator: true, onError }).parseFromString(text, 'application/xml');
  } catch (error) {
    if (!first) first = { message: String(error && error.message), line: error && error.locator && error.locator.lineNumber, column: error && error.locator && error.locator.columnNumber };
  }
  if (!first && doc) first = browserParseError(doc);
  if (!first && (!doc || !doc.documentElement)) first = { message: 'no root element' };
  if (first) refuse(`${what} is not well-formed XML: ${describeParseError(first)}`);
  return doc;
}

// Browsers give a document holding <parsererror> instead of throwing.
function browserParseError(doc) {
  const errors = doc.getElementsByTagName('parsererror');
  if (!errors.length) return null;
  const text = errors[0].textContent || '';
  const place = /line\s*(\d+)\D+?(\d+)/i.exec(text);
  return { message: text.trim().split('\n').pop(), line: place && Number(place[1]), column: place && Number(place[2]) };
}

function describeParseError({ message, line, column }) {
  const where = line ? `line ${line}, column ${column}: ` : '';
  return where + String(message).replace(/\s+/g, ' ').trim();
}

/**
 * The text before the root element's start tag: the declaration, the
 * DOCTYPE and any comments, exactly as written.
 */
export function xmlProlog(text) {
  let at = 0;
  for (;;) {
    while (at < text.length && /\s/.test(text[at])) at += 1;
    if (text.startsWith('<?', at)) at = endOf(text, '?>', at);
    else if (text.startsWith('<!--', at)) at = endOf(text, '-->', at);
    else if (text.startsWith('<!DOCTYPE', at)) at = endOfDoctype(text, at);
    // A copy, not a slice: a slice would keep the whole file's text alive.
    else return Array.from(text.slice(0, at)).join('');
  }
}

function endOf(text, close, from) {
  const end = text.indexOf(close, from);
  return end < 0 ? text.length : end + close.length;
}

// A DOCTYPE may hold an internal subset in brackets, with '>' inside it.
function endOfDoctype(text, from) {
  let depth = 0;
  for (let at = from; at < text.length; at += 1) {
    const c = text[at];
    if (c === '[') depth += 1;
    else if (c === ']') depth -= 1;
    else if (c === '>' && depth <= 0) return at + 1;
    else if (c === '"' || c === "'") at = text.indexOf(c, at + 1) < 0 ? text.length : text.indexOf(c, at + 1);
  }
  return text.length;
}

/** The root element and what follows it, as text. */
export function serializeBody(doc, XMLSerializer) {
  const serializer = new XMLSerializer();
  let text = '';
  let afterRoot = false;
  for (let node = doc.firstChild; node; node = node.nextSibling) {
    if (node === doc.documentElement) afterRoot = true;
    if (afterRoot) text += serializer.serializeToString(node);
  }
  return text;
}

/**
 * The document's bytes: the original prolog, then the root element and what
 * follows it, in `encoding`. The prolog and the body are encoded apart, so
 * that the body's text is never copied into one longer string.
 */
export function serializeXmlBytes(doc, prolog, XMLSerializer, encoding) {
  const body = serializeBody(doc, XMLSerializer);
  const pieces = [encodeXml(prolog, encoding), encodeXml(body, withoutMark(encoding))];
  if (!body.endsWith('\n')) pieces.push(encodeXml('\n', withoutMark(encoding)));
  const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

// Only the first piece carries the byte-order mark.
function withoutMark(encoding) {
  return encoding === 'utf-8-bom' ? 'utf-8' : encoding === 'utf-16le' ? 'utf-16le-plain' : encoding === 'utf-16be' ? 'utf-16be-plain' : encoding;
}
