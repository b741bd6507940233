// The command line of `ostrel-tempo`: what to do, on which files, with which
// options, in the demo's forms. Parsing and the checks that need no score:
// the options and files a command takes, each option once, the forms of
// the values and their ranges, OUT's format. The files are read and written
// by the command itself (src/command/main.js).
import { parseArgs } from 'node:util';

import { NOTE_VALUES, RAMP_SHAPE_NAMES, RAMP_SHAPE_WORDS, TEMPO_MAX_BPM, TEMPO_MIN_BPM, TICKS_PER_QUARTER } from '../engine-constants.js';
import { refuseCommandLine } from './failures.js';
import { AFTER_OPTION_NAMES, AFTER_FORMS, FROM_FORMS, POSITION_FORMS, SHAPE_FORMS, TEMPO_FORMS, TO_FORMS, readAfterAction, readFactors, readMarkText, readOnly, readShape, readTempo } from './grammar.js';
import { OUTPUT_EXTENSIONS, formatOfName } from './output-format.js';

// The shapes, each with the engine's words for it, as the usage lists them.
const SHAPE_LINES = RAMP_SHAPE_NAMES.map((name, i) => wrap(`${name.padEnd(12)}${RAMP_SHAPE_WORDS[i]}`, 24, 80, 12)).join('\n');
const NOTE_NAMES = NOTE_VALUES.map((note) => note.name);

export const USAGE = `usage:
  ostrel-tempo ramp IN OUT --from M[:P] --to M[:P|end] --start [dotted-]NOTE=BPM --stop [dotted-]NOTE=BPM [--after ${AFTER_OPTION_NAMES.join('|')}] [--shape SHAPE]
  ostrel-tempo remove IN OUT --from M[:P] --to M[:P|end]
  ostrel-tempo show IN [--json]
  ostrel-tempo words IN... [--json] [--factor TERM=F,...] [--only M,...] [--shape SHAPE] [--out-dir DIR]
  ostrel-tempo realize IN OUT [--factor TERM=F,...] [--only M,...] [--shape SHAPE] [--json]
  ostrel-tempo realize IN... --out-dir DIR [...]
  ostrel-tempo midi IN OUT.mid [--from M] [--to M]

Lays a smooth accelerando or ritardando into a MusicXML score's tempo (ramp),
takes the tempo out of a region (remove), or prints the tempo map (show).
words lists the tempo the score writes in words (rit., accel., a tempo...)
and how each would be laid; realize lays every one of them, in one pass.
midi writes the score as a Standard MIDI File that plays it as written: each
tempo mark where it stands (so a ramp plays as it is laid), each part on its
instrument, the dynamics, the repeats, endings and jumps played out.
IN is a .musicxml, .xml or .mxl file; OUT's name chooses the format written:
.mxl a compressed archive, .musicxml or .xml plain MusicXML.

  --from M[:P]          where the region starts: measure M as the score numbers
                        it (#N for the N-th measure), at position P (default 0)
  --to M[:P|end]        where it ends: its last tick, or the end of measure M
                        (--to 4 is --to 4:end)
                        P is a tick (a quarter being ${TICKS_PER_QUARTER} ticks) or a beat of
                        the measure's time signature: beat1, beat2.5
                        midi: measures M to M alone (the whole score unless
                        given), from the tempo in force at the first
  --start NOTE=BPM      the start tempo; NOTE is ${NOTE_NAMES.slice(0, -1).join(', ')} or
                        ${NOTE_NAMES.at(-1)}, optionally dotted- (dotted-8th=90); BPM ${TEMPO_MIN_BPM} to ${TEMPO_MAX_BPM}
  --stop NOTE=BPM       the stop tempo
  --after ${AFTER_OPTION_NAMES.join('|')}
                        what is written directly after the region: nothing
                        more, the stop tempo (default) or the start tempo
  --shape SHAPE         the curve from the start to the stop tempo, linear
                        unless given:
${SHAPE_LINES}
  --text TEXT           show TEXT (such as "accel.") at the first new tempo
                        mark; otherwise every new mark is hidden
  --drop-text           old tempo marks in the region lose their text too
                        (otherwise only their playback tempo goes)
  --factor TERM=F,...   how far a word changes the tempo: a term of the table
                        (rit, rall, accel, string, ...) or slower or faster,
                        and its factor (rit=0.8,accel=1.2); poco halves it
  --only M,...          words and realize: only the instructions in these
                        measures (as the score numbers them)
  --json                show, words, realize: the rows as one JSON array
  --out-dir DIR         words, realize: each IN's result in DIR under IN's
                        name, the files worked on at once over the cores
  --jobs N              how many files at once (default: one for each core)
  --in-place            write the result over IN, in IN's format (then OUT is
                        not given)
  --quiet               no progress lines on standard error
  -h, --help            this text
`;

