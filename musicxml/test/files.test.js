// Reading and writing the command's files, unit by unit: the temporary
// file's name beside any name OUT can have, the file at the end of OUT's
// links, the permissions a written OUT takes, the bytes written in order a
// few MB at a time, the signal handlers there only while a temporary file
// is, and the refusals about links and names.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, readFileSync, readdirSync, realpathSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { after, test } from 'node:test';

import { checkOutput, linkTarget, temporaryPath, writeAtomically, writeFailure } from '../src/command/files.js';
import { removeFolder, temporaryFolder } from './helpers.js';

const folder = temporaryFolder('ostrel-tempo-files-');
after(() => removeFolder(folder));

const NAME_BYTES = 255;
const STOPPING_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];
// What the command adds after OUT's name in a temporary one.
const TAIL = /\.\d+\.[0-9a-f]{8}\.(tmp|probe)$/;

const bytes = (text) => Buffer.byteLength(text);

// A name of `size` bytes: `unit` as often as it fits, 'o' after it.
function nameOf(unit, size = NAME_BYTES, extension = '.musicxml') {
  const room = size - bytes(extension);
  const units = Math.floor(room / bytes(unit));
  return `${unit.repeat(units)}${'o'.repeat(room - units * bytes(unit))}${extension}`;
}

// A folder of its own for each test.
let made = 0;
function freshFolder() {
  made += 1;
  const path = join(folder, `case-${made}`);
  mkdirSync(path);
  return path;
}

const NAMES = [
  ['a short name', 'out.musicxml'],
  ['the longest ASCII name', nameOf('o')],
  ['the longest name of two-byte characters', nameOf('é')],
  ['the longest name of three-byte characters', nameOf('楽')],
  ['the longest name of four-byte characters', nameOf('𝄞')],
  ['the longest name of mixed characters', nameOf('é𝄞')],
];

test('a temporary name fits beside any name, cut between characters, and is unique', () => {
  for (const [what, name] of NAMES) {
    for (const kind of ['tmp', 'probe']) {
      const path = temporaryPath(join('/music', name), kind);
      const base = basename(path);
      assert.equal(dirname(path), '/music', what);
      assert.ok(bytes(base) <= NAME_BYTES, `${what}: ${bytes(base)} bytes`);
      assert.ok(!base.includes('\uFFFD') && Buffer.from(base).toString() === base, `${what}: whole characters`);
      assert.match(base, TAIL, what);
      // OUT's name as far as it fits: the next character would not.
      const head = base.replace(TAIL, '').slice(1);
      assert.ok(base.startsWith('.') && name.startsWith(head), `${what}: ${base}`);
      if (head !== name) {
        const next = String.fromCodePoint(name.codePointAt(head.length));
        assert.ok(bytes(`.${head}${next}`) + bytes(base.match(TAIL)[0]) > NAME_BYTES, `${what}: cut no shorter than it must be`);
      }
    }
  }
  assert.notEqual(temporaryPath('/music/out.musicxml'), temporaryPath('/music/out.musicxml'));
});

test('the file that writing OUT replaces: OUT, or the end of its links', () => {
  const at = freshFolder();
  const inReal = realpathSync(at);
  writeFileSync(join(at, 'plain.musicxml'), 'x');
  symlinkSync('plain.musicxml', join(at, 'one.musicxml'));
  symlinkSync('one.musicxml', join(at, 'two.musicxml'));
  symlinkSync('later/made.musicxml', join(at, 'dangling.musicxml'));
  symlinkSync(join(inReal, 'plain.musicxml'), join(at, 'absolute.musicxml'));
  // A ".." in a link goes up from the link's real folder, as the kernel goes.
  mkdirSync(join(at, 'real', 'sub'), { recursive: true });
  symlinkSync('real/sub', join(at, 'alias'));
  symlinkSync('../up.musicxml', join(at, 'real', 'sub', 'up.musicxml'));
  const rows = [
    ['a file', 'plain.musicxml', join(at, 'plain.musicxml')],
    ['no file yet', 'missing.musicxml', join(at, 'missing.musicxml')],
    ['a link', 'one.musicxml', join(inReal, 'plain.musicxml')],
    ['a chain of two links', 'two.musicxml', join(inReal, 'plain.musicxml')],
    ['a link to a file not made yet', 'dangling.musicxml', join(inReal, 'later', 'made.musicxml')],
    ['a link by an absolute path', 'absolute.musicxml', join(inReal, 'plain.musicxml')],
    ['a link that goes up through a linked folder', join('alias', 'up.musicxml'), join(inReal, 'real', 'up.musicxml')],
  ];
  for (const [what, name, expected] of rows) assert.equal(linkTarget(join(at, name)), expected, what);

  symlinkSync('loop-b.musicxml', join(at, 'loop-a.musicxml'));
  symlinkSync('loop-a.musicxml', join(at, 'loop-b.musicxml'));
  assert.throws(() => linkTarget(join(at, 'loop-a.musicxml')), { message: `cannot write ${join(at, 'loop-a.musicxml')}: its symbolic links run in a loop` });
});

