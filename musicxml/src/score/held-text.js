// The text that saxes holds between two chunks. saxes gathers a run of
// text, a comment, a CDATA section, a processing instruction or the DOCTYPE
// in one string until it ends, and a string has a length limit far below a
// score's. So after each chunk the reader takes what the parser holds: to
// the text being captured, bounded, or nowhere when nothing wants it. No
// text then grows past a chunk. What it cannot take, because the parser
// still needs it whole (an attribute's value, a name, an entity's name, a
// tag's attributes), is held to a limit far beyond any score's and refused
// past it.
//
// Which text the parser holds for whom is told by its state, a number of
// saxes's own. The numbers are not part of its interface, so they are not
// written here: they are learned once, from saxes itself, by a small parse
// stopped inside each kind of text. A saxes whose states hold text
// otherwise fails that probe, loudly, instead of being read wrong.
import { SaxesParser } from 'saxes';

import { refuse } from '../refusals.js';

// Of any one text the reader keeps its first MAX_KEPT_TEXT characters from
// the first one that is not blank: enough for every number, name and word
// it reads, whatever the length of the text in the file.
export const MAX_KEPT_TEXT = 1 << 20;

/**
 * What the parser may hold that the reader cannot take from it, in
 * characters (and attributes): far more than any MusicXML file writes, far
 * less than a string can hold. Past one, the file is refused. An element's
 * or an attribute's name and an attribute's value are checked whole, as
 * the parser gives them; and whatever the parser holds is checked after
 * every chunk, so that nothing grows past a limit by more than a chunk
 * (a processing instruction's target, an entity's name, a start tag's
 * attributes: each too long to be whole in memory is refused as it grows).
 */
export const HELD_LIMITS = Object.freeze({ 'attribute-value': 16 << 20, name: 1 << 16, 'entity-name': 1 << 16, attributes: 1 << 16 });

/** `kept` with `more` after it, within MAX_KEPT_TEXT. */
export function keptText(kept, more) {
  if (kept.length + more.length <= MAX_KEPT_TEXT) return kept + more;
  if (kept.length >= MAX_KEPT_TEXT) return kept;
  const text = kept.trim() === '' ? (kept + more).trimStart() : kept + more;
  return text.slice(0, MAX_KEPT_TEXT);
}

// Each kind of held text, with the prefixes that stop a parse inside it (in
// each of its states) and what the parser then holds.
const HELD_FOR_HANDLER = [
  ['text', '<a>xy', 'xy'],
  ['a CDATA section', '<a><![CDATA[xy', 'xy'],
  ['the end of a CDATA section', '<a><![CDATA[xy]', 'xy'],
  ['the end of a CDATA section', '<a><![CDATA[xy]]', 'xy'],
];
const HELD_FOR_NOBODY = [
  ['a comment', '<a><!--xy', 'xy'],
  ['the end of a comment', '<a><!--xy-', 'xy'],
  // Past its closing hyphens a comment's text is gone, which holds no text.
  ['the end of a comment', '<a><!--xy--', ''],
  ['a processing instruction', '<a><?p xy', 'xy'],
  ['the end of a processing instruction', '<a><?p xy?', 'xy'],
  ['the DOCTYPE', '<!DOCTYPE a', ' a'],
  ['a quoted DOCTYPE', '<!DOCTYPE a "x', ' a "x'],
  ['the DTD', '<!DOCTYPE a [', ' a ['],
  ['a quoted DTD', '<!DOCTYPE a [ "x', ' a [ "x'],
  ['a declaration of the DTD', '<!DOCTYPE a [<', ' a [<'],
  ['a declaration of the DTD', '<!DOCTYPE a [<!', ' a [<!'],
  ['a comment of the DTD', '<!DOCTYPE a [<!--', ' a [<!--'],
  ['a comment of the DTD', '<!DOCTYPE a [<!-- x-', ' a [<!-- x-'],
  ['a comment of the DTD', '<!DOCTYPE a [<!-- x--', ' a [<!-- x--'],
  ['a processing instruction of the DTD', '<!DOCTYPE a [<?x', ' a [<?x'],
  ['a processing instruction of the DTD', '<!DOCTYPE a [<?x ?', ' a [<?x ?'],
];

