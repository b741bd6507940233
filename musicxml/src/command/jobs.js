// What the command does to one file, for each of its commands: read IN,
// work on it in memory, write OUT atomically (a temporary file beside it,
// then a rename), and give the lines it prints. The same job runs in the
// command's own process for one file, and in a worker for each of many.
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { asCommandLine, refuseFile } from './failures.js';
import { checkOutput, readInput, readPermissions, writeAtomically } from './files.js';
import { readAfterAction, readFactors, readOnly, readRegion, readShape, readTempo } from './grammar.js';
import { loadEngine, openScore, rampRegion, realizeWrittenTempo, regionRepeats, removeRegion, rules, scoreBytes, scoreMidi, tempoMap, writtenTempo } from '../index.js';
import { formatOfName, rootFileName } from './output-format.js';
import { describeMidi } from './midi-report.js';
import { describeRamp, describeRemoval, formatTempoMap, tempoMapJson } from './report.js';
import { describeRealized, describeRepeats, formatWrittenTempo, writtenTempoJson } from './written-report.js';

const here = dirname(fileURLToPath(import.meta.url));
// The engine ships in the package, beside the constants generated with it.
const DEFAULT_ENGINE = join(here, '..', '..', 'generated', 'ostrel-tempo.wasm');

/** The tempo engine, from the package or from OSTREL_TEMPO_WASM. */
export async function readEngine() {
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

/**
 * The options of words and realize, read: { shape, factors, only (the
 * measures' numbers) }, `only` checked against the score when it is read.
 */
export function writtenOptions(options) {
  return {
    shape: options.shape === undefined ? null : (readShape(options.shape), options.shape.trim()),
    factors: options.factor === undefined ? {} : readFactors(options.factor),
    only: options.only === undefined ? null : readOnly(options.only),
  };
}

function openInput(input, reporter, notes = false) {
  const reading = reporter.start(`reading ${input}`);
  const score = openScore(readInput(input), basename(input), { onProgress: reading.update, notes });
  reading.end();
  return score;
}

// Writes the score as OUT (in IN's format with --in-place), with the
// permissions a new OUT takes from IN.
async function writeScore(score, job, reporter) {
  const { input, output, options } = job;
  const writing = reporter.start(`writing ${output}`);
  const format = options.inPlace ? score.format : formatOfName(output);
  // The root file's pieces, in the archive IN came in, or a new one, or none.
  const pieces = scoreBytes(score, { as: format, rootName: rootFileName(output) });
  // A new OUT takes IN's permissions, never wider ones; OUT that is there
  // (IN itself, with --in-place) keeps its own.
  await writeAtomically(output, pieces, { newPermissions: readPermissions(input), onProgress: writing.update });
  writing.end();
}

// The written tempo's options with --only checked against the score.
function onlyOf(score, written) {
  return written.only ? rules.onlyMeasures(score.measures, written.only) : null;
}

const JOBS = {
  async show(job, engine, reporter) {
    const score = openInput(job.input, reporter);
    return job.options.json ? `${JSON.stringify(tempoMapJson(score, tempoMap(score)))}\n` : formatTempoMap(score, tempoMap(score));
  },

  async ramp(job, engine, reporter) {
    const { input, output, options } = job;
    const start = readTempo(options.start, 'start');
    const stop = readTempo(options.stop, 'stop');
    const afterAction = options.after === undefined ? 1 : readAfterAction(options.after);
    // The same speed is judged by the engine's values, before IN is read.
    asCommandLine(() => rules.tempi(engine, start, stop));
    checkOutput(output);
    const score = openInput(input, reporter);
    const region = readRegion(score.measures, options.from, options.to);
    const working = reporter.start('laying the ramp');
    const shape = options.shape === undefined ? 'linear' : options.shape.trim();
    const result = rampRegion(score, engine, { region, start, stop, afterAction, shape, text: options.text, dropText: options.dropText });
    working.end();
    await writeScore(score, job, reporter);
    return describeRamp(score, region, { start, stop, afterAction, shape }, result, output) + describeRepeats(regionRepeats(score, region));
  },

  async remove(job, engine, reporter) {
    const { input, output, options } = job;
    checkOutput(output);
    const score = openInput(input, reporter);
    const region = readRegion(score.measures, options.from, options.to);
    const working = reporter.start('removing the tempo');
    const removal = removeRegion(score, engine, region, { dropText: options.dropText });
    working.end();
    await writeScore(score, job, reporter);
    return describeRemoval(score, region, removal, output);
  },

  async words(job, engine, reporter) {
    const written = writtenOptions(job.options);
    if (job.output) checkOutput(job.output);
    const score = openInput(job.input, reporter);
    const rows = writtenTempo(score, engine, { ...written, only: onlyOf(score, written) });
    const text = job.options.json ? `${JSON.stringify(writtenTempoJson(score, rows))}\n` : formatWrittenTempo(score, rows);
    if (!job.output) return text;
    await writeAtomically(job.output, [new TextEncoder().encode(text)], { newPermissions: readPermissions(job.input) });
    return `${rows.length} instruction${rows.length === 1 ? '' : 's'} of ${job.input} written to ${job.output}\n`;
  },

  async midi(job, engine, reporter) {
    const { input, output, options } = job;
    checkOutput(output);
    // Read with the notes at once: one reading of the file.
    const score = openInput(input, reporter, true);
    const range = readRegion(score.measures, options.from ?? '#1', options.to ?? `#${score.measures.length}`);
    const working = reporter.start('making the MIDI file');
    const bytes = scoreMidi(score, { from: range.startMeasure, to: range.endMeasure });
    working.end();
    const writing = reporter.start(`writing ${output}`);
    await writeAtomically(output, [bytes], { newPermissions: readPermissions(input), onProgress: writing.update });
    writing.end();
    return describeMidi(score, range, output);
  },

  async realize(job, engine, reporter) {
    const written = writtenOptions(job.options);
    checkOutput(job.output);
    const score = openInput(job.input, reporter);
    const working = reporter.start('laying the written tempo');
    const { rows, count } = realizeWrittenTempo(score, engine, { ...written, only: onlyOf(score, written) });
    working.end();
    await writeScore(score, job, reporter);
    return job.options.json ? `${JSON.stringify(writtenTempoJson(score, rows))}\n` : describeRealized(score, rows, count, job.output);
  },
};

/**
 * Does `job` ({ command, input, output, options }) with `engine`, its
 * progress on `reporter`; gives the text it prints.
 */
export function runJob(job, engine, reporter) {
  return JOBS[job.command](job, engine, reporter);
}
