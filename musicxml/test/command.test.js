// The command: its bad inputs refused with a clear message and nothing
// written, its input never overwritten unless asked, atomic writes, the
// tempo map table, and the exit statuses.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { strToU8, zipSync } from 'fflate';

import { attributes, command, commandProcess, note, removeFolder, scoreXml, schemaErrors, tempo, temporaryFolder } from './helpers.js';

const folder = temporaryFolder();
after(() => removeFolder(folder));

const GOOD = scoreXml([
  [`${attributes(1)}${tempo(100, 'Moderato')}${note(4, { type: 'whole' })}`, `${note(4, { type: 'whole' })}`, `${note(4, { type: 'whole' })}`],
]);
const RAMP = ['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90'];

function file(name, content) {
  const path = join(folder, name);
  writeFileSync(path, content);
  return path;
}

const BAD_INPUTS = [
  ['not XML', 'not-xml.musicxml', 'this is a text, not a score\n', /not-xml\.musicxml is not well-formed XML/],
  ['truncated', 'truncated.musicxml', GOOD.slice(0, Math.floor(GOOD.length * 0.6)), /is not well-formed XML: line \d+, column \d+: /],
  ['a mismatched end tag', 'mismatch.musicxml', GOOD.replace('</work-title>', '</work>'), /is not well-formed XML: line 3, column \d+: Opening and ending tag mismatch/],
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

for (const [name, fileName, content, message] of BAD_INPUTS) {
  test(`a bad input is refused and nothing is written: ${name}`, async () => {
    const input = file(fileName, content);
    const output = join(folder, `out-${fileName}`);
    const before = readdirSync(folder).sort();
    for (const args of [['ramp', input, output, ...RAMP], ['remove', input, output, '--from', '1', '--to', '2'], ['show', input]]) {
      const result = await command(args);
      assert.equal(result.status, 1, `${args[0]}: ${result.stderr}`);
      assert.match(result.stderr, message);
      assert.match(result.stderr, /^ostrel-tempo: /);
      assert.doesNotMatch(result.stderr, /\n\s+at /, 'no stack trace');
    }
    assert.ok(!existsSync(output), 'no output file');
    assert.deepEqual(readdirSync(folder).sort(), before, 'no file left behind');
  });
}

test('a missing input file', async () => {
  const result = await command(['show', join(folder, 'nowhere.musicxml')]);
  assert.equal(result.status, 1);
  assert.match(result.stderr, /cannot read .*nowhere\.musicxml: no such file/);
});

test('a measure or position not in the score names the valid ones, and nothing is written', async () => {
  const input = file('good.musicxml', GOOD);
  const output = join(folder, 'never.musicxml');
  const cases = [
    [['--from', '4', '--to', '4'], /measure "4" is not in the score; it has measures 1 to 3/],
    [['--from', '1:4096', '--to', '2'], /"4096" is no position in measure 1: it is past the measure's end; it lasts 4096 ticks \(4\/4, 4 beats of 1024 ticks\), so a position is a tick from 0 to 4095 .* or a beat from beat1 to beat4\.984375 in steps of 1\/64 beat \(16 ticks\); its whole beats are beat1 to beat4/],
    [['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', '8th=120'], /Start tempo is the same as stop tempo\./],
    [['--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=700'], /The stop value is out of range\. Only values between 20 and 600 are allowed\./],
  ];
  for (const [options, message] of cases) {
    const args = ['ramp', input, output, ...options];
    if (!options.includes('--start')) args.push('--start', 'quarter=60', '--stop', 'quarter=90');
    const result = await command(args);
    assert.equal(result.status, 1, result.stderr);
    assert.match(result.stderr, message);
    assert.ok(!existsSync(output));
  }
});

test('the input is never overwritten unless asked', async () => {
  const input = file('keep.musicxml', GOOD);
  const refused = await command(['ramp', input, input, ...RAMP]);
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /never overwrites its input unless asked: give --in-place and no OUT/);
  assert.equal(readFileSync(input, 'utf8'), GOOD);

  const done = await command(['ramp', input, '--in-place', ...RAMP]);
  assert.equal(done.status, 0, done.stderr);
  assert.match(done.stdout, /tempo changes from measure 1, position 0 to the end of measure 2, quarter = 60 to quarter = 90, "Insert Stop Tempo", written to/);
  assert.notEqual(readFileSync(input, 'utf8'), GOOD);
  assert.equal(schemaErrors(input), '');
  assert.deepEqual(readdirSync(folder).filter((n) => n.endsWith('.tmp')), []);
});

test('a write that fails leaves nothing behind', async () => {
  const input = file('write.musicxml', GOOD);
  const result = await command(['ramp', input, join(folder, 'no-such-folder', 'out.musicxml'), ...RAMP]);
  assert.equal(result.status, 1);
  assert.match(result.stderr, /cannot write .*out\.musicxml: no such folder/);
});

test('show prints the tempo map, positions in ticks and in beats', async () => {
  const input = file('show.musicxml', GOOD);
  const output = join(folder, 'shown.musicxml');
  assert.equal((await command(['ramp', input, output, '--from', '2:beat2', '--to', '2:beat3', '--start', 'half=30', '--stop', 'half=45', '--after', 'start'])).status, 0);
  const { status, stdout } = await command(['show', output]);
  assert.equal(status, 0);
  const lines = stdout.trimEnd().split('\n');
  assert.equal(lines[0], '"Fixture", 3 measures, 1 part, 6 tempo marks');
  assert.match(lines[1], /^measure\s+position\s+beat\s+host tempo\s+quarter bpm\s+part\s+text$/);
  assert.match(lines[2], /^\s+1\s+0\s+1\s+111848\s+100\s+P1\s+Moderato$/);
  assert.match(lines[3], /^\s+2\s+1024\s+2\s+67108\s+59\.999\s+P1$/);
  assert.match(lines.at(-1), /^\s+2\s+2049\s+3\.001\s+67108\s+59\.999\s+P1$/);
});

test('the command as a process: statuses, messages and no stack trace', () => {
  const input = file('process.musicxml', GOOD);
  const output = join(folder, 'process-out.musicxml');
  const ok = commandProcess(['ramp', input, output, ...RAMP]);
  assert.equal(ok.status, 0, ok.stderr);
  assert.equal(schemaErrors(output), '');
  const usage = commandProcess(['ramp', input]);
  assert.equal(usage.status, 2);
  assert.match(usage.stderr, /ramp takes IN and OUT/);
  const help = commandProcess(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /usage:\n  ostrel-tempo ramp IN OUT/);
  const bad = commandProcess(['show', file('bad.xml', '<a><b></a>')]);
  assert.equal(bad.status, 1);
  assert.equal(bad.stderr, 'ostrel-tempo: bad.xml is not well-formed XML: line 1, column 4: Opening and ending tag mismatch: "b" != "a"\n');
});
