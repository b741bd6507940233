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
import { realpathSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';

import { USAGE, parseCommandLine } from './command-line.js';
import { asCommandLine, commandFailure, failureOf } from './failures.js';
import { readEngine, runJob } from './jobs.js';
import { runPool } from './pool.js';
import { createProgress } from './progress.js';
import { terminalText } from './terminal-text.js';

function sameFile(a, b) {
  try {
    return realpathSync(a) === realpathSync(b);
  } catch {
    return resolve(a) === resolve(b);
  }
}

// Commands that write no score of their own to OUT.
const READS_ONLY = new Set(['show', 'words']);
// Commands that need no tempo engine.
const NO_ENGINE = new Set(['show', 'midi']);

async function run(args, out, err, progress) {
  const request = asCommandLine(() => parseCommandLine(args));
  if (request.command === 'help') {
    out.write(USAGE);
    return 0;
  }
  if (request.inputs.length > 1 || request.options.outDir !== undefined) return runMany(request, out, err, progress);
  const { command, input, output, options } = request;
  if (!READS_ONLY.has(command) && !options.inPlace && sameFile(input, output))
    throw commandFailure(`OUT is IN (${output}); the command never overwrites its input unless asked: give --in-place and no OUT`, 2);
  const reporter = progress(options.quiet);
  // What needs no score is judged before the file is read: the tempi (the
  // same speed by the engine's values) and whether OUT can be written.
  const engine = NO_ENGINE.has(command) ? null : await readEngine();
  out.write(await runJob({ command, input, output: READS_ONLY.has(command) ? null : output, options }, engine, reporter));
  return 0;
}

// Where words or realize puts an IN's result in --out-dir: realize the score
// under IN's name, words its list beside it.
function outputIn(request, input) {
  const { command, options } = request;
  if (options.outDir === undefined) return null;
  const name = basename(input);
  return join(options.outDir, command === 'words' ? `${name}.words.${options.json ? 'json' : 'txt'}` : name);
}

// Several INs, or one into --out-dir: each a job of the pool, the results
// printed in the INs' order, a failure naming its IN; the status the worst.
async function runMany(request, out, err, progress) {
  const jobs = request.inputs.map((input) => ({ command: request.command, input, output: outputIn(request, input), options: request.options }));
  const outputs = jobs.map((job) => job.output).filter(Boolean);
  const twice = outputs.find((output, i) => outputs.indexOf(output) !== i);
  if (twice) throw commandFailure(`two INs have the same name, so both would be written as ${twice}; give each IN a name of its own`, 2);
  for (const job of jobs)
    if (job.output && sameFile(job.input, job.output)) throw commandFailure(`--out-dir is IN's own folder, so ${job.output} would be IN; give another folder`, 2);
  const reporter = progress(request.options.quiet);
  const task = reporter.start(`${request.command === 'words' ? 'reading' : 'realizing'} ${jobs.length} file${jobs.length === 1 ? '' : 's'}`);
  const size = request.options.jobs === undefined ? undefined : Number(request.options.jobs);
  const results = await runPool(jobs, { size, onDone: task.update });
  task.end();
  const printed = results.map((result, i) => ({ ...result, input: jobs[i].input }));
  if (request.command === 'words' && request.options.json && !request.options.outDir) {
    const files = printed.filter((result) => result.status === 0).map((result) => ({ file: result.input, instructions: JSON.parse(result.stdout) }));
    out.write(`${JSON.stringify(files)}\n`);
  } else {
    const headed = request.command === 'words' && !request.options.outDir && jobs.length > 1;
    for (const result of printed) if (result.status === 0) out.write(headed ? `==> ${result.input} <==\n${result.stdout}` : result.stdout);
  }
  for (const result of printed) if (result.status !== 0) err.write(`ostrel-tempo: ${result.input}: ${result.stderr}\n`);
  return Math.max(0, ...printed.map((result) => result.status));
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
    return await run(args, escapeControls(out), messages, progress);
  } catch (error) {
    if (reporter) reporter.interrupt();
    messages.write(`ostrel-tempo: ${failureOf(error).message}\n`);
    return failureOf(error).status;
  }
}
