// A score opened from its bytes: the DOM, how to write it back in its own
// format, and what the reading found (measures and tempo marks). Reading is
// done again after every change, so what a score object tells is always the
// document as it stands.
import { looksLikeZip, openContainer, writeContainer } from './container.js';
import { childText, firstChildElement } from './dom.js';
import { readParts, scoreMeasures, walkPart } from './measures.js';
import { readTempoMark } from './tempo-marks.js';
import { decodeXml, parseXml, serializeXmlBytes, xmlProlog } from './xml-text.js';

export function openScoreDocument(bytes, fileName, dom) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const container = looksLikeZip(data) ? openContainer(data, dom.DOMParser) : null;
  const { text, encoding } = decodeXml(container ? container.entries[container.rootPath] : data);
  const doc = parseXml(text, dom.DOMParser, container ? `${fileName} (${container.rootPath})` : fileName);
  const score = {
    fileName,
    format: container ? 'mxl' : 'musicxml',
    doc,
    prolog: xmlProlog(text),
    encoding,
    container,
  };
  return readScore(score);
}

/** Reads the measures and the tempo marks of the score's document into it. */
export function readScore(score) {
  const root = score.doc.documentElement;
  const parts = readParts(score.doc);
  const marks = [];
  const walks = parts.map((part, partIndex) =>
    walkPart(part, (element, position, divisions, unit, measureIndex) => {
      const mark = readTempoMark(element, position, divisions, unit);
      if (mark) marks.push({ ...mark, part: part.id, partIndex, measureIndex });
    }));
  const measures = scoreMeasures(parts, walks);
  marks.sort((a, b) => a.measureIndex - b.measureIndex || a.partIndex - b.partIndex);
  score.version = root.getAttribute('version') || '1.0';
  score.title = scoreTitle(root);
  score.parts = parts;
  score.walks = walks;
  score.measures = measures;
  score.tempoMarks = marks.map((mark) => ({
    measure: mark.measureIndex,
    number: measures[mark.measureIndex - 1].number,
    position: mark.position,
    tempoValue: mark.tempoValue,
    bpm: mark.bpm,
    part: mark.part,
    text: mark.text,
    sound: mark.sound,
    direction: mark.direction,
  }));
  return score;
}

function scoreTitle(root) {
  const work = firstChildElement(root, 'work');
  const title = (work && childText(work, 'work-title')) || childText(root, 'movement-title');
  if (title) return title;
  for (const credit of root.getElementsByTagName('credit')) {
    const type = childText(credit, 'credit-type');
    if (type === 'title') return childText(credit, 'credit-words') || '';
  }
  return '';
}

/** The score's bytes in the format it came in: MusicXML text, or an .mxl archive. */
export function serializeScoreDocument(score, dom) {
  const bytes = serializeXmlBytes(score.doc, score.prolog, dom.XMLSerializer, score.encoding);
  return score.container ? writeContainer(score.container, bytes) : bytes;
}