// `text` in lines of at most `width` characters, each `indent` blanks in,
// the lines after the first a further `hanging` blanks.
function wrap(text, indent, width, hanging) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    const lead = ' '.repeat(indent + (lines.length ? hanging : 0));
    if (line && (lead + line + ' ' + word).length > width) {
      lines.push(lead + line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  lines.push(' '.repeat(indent + (lines.length ? hanging : 0)) + line);
  return lines.join('\n');
}

// Every option, as parseArgs takes them, with the forms a refusal names.
const OPTIONS = {
  from: { type: 'string', forms: FROM_FORMS },
  to: { type: 'string', forms: TO_FORMS },
  start: { type: 'string', forms: TEMPO_FORMS },
  stop: { type: 'string', forms: TEMPO_FORMS },
  after: { type: 'string', forms: AFTER_FORMS },
  shape: { type: 'string', forms: SHAPE_FORMS },
  text: { type: 'string', forms: 'TEXT' },
  'drop-text': { type: 'boolean' },
  'in-place': { type: 'boolean' },
  factor: { type: 'string', forms: 'TERM=F,... (rit=0.8,accel=1.2)' },
  only: { type: 'string', forms: 'M,... (measures as the score numbers them: 5,9,12)' },
  json: { type: 'boolean' },
  'out-dir': { type: 'string', forms: 'DIR' },
  jobs: { type: 'string', forms: 'N (a whole number from 1)' },
  quiet: { type: 'boolean' },
  help: { type: 'boolean', short: 'h' },
};
const PARSE_OPTIONS = Object.fromEntries(Object.entries(OPTIONS).map(([name, { type, short }]) => [name, short ? { type, short } : { type }]));

const COMMANDS = {
  ramp: ['from', 'to', 'start', 'stop', 'after', 'shape', 'text', 'drop-text', 'in-place', 'quiet'],
  remove: ['from', 'to', 'drop-text', 'in-place', 'quiet'],
  show: ['json', 'quiet'],
  words: ['factor', 'only', 'shape', 'json', 'out-dir', 'jobs', 'quiet'],
  realize: ['factor', 'only', 'shape', 'json', 'out-dir', 'jobs', 'in-place', 'quiet'],
  midi: ['from', 'to', 'quiet'],
};
const COMMAND_NAMES = Object.keys(COMMANDS);
const REQUIRED = { ramp: ['from', 'to', 'start', 'stop'], remove: ['from', 'to'], show: [], words: [], realize: [], midi: [] };
// The names a MIDI file takes.
export const MIDI_EXTENSIONS = ['.mid', '.midi'];
// The options' names in what parseCommandLine gives.
const KEYS = { 'drop-text': 'dropText', 'in-place': 'inPlace', 'out-dir': 'outDir' };
// The commands that take several INs.
const MANY_FILES = new Set(['words', 'realize']);

function usageError(message) {
  refuseCommandLine(`${message}\n(ostrel-tempo --help lists every option)`);
}

/**
 * { command, input, output, inputs, options: { from, to, start, stop, after,
 * shape, text, dropText, inPlace, quiet, json, factor, only, outDir } } from
 * the arguments after the program's name, or { command: 'help' }. `inputs`
 * holds every IN (words and realize take several); `input` the first. Refuses what needs no score to judge: a bad or
 * repeated option, a wrong count of files, a value of the wrong form or
 * out of range, an OUT whose name says no format.
 */
export function parseCommandLine(args) {
  // A loose reading first: it never fails, so it finds --help anywhere and
  // the token that a strict reading stumbles on.
  const loose = parseArgs({ args, options: PARSE_OPTIONS, strict: false, allowPositionals: true, tokens: true });
  const optionTokens = loose.tokens.filter((token) => token.kind === 'option');
  if (optionTokens.some((token) => token.name === 'help') || loose.positionals[0] === 'help') return { command: 'help' };
  const [command, ...files] = loose.positionals;
  const valid = `valid commands are ${COMMAND_NAMES.slice(0, -1).join(', ')} and ${COMMAND_NAMES.at(-1)}`;
  if (command === undefined) usageError(`no command given: ${valid}`);
  if (!Object.hasOwn(COMMANDS, command)) usageError(`unknown command "${command}": ${valid}`);
  let strict;
  try {
    strict = parseArgs({ args, options: PARSE_OPTIONS, strict: true, allowPositionals: true, tokens: true });
  } catch (error) {
    usageError(strictFailure(args, optionTokens) ?? String(error.message).split('\n')[0]);
  }
  checkOnce(strict.tokens.filter((token) => token.kind === 'option'));
  for (const token of strict.tokens)
    if (token.kind === 'option' && !COMMANDS[command].includes(token.name))
      usageError(`${token.rawName} does not go with ${command}; ${command} takes ${COMMANDS[command].map((n) => `--${n}`).join(', ')}`);
  const options = {};
  for (const [name, value] of Object.entries(strict.values)) options[KEYS[name] ?? name] = value;
  const request = checkFiles(command, strict.positionals.slice(1), options);
  checkValues(options);
  return request;
}

// The message for what a strict reading refuses, from the loose reading's
// tokens: the first unknown option, a value given to a flag, a value missing.
function strictFailure(args, tokens) {
  for (const token of tokens) {
    const option = OPTIONS[token.name];
    const typed = args[token.index];
    if (!option) {
      const near = nearestOption(token.name);
      return `unknown option "${typed}"${near ? `; did you mean --${near}?` : ''}`;
    }
    if (option.type === 'boolean' && token.value !== undefined) return `${token.rawName} takes no value`;
    if (option.type === 'string' && (token.value === undefined || (!token.inlineValue && token.value.startsWith('-')))) {
      const dash = token.value === undefined ? '' : ` (a value that begins with "-" goes after "=": ${token.rawName}=${token.value})`;
      return `${token.rawName} needs a value${dash}; valid forms: ${token.rawName} ${option.forms}`;
    }
  }
  return null;
}

// The option whose name is at most two edits away from `name`, if one is.
function nearestOption(name) {
  let best = null;
  for (const candidate of Object.keys(OPTIONS)) {
    const distance = editDistance(name, candidate);
    if (distance <= 2 && (!best || distance < best.distance)) best = { candidate, distance };
  }
  return best && best.candidate;
}

function editDistance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i += 1) {
    const next = [i];
    for (let j = 1; j <= b.length; j += 1)
      next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    row = next;
  }
  return row[b.length];
}

