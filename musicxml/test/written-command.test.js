// The written tempo through the command, as a user meets it: words lists
// each instruction, a line each or as JSON; realize lays them in one file,
// says what it did, writes a score with nothing to realize unchanged and a
// realized one byte for byte again; --factor, --only and --shape; several
// files at once into --out-dir; show --json; and what a repeat means.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { workersRoom } from '../src/command/pool.js';
import { openScore, tempoMap } from '../src/index.js';
import { attributes, command, commandProcess, note, removeFolder, scoreXml, temporaryFolder } from './helpers.js';

const folder = temporaryFolder('ostrel-tempo-written-');
after(() => removeFolder(folder));

const Q = 4;
const bar = (middle = '') => `${note(Q)}${note(Q)}${middle}${note(Q)}${note(Q)}`;
const words = (text, extra = '') => `<direction placement="above"><direction-type><words>${text}</words></direction-type>${extra}</direction>`;
const metronome = (bpm) => `<direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>${bpm}</per-minute></metronome></direction-type><sound tempo="${bpm}"/></direction>`;

// Eight bars at quarter = 100: a rit. at 3 into "a tempo" at 5, an accel.
// at 6 into quarter = 132 at 8.
const SCORE = scoreXml([[
  `${attributes(Q)}${metronome(100)}${bar()}`, bar(), `${words('rit.')}${bar()}`, bar(), `${words('a tempo')}${bar()}`,
  `${words('accel.')}${bar()}`, bar(), `${metronome(132)}${bar()}`,
]]);
const write = (name, text) => {
  writeFileSync(join(folder, name), text);
  return join(folder, name);
};
const input = write('score.musicxml', SCORE);

test('words lists each instruction, a line each, saying where it ends and why its tempi', async () => {
  const shown = await command(['words', input]);
  assert.equal(shown.status, 0, shown.stderr);
  const lines = shown.stdout.split('\n');
  assert.equal(lines[0], '"Fixture", 3 written tempo instructions, 2 to realize');
  assert.equal(lines[1], 'measure 3, beat 1 (P1): "rit.", slower: from measure 3, beat 1 to the end of measure 4, where it ends at the next instruction, "a tempo" at measure 5, beat 1; quarter = 100 (the tempo mark "♩ = 100" at measure 1, beat 1) to quarter = 75 (quarter = 100 × 0.75, rit); the start tempo after, shape exponential');
  assert.equal(lines[2], 'measure 5, beat 1 (P1): "a tempo", return: already plays: the change before it returns to its tempo here');
  assert.match(lines[3], /^measure 6, beat 1 \(P1\): "accel\.", faster: from measure 6, beat 1 to the end of measure 7, where it ends at the tempo mark "♩ = 132" at measure 8, beat 1 \(quarter = 132\); quarter = 100 \(as "rit\." at measure 3, beat 1 leaves it\) to quarter = 132 \(the tempo mark it leads into\); nothing after, shape exponential$/);
});

test('words --json gives the rows as data: measures as the score numbers them, ticks, quarter bpm', async () => {
  const { stdout, status } = await command(['words', input, '--json']);
  assert.equal(status, 0);
  const rows = JSON.parse(stdout);
  assert.deepEqual(rows.map((r) => [r.measure, r.position, r.text, r.kind, r.status]), [['3', 0, 'rit.', 'slower', 'realize'], ['5', 0, 'a tempo', 'return', 'played'], ['6', 0, 'accel.', 'faster', 'realize']]);
  const [rit] = rows;
  assert.deepEqual([rit.from, rit.to, rit.startBpm, rit.stopBpm, rit.endsAt, rit.after, rit.shape], [{ measure: '3', position: 0 }, { measure: '4', position: 4095 }, 100, 75, 'instruction', 'start', 'exponential']);
});

test('show --json gives the tempo map as data', async () => {
  const { stdout } = await command(['show', input, '--json']);
  assert.deepEqual(JSON.parse(stdout), [{ measure: '1', position: 0, beat: 1, bpm: 100, bpmText: '100', part: 'P1', text: '♩ = 100' }, { measure: '8', position: 0, beat: 1, bpm: 132, bpmText: '132', part: 'P1', text: '♩ = 132' }]);
});

