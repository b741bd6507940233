// The ostrel-tempo command: reads IN, works on it in memory and writes OUT
// atomically (a temporary file beside it, then a rename), so that a refusal
// or a fault leaves no half-written file, and it never touches IN unless
// asked (--in-place). OUT's name chooses the format written; --in-place
// keeps IN's.
//
// Exit status: 0 done; 1 a file refused (IN cannot be read or is no score
// it can read, the region is not in the score, OUT cannot be written);
// 2 a bad command line, with every option value that needs no score to
// judge; 3 a fault of the command itself (reported without a stack trace
// unless OSTREL_DEBUG is set).
import { readFileSync, realpathSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { USAGE, parseCommandLine } from './command-line.js';
import { commandFailure, isCommandFailure, refuseFile } from './failures.js';
import { checkOutput, readInput, readPermissions, writeAtomically } from './files.js';
import { readAfterAction, readRegion, readShape, readTempo } from './grammar.js';
import { isRefusal, loadEngine, openScore, rampRegion, removeRegion, rules, scoreBytes, tempoMap } from '../index.js';
import { commandMessage } from './messages.js';
import { formatOfName, rootFileName } from './output-format.js';
import { createProgress } from './progress.js';
import { describeRamp, describeRemoval, formatTempoMap } from './report.js';
import { terminalText } from './terminal-text.js';

const here = dirname(fileURLToPath(import.meta.url));
// The engine ships in the package, beside the constants generated with it.
const DEFAULT_ENGINE = join(here, '..', '..', 'generated', 'ostrel-tempo.wasm');

// Runs `check`; a refusal from it is one of the command line (status 2).
function asCommandLine(check) {
  try {
    return check();
  } catch (error) {
    if (isRefusal(error)) throw commandFailure(commandMessage(error), 2);
    throw error;
  }
}

async function readEngine() {
  const path = process.env.OSTREL_TEMPO_WASM || DEFAULT_ENGINE;
  let bytes;
  try {
    bytes = readFileSync(path);
  } catch {
    refuseFile(`the tempo engine ${path} is not built; scripts/ostrel-tempo builds it (or: cmake --preset native && cmake --build --preset native --target ostrel_tempo_wasm)`);
  }
  try {
    return await loadEngine(bytes);
  } catch (error) {
    // Node's trap handler reserves 10 GB of address space for the engine's
    // memory; bin/ostrel-tempo.js starts Node without it.
    if (error instanceof RangeError && /memory/i.test(error.message))
      refuseFile(`the tempo engine's memory cannot be reserved under this process's address-space limit; run the command as musicxml/bin/ostrel-tempo.js, or give node --disable-wasm-trap-handler`);
    throw error;
  }
}

function sameFile(a, b) {
  try {
    return realpathSync(a) === realpathSync(b);
  } catch {
    return resolve(a) === resolve(b);
  }
}

async function run(args, out, progress) {
  const request = asCommandLine(() => parseCommandLine(args));
  if (request.command === 'help') {
    out.write(USAGE);
    return;
  }
  const { command, input, output, options } = request;
  if (command !== 'show' && !options.inPlace && sameFile(input, output))
    throw commandFailure(`OUT is IN (${output}); the command never overwrites its input unless asked: give --in-place and no OUT`, 2);
  const reporter = progress(options.quiet);
  let engine = null;
  let start = null;
  let stop = null;
  let afterAction = 1;
  if (command !== 'show') {
    // What needs no score is judged before the file is read: the tempi (the
    // same speed by the engine's values) and whether OUT can be written.
    engine = await readEngine();
    if (command === 'ramp') {
      // The command line has checked their forms; here they are read.
      start = readTempo(options.start, 'start');
      stop = readTempo(options.stop, 'stop');
      afterAction = options.after === undefined ? 1 : readAfterAction(options.after);
      asCommandLine(() => rules.tempi(engine, start, stop));
    }
    checkOutput(output);
  }
  const reading = reporter.start(`reading ${input}`);
  const score = openScore(readInput(input), basename(input), { onProgress: reading.update });
  reading.end();
  if (command === 'show') {
    out.write(formatTempoMap(score, tempoMap(score)));
    return;
  }
  const region = readRegion(score.measures, options.from, options.to);
  const working = reporter.start(command === 'ramp' ? 'laying the ramp' : 'removing the tempo');
  let message;
  if (command === 'ramp') {
    const shape = options.shape === undefined ? 'linear' : options.shape.trim();
    const result = rampRegion(score, engine, { region, start, stop, afterAction, shape, text: options.text, dropText: options.dropText });
    message = describeRamp(score, region, { start, stop, afterAction, shape }, result, output);
  } else {
    const removal = removeRegion(score, engine, region, { dropText: options.dropText });
    message = describeRemoval(score, region, removal, output);
  }
  working.end();
  const writing = reporter.start(`writing ${output}`);
  const format = options.inPlace ? score.format : formatOfName(output);
  // The root file's pieces, in the archive IN came in, or a new one, or none.
  const pieces = scoreBytes(score, { as: format, rootName: rootFileName(output) });
  // A new OUT takes IN's permissions, never wider ones; OUT that is there
  // (IN itself, with --in-place) keeps its own.
  await writeAtomically(output, pieces, { newPermissions: readPermissions(input), onProgress: writing.update });
  writing.end();
  out.write(message);
}

// A stream that shows every control character written to it as an escape,
// but the line breaks: the table, the summaries and every message embed a
// score's texts, paths and the values typed, and all of them pass here, so
// none reaches the terminal raw. (The progress lines write their own
// carriage returns, and show their labels themselves.)
function escapeControls(stream) {
  return { write: (text) => stream.write(terminalText(text)) };
}

/**
 * Runs the command with `args` (the arguments after the program's name),
 * writing to `out` and `err` (streams with write(); progress lines go to
 * `err`, in place when its isTTY is set); gives the exit status. `clock`
 * (milliseconds) times the progress lines.
 */
export async function runCommand(args, out = process.stdout, err = process.stderr, { clock } = {}) {
  let reporter = null;
  const progress = (quiet) => {
    reporter = createProgress({ stream: err, clock, quiet });
    return reporter;
  };
  const messages = escapeControls(err);
  try {
    await run(args, escapeControls(out), progress);
    return 0;
  } catch (error) {
    if (reporter) reporter.interrupt();
    if (isCommandFailure(error)) {
      messages.write(`ostrel-tempo: ${error.message}\n`);
      return error.status;
    }
    if (isRefusal(error)) {
      messages.write(`ostrel-tempo: ${commandMessage(error)}\n`);
      return 1;
    }
    const detail = process.env.OSTREL_DEBUG ? `\n${error && error.stack}` : '';
    messages.write(`ostrel-tempo: internal error, nothing was written: ${error && error.message}${detail}\n`);
    return 3;
  }
}