function checkOnce(tokens) {
  const seen = new Map();
  for (const token of tokens) {
    const first = seen.get(token.name);
    if (first) {
      const values = first.value === undefined ? '' : ` ("${first.value}" and "${token.value}")`;
      usageError(`--${token.name} is given twice${values}; give it once`);
    }
    seen.set(token.name, token);
  }
}

function checkFiles(command, files, options) {
  if (MANY_FILES.has(command) && (command === 'words' || options.outDir !== undefined)) return manyFiles(command, files, options);
  const wanted = command === 'show' || options.inPlace ? 1 : 2;
  const names = wanted === 1 ? 'IN' : 'IN and OUT';
  if (files.length !== wanted) {
    const hint = options.inPlace ? ' (with --in-place the result goes over IN, so OUT is not given)' : '';
    usageError(`${command} takes ${names}, but ${files.length} file name${files.length === 1 ? ' was' : 's were'} given${hint}`);
  }
  for (const name of REQUIRED[command])
    if (options[name] === undefined) usageError(`${command} needs --${name}; valid forms: --${name} ${OPTIONS[name].forms}`);
  if (command === 'midi') return midiFiles(files, options);
  if (wanted === 2 && !formatOfName(files[1]))
    refuseCommandLine(`OUT "${files[1]}" names no format of score: its name must end in ${OUTPUT_EXTENSIONS.slice(0, -1).join(', ')} or ${OUTPUT_EXTENSIONS.at(-1)} (.mxl writes a compressed archive, the others plain MusicXML)`);
  return { command, input: files[0], inputs: [files[0]], output: wanted === 1 ? files[0] : files[1], options };
}

