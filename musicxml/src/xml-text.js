// Text as a MusicXML file holds it: what may stand in it at all, and how a
// text or an attribute's value is written so that it reads back as it was.
// Every piece of markup the writers make goes through here.
import { refuse } from './refusals.js';

// The characters that XML 1.0 allows nowhere, not even as a character
// reference: the C0 controls but tab, line feed and carriage return, U+FFFE,
// U+FFFF, and a surrogate that is not half of a pair (with the u flag a pair
// is one code point, which the class does not hold).
const NOT_IN_XML = /[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]/u;

// The controls that an XML 1.1 file holds only as character references
// (C0 but tab, line feed and carriage return; DEL and C1, whose U+0085 it
// would read as a line break), which a metronome's text read from one can
// hold; XML 1.0 takes them as references too, those it takes at all.
const REFERENCED = /[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/g;

/** The code point of the first character of `text` that no XML file can hold, or null. */
export function forbiddenCharacter(text) {
  const found = NOT_IN_XML.exec(String(text));
  return found ? found[0].codePointAt(0) : null;
}

/** `text`, refused (about `field`) when it holds a character that no XML file can hold, naming the first. */
export function holdableText(text, field = 'text') {
  const found = forbiddenCharacter(text);
  if (found !== null) refuse('forbidden-character', { field, detail: { text: String(text), codePoint: found, characterName: codePointName(found) } });
  return text;
}

/** A character by its code point, as a message names one: "U+001B". */
export function codePointName(code) {
  return `U+${code.toString(16).padStart(4, '0').toUpperCase()}`;
}

/** `text` as the content of an element. */
export function escapeText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(REFERENCED, (char) => `&#x${char.charCodeAt(0).toString(16).toUpperCase()};`);
}

/** `text` as an attribute's value in double quotes. */
export function escapeAttribute(text) {
  return escapeText(text).replace(/"/g, '&quot;');
}
