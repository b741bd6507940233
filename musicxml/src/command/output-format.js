// The format a written score takes: the one OUT's name says (.mxl a
// compressed MusicXML archive, .musicxml or .xml plain MusicXML), whatever
// the format IN came in.
import { basename, extname } from 'node:path';

import { buildContainer, writeContainer } from '../archive/container.js';

export const OUTPUT_EXTENSIONS = ['.musicxml', '.xml', '.mxl'];

/** 'mxl' or 'musicxml' for a file name by its extension (any case), or null. */
export function formatOfName(name) {
  const extension = extname(String(name)).toLowerCase();
  if (extension === '.mxl') return 'mxl';
  if (extension === '.musicxml' || extension === '.xml') return 'musicxml';
  return null;
}

/** The root file's name in a new archive written as `outName`: its base name, .musicxml. */
function rootFileName(outName) {
  const name = basename(String(outName));
  return `${name.slice(0, name.length - extname(name).length) || 'score'}.musicxml`;
}

/**
 * The pieces of the file to write in `format` from the pieces of the root
 * file (the score's MusicXML text): those pieces themselves for plain
 * MusicXML; for an archive, the score's own archive again with the new root
 * file when it came in one (its other entries kept as their compressed
 * bytes), otherwise a new archive. Never one array of the whole.
 */
export function scoreFilePieces(rootPieces, format, container, outName) {
  if (format === 'musicxml') return rootPieces;
  return container ? writeContainer(container, rootPieces) : buildContainer(rootFileName(outName), rootPieces);
}
