// The command line of `ostrel-tempo`: what to do, on which files, with which
// options, in the demo's forms. Parsing only; the files are read and written
// by the command itself (bin/ostrel-tempo.js).
import { refuse } from './errors.js';
import { AFTER_FORMS, FROM_FORMS, TEMPO_FORMS, TO_FORMS } from './options.js';

export const USAGE = `usage:
  ostrel-tempo ramp IN OUT --from M[:P] --to M[:P|end] --start [dotted-]NOTE=BPM --stop [dotted-]NOTE=BPM [--after none|stop|start]
  ostrel-tempo remove IN OUT --from M[:P] --to M[:P|end]
  ostrel-tempo show IN

Lays a smooth accelerando or ritardando into a MusicXML score's tempo (ramp),
takes the tempo out of a region (remove), or prints the tempo map (show).
IN and OUT are .musicxml, .xml or .mxl files; OUT gets the format of IN.

  --from M[:P]          where the region starts: measure M as the score numbers
                        it (#N for the N-th measure), at position P (default 0)
  --to M[:P|end]        where it ends: its last tick, or the end of measure M
                        (--to 4 is --to 4:end)
                        P is a tick (a quarter being 1024 ticks) or a beat of
                        the measure's time signature: beat1, beat2.5
  --start NOTE=BPM      the start tempo; NOTE is 16th, 8th, quarter, half or
                        whole, optionally dotted- (dotted-8th=90); BPM 20 to 600
  --stop NOTE=BPM       the stop tempo
  --after none|stop|start
                        what is written directly after the region: nothing
                        more, the stop tempo (default) or the start tempo
  --text TEXT           show TEXT (such as "accel.") at the first new tempo
                        mark; otherwise every new mark is hidden
  --drop-text           old tempo marks in the region lose their text too
                        (otherwise only their playback tempo goes)
  --in-place            write the result over IN (then OUT is not given)
  --help                this text
`;

const VALUE_OPTIONS = {
  '--from': FROM_FORMS,
  '--to': TO_FORMS,
  '--start': TEMPO_FORMS,
  '--stop': TEMPO_FORMS,
  '--after': AFTER_FORMS,
  '--text': 'TEXT',
};
const FLAG_OPTIONS = ['--in-place', '--drop-text', '--help', '-h'];
const ALLOWED = {
  ramp: ['--from', '--to', '--start', '--stop', '--after', '--text', '--drop-text', '--in-place'],
  remove: ['--from', '--to', '--drop-text', '--in-place'],
  show: [],
};

function usageError(message) {
  refuse(`${message}\n(ostrel-tempo --help lists every option)`);
}

/**
 * { command, input, output, options: { from, to, start, stop, after, text,
 * dropText, inPlace } } from the arguments after the program's name, or
 * { command: 'help' }.
 */
export function parseCommandLine(args) {
  if (!args.length) usageError('no command given: valid commands are ramp, remove and show');
  const [command, ...rest] = args;
  if (command === '--help' || command === '-h' || command === 'help') return { command: 'help' };
  if (!ALLOWED[command]) usageError(`unknown command "${command}": valid commands are ramp, remove and show`);
  const files = [];
  const options = {};
  for (let i = 0; i < rest.length; i += 1) {
    const argument = rest[i];
    if (!argument.startsWith('--') && argument !== '-h') {
      files.push(argument);
      continue;
    }
    const equals = argument.indexOf('=');
    const name = equals < 0 ? argument : argument.slice(0, equals);
    if (name === '--help' || name === '-h') return { command: 'help' };
    if (!(name in VALUE_OPTIONS) && !FLAG_OPTIONS.includes(name))
      usageError(`unknown option "${argument}"`);
    if (!ALLOWED[command].includes(name))
      usageError(`${name} does not go with ${command}; ${command} takes ${ALLOWED[command].join(', ') || 'no options'}`);
    if (FLAG_OPTIONS.includes(name)) {
      if (equals >= 0) usageError(`${name} takes no value`);
      options[name === '--in-place' ? 'inPlace' : 'dropText'] = true;
      continue;
    }
    let value = equals < 0 ? rest[i + 1] : argument.slice(equals + 1);
    if (equals < 0) {
      if (value === undefined) usageError(`${name} needs a value; valid forms: ${name} ${VALUE_OPTIONS[name]}`);
      i += 1;
    }
    value = String(value);
    options[name.slice(2)] = value;
  }
  return checkFiles(command, files, options);
}

function checkFiles(command, files, options) {
  const wanted = command === 'show' || options.inPlace ? 1 : 2;
  const names = wanted === 1 ? 'IN' : 'IN and OUT';
  if (files.length !== wanted) {
    const hint = options.inPlace ? ' (with --in-place the result goes over IN, so OUT is not given)' : '';
    usageError(`${command} takes ${names}, but ${files.length} file name${files.length === 1 ? ' was' : 's were'} given${hint}`);
  }
  for (const name of command === 'show' ? [] : ['from', 'to'])
    if (options[name] === undefined) usageError(`${command} needs --${name}; valid forms: --${name} ${VALUE_OPTIONS[`--${name}`]}`);
  for (const name of command === 'ramp' ? ['start', 'stop'] : [])
    if (options[name] === undefined) usageError(`ramp needs --${name}; valid forms: --${name} ${TEMPO_FORMS}`);
  return { command, input: files[0], output: wanted === 1 ? files[0] : files[1], options };
}
