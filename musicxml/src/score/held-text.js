// The text that saxes holds between two chunks. saxes gathers a run of
// text, a comment, a CDATA section, a processing instruction or the DOCTYPE
// in one string until it ends, and a string has a length limit far below a
// score's. So after each chunk the reader takes what the parser holds: to
// the text being captured, bounded, or nowhere when nothing wants it. No
// text then grows past a chunk.
//
// Of any one text the reader keeps its first MAX_KEPT_TEXT characters from
// the first one that is not blank: enough for every number, name and word
// it reads, whatever the length of the text in the file.
export const MAX_KEPT_TEXT = 1 << 20;

/** `kept` with `more` after it, within MAX_KEPT_TEXT. */
export function keptText(kept, more) {
  if (kept.length + more.length <= MAX_KEPT_TEXT) return kept + more;
  if (kept.length >= MAX_KEPT_TEXT) return kept;
  const text = kept.trim() === '' ? (kept + more).trimStart() : kept + more;
  return text.slice(0, MAX_KEPT_TEXT);
}

// The parser's states (saxes 6.0.0) in which it holds text for a handler
// of the reader (text and entities, CDATA) and for none (the DOCTYPE and
// its declarations, comments, processing instructions).
const S_TEXT = 13;
const S_ENTITY = 14;
const states = (first, last) => Array.from({ length: last - first + 1 }, (_, i) => first + i);
const S_DOCTYPE_TO_DTD_PI_ENDING = states(2, 12);
const S_COMMENT_TO_COMMENT_ENDED = states(17, 19);
const S_CDATA_TO_CDATA_ENDING_2 = states(20, 22);
const S_PI_BODY_TO_PI_ENDING = states(25, 26);
const HELD_FOR_HANDLER = new Set([S_TEXT, S_ENTITY, ...S_CDATA_TO_CDATA_ENDING_2]);
const HELD_FOR_NOBODY = new Set([...S_DOCTYPE_TO_DTD_PI_ENDING, ...S_COMMENT_TO_COMMENT_ENDED, ...S_PI_BODY_TO_PI_ENDING]);

/**
 * Takes the text `parser` holds after a chunk: hands it to `keep` when it
 * is a text's (or a CDATA section's) and empties it then, and also when it
 * is held for no handler (the DOCTYPE, a comment, a processing
 * instruction). An attribute's value, a name or an entity's name stays.
 */
export function releaseHeldText(parser, keep) {
  const { state, text } = parser;
  if (!text) return;
  // Within an entity the text is the text's only when the entity stands
  // in text; in an attribute's value it is that value so far.
  const forHandler = state === S_ENTITY ? parser.entityReturnState === S_TEXT : HELD_FOR_HANDLER.has(state);
  if (forHandler) keep(text);
  if (forHandler || HELD_FOR_NOBODY.has(state)) parser.text = '';
}
