// Hostile inputs: texts. Rows as run.js describes them.
//
// A score's texts and the values typed reach the terminal, and the mark's
// text reaches the file written. Control characters that a terminal acts on
// (ESC, BEL, C1, the bidirectional overrides) must show as escapes such as
// \x1b, never raw; a character that XML cannot hold must never be written,
// and a score that holds one raw is refused where it stands.
//
// `show` needs no engine, and most rows use it. The rows that ramp or
// remove load the engine, whose WebAssembly memory reservation needs more
// address space than the default bound for now: they take 16 GiB.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openScore } from '../../src/index.js';

// What must never reach a terminal raw: the C0 controls but the line break,
// DEL, C1, the bidirectional controls, and U+FFFD (which a lone byte
// beyond ASCII decodes to).
const RAW_CONTROL = /[\x00-\x09\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069\ufffd]/u;

function checkNothingRaw(folder, result) {
  for (const [name, text] of [['stdout', result.stdout], ['stderr', result.stderr]]) {
    const found = RAW_CONTROL.exec(text);
    assert.equal(found, null, `${name} holds U+${found?.[0].codePointAt(0).toString(16).padStart(4, '0')} raw:\n${JSON.stringify(text)}`);
  }
}

/** A score of two measures, a tempo mark with words in the first; each piece as given, raw. */
function scoreText({ version = '1.0', title = 'Fixture', number = '1', words = 'Lento', direction = null, part = 'P1', partName = 'Piano', between = '' } = {}) {
  return [
    `<?xml version="${version}" encoding="UTF-8"?>`,
    '<score-partwise version="4.0">',
    `<work><work-title>${title}</work-title></work>`,
    `<part-list><score-part id="${part}"><part-name>${partName}</part-name></score-part></part-list>`,
    `<part id="${part}">`,
    `<measure number="${number}">`,
    '<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>',
    direction ?? `<direction><direction-type><words>${words}</words></direction-type><sound tempo="60"/></direction>`,
    '<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>',
    '</measure>',
    between,
    '<measure number="2"><note><rest/><duration>4</duration><type>whole</type></note></measure>',
    '</part>',
    '</score-partwise>',
    '',
  ].join('\n');
}

const SCORE = 'score.musicxml';
const OUT = 'out.musicxml';
const RAMP = ['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90'];

function writeScore(folder, text, name = SCORE) {
  writeFileSync(join(folder, name), text);
}

// ---- what a score shows -------------------------------------------------

// Each: the score's pieces, and what `show` must print of them instead.
const SHOWN = [
  ['a title that retitles the terminal (ESC and BEL by reference, XML 1.1)', { version: '1.1', title: 'Fugue&#27;]0;owned&#7;' }, ['"Fugue\\x1b]0;owned\\x07"']],
  ['a title with a C1 CSI and a right-to-left override (raw, XML 1.0)', { title: 'Fugue\u009b2J\u202elmx.txt' }, ['"Fugue\\x9b2J\\u202elmx.txt"']],
  ['a measure number that clears the screen', { version: '1.1', number: '1&#27;[2J&#27;[H' }, ['1\\x1b[2J\\x1b[H']],
  ['words that turn the text red and ring', { version: '1.1', words: 'accel.&#27;[31m&#7;' }, ['accel.\\x1b[31m\\x07']],
  ['a part whose id and name hold ESC', { version: '1.1', part: 'P&#27;[8m', partName: 'Pi&#27;[8mano' }, ['P\\x1b[8m']],
  ['words with a carriage return and a backspace that write over the row', { version: '1.1', words: 'Lento&#13;Presto&#8;' }, ['Lento\\x0dPresto\\x08']],
  ['a title that spells an escape with a real backslash', { title: 'Fugue \\x1b' }, ['"Fugue \\\\x1b"']],
];

const SHOWN_ROWS = SHOWN.map(([name, pieces, stdout]) => ({
  name: `show: ${name}`,
  make: (folder) => {
    writeScore(folder, scoreText(pieces));
    return ['show', SCORE];
  },
  status: 0,
  words: [],
  stdout,
  files: { [SCORE]: true },
  check: checkNothingRaw,
}));

// ---- what a message shows -----------------------------------------------