// midi IN OUT.mid: OUT a MIDI file's name, and --from and --to measures
// alone, without a position.
function midiFiles(files, options) {
  const out = String(files[1]);
  if (!MIDI_EXTENSIONS.some((extension) => out.toLowerCase().endsWith(extension)) || out.length <= 4)
    refuseCommandLine(`OUT "${files[1]}" names no MIDI file: its name must end in ${MIDI_EXTENSIONS.join(' or ')}`);
  for (const option of ['from', 'to'])
    if (options[option] !== undefined && String(options[option]).includes(':'))
      usageError(`midi --${option} "${options[option]}" names a position; midi plays whole measures: --${option} M, M a measure as the score numbers it (#N for the N-th)`);
  return { command: 'midi', input: files[0], inputs: [files[0]], output: files[1], options };
}

// words IN..., or realize IN... --out-dir DIR: one IN at least, no OUT.
function manyFiles(command, files, options) {
  if (!files.length) usageError(`${command} takes one IN or more, but none was given`);
  if (options.inPlace && options.outDir !== undefined) usageError('--in-place and --out-dir do not go together: --in-place writes over IN, --out-dir into DIR');
  if (command === 'realize' && options.outDir === undefined && files.length > 1) usageError('realize of several INs writes them into a folder: give --out-dir DIR');
  if (options.outDir !== undefined && !String(options.outDir).trim()) usageError('--out-dir needs a folder');
  return { command, input: files[0], inputs: files, output: null, options };
}

// The values' forms and ranges, which need no score: the tempi, the
// after-action, the shape, the characters of the mark's text, and the form
// of the region's ends (whether a measure or a position is in the score is
// for the score to say).
function checkValues(options) {
  if (options.start !== undefined) readTempo(options.start, 'start');
  if (options.stop !== undefined) readTempo(options.stop, 'stop');
  if (options.after !== undefined) readAfterAction(options.after);
  if (options.shape !== undefined) readShape(options.shape);
  if (options.text !== undefined) readMarkText(options.text);
  if (options.factor !== undefined) readFactors(options.factor);
  if (options.only !== undefined) readOnly(options.only);
  if (options.jobs !== undefined && !/^[1-9]\d{0,3}$/.test(String(options.jobs).trim()))
    refuseCommandLine(`--jobs "${options.jobs}" is no count of files at once; valid forms: --jobs N, a whole number from 1`);
  if (options.from !== undefined) checkRegionEnd(options.from, '--from', FROM_FORMS, false);
  if (options.to !== undefined) checkRegionEnd(options.to, '--to', TO_FORMS, true);
}

// MEASURE, MEASURE:POSITION or (for the end) MEASURE:end, split at the last
// colon as the region is read; a position is a tick or a beat.
function checkRegionEnd(text, option, forms, endAllowed) {
  const value = String(text).trim();
  const colon = value.lastIndexOf(':');
  const measure = colon < 0 ? value : value.slice(0, colon);
  const position = colon < 0 ? null : value.slice(colon + 1);
  const bad = (why) => refuseCommandLine(`${option} "${text}" ${why}; valid forms: ${option} ${forms}, a position being ${POSITION_FORMS}`);
  if (!measure) bad(value ? 'names no measure before its ":"' : 'is empty');
  if (position === null || /^\d+$/.test(position) || /^beat\d+(?:\.\d+)?$/.test(position)) return;
  if (position === 'end') {
    if (!endAllowed) bad('cannot start at a measure\'s end (":end" goes with --to)');
    return;
  }
  bad(`has "${position}" after its ":", which is no position`);
}