test('realize lays them in one file, says what it did, and a realized file is realized to the same bytes', async () => {
  const out = join(folder, 'realized.musicxml');
  const realized = await command(['realize', input, out]);
  assert.equal(realized.status, 0, realized.stderr);
  assert.match(realized.stdout, /\n2 instructions realized: \d+ tempo changes written to \S+realized\.musicxml\n$/);
  const map = tempoMap(openScore(readFileSync(out), 'realized.musicxml'));
  const at = (number, position) => map.filter((row) => row.number === number && row.position === position).map((row) => row.bpmText);
  assert.deepEqual([at('3', 0), at('5', 0), at('6', 0), at('8', 0)], [['100'], ['100'], ['100'], ['132']]);
  assert.ok(map.some((row) => row.number === '4' && Number(row.bpmText) < 80), 'the rit. slows');
  const again = join(folder, 'realized-again.musicxml');
  const second = await command(['realize', out, again]);
  assert.match(second.stdout, /nothing to realize: \S+ written unchanged\n$/);
  assert.ok(readFileSync(again).equals(readFileSync(out)), 'the same bytes');
});

test('realize of a score with nothing to realize says so and writes OUT as IN', async () => {
  const plain = write('plain.musicxml', scoreXml([[`${attributes(Q)}${metronome(90)}${bar()}`, bar()]]));
  const out = join(folder, 'plain-out.musicxml');
  const result = await command(['realize', plain, out]);
  assert.equal(result.status, 0);
  assert.match(result.stdout, /^"Fixture", 0 written tempo instructions, 0 to realize\n$|^nothing to realize/m);
  assert.ok(readFileSync(out).equals(readFileSync(plain)));
});

test('--factor, --only and --shape change what is laid; their refusals', async () => {
  const rows = async (...args) => JSON.parse((await command(['words', input, '--json', ...args])).stdout);
  assert.equal((await rows('--factor', 'rit=0.5'))[0].stopBpm, 50);
  assert.deepEqual((await rows('--only', '6')).map((r) => r.status), ['not chosen', 'not chosen', 'realize']);
  assert.deepEqual((await rows('--shape', 'runner3')).filter((r) => r.shape).map((r) => r.shape), ['runner3', 'runner3']);
  const bad = await command(['words', input, '--factor', 'accel=0.9']);
  assert.equal(bad.status, 2);
  assert.match(bad.stderr, /--factor "accel=0\.9": the factor of "accel" must lie above 1/);
  const missing = await command(['words', input, '--only', '3,99']);
  assert.equal(missing.status, 1);
  assert.match(missing.stderr, /measure "99" is not in the score/);
  for (const jobs of ['0', '-1', '1.5', 'all', '99999']) {
    const refused = await command(['words', input, `--jobs=${jobs}`]);
    assert.equal(refused.status, 2, jobs);
    assert.match(refused.stderr, /--jobs ".*" is no count of files at once/, jobs);
  }
});

test('several files at once into --out-dir, on workers: each written under its name, the results in order, a bad one named', async () => {
  const inputs = ['a', 'b', 'c', 'd'].map((name) => write(`${name}.musicxml`, SCORE));
  const broken = write('broken.musicxml', '<score-partwise>');
  const out = join(folder, 'out');
  mkdirSync(out);
  // Two workers for five files: each takes the next as it finishes one.
  const realized = commandProcess(['realize', ...inputs, broken, '--out-dir', out, '--jobs', '2', '--quiet']);
  assert.equal(realized.status, 1);
  assert.match(realized.stderr, /^ostrel-tempo: \S+broken\.musicxml: broken\.musicxml is not well-formed XML/);
  assert.deepEqual(readdirSync(out).sort(), ['a.musicxml', 'b.musicxml', 'c.musicxml', 'd.musicxml']);
  const order = [...realized.stdout.matchAll(/written to (\S+)\n/g)].map((m) => m[1].split('/').at(-1));
  assert.deepEqual(order, ['a.musicxml', 'b.musicxml', 'c.musicxml', 'd.musicxml']);
  const single = await command(['realize', inputs[0], join(folder, 'single.musicxml')]);
  assert.ok(readFileSync(join(out, 'a.musicxml')).equals(readFileSync(join(folder, 'single.musicxml'))), 'a worker writes what the command writes');
  const listed = commandProcess(['words', ...inputs.slice(0, 2), '--json']);
  assert.deepEqual(JSON.parse(listed.stdout).map((file) => [file.file, file.instructions.length]), [[inputs[0], 3], [inputs[1], 3]]);
});

