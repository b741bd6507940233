// The command as a user meets it: one table of runs, each with its
// arguments, the files it starts from, the exit status, the stream that
// carries its message and the message; a refused run must leave its folder
// exactly as it was. Then what needs more than a row: the input never
// overwritten unless asked, the formats written, the tempo map table, the
// progress lines, and the command as its own process.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { strToU8, strFromU8, unzipSync, zipSync } from 'fflate';

import { looksLikeZip } from '../src/archive/container.js';
import { RAMP_SHAPE_NAMES, RAMP_SHAPE_WORDS, TEMPO_MAX_BPM, TEMPO_MIN_BPM } from '../src/engine-constants.js';
import { runCommand } from '../src/command/main.js';
import { attributes, command, commandProcess, note, removeFolder, scoreXml, schemaErrors, tempo, temporaryFolder } from './helpers.js';

const folder = temporaryFolder();
after(() => removeFolder(folder));

const GOOD = scoreXml([
  [`${attributes(1)}${tempo(100, 'Moderato')}${note(4, { type: 'whole' })}`, `${note(4, { type: 'whole' })}`, `${note(4, { type: 'whole' })}`],
]);
const RAMP = ['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90'];
const REMOVE = ['--from', '1', '--to', '2'];
const CONTAINER = '<?xml version="1.0" encoding="UTF-8"?><container><rootfiles><rootfile full-path="score.xml"/></rootfiles></container>';
const GOOD_MXL = zipSync({
  mimetype: [strToU8('application/vnd.recordare.musicxml'), { level: 0 }],
  'META-INF/container.xml': strToU8(CONTAINER),
  'score.xml': strToU8(GOOD),
  'extra/notes.txt': strToU8('kept as it is'),
});
// A folder in a row's files.
const FOLDER = Symbol('folder');
// A refusal of the command line that ends with the pointer to --help.
const usage = (message) => new RegExp(`${message.source}[^]*\\n\\(ostrel-tempo --help lists every option\\)\\n$`);

const BAD_INPUTS = [
  ['not XML', 'not-xml.musicxml', 'this is a text, not a score\n', /not-xml\.musicxml is not well-formed XML/],
  ['truncated', 'truncated.musicxml', GOOD.slice(0, Math.floor(GOOD.length * 0.6)), /is not well-formed XML: line \d+, column \d+: /],
  ['a mismatched end tag', 'mismatch.musicxml', GOOD.replace('</work-title>', '</work>'), /is not well-formed XML: line 3, column \d+: unexpected close tag/],
  ['timewise', 'timewise.musicxml', '<?xml version="1.0"?><score-timewise version="4.0"><part-list/><measure number="1"><part id="P1"/></measure></score-timewise>', /the score is timewise \(<score-timewise>\); only partwise MusicXML \(<score-partwise>\) can be read/],
  ['an empty score', 'empty.musicxml', '<?xml version="1.0"?><score-partwise version="4.0"><part-list/></score-partwise>', /the score has no parts/],
  ['a part without measures', 'no-measures.musicxml', '<score-partwise><part-list/><part id="P1"/></score-partwise>', /the score has no measures: part P1 holds no <measure>/],
  ['a huge divisions value', 'divisions.musicxml', GOOD.replace('<divisions>1</divisions>', '<divisions>99999999999</divisions>'), /divisions "99999999999" must be a whole number from 1 to 16777216/],
  ['a measure without a number', 'unnumbered.musicxml', GOOD.replace('<measure number="2">', '<measure>'), /measure 2 of part P1 \(the 2nd <measure>\) has no number; every measure needs number="\.\.\."/],
  ['a zip without a container', 'no-container.mxl', zipSync({ 'score.xml': strToU8(GOOD) }), /the \.mxl archive has no META-INF\/container\.xml, which names the score inside it/],
  ['a container naming a missing file', 'missing-root.mxl', zipSync({ 'META-INF/container.xml': strToU8('<container><rootfiles><rootfile full-path="gone.xml"/></rootfiles></container>') }), /the \.mxl archive has no gone\.xml/],
  ['a broken zip', 'broken.mxl', Uint8Array.from([0x50, 0x4b, 0x03, 0x04, 1, 2, 3, 4, 5]), /is not a readable \.mxl \(zip\) archive/],
  ['binary bytes', 'binary.musicxml', Uint8Array.from([0xff, 0x00, 0xc3, 0x28, 0x80]), /not text in UTF-8 or UTF-16/],
  ['not a score', 'html.musicxml', '<html><body/></html>', /its root element is <html>, not <score-partwise>/],
  ['parts of different lengths', 'uneven.musicxml', scoreXml([[attributes(1), ''], [attributes(1)]]), /part P2 has 1 measures, but part P1 has 2/],
  ['a duration that is no number', 'duration.musicxml', GOOD.replace('<duration>4</duration>', '<duration>four</duration>'), /<note> has no whole-number <duration> \(found "four"\)/],
];

