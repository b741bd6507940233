// What the tests share: the paths of the built engine, the native trace and
// the schema, the DOM, running the command in-process or as a process, the
// MuseScore demo scores converted at test time, playing a file through one of
// three MuseScore generations, and small score builders.
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { DOMParser, XMLSerializer } from '@xmldom/xmldom';

import { loadEngine, scoreBytes } from '../src/index.js';
import { joinPieces } from '../src/score/source-bytes.js';
import { runCommand } from '../src/command/main.js';

export const MUSICXML_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const REPO_DIR = resolve(MUSICXML_DIR, '..');
export const BUILD_DIR = process.env.OSTREL_BUILD_DIR || join(REPO_DIR, 'build', 'native');
export const WASM_PATH = process.env.OSTREL_TEMPO_WASM || join(MUSICXML_DIR, 'generated', 'ostrel-tempo.wasm');
export const TRACE_PATH = join(BUILD_DIR, 'wasm', 'engine_call_trace');
export const SCHEMA_DIR = process.env.OSTREL_MUSICXML_SCHEMA || join(MUSICXML_DIR, 'test', 'musicxml-schema');
export const COMMAND = join(MUSICXML_DIR, 'bin', 'ostrel-tempo.js');
export const DEMO_FOLDER = '/usr/share/mscore3-3.2/demos';
export const DEMO_SCORES = ['Fugue_1.mscx', 'Reunion.mscz', 'Brassed_Up.mscx', 'Dynamic_Strings.mscx', 'Unclaimed_Gift.mscx'];
// Debian's Python, which has python3-mido; another python3 may come first on PATH.
export const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

export const DOM = { DOMParser, XMLSerializer };

let enginePromise = null;
export function engine() {
  enginePromise ??= loadEngine(readFileSync(WASM_PATH));
  return enginePromise;
}

/** The score's file (or what `options` ask scoreBytes for) in one array. */
export function scoreFile(score, options) {
  return joinPieces(scoreBytes(score, options));
}

export function temporaryFolder(name = 'ostrel-tempo-test-') {
  return mkdtempSync(join(tmpdir(), name));
}

export function parse(text) {
  return new DOMParser().parseFromString(text, 'application/xml');
}

/** Runs the command in this process; gives { status, stdout, stderr }. */
export async function command(args) {
  let stdout = '';
  let stderr = '';
  const status = await runCommand(args, { write: (t) => { stdout += t; } }, { write: (t) => { stderr += t; } });
  return { status, stdout, stderr };
}

/** Runs the command as its own process, as a user does. */
export function commandProcess(args) {
  const result = spawnSync(COMMAND, args, { encoding: 'utf8', env: { ...process.env, OSTREL_TEMPO_WASM: WASM_PATH } });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

const MUSESCORE_ENV = { ...process.env, QT_QPA_PLATFORM: 'offscreen' };

/** Converts with MuseScore 3 (headless): the output's format follows its extension. */
export function musescore(input, output) {
  execFileSync('mscore3', ['-o', output, input], { env: MUSESCORE_ENV, stdio: 'ignore', timeout: 120000 });
  if (!existsSync(output)) throw new Error(`MuseScore wrote no ${output}`);
  return output;
}

/**
 * The demo scores as MuseScore exports them to MusicXML, made in this run
 * (in the build tree, never in the repository): name → path.
 */
export function demoScores() {
  const folder = process.env.OSTREL_DEMO_CACHE || join(BUILD_DIR, 'musicxml-demos');
  mkdirSync(folder, { recursive: true });
  const paths = {};
  for (const file of DEMO_SCORES) {
    const name = file.replace(/\.msc[xz]$/, '');
    const path = join(folder, `${name}.musicxml`);
    if (!existsSync(path)) {
      const partial = join(folder, `${name}.${process.pid}.musicxml`);
      musescore(join(DEMO_FOLDER, file), partial);
      renameSync(partial, path);
    }
    paths[name] = path;
  }
  return paths;
}

/**
 * The demo scores as the three MuseScore generations export them to
 * MusicXML, made in this run: Debian's mscore3 (3.2) and MuseScore's own
 * library as webmscore (3.6 and 4.0). Gives [{ name ("Reunion (MuseScore
 * 4.0)"), path }].
 */
export async function exportedDemoScores() {
  const folder = process.env.OSTREL_DEMO_CACHE || join(BUILD_DIR, 'musicxml-demos');
  const scores = Object.entries(demoScores()).map(([name, path]) => ({ name: `${name} (MuseScore 3.2)`, path }));
  const exports = [];
  for (const file of DEMO_SCORES)
    for (const [generation, version] of [['3', '3.6'], ['4', '4.0']]) {
      const name = file.replace(/\.msc[xz]$/, '');
      const path = join(folder, `${name}.webmscore${generation}.musicxml`);
      scores.push({ name: `${name} (MuseScore ${version})`, path });
      if (existsSync(path)) continue;
      const partial = join(folder, `${name}.webmscore${generation}.${process.pid}.musicxml`);
      exports.push(clientPool(() => run(process.execPath, [join(MUSICXML_DIR, 'test', 'webmscore-xml.js'), generation, join(DEMO_FOLDER, file), partial], {})).then(() => renameSync(partial, path)));
    }
  await Promise.all(exports);
  return scores;
}

/** The tempo map and notes of a MIDI file, read with mido. */
export function midiEvents(path) {
  const script = join(MUSICXML_DIR, 'test', 'midi-events.py');
  return JSON.parse(execFileSync(PYTHON, [script, path], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

// The MuseScore generations a file can be played through: Debian's mscore3
// (3.2) and MuseScore's own library in WebAssembly, as the npm packages
// webmscore 0.21.0 (3.6) and webmscore 1.2.1 (4.0) hold it.
export const WEBMSCORE_MIDI = join(MUSICXML_DIR, 'test', 'webmscore-midi.js');
export const CLIENTS = {
  'mscore 3.2': (input, output) => ['mscore3', ['-o', output, input], { env: MUSESCORE_ENV }],
  'MuseScore 3.6': (input, output) => [process.execPath, [WEBMSCORE_MIDI, '3', input, output], {}],
  'MuseScore 4.0': (input, output) => [process.execPath, [WEBMSCORE_MIDI, '4', input, output], {}],
};

/** A pool that runs at most `size` of the functions it is given at once. */
export function pool(size) {
  let running = 0;
  const waiting = [];
  const next = () => {
    if (running >= size || !waiting.length) return;
    running += 1;
    const { job, resolve, reject } = waiting.shift();
    job().then(resolve, reject).finally(() => { running -= 1; next(); });
  };
  return (job) => new Promise((resolve, reject) => { waiting.push({ job, resolve, reject }); next(); });
}

// The client processes of this test process; each holds one core.
const clientPool = pool(Math.max(2, Math.min(8, availableParallelism() - 1)));

function run(program, args, options) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { ...options, encoding: 'utf8', timeout: 120000, maxBuffer: 1 << 28 }, (error, stdout) => {
      if (error) reject(new Error(`${[program, ...args].join(' ')}: ${error.message}`));
      else resolve(stdout);
    });
  });
}

