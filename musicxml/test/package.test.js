// The command as a package users install: `npm pack` of this folder, then
// `npm install -g` of the tarball into a prefix of its own, and the
// installed command run outside the clone, on a path that holds Node and
// the system's tools alone, with nothing of the clone in its environment.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';

import { MUSICXML_DIR, REPO_DIR, demoScores, removeFolder, temporaryFolder } from './helpers.js';

const folder = temporaryFolder('ostrel-tempo-package-');
after(() => removeFolder(folder));

// An environment with nothing of the clone: Node's folder and the system's.
function outsideEnvironment() {
  const { HOME, npm_config_cache: cache } = process.env;
  return { PATH: [dirname(process.execPath), '/usr/bin', '/bin'].join(':'), HOME, LC_ALL: 'C.UTF-8', ...(cache ? { npm_config_cache: cache } : {}) };
}

function npm(args, options) {
  return execFileSync('npm', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 300000, ...options });
}

test('the packed command installs with npm and runs outside the clone', async (t) => {
  const packed = JSON.parse(npm(['pack', '--json', '--pack-destination', folder], { cwd: MUSICXML_DIR }));
  const tarball = join(folder, packed[0].filename);
  const files = packed[0].files.map((file) => file.path);

  await t.test('the tarball holds the engine, its constants, the command and its licence, and no tests', () => {
    for (const file of ['generated/ostrel-tempo.wasm', 'generated/engine-constants.js', 'bin/ostrel-tempo.js', 'src/index.js', 'LICENSE', 'README.md', 'package.json'])
      assert.ok(files.includes(file), `the tarball holds ${file}`);
    assert.deepEqual(files.filter((file) => /^(test|bench)\//.test(file)), []);
  });

  const prefix = join(folder, 'prefix');
  const work = join(folder, 'elsewhere');
  npm(['install', '-g', '--prefix', prefix, '--no-audit', '--no-fund', '--prefer-offline', tarball], { cwd: folder, env: outsideEnvironment() });
  const command = join(prefix, 'bin', 'ostrel-tempo');
  execFileSync('mkdir', ['-p', work]);
  copyFileSync(demoScores().Fugue_1, join(work, 'Fugue.musicxml'));
  const run = (args) => spawnSync(command, args, { cwd: work, encoding: 'utf8', env: outsideEnvironment(), timeout: 60000 });

  await t.test('the installed package is a copy, not a link into the clone', () => {
    const installed = join(prefix, 'lib', 'node_modules', 'ostrel-tempo');
    assert.ok(existsSync(join(installed, 'generated', 'ostrel-tempo.wasm')));
    assert.ok(!readFileSync(join(installed, 'src', 'engine-constants.js'), 'utf8').includes(REPO_DIR));
    assert.deepEqual(readdirSync(join(installed, 'node_modules')).sort(), ['fflate', 'midi-file', 'saxes', 'xmlchars']);
  });

  await t.test('show prints the demo score\'s tempo map', () => {
    const shown = run(['show', 'Fugue.musicxml']);
    assert.equal(shown.status, 0, shown.stderr);
    assert.match(shown.stdout, /measures, 4 parts, 1 tempo mark\n/);
  });

  await t.test('ramp writes the ramp, which show then lists', () => {
    const ramped = run(['ramp', 'Fugue.musicxml', 'Fugue-accel.musicxml', '--from', '3', '--to', '6', '--start', 'quarter=60', '--stop', 'quarter=120', '--quiet']);
    assert.equal(ramped.status, 0, ramped.stderr);
    assert.match(ramped.stdout, /tempo changes from measure 3, position 0 to the end of measure 6, quarter = 60 to quarter = 120, shape linear/);
    const shown = run(['show', 'Fugue-accel.musicxml']);
    assert.equal(shown.status, 0, shown.stderr);
    const marks = Number(/(\d+) tempo marks/.exec(shown.stdout)[1]);
    assert.ok(marks > 20, `${marks} tempo marks`);
    assert.match(shown.stdout, /^ +3 +1 +60 +0 /m);
  });

  await t.test('midi writes the ramped score as a MIDI file: a track for the tempo and one for each part', () => {
    const written = run(['midi', 'Fugue-accel.musicxml', 'Fugue-accel.mid', '--quiet']);
    assert.equal(written.status, 0, written.stderr);
    assert.match(written.stdout, /^measures 1 to \d+ of 4 parts, with \d+ tempo marks, written to Fugue-accel\.mid as MIDI\n$/);
    const bytes = readFileSync(join(work, 'Fugue-accel.mid'));
    assert.equal(bytes.toString('latin1', 0, 4), 'MThd');
    assert.deepEqual([bytes.readUInt16BE(8), bytes.readUInt16BE(10), bytes.readUInt16BE(12)], [1, 5, 1024]);
  });

  await t.test('a refusal from the installed command is worded as the clone\'s', () => {
    const refused = run(['ramp', 'Fugue.musicxml', 'out.musicxml', '--from', '3', '--to', '6', '--start', 'quarter=19', '--stop', 'quarter=120']);
    assert.equal(refused.status, 2);
    assert.equal(refused.stderr, 'ostrel-tempo: The start value is out of range. Only values between 20 and 600 are allowed.\n');
  });
});