// The parser stopped after `prefix`, with a text handler as the reader has.
function stoppedAt(Parser, prefix) {
  const parser = new Parser();
  parser.on('text', () => {});
  parser.on('error', () => {});
  parser.write(prefix);
  return parser;
}

/**
 * The states of `Parser` (saxes's SaxesParser) in which it holds text for
 * the reader's handler and for none, and its entity state, learned from it.
 * Throws, naming what it met, when a state holds its text where no probe
 * expects it, or one state holds two kinds.
 */
export function learnHeldStates(Parser) {
  const kinds = new Map();
  const learn = (rows, set) => {
    for (const [kind, prefix, held] of rows) {
      const parser = stoppedAt(Parser, prefix);
      if (parser.text !== held) throw probeFailure(`after "${prefix}" (${kind}) it holds ${JSON.stringify(parser.text)}, not "${held}"`);
      const known = kinds.get(parser.state);
      if (known && known.set !== set) throw probeFailure(`${kind} and ${known.kind} share its state ${parser.state}`);
      kinds.set(parser.state, { kind, set });
      set.add(parser.state);
    }
  };
  const forHandler = new Set();
  const forNobody = new Set();
  learn(HELD_FOR_HANDLER, forHandler);
  learn(HELD_FOR_NOBODY, forNobody);
  const inText = stoppedAt(Parser, '<a>x&am');
  const inValue = stoppedAt(Parser, '<a b="x&am');
  const text = stoppedAt(Parser, '<a>x').state;
  if (inText.entity !== 'am' || inText.state !== inValue.state || inText.entityReturnState !== text || inValue.entityReturnState === text || kinds.has(inText.state))
    throw probeFailure('an entity\'s name is held otherwise than in its own state, with the state it returns to');
  return { forHandler, forNobody, entity: inText.state, text };
}

function probeFailure(what) {
  return new Error(`the XML parser (saxes) holds its text otherwise than the reader knows: ${what}; the reader is made for saxes 6.0.0`);
}

const STATES = learnHeldStates(SaxesParser);

/**
 * Takes the text `parser` holds after a chunk: hands it to `keep` when it
 * is a text's (or a CDATA section's) and empties it then, and also when it
 * is held for no handler (the DOCTYPE, a comment, a processing
 * instruction). What it must keep whole (an attribute's value, a name, an
 * entity's name, a tag's attributes) is refused past HELD_LIMITS; `file`
 * names the file in the refusal.
 */
export function releaseHeldText(parser, keep, file) {
  const { state, text } = parser;
  // Within an entity the text is the text's only when the entity stands
  // in text; in an attribute's value it is that value so far.
  const forHandler = state === STATES.entity ? parser.entityReturnState === STATES.text : STATES.forHandler.has(state);
  if (text && forHandler) keep(text);
  if (text && (forHandler || STATES.forNobody.has(state))) parser.text = '';
  checkHeld(parser, file);
}

/**
 * Refuses, as the parser gives them, an element's or an attribute's name
 * and an attribute's value past HELD_LIMITS; `file` names the file.
 */
export function watchHeldLimits(parser, file) {
  const tooLong = (problem) => refuse('too-long', { detail: { file, problem, line: parser.line, most: HELD_LIMITS[problem] } });
  // Every tag and attribute passes here: the limits are read once.
  const mostName = HELD_LIMITS.name;
  const mostValue = HELD_LIMITS['attribute-value'];
  parser.on('opentagstart', (tag) => {
    if (tag.name.length > mostName) tooLong('name');
  });
  parser.on('attribute', (attribute) => {
    if (attribute.value.length > mostValue) tooLong('attribute-value');
    if (attribute.name.length > mostName) tooLong('name');
  });
}

function checkHeld(parser, file) {
  const held = {
    'attribute-value': parser.text.length,
    name: Math.max(parser.name.length, parser.piTarget.length),
    'entity-name': parser.entity.length,
    attributes: parser.attribList.length,
  };
  for (const [problem, size] of Object.entries(held))
    if (size > HELD_LIMITS[problem]) refuse('too-long', { detail: { file, problem, line: parser.line, most: HELD_LIMITS[problem] } });
}