// [name, arguments ("@NAME" is NAME in the row's folder), the row's files,
// status, stream, message]
const RUNS = [
  // A file refused, for each command.
  ...BAD_INPUTS.flatMap(([name, fileName, content, message]) => [
    [`ramp, ${name}`, ['ramp', `@${fileName}`, '@out.musicxml', ...RAMP], { [fileName]: content }, 1, 'stderr', message],
    [`remove, ${name}`, ['remove', `@${fileName}`, '@out.musicxml', ...REMOVE], { [fileName]: content }, 1, 'stderr', message],
    [`show, ${name}`, ['show', `@${fileName}`], { [fileName]: content }, 1, 'stderr', message],
  ]),
  ['a missing input file', ['show', '@nowhere.musicxml'], {}, 1, 'stderr', /^ostrel-tempo: cannot read \S*nowhere\.musicxml: no such file\n$/],
  ['IN is a folder', ['show', '@score.musicxml'], { 'score.musicxml': FOLDER }, 1, 'stderr', /^ostrel-tempo: cannot read \S*score\.musicxml: it is a folder, not a score file\n$/],
  ['IN is a folder, for a ramp', ['ramp', '@score.musicxml', '@out.musicxml', ...RAMP], { 'score.musicxml': FOLDER }, 1, 'stderr', /cannot read \S*score\.musicxml: it is a folder, not a score file/],

  // OUT that cannot be written, found before the score is read.
  ['OUT in a missing folder', ['ramp', '@good.musicxml', '@no-such-folder/out.musicxml', ...RAMP], { 'good.musicxml': GOOD }, 1, 'stderr', /^ostrel-tempo: cannot write \S*no-such-folder\/out\.musicxml: no such folder \S*\/no-such-folder\n$/],
  ['OUT under a file', ['ramp', '@good.musicxml', '@good.musicxml/out.musicxml', ...RAMP], { 'good.musicxml': GOOD }, 1, 'stderr', /^ostrel-tempo: cannot write in \S*\/good\.musicxml: not a folder\n$/],
  ['OUT is a folder', ['ramp', '@good.musicxml', '@made.musicxml', ...RAMP], { 'good.musicxml': GOOD, 'made.musicxml': FOLDER }, 1, 'stderr', /^ostrel-tempo: cannot write \S*made\.musicxml: it is a folder; OUT names the file to write\n$/],
  ['OUT under /proc', ['ramp', '@good.musicxml', '/proc/out.musicxml', ...RAMP], { 'good.musicxml': GOOD }, 1, 'stderr', /^ostrel-tempo: cannot write in \/proc: permission denied/],
  ['OUT under /sys', ['remove', '@good.musicxml', '/sys/out.mxl', ...REMOVE], { 'good.musicxml': GOOD }, 1, 'stderr', /^ostrel-tempo: cannot write in \/sys: (permission denied|read-only)/],
  ['OUT under /proc, even for a bad score', ['ramp', '@bad.musicxml', '/proc/out.musicxml', ...RAMP], { 'bad.musicxml': 'not a score' }, 1, 'stderr', /^ostrel-tempo: cannot write in \/proc: permission denied/],

  // What needs the score to judge.
  ['a measure not in the score', ['ramp', '@good.musicxml', '@out.musicxml', '--from', '4', '--to', '4', '--start', 'quarter=60', '--stop', 'quarter=90'], { 'good.musicxml': GOOD }, 1, 'stderr', /measure "4" is not in the score; it has measures 1 to 3/],
  ['a position past the measure', ['ramp', '@good.musicxml', '@out.musicxml', '--from', '1:4096', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90'], { 'good.musicxml': GOOD }, 1, 'stderr',
    /"4096" is no position in measure 1: it is past the measure's end; it lasts 4096 ticks \(4\/4, 4 beats of 1024 ticks\), so a position is a tick from 0 to 4095 .* or a beat from beat1 to beat4\.984375 in steps of 1\/64 beat \(16 ticks\); its whole beats are beat1 to beat4/],
  ['a beat off the tick grid', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1:beat1.333333', '--to', '2'], { 'good.musicxml': GOOD }, 1, 'stderr', /"beat1\.333333" is no position in measure 1: it is off the tick grid: it falls between ticks 341 and 342; it lasts 4096 ticks/],
  ['a beat of seven decimals', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', '2:beat1.5000000'], { 'good.musicxml': GOOD }, 1, 'stderr', /"beat1\.5000000" is no position in measure 2: it has too many decimals \(7; a beat has at most 6\); it lasts 4096 ticks/],
  ['the start after the end', ['remove', '@good.musicxml', '@out.musicxml', '--from', '2', '--to', '1'], { 'good.musicxml': GOOD }, 1, 'stderr', /the region starts after it ends: from measure 2, position 0 to the end of measure 1; the start comes first/],

  // Option values that need no score: status 2, before the file is read.
  ['the same speed', ['ramp', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', '8th=120'], { 'good.musicxml': GOOD }, 2, 'stderr', /^ostrel-tempo: Start tempo is the same as stop tempo\.\n$/],
  ['a tempo out of range', ['ramp', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=700'], { 'good.musicxml': GOOD }, 2, 'stderr', /^ostrel-tempo: The stop value is out of range\. Only values between 20 and 600 are allowed\.\n$/],
  ['a tempo of no note value', ['ramp', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', '2', '--start', 'crotchet=60', '--stop', 'quarter=90'], { 'good.musicxml': GOOD }, 2, 'stderr', /"crotchet=60" names no beat note value; valid forms: NOTE=BPM/],
  ['a bad after-action', ['ramp', '@good.musicxml', '@out.musicxml', ...RAMP, '--after', 'end'], { 'good.musicxml': GOOD }, 2, 'stderr', /"end" is no after-action; valid forms: none, stop or start/],
  ['a bad option value, even for a missing file', ['ramp', '@nowhere.musicxml', '@out.musicxml', ...RAMP, '--after', 'end'], {}, 2, 'stderr', /"end" is no after-action/],
  ['--from with no position after its colon', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1:x', '--to', '2'], { 'good.musicxml': GOOD }, 2, 'stderr', /--from "1:x" has "x" after its ":", which is no position; valid forms: --from MEASURE or MEASURE:POSITION, a position being a tick/],
  ['--from at a measure\'s end', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1:end', '--to', '2'], { 'good.musicxml': GOOD }, 2, 'stderr', /--from "1:end" cannot start at a measure's end/],
  ['--to with no measure', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', ':512'], { 'good.musicxml': GOOD }, 2, 'stderr', /--to ":512" names no measure before its ":"/],
  ['an empty --from', ['remove', '@good.musicxml', '@out.musicxml', '--from=', '--to', '2'], { 'good.musicxml': GOOD }, 2, 'stderr', /--from "" is empty/],
  ['OUT of no score format', ['ramp', '@good.musicxml', '@out.txt', ...RAMP], { 'good.musicxml': GOOD }, 2, 'stderr', /OUT "\S*out\.txt" names no format of score: its name must end in \.musicxml, \.xml or \.mxl \(\.mxl writes a compressed archive, the others plain MusicXML\)\n$/],
  ['OUT is IN', ['ramp', '@good.musicxml', '@good.musicxml', ...RAMP], { 'good.musicxml': GOOD }, 2, 'stderr', /OUT is IN \(\S*good\.musicxml\); the command never overwrites its input unless asked: give --in-place and no OUT/],

  // The command line itself.
  ['no command', [], {}, 2, 'stderr', usage(/^ostrel-tempo: no command given: valid commands are ramp, remove, show, words, realize and midi/)],
  ['an unknown command', ['stretch', 'a'], {}, 2, 'stderr', usage(/unknown command "stretch"/)],
  ['one file for a ramp', ['ramp', 'a.xml', ...RAMP], {}, 2, 'stderr', usage(/ramp takes IN and OUT, but 1 file name was given/)],
  ['three files', ['show', 'a.xml', 'b.xml', 'c.xml'], {}, 2, 'stderr', usage(/show takes IN, but 3 file names were given/)],
  ['a ramp without --stop', ['ramp', 'a.xml', 'b.xml', '--from', '1', '--to', '2', '--start', 'quarter=60'], {}, 2, 'stderr', usage(/ramp needs --stop; valid forms: --stop NOTE=BPM/)],
  ['--start with remove', ['remove', 'a.xml', 'b.xml', ...REMOVE, '--start', 'quarter=60'], {}, 2, 'stderr', usage(/--start does not go with remove; remove takes --from, --to, --drop-text, --in-place, --quiet/)],
  ['--from with show', ['show', 'a.xml', '--from', '1'], {}, 2, 'stderr', usage(/--from does not go with show/)],
  ['an unknown option', ['ramp', 'a.xml', 'b.xml', '--frm', '1'], {}, 2, 'stderr', usage(/unknown option "--frm"; did you mean --from\?/)],
  ['an unknown short option', ['show', 'a.xml', '-x'], {}, 2, 'stderr', usage(/unknown option "-x"/)],
  ['a missing value', ['remove', 'a.xml', 'b.xml', '--from', '1', '--to'], {}, 2, 'stderr', usage(/--to needs a value; valid forms: --to MEASURE \(to its end\), MEASURE:end or MEASURE:POSITION/)],
  ['a value taken for an option', ['remove', 'a.xml', 'b.xml', '--from', '--to', '2'], {}, 2, 'stderr', usage(/--from needs a value \(a value that begins with "-" goes after "=": --from=--to\)/)],
  ['a value for a flag', ['remove', 'a.xml', 'b.xml', '--in-place=yes'], {}, 2, 'stderr', usage(/--in-place takes no value/)],
  ['OUT with --in-place', ['remove', 'a.xml', 'b.xml', '--in-place', '--from', '1', '--to', '1'], {}, 2, 'stderr', usage(/with --in-place the result goes over IN/)],
  ['--from twice', ['ramp', '@good.musicxml', '@out.musicxml', ...RAMP, '--from', '3'], { 'good.musicxml': GOOD }, 2, 'stderr', usage(/--from is given twice \("1" and "3"\); give it once/)],
  ['--from twice, one with "="', ['remove', 'a.xml', 'b.xml', '--from=1', '--to', '2', '--from', '1'], {}, 2, 'stderr', usage(/--from is given twice \("1" and "1"\)/)],
  ['a flag twice', ['remove', 'a.xml', '--in-place', ...REMOVE, '--in-place'], {}, 2, 'stderr', usage(/--in-place is given twice; give it once/)],

  // Help.
  ['--help', ['--help'], {}, 0, 'stdout', /^usage:\n  ostrel-tempo ramp IN OUT/],
  ['help after a command', ['ramp', '--help'], {}, 0, 'stdout', /^usage:/],
  ['-h among bad options', ['ramp', '--frm', '-h'], {}, 0, 'stdout', /^usage:/],

  // Done.
  ['a ramp', ['ramp', '@good.musicxml', '@out.musicxml', ...RAMP], { 'good.musicxml': GOOD }, 0, 'stdout', /^26 tempo changes from measure 1, position 0 to the end of measure 2, quarter = 60 to quarter = 90, shape linear, "Insert Stop Tempo", written to \S*out\.musicxml; the tempo of 1 old mark in the region was removed\n$/],
  ['a ramp along a shape', ['ramp', '@good.musicxml', '@out.musicxml', ...RAMP, '--shape', 'runner3'], { 'good.musicxml': GOOD }, 0, 'stdout', /^28 tempo changes from measure 1, position 0 to the end of measure 2, quarter = 60 to quarter = 90, shape runner3, "Insert Stop Tempo", written to/],
  ['a bad shape', ['ramp', '@good.musicxml', '@out.musicxml', ...RAMP, '--shape', 'cubic'], { 'good.musicxml': GOOD }, 2, 'stderr', /"cubic" is no shape of a ramp; valid forms: linear, exponential, ease-in, ease-out, ease-in-out, runner2 or runner3/],
  ['a shape for a removal', ['remove', '@good.musicxml', '@out.musicxml', '--from', '1', '--to', '2', '--shape', 'runner3'], { 'good.musicxml': GOOD }, 2, 'stderr', /--shape does not go with remove/],
  ['a removal', ['remove', '@good.musicxml', '@out.mxl', ...REMOVE, '--quiet'], { 'good.musicxml': GOOD }, 0, 'stdout', /^1 tempo data item was removed from measure 1, position 0 to the end of measure 2; written to \S*out\.mxl\n$/],
  ['a quiet show', ['show', '@good.musicxml', '--quiet'], { 'good.musicxml': GOOD }, 0, 'stdout', /^"Fixture", 3 measures, 1 part, 1 tempo mark\n/],
];

const withPath = (rowFolder) => (arg) => (arg.startsWith('@') ? join(rowFolder, arg.slice(1)) : arg);

// Every file under `path` with its bytes, to compare before and after.
function snapshot(path) {
  const files = {};
  for (const name of readdirSync(path, { recursive: true }).sort()) {
    const full = join(path, name);
    files[name] = statSync(full).isDirectory() ? 'folder' : readFileSync(full).toString('base64');
  }
  return files;
}

RUNS.forEach(([name, args, files, status, stream, message], index) => {
  test(`the command: ${name}`, async () => {
    const rowFolder = join(folder, `run-${index}`);
    mkdirSync(rowFolder);
    for (const [fileName, content] of Object.entries(files)) {
      if (content === FOLDER) mkdirSync(join(rowFolder, fileName));
      else writeFileSync(join(rowFolder, fileName), content);
    }
    const before = snapshot(rowFolder);
    const result = await command(args.map(withPath(rowFolder)));
    assert.equal(result.status, status, result.stderr);
    assert.match(result[stream], message);
    if (status === 0) return;
    assert.equal(result.stdout, '', 'a refusal prints nothing on standard output');
    assert.match(result.stderr, /^ostrel-tempo: /);
    assert.doesNotMatch(result.stderr, /\n\s+at |\.tmp\b|\.probe\b|\b(EACCES|ENOENT|EISDIR|ENOTDIR|EROFS|EPERM)\b/, 'no stack trace, no temporary file, no error code');
    assert.deepEqual(snapshot(rowFolder), before, 'the folder is as it was: nothing written, nothing left behind');
  });
});

test('the input is never overwritten unless asked', async () => {
  const input = join(folder, 'keep.musicxml');
  writeFileSync(input, GOOD);
  const done = await command(['ramp', input, '--in-place', ...RAMP]);
  assert.equal(done.status, 0, done.stderr);
  assert.match(done.stdout, /tempo changes from measure 1, position 0 to the end of measure 2, quarter = 60 to quarter = 90, shape linear, "Insert Stop Tempo", written to/);
  assert.notEqual(readFileSync(input, 'utf8'), GOOD);
  assert.equal(schemaErrors(input), '');
  assert.deepEqual(readdirSync(folder).filter((n) => n.endsWith('.tmp')), []);
});

// The entries of a zip in their order, each with its compression method
// (0 stored) as its local header says, and its bytes.
function zipEntries(bytes) {
  const names = Object.keys(unzipSync(bytes));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const firstName = strFromU8(bytes.subarray(30, 30 + view.getUint16(26, true)));
  return { names, entries: unzipSync(bytes), first: { name: firstName, method: view.getUint16(8, true) } };
}

test('OUT\'s name chooses the format written, whatever IN is; --in-place keeps IN\'s', async () => {
  const plain = join(folder, 'plain.musicxml');
  const archive = join(folder, 'archive.mxl');
  writeFileSync(plain, GOOD);
  writeFileSync(archive, GOOD_MXL);
  const ramp = async (input, output) => {
    const result = await command(['ramp', input, join(folder, output), ...RAMP]);
    assert.equal(result.status, 0, result.stderr);
    return readFileSync(join(folder, output));
  };
  const reference = await ramp(plain, 'plain-to-plain.musicxml');
  assert.ok(!looksLikeZip(reference));

  // Plain to .mxl: a new archive, mimetype first and stored, the container
  // naming the root file, which holds what plain OUT holds.
  const made = zipEntries(await ramp(plain, 'Plain Ramp.mxl'));
  assert.deepEqual(made.first, { name: 'mimetype', method: 0 });
  assert.deepEqual(made.names, ['mimetype', 'META-INF/container.xml', 'Plain Ramp.musicxml']);
  assert.equal(strFromU8(made.entries.mimetype), 'application/vnd.recordare.musicxml');
  assert.match(strFromU8(made.entries['META-INF/container.xml']), /<rootfile full-path="Plain Ramp\.musicxml" media-type="application\/vnd\.recordare\.musicxml\+xml"\/>/);
  assert.deepEqual(made.entries['Plain Ramp.musicxml'], new Uint8Array(reference));

  // .mxl to plain: the root file's bytes, the same as from plain IN.
  for (const name of ['archive-to-plain.musicxml', 'archive-to-plain.xml']) {
    const written = await ramp(archive, name);
    assert.ok(!looksLikeZip(written), name);
    assert.deepEqual(written, reference, name);
    assert.equal(schemaErrors(join(folder, name)), '', name);
  }

  // .mxl to .mxl (any case of the extension): the archive's other entries kept.
  const again = zipEntries(await ramp(archive, 'archive-again.MXL'));
  assert.deepEqual(again.names, ['mimetype', 'META-INF/container.xml', 'score.xml', 'extra/notes.txt']);
  assert.equal(strFromU8(again.entries['extra/notes.txt']), 'kept as it is');
  assert.deepEqual(again.entries['score.xml'], new Uint8Array(reference));

  // What is written reads back as the score it was: show reads every one.
  for (const name of ['Plain Ramp.mxl', 'archive-to-plain.xml', 'archive-again.MXL']) {
    const shown = await command(['show', join(folder, name)]);
    assert.equal(shown.status, 0, shown.stderr);
    assert.match(shown.stdout, /^"Fixture", 3 measures, 1 part, 26 tempo marks\n/, name);
  }

  // --in-place keeps IN's format, whatever IN's name says.
  const misnamed = join(folder, 'archive-named-plain.musicxml');
  writeFileSync(misnamed, GOOD_MXL);
  const inPlace = await command(['remove', misnamed, '--in-place', ...REMOVE]);
  assert.equal(inPlace.status, 0, inPlace.stderr);
  assert.ok(looksLikeZip(readFileSync(misnamed)));
  assert.deepEqual(zipEntries(readFileSync(misnamed)).names, ['mimetype', 'META-INF/container.xml', 'score.xml', 'extra/notes.txt']);
});

test('show prints the tempo map: measure, beat, quarter bpm as written, position, part, text', async () => {
  const input = join(folder, 'show.musicxml');
  const output = join(folder, 'shown.musicxml');
  writeFileSync(input, GOOD);
  assert.equal((await command(['ramp', input, output, '--from', '2:beat2', '--to', '2:beat3', '--start', 'half=30', '--stop', 'half=45', '--after', 'start'])).status, 0);
  const { status, stdout } = await command(['show', output]);
  assert.equal(status, 0);
  const lines = stdout.trimEnd().split('\n');
  assert.equal(lines[0], '"Fixture", 3 measures, 1 part, 6 tempo marks');
  assert.match(lines[1], /^measure\s+beat\s+quarter bpm\s+position\s+part\s+text$/);
  assert.match(lines[2], /^\s+1\s+1\s+100\s+0\s+P1\s+Moderato$/);
  // As the file writes it: the engine's value in the fewest decimals that
  // read back as it, neither rounded further nor written out longer.
  assert.match(lines[3], /^\s+2\s+2\s+60\s+1024\s+P1$/);
  assert.match(lines[4], /^\s+2\s+2\.5\s+74\.985\s+1536\s+P1$/);
  // The ramp's last change stands a grid step before the start tempo that
  // follows it on the next tick, so that every MuseScore plays both.
  assert.match(lines[6], /^\s+2\s+2\.998\s+89\.971\s+2046\s+P1$/);
  assert.match(lines.at(-1), /^\s+2\s+3\.001\s+60\s+2049\s+P1$/);
  assert.equal(lines.length, 8);
});

// A clock that moves on by `step` milliseconds each time it is read, so that
// every task takes long, or none does.
const steppingClock = (step) => {
  let now = 0;
  return () => (now += step);
};

async function runWith(args, { step, isTTY = false }) {
  let stdout = '';
  let stderr = '';
  const out = { write: (text) => { stdout += text; } };
  const err = { isTTY, write: (text) => { stderr += text; } };
  const status = await runCommand(args, out, err, { clock: steppingClock(step) });
  return { status, stdout, stderr };
}

test('progress lines: for work that takes long, on standard error, silenced by --quiet', async () => {
  const input = join(folder, 'progress.musicxml');
  const output = join(folder, 'progress-out.musicxml');
  writeFileSync(input, GOOD);
  const slow = await runWith(['ramp', input, output, ...RAMP], { step: 1500 });
  assert.equal(slow.status, 0, slow.stderr);
  assert.match(slow.stdout, /^26 tempo changes/);
  assert.match(slow.stderr, /^ostrel-tempo: reading \S*progress\.musicxml … done in \d+\.\d s\n/m);
  assert.match(slow.stderr, /^ostrel-tempo: writing \S*progress-out\.musicxml … 100%\n/m);
  assert.match(slow.stderr, /^ostrel-tempo: writing \S*progress-out\.musicxml … done in \d+\.\d s\n$/m);
  assert.doesNotMatch(slow.stderr, /\r/, 'no line in place off a terminal');

  const quiet = await runWith(['ramp', input, output, ...RAMP, '--quiet'], { step: 1500 });
  assert.equal(quiet.status, 0, quiet.stderr);
  assert.equal(quiet.stderr, '');
  const fast = await runWith(['ramp', input, output, ...RAMP], { step: 1 });
  assert.equal(fast.stderr, '', 'nothing for work under a second');

  // On a terminal the line is ended before a refusal's message.
  const refused = await runWith(['ramp', input, output, '--from', '9', '--to', '9', '--start', 'quarter=60', '--stop', 'quarter=90'], { step: 1500, isTTY: true });
  assert.equal(refused.status, 1);
  assert.match(refused.stderr, /\r?ostrel-tempo: reading \S+ … done in \d+\.\d s\nostrel-tempo: measure "9" is not in the score/);
});

test('the command as a process: statuses, messages and no stack trace', () => {
  const input = join(folder, 'process.musicxml');
  const output = join(folder, 'process-out.musicxml');
  writeFileSync(input, GOOD);
  const ok = commandProcess(['ramp', input, output, ...RAMP]);
  assert.equal(ok.status, 0, ok.stderr);
  assert.equal(schemaErrors(output), '');
  const usage = commandProcess(['ramp', input]);
  assert.equal(usage.status, 2);
  assert.match(usage.stderr, /ramp takes IN and OUT/);
  const help = commandProcess(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /usage:\n  ostrel-tempo ramp IN OUT/);
  const bad = commandProcess(['show', join(folder, 'bad.xml')]);
  assert.equal(bad.status, 1);
  assert.match(bad.stderr, /no such file/);
  writeFileSync(join(folder, 'bad.xml'), '<score-partwise><b></score-partwise>');
  const malformed = commandProcess(['show', join(folder, 'bad.xml')]);
  assert.equal(malformed.status, 1);
  assert.equal(malformed.stderr, 'ostrel-tempo: bad.xml is not well-formed XML: line 1, column 37: unexpected close tag\n');
  assert.ok(existsSync(output));
});

// The usage takes the engine's values and words, never a copy of them.
test('the usage names each shape with the engine\'s words for it, and the engine\'s tempo range', async () => {
  const { stdout } = await command(['--help']);
  const flat = stdout.replace(/\s+/g, ' ');
  RAMP_SHAPE_NAMES.forEach((name, i) => assert.ok(flat.includes(`${name} ${RAMP_SHAPE_WORDS[i]}`), `${name}: ${RAMP_SHAPE_WORDS[i]}`));
  assert.ok(flat.includes(`BPM ${TEMPO_MIN_BPM} to ${TEMPO_MAX_BPM}`));
});
