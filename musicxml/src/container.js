// The compressed MusicXML container (.mxl): a zip whose META-INF/container.xml
// names the score's root file. Reading takes the first root file; writing
// puts every entry back in its order, the "mimetype" entry first and stored
// uncompressed as the format asks, with the root file's new bytes.
import { unzipSync, zipSync } from 'fflate';
import { SaxesParser } from 'saxes';

import { refuse } from './errors.js';

const CONTAINER_PATH = 'META-INF/container.xml';

/** True when the bytes begin like a zip archive. */
export function looksLikeZip(bytes) {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;
}

/**
 * Opens a container: its entries (name → bytes, in the archive's order) and
 * the path of the score inside it.
 */
export function openContainer(bytes) {
  let entries;
  try {
    entries = unzipSync(bytes);
  } catch (error) {
    refuse(`the file is not a readable .mxl (zip) archive: ${error && error.message}`);
  }
  const container = entries[CONTAINER_PATH];
  if (!container)
    refuse(`the .mxl archive has no ${CONTAINER_PATH}, which names the score inside it`);
  const path = rootFilePath(container);
  if (!path) refuse(`${CONTAINER_PATH} names no root file (<rootfile full-path="...">)`);
  if (!entries[path]) refuse(`the .mxl archive has no ${path}, the root file that ${CONTAINER_PATH} names`);
  return { entries, rootPath: path };
}

// The full-path of the container's first <rootfile>.
function rootFilePath(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    refuse(`${CONTAINER_PATH} is not text in UTF-8`, { code: 'bad-archive' });
  }
  const parser = new SaxesParser({ position: true });
  let path = null;
  parser.on('opentag', (node) => {
    if (node.name === 'rootfile' && path === null) path = node.attributes['full-path'] ?? '';
  });
  parser.on('error', (error) => {
    refuse(`${CONTAINER_PATH} is not well-formed XML: line ${parser.line}, column ${parser.column + 1}: ${String(error.message).replace(/^\d+:\d+: /, '')}`, { code: 'malformed' });
  });
  parser.write(text.replace(/^\uFEFF/, '')).close();
  return path;
}

/** The archive again, with `rootBytes` in place of the score. */
export function writeContainer(container, rootBytes) {
  const files = {};
  const names = Object.keys(container.entries);
  const ordered = names.includes('mimetype') ? ['mimetype', ...names.filter((n) => n !== 'mimetype')] : names;
  for (const name of ordered) {
    const data = name === container.rootPath ? rootBytes : container.entries[name];
    // Fixed times keep two writes of the same score byte-identical.
    files[name] = [data, { level: name === 'mimetype' ? 0 : 6, mtime: new Date(1980, 0, 1) }];
  }
  return zipSync(files);
}

const MIMETYPE = 'application/vnd.recordare.musicxml';

function attributeText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

/**
 * A new compressed MusicXML archive holding `rootBytes` as `rootPath`: the
 * "mimetype" entry first and stored, META-INF/container.xml naming the root
 * file, then the root file.
 */
export function buildContainer(rootPath, rootBytes) {
  const container = `<?xml version="1.0" encoding="UTF-8"?>
<container>
  <rootfiles>
    <rootfile full-path="${attributeText(rootPath)}" media-type="application/vnd.recordare.musicxml+xml"/>
  </rootfiles>
</container>
`;
  const mtime = new Date(1980, 0, 1);
  const encoder = new TextEncoder();
  const files = {};
  files.mimetype = [encoder.encode(MIMETYPE), { level: 0, mtime }];
  files[CONTAINER_PATH] = [encoder.encode(container), { level: 6, mtime }];
  files[rootPath] = [rootBytes, { level: 6, mtime }];
  return zipSync(files);
}
