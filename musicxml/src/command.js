// The ostrel-tempo command: reads IN, works on it in memory and writes OUT
// atomically (a temporary file beside it, then a rename), so that a refusal
// or a fault leaves no half-written file, and it never touches IN unless
// asked (--in-place).
//
// Exit status: 0 done, 1 the input was refused, 2 a bad command line,
// 3 a fault of the command itself (reported without a stack trace unless
// OSTREL_DEBUG is set).
import { closeSync, fsyncSync, openSync, readFileSync, realpathSync, renameSync, statSync, unlinkSync, writeSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { USAGE, parseCommandLine } from './command-line.js';
import {
  isRefusal,
  loadEngine,
  openScore,
  parseAfterAction,
  parseRegion,
  parseTempo,
  rampRegion,
  removeRegion,
  scorePieces,
  tempoMap,
} from './index.js';
import { describeRamp, describeRemoval, formatTempoMap } from './report.js';

const here = dirname(fileURLToPath(import.meta.url));
const DEFAULT_ENGINE = join(here, '..', '..', 'build', 'native', 'wasm', 'ostrel-tempo.wasm');

const COMMAND_LINE_ERROR = 'CommandLineError';

function commandLineError(message) {
  const error = new Error(message);
  error.name = COMMAND_LINE_ERROR;
  return error;
}

function readInput(path) {
  try {
    return readFileSync(path);
  } catch (error) {
    throw refusal(`cannot read ${path}: ${error.code === 'ENOENT' ? 'no such file' : error.message}`);
  }
}

function refusal(message) {
  const error = new Error(message);
  error.name = 'OstrelTempoRefusal';
  return error;
}

async function readEngine() {
  const path = process.env.OSTREL_TEMPO_WASM || DEFAULT_ENGINE;
  let bytes;
  try {
    bytes = readFileSync(path);
  } catch {
    throw refusal(`the tempo engine ${path} is not built; scripts/ostrel-tempo builds it (or: cmake --preset native && cmake --build --preset native --target ostrel_tempo_wasm)`);
  }
  return loadEngine(bytes);
}

function sameFile(a, b) {
  try {
    return realpathSync(a) === realpathSync(b);
  } catch {
    return resolve(a) === resolve(b);
  }
}

// A temporary file in OUT's folder, written piece by piece, synced, then
// renamed over OUT.
function writeAtomically(path, pieces, mode) {
  const temporary = join(dirname(path), `.${basename(path)}.${process.pid}.${Date.now()}.tmp`);
  let fd;
  try {
    fd = openSync(temporary, 'wx', mode ?? 0o644);
    for (const piece of pieces) {
      let written = 0;
      while (written < piece.length) written += writeSync(fd, piece, written, piece.length - written);
    }
    fsyncSync(fd);
    closeSync(fd);
    fd = undefined;
    renameSync(temporary, path);
  } catch (error) {
    if (fd !== undefined) closeSync(fd);
    try {
      unlinkSync(temporary);
    } catch {
      // It was never made, or the rename took it.
    }
    throw refusal(`cannot write ${path}: ${error.code === 'ENOENT' ? 'no such folder' : error.message}`);
  }
}

async function run(args, out) {
  let request;
  try {
    request = parseCommandLine(args);
  } catch (error) {
    if (isRefusal(error)) throw commandLineError(error.message);
    throw error;
  }
  if (request.command === 'help') {
    out.write(USAGE);
    return;
  }
  const { command, input, output, options } = request;
  if (command !== 'show' && !options.inPlace && sameFile(input, output))
    throw commandLineError(`OUT is IN (${output}); the command never overwrites its input unless asked: give --in-place and no OUT`);
  // The options that need no score are checked before the file is read.
  const start = options.start === undefined ? null : parseTempo(options.start, 'start');
  const stop = options.stop === undefined ? null : parseTempo(options.stop, 'stop');
  const afterAction = options.after === undefined ? 1 : parseAfterAction(options.after);
  const score = openScore(readInput(input), basename(input));
  if (command === 'show') {
    out.write(formatTempoMap(score, tempoMap(score)));
    return;
  }
  const region = parseRegion(score.measures, options.from, options.to);
  const engine = await readEngine();
  let message;
  if (command === 'ramp') {
    const result = rampRegion(score, engine, { region, start, stop, afterAction, text: options.text, dropText: options.dropText });
    message = describeRamp(score, region, start, stop, afterAction, result, output);
  } else {
    const count = removeRegion(score, engine, region, { dropText: options.dropText });
    message = describeRemoval(score, region, count, output);
  }
  writeAtomically(output, scorePieces(score), options.inPlace ? statSync(input).mode & 0o7777 : undefined);
  out.write(message);
}

/**
 * Runs the command with `args` (the arguments after the program's name),
 * writing to `out` and `err` (streams with write()); gives the exit status.
 */
export async function runCommand(args, out = process.stdout, err = process.stderr) {
  try {
    await run(args, out);
    return 0;
  } catch (error) {
    if (error && error.name === COMMAND_LINE_ERROR) {
      err.write(`ostrel-tempo: ${error.message}\n`);
      return 2;
    }
    if (isRefusal(error)) {
      err.write(`ostrel-tempo: ${error.message}\n`);
      return 1;
    }
    const detail = process.env.OSTREL_DEBUG ? `\n${error && error.stack}` : '';
    err.write(`ostrel-tempo: internal error, nothing was written: ${error && error.message}${detail}\n`);
    return 3;
  }
}