const MESSAGES = [
  ['a --from with ESC', ['remove', SCORE, OUT, '--from', '1\u001b[2J:x', '--to', '2'], 2, ['--from "1\\x1b[2J:x" has "x" after its ":"']],
  ['a --shape with a C1 CSI', ['ramp', SCORE, OUT, ...RAMP, '--shape', '\u009b31mlinear'], 2, ['"\\x9b31mlinear" is no shape']],
  ['an unknown option with ESC', ['show', SCORE, '--\u001b]0;x\u0007'], 2, ['unknown option "--\\x1b]0;x\\x07"']],
  ['a tempo with BEL and DEL', ['ramp', SCORE, OUT, '--from', '1', '--to', '2', '--start', 'quarter=6\u00070', '--stop', 'quarter=90\u007f'], 2, ['"quarter=6\\x070" has no whole number']],
  ['an IN with ESC that is not there', ['show', 'gone\u001b]0;owned\u0007.musicxml'], 1, ['gone\\x1b]0;owned\\x07.musicxml']],
  ['an OUT whose right-to-left override hides its extension', ['ramp', SCORE, 'out\u202elmx.txt', ...RAMP], 2, ['OUT "out\\u202elmx.txt" names no format']],
  ['an IN whose carriage return would write over the message', ['show', 'gone\rostrel-tempo: all is well.musicxml'], 1, ['gone\\x0dostrel-tempo: all is well.musicxml']],
];

const MESSAGE_ROWS = MESSAGES.map(([name, args, status, words]) => ({
  name: `message: ${name}`,
  make: (folder) => {
    writeScore(folder, scoreText());
    return args;
  },
  status,
  words,
  files: { [SCORE]: true },
  check: checkNothingRaw,
}));

// A refusal that names the score's own measure numbers.
const MEASURE_MESSAGE_ROW = {
  name: 'message: a region refused, naming measure numbers that hold ESC',
  make: (folder) => {
    writeScore(folder, scoreText({ version: '1.1', number: '1&#27;[2J' }));
    return ['remove', SCORE, OUT, '--from', '9', '--to', '9'];
  },
  status: 1,
  words: ['measure "9" is not in the score; it has measures 1\\x1b[2J to 2'],
  files: { [SCORE]: true },
  check: checkNothingRaw,
};

// ---- the mark's text: never a character that XML cannot hold -------------

const FORBIDDEN_TEXTS = [
  ['SOH', '\u0001', 'U+0001'],
  ['backspace', '\b', 'U+0008'],
  ['ESC', '\u001b[5m', 'U+001B'],
  ['unit separator', '\u001f', 'U+001F'],
  ['U+FFFE', '\ufffe', 'U+FFFE'],
  ['U+FFFF', '\uffff', 'U+FFFF'],
];

const FORBIDDEN_TEXT_ROWS = FORBIDDEN_TEXTS.map(([name, character, named]) => ({
  name: `--text with ${name} is refused, nothing written`,
  make: (folder) => {
    writeScore(folder, scoreText());
    return ['ramp', SCORE, OUT, ...RAMP, '--text', `accel.${character}`];
  },
  status: 2,
  words: [`holds ${named}, a character that no MusicXML file can hold`],
  files: { [SCORE]: true },
  check: checkNothingRaw,
}));

// The file written, well-formed by the schema-free check of libxml2.
function checkWellFormed(path) {
  execFileSync('xmllint', ['--noout', '--nonet', path], { stdio: ['ignore', 'ignore', 'pipe'] });
}

