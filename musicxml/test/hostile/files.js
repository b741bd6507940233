// Hostile inputs: files. Rows as run.js describes them: symbolic links to
// write through, private and odd permissions to keep, a stopping signal
// while OUT is written or IN is still read, and names as long as a file
// name can be.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, constants, lstatSync, mkdirSync, readFileSync, readdirSync, readlinkSync, symlinkSync, watch, writeFileSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { join } from 'node:path';

import { attributes, note, scoreXml, tempo } from '../helpers.js';
import { MIB } from './run.js';


const SCORE = scoreXml([
  [`${attributes(1)}${tempo(100, 'Moderato')}${note(4, { type: 'whole' })}`, note(4, { type: 'whole' }), note(4, { type: 'whole' })],
]);
// An older OUT, which a refused or stopped run must leave byte for byte.
const OLD_OUT = scoreXml([[`${attributes(1)}${note(4, { type: 'whole' })}`]]);
const RAMP = ['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90'];
// What the ramp writes, and what neither score holds before it.
const RAMPED = '<sound tempo="60"/>';
// The command's temporary file (its probe, made before IN is read, ends
// otherwise).
const TEMPORARY = /\.tmp$/;
// The longest file name, in bytes.
const NAME_BYTES = 255;
// A score whose writing takes a while: a long comment in its first measure.
const LARGE_BYTES = 150 * MIB;

// Files enough for a worker on each of 16 cores.
const SMALL = Array.from({ length: 15 }, (_, i) => `small-${i}.musicxml`);

function largeScore() {
  const filler = `<!--${'x'.repeat(LARGE_BYTES)}-->`;
  return scoreXml([[`${attributes(1)}${tempo(100)}${note(4, { type: 'whole' })}${filler}`, note(4, { type: 'whole' }), note(4, { type: 'whole' })]]);
}

// Writes `files` (name → [text, mode]) into `folder`, the modes set after the
// umask.
function writeFiles(folder, files) {
  for (const [name, [text, mode]] of Object.entries(files)) {
    writeFileSync(join(folder, name), text);
    chmodSync(join(folder, name), mode);
  }
}

function read(folder, name) {
  return readFileSync(join(folder, name), 'utf8');
}

// Checks that `name` in `folder` is still a symbolic link to `target`.
function checkLink(folder, name, target) {
  assert.ok(lstatSync(join(folder, name)).isSymbolicLink(), `${name} is still a link`);
  assert.equal(readlinkSync(join(folder, name)), target, `${name} still names ${target}`);
}

// Checks that `name` holds the ramp: the new bytes reached the file.
function checkRamped(folder, name) {
  assert.ok(read(folder, name).includes(RAMPED), `${name} holds the ramp`);
}

/**
 * Resolves with the name of the first temporary file that the command makes
 * in `folder`, or null if the command ends first.
 */
function temporaryMade(child, folder) {
  return new Promise((resolve) => {
    const finish = (name) => {
      watcher.close();
      child.off('exit', ended);
      resolve(name);
    };
    const ended = () => finish(null);
    const watcher = watch(folder, (event, name) => {
      if (name && TEMPORARY.test(name)) finish(name);
    });
    child.once('exit', ended);
    const made = readdirSync(folder).find((name) => TEMPORARY.test(name));
    if (made) finish(made);
  });
}

// How long a row waits for the command to end on a signal, before it lets
// the command go on; and between two tries to open a pipe.
const WAIT_MS = 5000;
const RETRY_MS = 20;

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * The pipe at `path` opened to write, once the command has opened it to read
 * (an open without a reader fails at once, and is tried again).
 */
async function openWhenRead(child, path) {
  for (;;) {
    try {
      return await open(path, constants.O_WRONLY | constants.O_NONBLOCK);
    } catch (error) {
      if (error.code !== 'ENXIO' || hasEnded(child)) throw error;
      await pause(RETRY_MS);
    }
  }
}