/**
 * Plays a MusicXML file through the named client (a key of CLIENTS): the
 * client imports it and writes its MIDI to `midi`; gives the MIDI's
 * { tempos, notes } as midiEvents reads them.
 */
export async function playThrough(client, input, midi) {
  if (!(client in CLIENTS)) throw new Error(`no client ${client}: ${Object.keys(CLIENTS).join(', ')}`);
  await clientPool(() => run(...CLIENTS[client](input, midi)));
  if (!existsSync(midi)) throw new Error(`${client} wrote no ${midi}`);
  return JSON.parse(await run(PYTHON, [join(MUSICXML_DIR, 'test', 'midi-events.py'), midi], {}));
}

/** xmllint's verdict on a file against the MusicXML 4.0 schema: '' when valid. */
export function schemaErrors(path) {
  const result = spawnSync('xmllint', ['--noout', '--nonet', '--schema', join(SCHEMA_DIR, 'musicxml.xsd'), path], { encoding: 'utf8' });
  return result.status === 0 ? '' : result.stderr.split('\n').slice(0, 5).join('\n');
}

export function removeFolder(path) {
  rmSync(path, { recursive: true, force: true });
}

/**
 * A small partwise score: `parts` is a list of parts, each a list of
 * measures, each the XML inside <measure> (attributes, notes…). Measure
 * numbers run from `first`.
 */
export function scoreXml(parts, { first = 1, version = '4.0', numbers = null } = {}) {
  const list = parts.map((_, i) => `<score-part id="P${i + 1}"><part-name>Part ${i + 1}</part-name></score-part>`).join('');
  const body = parts
    .map((measures, i) => `<part id="P${i + 1}">\n${measures
      .map((content, m) => `  <measure number="${numbers ? numbers[m] : first + m}">\n    ${content}\n  </measure>`)
      .join('\n')}\n</part>`)
    .join('\n');
  return `<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="${version}">\n<work><work-title>Fixture</work-title></work>\n<part-list>${list}</part-list>\n${body}\n</score-partwise>\n`;
}

/** A note of `duration` divisions; `extra` goes inside it (chord, voice…). */
export function note(duration, { step = 'C', octave = 4, extra = '', rest = false, type = 'quarter' } = {}) {
  const pitch = rest ? '<rest/>' : `<pitch><step>${step}</step><octave>${octave}</octave></pitch>`;
  const [chord, other] = extra.includes('<chord/>') ? ['<chord/>', extra.replace('<chord/>', '')] : ['', extra];
  return `<note>${chord}${pitch}<duration>${duration}</duration>${other}<type>${type}</type></note>`;
}

export function attributes(divisions, beats = 4, beatType = 4) {
  return `<attributes><divisions>${divisions}</divisions><time><beats>${beats}</beats><beat-type>${beatType}</beat-type></time></attributes>`;
}

export function tempo(bpm, words = '') {
  return `<direction><direction-type><words>${words}</words></direction-type><sound tempo="${bpm}"/></direction>`;
}
