// Runs one row of the hostile-input table: the command as its own process in
// a folder of its own, under a CPU-time and an address-space bound
// (prlimit), and what it must show afterwards.
//
// A row is a record:
//   name     what the hostile sender tries
//   make     (folder) => args, or { args, during }: writes the row's input
//            files into `folder` and gives the command's arguments (paths
//            relative to `folder`, the command's working folder). `during`,
//            if given, is (child, folder) => Promise, run while the command
//            runs (to send it a signal, say).
//   status   the exit status it must give
//   words    words that its stderr must hold (case ignored), or []
//   stdout   words that its stdout must hold, if any
//   files    the files the folder must hold afterwards, name → mode (0o644)
//            or true (any mode); no other file may be left there
//   check    optional (folder, result) => void, for what a row adds
//   seconds  its CPU-time bound (default 20)
//   memory   its address-space bound in bytes (default DEFAULT_MEMORY)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

import { COMMAND, WASM_PATH, removeFolder, temporaryFolder } from '../helpers.js';

export const GIB = 1024 ** 3;
export const MIB = 1024 ** 2;
export const DEFAULT_MEMORY = 2 * GIB;
const DEFAULT_SECONDS = 20;

/** Starts the command under the row's bounds; resolves on its exit. */
export function startBounded(args, { folder, seconds = DEFAULT_SECONDS, memory = DEFAULT_MEMORY }) {
  const child = spawn('prlimit', [`--as=${memory}`, `--cpu=${seconds}`, '--', COMMAND, ...args], {
    cwd: folder,
    env: { ...process.env, OSTREL_TEMPO_WASM: WASM_PATH, LC_ALL: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
  // A wall-clock bound as well, for a command that waits rather than works.
  const timer = setTimeout(() => child.kill('SIGKILL'), (seconds * 3 + 10) * 1000);
  const exit = new Promise((resolve) => {
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr });
    });
  });
  return { child, exit };
}

/** The files in `folder` (not its subfolders): name → mode. */
export function filesIn(folder) {
  const files = {};
  for (const entry of readdirSync(folder, { withFileTypes: true }))
    if (!entry.isDirectory()) files[entry.name] = statSync(join(folder, entry.name), { throwIfNoEntry: false })?.mode & 0o7777;
  return files;
}

function checkWords(text, words, what) {
  for (const word of words ?? [])
    assert.ok(text.toLowerCase().includes(word.toLowerCase()), `${what} lacks "${word}":\n${text}`);
}

function checkFiles(actual, expected) {
  assert.deepEqual(Object.keys(actual).sort(), Object.keys(expected).sort(), 'the files left in the folder');
  for (const [name, mode] of Object.entries(expected))
    if (mode !== true) assert.equal(actual[name].toString(8), mode.toString(8), `the mode of ${name}`);
}

/** Runs `row` and checks everything it states. */
export async function runRow(row) {
  const folder = temporaryFolder('ostrel-tempo-hostile-');
  try {
    const made = await row.make(folder);
    const { args, during } = Array.isArray(made) ? { args: made } : made;
    const { child, exit } = startBounded(args, { folder, seconds: row.seconds, memory: row.memory });
    if (during) await during(child, folder);
    const result = await exit;
    const report = `status ${result.status} (signal ${result.signal})\nstderr: ${result.stderr}\nstdout: ${result.stdout.slice(0, 2000)}`;
    assert.equal(result.status, row.status, report);
    checkWords(result.stderr, row.words, 'stderr');
    checkWords(result.stdout, row.stdout, 'stdout');
    if (row.files) checkFiles(filesIn(folder), row.files);
    if (row.check) await row.check(folder, result);
  } finally {
    removeFolder(folder);
  }
}