function hasEnded(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

function exited(child) {
  return new Promise((resolve) => {
    if (hasEnded(child)) resolve();
    else child.once('exit', resolve);
  });
}

// A row that stops the command with `signal` while it writes a large OUT
// over an older one: the old OUT stays as it was and no temporary file is
// left, and the command ends by the signal itself, as it does before any
// temporary file (the shell then reports 128 + its number).
function signalRow(signal) {
  return {
    name: `${signal} while a large OUT is written`,
    make: (folder) => {
      writeFiles(folder, { 'large.musicxml': [largeScore(), 0o644], 'out.musicxml': [OLD_OUT, 0o644] });
      return {
        args: ['ramp', 'large.musicxml', 'out.musicxml', ...RAMP],
        during: async (child) => {
          assert.ok(await temporaryMade(child, folder), 'the command made its temporary file before it ended');
          child.kill(signal);
        },
      };
    },
    status: null,
    words: [],
    files: { 'large.musicxml': 0o644, 'out.musicxml': 0o644 },
    check: (folder, result) => {
      assert.equal(result.signal, signal, 'ended by the signal itself');
      assert.equal(read(folder, 'out.musicxml'), OLD_OUT, 'the old OUT byte for byte');
    },
  };
}

// A name of exactly NAME_BYTES bytes: `unit` repeated, then `extension`.
function longestName(unit, extension = '.musicxml') {
  const room = NAME_BYTES - Buffer.byteLength(extension);
  const units = Math.floor(room / Buffer.byteLength(unit));
  const name = `${unit.repeat(units)}${'o'.repeat(room - units * Buffer.byteLength(unit))}${extension}`;
  assert.equal(Buffer.byteLength(name), NAME_BYTES);
  return name;
}

// A row that writes a new OUT of the longest name that a file can have.
function longNameRow(what, name) {
  return {
    name: `a new OUT of a ${NAME_BYTES}-byte name, ${what}`,
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': [SCORE, 0o644] });
      return ['ramp', 'in.musicxml', name, ...RAMP];
    },
    status: 0,
    words: [],
    stdout: ['written to'],
    files: { 'in.musicxml': 0o644, [name]: 0o644 },
    check: (folder) => checkRamped(folder, name),
  };
}