// [what, IN's permissions, those of the OUT that is there (null: none), the umask, OUT's after]
const PERMISSION_ROWS = [
  ['a new OUT takes a private IN\'s', 0o600, null, 0o022, 0o600],
  ['the umask narrows a new OUT', 0o666, null, 0o022, 0o644],
  ['a new OUT is never wider than IN', 0o640, null, 0o000, 0o640],
  ['an OUT that is there keeps its own', 0o644, 0o640, 0o022, 0o640],
  ['the umask does not narrow an OUT that is there', 0o644, 0o666, 0o022, 0o666],
  ['nor does IN widen it', 0o666, 0o600, 0o000, 0o600],
  ['a read-only OUT stays read-only', 0o644, 0o444, 0o022, 0o444],
];

test('OUT keeps the permissions of the file it replaces; a new one takes IN\'s', async () => {
  const at = freshFolder();
  const umask = process.umask(0o022);
  try {
    for (const [index, [what, inPermissions, outPermissions, mask, expected]] of PERMISSION_ROWS.entries()) {
      const path = join(at, `out-${index}.musicxml`);
      if (outPermissions !== null) {
        writeFileSync(path, 'old');
        chmodSync(path, outPermissions);
      }
      process.umask(mask);
      await writeAtomically(path, Buffer.from('new'), { newPermissions: inPermissions });
      assert.equal((statSync(path).mode & 0o7777).toString(8), expected.toString(8), what);
      assert.equal(readFileSync(path, 'utf8'), 'new', what);
    }
  } finally {
    process.umask(umask);
  }
});

test('the bytes go out in order, a few MB at a time, and the progress follows them', async () => {
  const at = freshFolder();
  const path = join(at, 'out.musicxml');
  const large = Uint8Array.from({ length: 9 * 1024 * 1024 }, (_, i) => (i * 7) & 0xff);
  const small = Array.from({ length: 3000 }, (_, i) => Buffer.from(`<m n="${i}"/>`));
  const offset = Buffer.from('..within a larger buffer..').subarray(2, 24);
  const pieces = [large.subarray(5), new Uint8Array(0), ...small, offset, new Uint8Array(0), large.subarray(0, 5)];
  const progress = [];
  await writeAtomically(path, pieces, { onProgress: (done, total) => progress.push([done, total]) });
  assert.deepEqual(readFileSync(path), Buffer.concat(pieces));
  const total = pieces.reduce((sum, piece) => sum + piece.length, 0);
  assert.deepEqual(progress.at(-1), [total, total]);
  assert.ok(progress.every(([done], i) => i === 0 || done > progress[i - 1][0]), 'the progress moves on');
  assert.ok(progress.filter(([done]) => done < large.length).length >= 2, 'the large piece goes out in several writes');
  assert.deepEqual(readdirSync(at), ['out.musicxml']);
});

const listeners = () => STOPPING_SIGNALS.map((signal) => process.listenerCount(signal));

test('the signal handlers are there only while a temporary file is', async () => {
  const at = freshFolder();
  const before = listeners();
  const during = [];
  await writeAtomically(join(at, 'out.musicxml'), Buffer.from('new'), {
    onProgress: () => during.push({ listeners: listeners(), temporaries: readdirSync(at).filter((name) => TAIL.test(name)).length }),
  });
  assert.deepEqual(during, [{ listeners: before.map((count) => count + 1), temporaries: 1 }]);
  assert.deepEqual(listeners(), before, 'removed after the rename');

  await assert.rejects(writeAtomically(join(at, 'missing', 'out.musicxml'), Buffer.from('new')), { message: /^cannot write \S+: no such folder / });
  assert.deepEqual(listeners(), before, 'removed after a refusal');
});

test('refusals about OUT\'s name and links name the user\'s files, and leave nothing', () => {
  const at = freshFolder();
  mkdirSync(join(at, 'folder'));
  symlinkSync('folder', join(at, 'to-folder.musicxml'));
  symlinkSync('nowhere/out.musicxml', join(at, 'to-nowhere.musicxml'));
  symlinkSync('loop-b.musicxml', join(at, 'loop-a.musicxml'));
  symlinkSync('loop-a.musicxml', join(at, 'loop-b.musicxml'));
  const inReal = realpathSync(at);
  const long = join(at, `o${nameOf('é𝄞')}`);
  const rows = [
    ['a name longer than a file name can be', long, `cannot write ${long}: its name is too long (a file name takes at most ${NAME_BYTES} bytes)`],
    ['a link to a folder', join(at, 'to-folder.musicxml'), `cannot write ${join(inReal, 'folder')}: it is a folder; OUT names the file to write`],
    ['a link into a missing folder', join(at, 'to-nowhere.musicxml'), `cannot write ${join(inReal, 'nowhere', 'out.musicxml')}: no such folder ${join(inReal, 'nowhere')}`],
    ['links in a loop', join(at, 'loop-a.musicxml'), `cannot write ${join(at, 'loop-a.musicxml')}: its symbolic links run in a loop`],
  ];
  const before = readdirSync(at).sort();
  for (const [what, path, message] of rows) assert.throws(() => checkOutput(path), { message }, what);
  assert.deepEqual(readdirSync(at).sort(), before, 'nothing made, nothing left');
  assert.deepEqual(readdirSync(join(at, 'folder')), []);

  const error = (code) => Object.assign(new Error(`${code}: something, rename '/music/.out.mxl.1.2.tmp'`), { code });
  assert.equal(writeFailure('/music/out.mxl', error('ENAMETOOLONG'), 'folder'), `cannot write /music/out.mxl: its name is too long (a file name takes at most ${NAME_BYTES} bytes)`);
  assert.equal(writeFailure('/music/out.mxl', error('ELOOP'), 'folder'), 'cannot write /music/out.mxl: its symbolic links run in a loop');
});