// Under an address-space limit, the pool starts only the workers it has
// room for (each takes 384 MiB of it, with its file), never none.
const LIMITS = (soft) => `Limit                     Soft Limit           Hard Limit           Units\nMax stack size            8388608              unlimited            bytes\nMax address space         ${soft}            unlimited            bytes\n`;
const STATUS = 'Name:\tnode\nVmPeak:\t 1200000 kB\nVmSize:\t 1048576 kB\n';
const ROOMS = [
  ['no limit', LIMITS('unlimited'), STATUS, Infinity],
  ['2 GiB, 1 GiB taken', LIMITS(String(2 * 2 ** 30)), STATUS, 2],
  ['8 GiB, 1 GiB taken', LIMITS(String(8 * 2 ** 30)), STATUS, 18],
  ['less than a worker left', LIMITS(String(1.1 * 2 ** 30)), STATUS, 1],
  ['no /proc to read', null, null, Infinity],
];
test('the workers that an address-space limit has room for', () => {
  for (const [what, limits, status, room] of ROOMS) assert.equal(workersRoom(limits, status), room, what);
});

test('several INs of one name, or --out-dir as IN\'s own folder, are refused before anything is written', async () => {
  mkdirSync(join(folder, 'twin'));
  const twin = write('twin/score.musicxml', SCORE);
  const same = await command(['realize', input, twin, '--out-dir', join(folder, 'elsewhere')]);
  assert.equal(same.status, 2);
  assert.match(same.stderr, /two INs have the same name/);
  const own = await command(['realize', input, '--out-dir', folder]);
  assert.equal(own.status, 2);
  assert.match(own.stderr, /--out-dir is IN's own folder/);
});

test('a ramp, words and realize say when a region holds a repeat or an ending', async () => {
  const repeated = write('repeat.musicxml', scoreXml([[
    `${attributes(Q)}${metronome(100)}${bar()}`,
    `<barline location="left"><bar-style>heavy-light</bar-style><repeat direction="forward"/></barline>${words('rit.')}${bar()}`,
    `<barline location="left"><ending number="1" type="start"/></barline>${bar()}<barline location="right"><bar-style>light-heavy</bar-style><ending number="1" type="stop"/><repeat direction="backward"/></barline>`,
    `<barline location="left"><ending number="2" type="start"/></barline>${words('a tempo')}${bar()}`,
    bar(),
  ]]));
  const ramp = await command(['ramp', repeated, join(folder, 'repeat-ramp.musicxml'), '--from', '2', '--to', '3', '--start', 'quarter=100', '--stop', 'quarter=70']);
  assert.match(ramp.stdout, /\nthe region holds or ends at a forward repeat at measure 2, a backward repeat at measure 3, ending 1 at measure 3, ending 2 at measure 4: on the repeat, MuseScore 3\.2 and 3\.6 play on from the tempo before the first ending and MuseScore 4\.0 from the last tempo it played/);
  const listed = await command(['words', repeated]);
  assert.match(listed.stdout, /\n {2}its region holds or ends at a forward repeat at measure 2/);
  assert.deepEqual(JSON.parse((await command(['words', repeated, '--json'])).stdout)[0].repeats.map((r) => r.kind), ['forward repeat', 'backward repeat', 'ending', 'ending']);
});