export const ROWS = [
  // Symbolic links: the file at the end of the links takes the new bytes,
  // through a temporary file beside it, and each link stays a link.
  {
    name: '--in-place on a symbolic link',
    make: (folder) => {
      writeFiles(folder, { 'score.musicxml': [SCORE, 0o644] });
      symlinkSync('score.musicxml', join(folder, 'link.musicxml'));
      return ['ramp', 'link.musicxml', '--in-place', ...RAMP];
    },
    status: 0,
    words: [],
    stdout: ['written to link.musicxml'],
    files: { 'score.musicxml': 0o644, 'link.musicxml': 0o644 },
    check: (folder) => {
      checkLink(folder, 'link.musicxml', 'score.musicxml');
      checkRamped(folder, 'score.musicxml');
    },
  },
  {
    name: '--in-place on a chain of two links to a file in another folder',
    make: (folder) => {
      mkdirSync(join(folder, 'scores'));
      writeFiles(folder, { 'scores/score.musicxml': [SCORE, 0o640] });
      symlinkSync('scores/score.musicxml', join(folder, 'first.musicxml'));
      symlinkSync('first.musicxml', join(folder, 'second.musicxml'));
      return {
        args: ['ramp', 'second.musicxml', '--in-place', ...RAMP],
        // Both watches end by the command's end at the latest.
        during: async (child) => {
          const made = await Promise.all([temporaryMade(child, join(folder, 'scores')), temporaryMade(child, folder)]);
          assert.deepEqual(made.map((name) => name !== null), [true, false], 'a temporary file beside the file, none beside the links');
        },
      };
    },
    status: 0,
    words: [],
    files: { 'first.musicxml': 0o640, 'second.musicxml': 0o640 },
    check: (folder) => {
      checkLink(folder, 'second.musicxml', 'first.musicxml');
      checkLink(folder, 'first.musicxml', 'scores/score.musicxml');
      checkRamped(folder, 'scores/score.musicxml');
      assert.deepEqual(readdirSync(join(folder, 'scores')), ['score.musicxml'], 'nothing else beside the file');
    },
  },
  {
    name: 'an OUT that is a symbolic link to an older OUT',
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': [SCORE, 0o644], 'old.musicxml': [OLD_OUT, 0o600] });
      symlinkSync('old.musicxml', join(folder, 'out.musicxml'));
      return ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP];
    },
    status: 0,
    words: [],
    files: { 'in.musicxml': 0o644, 'old.musicxml': 0o600, 'out.musicxml': 0o600 },
    check: (folder) => {
      checkLink(folder, 'out.musicxml', 'old.musicxml');
      checkRamped(folder, 'old.musicxml');
    },
  },
  {
    name: 'an OUT that is a link to a file not made yet',
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': [SCORE, 0o600] });
      symlinkSync('made.musicxml', join(folder, 'out.musicxml'));
      return ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP];
    },
    status: 0,
    words: [],
    files: { 'in.musicxml': 0o600, 'made.musicxml': 0o600, 'out.musicxml': 0o600 },
    check: (folder) => {
      checkLink(folder, 'out.musicxml', 'made.musicxml');
      checkRamped(folder, 'made.musicxml');
    },
  },

  // Permissions: a new OUT takes IN's, an OUT that is there keeps its own.
  {
    name: 'a private IN makes a private new OUT',
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': [SCORE, 0o600] });
      return ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP];
    },
    status: 0,
    words: [],
    files: { 'in.musicxml': 0o600, 'out.musicxml': 0o600 },
  },
  ...[0o640, 0o666].map((mode) => ({
    name: `an OUT of mode ${mode.toString(8)} keeps it, whatever IN's and the umask`,
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': [SCORE, 0o644], 'out.musicxml': [OLD_OUT, mode] });
      return ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP];
    },
    status: 0,
    words: [],
    files: { 'in.musicxml': 0o644, 'out.musicxml': mode },
    check: (folder) => checkRamped(folder, 'out.musicxml'),
  })),

  // A stopping signal while OUT is written removes the temporary file.
  signalRow('SIGINT'),
  signalRow('SIGTERM'),
  signalRow('SIGHUP'),
  // Many files at once: the workers' temporary files are the command's to
  // remove, since a worker hears no signal; and a worker for each core
  // (no --jobs) starts under the address-space bound, as many as it holds.
  {
    name: 'SIGINT while the workers of realize --out-dir write',
    make: (folder) => {
      writeFiles(folder, { 'large.musicxml': [largeScore(), 0o644], ...Object.fromEntries(SMALL.map((name) => [name, [SCORE, 0o644]])) });
      mkdirSync(join(folder, 'out'));
      writeFiles(join(folder, 'out'), { 'large.musicxml': [OLD_OUT, 0o644] });
      return {
        args: ['realize', 'large.musicxml', ...SMALL, '--out-dir', 'out'],
        during: async (child) => {
          assert.ok(await temporaryMade(child, join(folder, 'out')), 'a worker made its temporary file before the command ended');
          child.kill('SIGINT');
        },
      };
    },
    status: null,
    words: [],
    files: { 'large.musicxml': 0o644, ...Object.fromEntries(SMALL.map((name) => [name, 0o644])) },
    check: (folder, result) => {
      assert.equal(result.signal, 'SIGINT', 'ended by the signal itself');
      assert.equal(read(folder, 'out/large.musicxml'), OLD_OUT, 'the old OUT byte for byte');
      assert.deepEqual(readdirSync(join(folder, 'out')).filter((name) => TEMPORARY.test(name)), [], 'no temporary file left');
    },
  },
  // Before any temporary file a signal ends the command at once, as the
  // signal does: here IN is a pipe whose writer has not finished.
  {
    name: 'SIGINT while IN is still read from a pipe',
    make: (folder) => {
      execFileSync('mkfifo', [join(folder, 'in.musicxml')]);
      writeFiles(folder, { 'out.musicxml': [OLD_OUT, 0o644] });
      return {
        args: ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP],
        during: async (child) => {
          const pipe = await openWhenRead(child, join(folder, 'in.musicxml'));
          try {
            await pipe.write(SCORE.slice(0, SCORE.length / 2));
            child.kill('SIGINT');
            await Promise.race([exited(child), pause(WAIT_MS)]);
          } finally {
            await pipe.close();
          }
        },
      };
    },
    status: null,
    words: [],
    files: { 'in.musicxml': true, 'out.musicxml': 0o644 },
    check: (folder, result) => {
      assert.equal(result.signal, 'SIGINT', 'ended by the signal itself');
      assert.equal(read(folder, 'out.musicxml'), OLD_OUT, 'the old OUT byte for byte');
    },
  },

  // Names: the temporary file's name fits beside any name a file can have.
  longNameRow('all ASCII', longestName('o')),
  longNameRow('of characters of two and four bytes', longestName('é𝄞')),
  {
    name: `an OUT of a name longer than ${NAME_BYTES} bytes, refused before IN is read`,
    make: (folder) => {
      writeFiles(folder, { 'in.musicxml': ['not a score', 0o644] });
      return ['ramp', 'in.musicxml', `o${longestName('é𝄞')}`, ...RAMP];
    },
    status: 1,
    words: [`its name is too long (a file name takes at most ${NAME_BYTES} bytes)`],
    files: { 'in.musicxml': 0o644 },
  },
];
