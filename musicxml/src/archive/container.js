// The compressed MusicXML container (.mxl): a zip whose META-INF/container.xml
// names the score's root file. Every .mxl is read as hostile (zip-reader.js
// checks the archive before believing it), and only the two entries the
// score needs are inflated: container.xml and the root file, each within
// its limits. Writing puts every entry back in its order, the "mimetype"
// entry first and stored uncompressed as the format asks, the root file
// deflated anew, and every other entry as its own compressed bytes with its
// headers' data, never inflated.
import { SaxesParser } from 'saxes';

import { refuse } from '../refusals.js';
import { escapeAttribute } from '../xml-text.js';
import { METHOD } from './zip-format.js';
import { entryBytes, readArchive } from './zip-reader.js';
import { copiedEntry, newEntry, zipPieces } from './zip-writer.js';

const CONTAINER_PATH = 'META-INF/container.xml';
const MIMETYPE_PATH = 'mimetype';
const MIMETYPE = 'application/vnd.recordare.musicxml';

/**
 * What the score inside an .mxl may inflate to: at most `bytes`, and at most
 * `ratio` times its compressed size. The benchmark's score (Fugue_1 to 2,000
 * measures and 20 parts, 119 MB) inflates to 26 times its size as this
 * writer deflates it and 30 times as zip -9 does, a score of nothing but
 * rests to about 50 times; a zip bomb to about a thousand.
 */
export const SCORE_LIMITS = { bytes: 512 * 1024 ** 2, ratio: 200 };
/** What container.xml, and a compressed mimetype entry, may inflate to: a few hundred bytes are theirs. */
export const SMALL_ENTRY_LIMITS = { bytes: 64 * 1024, ratio: SCORE_LIMITS.ratio };

/** True when the bytes begin like a zip archive. */
export function looksLikeZip(bytes) {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;
}

/**
 * Opens a container: { rootPath (the score's path inside it), rootBytes
 * (the root file's bytes), archive
 * (as zip-reader.js reads it), mimetype (the mimetype entry's bytes when
 * the archive keeps it compressed, otherwise null) }.
 */
export function openContainer(bytes) {
  const archive = readArchive(bytes);
  const container = archive.byName.get(CONTAINER_PATH);
  if (!container)
    refuse('bad-archive', { detail: { problem: 'no-container', path: CONTAINER_PATH } });
  const path = rootFilePath(entryBytes(archive, container, SMALL_ENTRY_LIMITS, `${CONTAINER_PATH} inside the .mxl`));
  if (!path) refuse('bad-archive', { detail: { problem: 'no-rootfile', path: CONTAINER_PATH } });
  const root = archive.byName.get(path);
  if (!root) refuse('bad-archive', { detail: { problem: 'root-missing', path: CONTAINER_PATH, root: path } });
  const mimetype = archive.byName.get(MIMETYPE_PATH);
  const compressed = mimetype && mimetype.method !== METHOD.stored && path !== MIMETYPE_PATH;
  return {
    rootPath: path,
    rootBytes: entryBytes(archive, root, SCORE_LIMITS, `the score inside the .mxl (${path})`),
    archive,
    mimetype: compressed ? entryBytes(archive, mimetype, SMALL_ENTRY_LIMITS, `the ${MIMETYPE_PATH} entry inside the .mxl`) : null,
  };
}

// The full-path of the container's first <rootfile>.
function rootFilePath(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    refuse('bad-archive', { detail: { problem: 'not-utf8', path: CONTAINER_PATH } });
  }
  const parser = new SaxesParser({ position: true });
  let path = null;
  parser.on('opentag', (node) => {
    if (node.name === 'rootfile' && path === null) path = Object.hasOwn(node.attributes, 'full-path') ? node.attributes['full-path'] : '';
  });
  parser.on('error', (error) => {
    refuse('malformed', { detail: { file: CONTAINER_PATH, line: parser.line, column: parser.column + 1, problem: String(error.message).replace(/^\d+:\d+: /, '') } });
  });
  parser.write(text.replace(/^\uFEFF/, '')).close();
  return path;
}

const asPieces = (bytes) => (bytes instanceof Uint8Array ? [bytes] : bytes);

/**
 * The archive again, with `root` (the new bytes of the score, one array or a
 * list of pieces) in place of the score: a list of pieces to write in turn.
 * The mimetype entry comes first and stored; the score is deflated, dated
 * as every entry made here is; every other entry is copied as it is.
 */
export function writeContainer(container, root) {
  const { archive, rootPath } = container;
  const mimetype = archive.entries.filter((entry) => entry.name === MIMETYPE_PATH);
  const entries = [...mimetype, ...archive.entries.filter((entry) => entry.name !== MIMETYPE_PATH)];
  return zipPieces(entries.map((entry) => {
    const stored = entry.name === MIMETYPE_PATH;
    if (entry.name === rootPath) return newEntry(entry.nameBytes, asPieces(root), { stored, like: entry });
    if (stored && container.mimetype) return newEntry(entry.nameBytes, [container.mimetype], { stored, like: entry });
    return copiedEntry(archive, entry);
  }), archive.comment);
}

/**
 * A new compressed MusicXML archive holding `root` (one array or a list of
 * pieces) as `rootPath`: the "mimetype" entry first and stored,
 * META-INF/container.xml naming the root file, then the root file. A list
 * of pieces to write in turn.
 */
export function buildContainer(rootPath, root) {
  const container = `<?xml version="1.0" encoding="UTF-8"?>
<container>
  <rootfiles>
    <rootfile full-path="${escapeAttribute(rootPath)}" media-type="application/vnd.recordare.musicxml+xml"/>
  </rootfiles>
</container>
`;
  const encoder = new TextEncoder();
  return zipPieces([
    newEntry(encoder.encode(MIMETYPE_PATH), [encoder.encode(MIMETYPE)], { stored: true }),
    newEntry(encoder.encode(CONTAINER_PATH), [encoder.encode(container)]),
    newEntry(encoder.encode(rootPath), asPieces(root)),
  ]);
}