const WRITTEN_ROWS = [
  {
    name: '--text with a C1 control is written as a character reference',
    make: (folder) => {
      writeScore(folder, scoreText());
      return ['ramp', SCORE, OUT, ...RAMP, '--text', 'accel.\u009b31m'];
    },
    status: 0,
    words: [],
    stdout: ['written to out.musicxml'],
    files: { [SCORE]: true, [OUT]: true },
    check: (folder, result) => {
      checkNothingRaw(folder, result);
      const path = join(folder, OUT);
      checkWellFormed(path);
      assert.match(readFileSync(path, 'utf8'), /<words>accel\.&#x9B;31m<\/words>/);
      assert.ok(openScore(readFileSync(path), OUT).tempoMarks.some((mark) => mark.text === 'accel.\u009b31m'), 'the text reads back');
    },
  },
  {
    // XML 1.1 holds control characters as references; a metronome mark whose
    // tempo goes becomes words, which must hold them as references too.
    name: 'a removed metronome mark with ESC by reference (XML 1.1) stays well-formed as words',
    make: (folder) => {
      const direction = '<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>60&#27;[2J</per-minute></metronome></direction-type><sound tempo="60"/></direction>';
      writeScore(folder, scoreText({ version: '1.1', direction }));
      return ['remove', SCORE, OUT, '--from', '1', '--to', '2'];
    },
    status: 0,
    words: [],
    stdout: ['written to out.musicxml'],
    files: { [SCORE]: true, [OUT]: true },
    check: (folder, result) => {
      checkNothingRaw(folder, result);
      const bytes = readFileSync(join(folder, OUT));
      assert.ok(!bytes.includes(0x1b), 'no raw ESC written');
      assert.match(bytes.toString('utf8'), /<words>♩ = 60&#x1B;\[2J<\/words>/);
      const score = openScore(bytes, OUT);
      assert.deepEqual(score.tempoMarks, [], 'no tempo left');
    },
  },
];

// ---- a score that holds what XML forbids, in every place ---------------

// Each: where, the score's pieces, and the text that holds the character
// (raw, or as a reference) to find its line and column by.
const FORBIDDEN_IN_SCORES = [
  ['the title', { title: 'Fugue\u001b]0;x\u0007' }, '\u001b'],
  ['a measure number attribute', { number: '1\u001b[2J' }, '\u001b'],
  ['a part name', { partName: 'Pi\u001bano' }, '\u001b'],
  ['a part id attribute', { part: 'P\u00071' }, '\u0007'],
  ['a comment between measures', { between: '<!-- \u001b[2J -->' }, '\u001b'],
  ['a processing instruction', { between: '<?editor cursor="\u001b[H"?>' }, '\u001b'],
  ['the blanks between two tags', { between: '  \u001b  ' }, '\u001b'],
  ['CDATA in the words', { words: '<![CDATA[accel.\u001b[5m]]>' }, '\u001b'],
  ['NUL in the words', { words: 'accel.\u0000' }, '\u0000'],
  ['U+FFFE in the title', { title: 'Fugue\ufffe' }, '\ufffe'],
  ['U+FFFF in the words', { words: 'accel.\uffff' }, '\uffff'],
  ['ESC by reference in the title (XML 1.0)', { title: 'Fugue&#27;]0;x' }, '&#27;'],
  ['BEL by hexadecimal reference in a measure number (XML 1.0)', { number: '1&#x7;' }, '&#x7;'],
  ['U+FFFE by reference in the words', { words: 'accel.&#xFFFE;' }, '&#xFFFE;'],
  ['a surrogate by reference in the words', { words: 'accel.&#xD834;' }, '&#xD834;'],
];

// Where saxes stops: at a raw character itself (named by its code point),
// just past the ";" of a reference.
function expectedRefusal(text, found) {
  const at = text.indexOf(found);
  const line = text.slice(0, at).split('\n').length;
  const column = at - text.lastIndexOf('\n', at - 1);
  if (!found.startsWith('&#')) return `line ${line}, column ${column}: disallowed character U+${found.codePointAt(0).toString(16).padStart(4, '0')}`;
  return `line ${line}, column ${column + found.length}: malformed character entity`;
}

const FORBIDDEN_IN_SCORE_ROWS = FORBIDDEN_IN_SCORES.map(([where, pieces, found]) => {
  const text = scoreText(pieces);
  return {
    name: `a score with what XML forbids in ${where} is refused where it stands`,
    make: (folder) => {
      writeScore(folder, text);
      return ['show', SCORE];
    },
    status: 1,
    words: [`${SCORE} is not well-formed XML: ${expectedRefusal(text, found)}`],
    files: { [SCORE]: true },
    check: checkNothingRaw,
  };
});

// A ramp over a score whose words hold ESC: refused, and no OUT.
const ESC_WORDS = scoreText({ words: 'accel.\u001b[5m' });
const RAMP_OVER_ESC_ROW = {
  name: 'a ramp over a score whose words hold ESC is refused, nothing written',
  make: (folder) => {
    writeScore(folder, ESC_WORDS);
    return ['ramp', SCORE, OUT, ...RAMP, '--text', 'rit.'];
  },
  status: 1,
  words: [`${SCORE} is not well-formed XML: ${expectedRefusal(ESC_WORDS, '\u001b')}`],
  files: { [SCORE]: true },
  check: checkNothingRaw,
};

export const ROWS = [
  ...SHOWN_ROWS,
  ...MESSAGE_ROWS,
  MEASURE_MESSAGE_ROW,
  ...FORBIDDEN_TEXT_ROWS,
  ...WRITTEN_ROWS,
  ...FORBIDDEN_IN_SCORE_ROWS,
  RAMP_OVER_ESC_ROW,
];
