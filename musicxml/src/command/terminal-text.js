// Text as a terminal shows it. A title, a measure number, a mark's words, a
// path or an option's value can hold characters that a terminal takes as
// commands rather than as something to print: ESC starts sequences that
// move the cursor, erase the screen or retitle the window, BEL rings, a C1
// control (U+0080 to U+009F) is an ESC sequence in one character to many
// terminals, a carriage return or a backspace writes over what came before,
// and the bidirectional embeddings, overrides and isolates print nothing but
// reorder the rest of the line (so that "evil\u202Elmx.exe" shows as
// "evilexe.xml"). Each of them is shown as an escape instead:
//   \x1b    the C0 controls, DEL and the C1 controls: a byte's worth each,
//           in the form that C, JavaScript and a shell's $'…' all read;
//   \u202e  the bidirectional controls, beyond a byte.
// A backslash stays as it is, so that a Windows path reads as it was typed,
// except where it could be taken for the start of one of these escapes:
// before an x, a u, another backslash or a character shown as an escape, it
// is doubled. So every escape reads back one way only: "\\" is a backslash,
// "\x" and "\u" begin an escape, and any other backslash is itself.

// The characters shown as escapes.
const SHOWN = '\\x00-\\x1f\\x7f-\\x9f\\u202a-\\u202e\\u2066-\\u2069';
const SHOWN_CHARACTER = new RegExp(`[${SHOWN}]`);
const SHOWN_OR_BACKSLASH = new RegExp(`[\\\\${SHOWN}]`, 'g');
const ANY_SHOWN_OR_BACKSLASH = new RegExp(`[\\\\${SHOWN}]`);
// What follows a backslash that then reads as the start of an escape.
const ESCAPE_LETTERS = '\\xu';

const hex = (code, digits) => code.toString(16).padStart(digits, '0');

/** The escape that shows `char`: "\x1b", "\u202e". */
function escapeOf(char) {
  const code = char.charCodeAt(0);
  return code < 0x100 ? `\\x${hex(code, 2)}` : `\\u${hex(code, 4)}`;
}

/**
 * `text` with every character a terminal would act on shown as an escape,
 * but those in `keep` (the line break of a message, say), which the caller
 * writes as its own.
 */
export function visibleText(text, keep = '') {
  const string = String(text);
  // Most text holds none of them: it is given back as it is.
  if (!ANY_SHOWN_OR_BACKSLASH.test(string)) return string;
  const shown = (char) => SHOWN_CHARACTER.test(char) && !keep.includes(char);
  return string.replace(SHOWN_OR_BACKSLASH, (char, at, whole) => {
    if (char !== '\\') return shown(char) ? escapeOf(char) : char;
    const next = whole[at + 1];
    const escapeFollows = next !== undefined && (ESCAPE_LETTERS.includes(next) || shown(next));
    return escapeFollows ? '\\\\' : '\\';
  });
}

/**
 * What the command writes, as a terminal is to show it: its line breaks are
 * its own, every other character a terminal would act on is shown.
 */
export function terminalText(text) {
  return visibleText(text, '\n');
}
