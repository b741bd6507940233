// Hostile inputs: archives. Rows as run.js describes them. Every .mxl here
// is made at test time by zip-inputs.js: bombs in the score and beside it,
// entries that share their bytes, counts and offsets that lie, and names
// that an object's prototype holds. `show` runs where the engine plays no
// part; a ramp runs where OUT is to be written.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { unzipSync } from 'fflate';

import { openScore } from '../../src/index.js';
import { readArchive } from '../../src/archive/zip-reader.js';
import {
  RAMP_ARGS,
  SIDE_BOMB_NAME,
  entryPastTheFile,
  lyingEntryCount,
  namedRoot,
  overlappingEntries,
  ratioBomb,
  scoreBomb,
  sideBomb,
  understatedScoreBomb,
} from './zip-inputs.js';

// Writes `bytes` as `name` in the row's folder; gives `args` after the command.
const input = (name, bytes, command, ...args) => (folder) => {
  writeFileSync(join(folder, name), bytes());
  return [command, name, ...args];
};

const shown = (name, bytes) => input(name, bytes, 'show');
const ramped = (name, bytes) => input(name, bytes, 'ramp', 'out.mxl', ...RAMP_ARGS);

// The score OUT holds reads back with the ramp's marks, under `rootPath`.
function checkRamped(folder, rootPath) {
  const score = openScore(readFileSync(join(folder, 'out.mxl')), 'out.mxl');
  assert.equal(score.container.rootPath, rootPath);
  assert.ok(score.tempoMarks.length > 2, `the ramp's marks are in OUT's ${rootPath}`);
}

// The fields of an entry that a copy keeps, and its compressed bytes.
function copyOf(archive, name) {
  const entry = archive.byName.get(name);
  const { method, crc, size, compressedSize, time, date, external } = entry;
  return { method, crc, size, compressedSize, time, date, external, data: Buffer.from(archive.bytes.subarray(entry.dataStart, entry.dataEnd)) };
}

export const ROWS = [
  {
    name: 'a bomb in the score entry: 3.1 MB that inflate to 3.2 GB',
    make: shown('bomb.mxl', scoreBomb),
    status: 1,
    words: ['the score inside the .mxl (score.xml) inflates past 512 MiB, the limit'],
    files: { 'bomb.mxl': true },
  },
  {
    name: 'the same bomb, its header saying 1 MiB',
    make: shown('bomb.mxl', understatedScoreBomb),
    status: 1,
    words: ['not a readable .mxl', 'score.xml inflates past the 1 MiB its header states'],
    files: { 'bomb.mxl': true },
  },
  {
    name: 'a ratio bomb just past the limit: 20 MB from 100 KB',
    make: shown('ratio.mxl', ratioBomb),
    status: 1,
    words: ['inflates to more than 200 times its compressed size, the limit'],
    files: { 'ratio.mxl': true },
  },
  {
    name: 'a bomb of 3.2 GB beside the score: copied, never inflated',
    make: ramped('in.mxl', sideBomb),
    status: 0,
    stdout: ['written to out.mxl'],
    files: { 'in.mxl': true, 'out.mxl': true },
    check: (folder) => {
      const before = readArchive(readFileSync(join(folder, 'in.mxl')));
      const after = readArchive(readFileSync(join(folder, 'out.mxl')));
      assert.deepEqual(after.entries.map((e) => e.name), before.entries.map((e) => e.name));
      assert.deepEqual(copyOf(after, SIDE_BOMB_NAME), copyOf(before, SIDE_BOMB_NAME));
      // Another reader takes every other entry of OUT.
      const others = unzipSync(after.bytes, { filter: (file) => file.name !== SIDE_BOMB_NAME });
      assert.deepEqual(Object.keys(others), ['mimetype', 'META-INF/container.xml', 'score.xml']);
      checkRamped(folder, 'score.xml');
    },
  },
  {
    name: 'a hundred entries sharing one compressed stream of 1 GB',
    make: shown('overlap.mxl', overlappingEntries),
    status: 1,
    words: ['not a readable .mxl', 'entries part-1.xml and part-2.xml overlap'],
    files: { 'overlap.mxl': true },
  },
  {
    name: 'a zip64 end record of 1 KB claiming 2^40 entries',
    make: shown('count.mxl', lyingEntryCount),
    status: 1,
    words: ['not a readable .mxl', 'claims 1099511627776 entries', 'hold at most 3'],
    files: { 'count.mxl': true },
  },
  {
    name: 'the score\'s local header past the end of the file',
    make: shown('past.mxl', () => entryPastTheFile('header')),
    status: 1,
    words: ['not a readable .mxl', 'entry score.xml points past the end of the file'],
    files: { 'past.mxl': true },
  },
  {
    name: 'the score\'s data running past the end of the file, with OUT to write',
    make: ramped('past.mxl', () => entryPastTheFile('data')),
    status: 1,
    words: ['not a readable .mxl', 'entry score.xml\'s data runs past the end of the file'],
    files: { 'past.mxl': true },
  },
  {
    name: '__proto__ as the root file: read, ramped and written under its name',
    make: ramped('proto.mxl', () => namedRoot('__proto__')),
    status: 0,
    stdout: ['written to out.mxl'],
    files: { 'proto.mxl': true, 'out.mxl': true },
    check: (folder) => checkRamped(folder, '__proto__'),
  },
  {
    name: 'constructor as the root file, with no such entry',
    make: shown('constructor.mxl', () => namedRoot('constructor', { present: false })),
    status: 1,
    words: ['the .mxl archive has no constructor, the root file that META-INF/container.xml names'],
    files: { 'constructor.mxl': true },
  },
];
