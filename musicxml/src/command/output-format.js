// The format a written score takes: the one OUT's name says (.mxl a
// compressed MusicXML archive, .musicxml or .xml plain MusicXML), whatever
// the format IN came in.
import { basename, extname } from 'node:path';

export const OUTPUT_EXTENSIONS = ['.musicxml', '.xml', '.mxl'];

/** 'mxl' or 'musicxml' for a file name by its extension (any case), or null. */
export function formatOfName(name) {
  const extension = extname(String(name)).toLowerCase();
  if (extension === '.mxl') return 'mxl';
  if (extension === '.musicxml' || extension === '.xml') return 'musicxml';
  return null;
}

/** The root file's name in a new archive written as `outName`: its base name, .musicxml. */
export function rootFileName(outName) {
  const name = basename(String(outName));
  return `${name.slice(0, name.length - extname(name).length) || 'score'}.musicxml`;
}
