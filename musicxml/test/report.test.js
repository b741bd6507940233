// What the command prints, apart from a run: the tempo map table takes each
// mark's tempo as the file writes it, and the progress lines follow a clock
// and a stream handed in (no timing).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createProgress, formatSeconds } from '../src/command/progress.js';
import { formatTempoMap } from '../src/command/report.js';
import { terminalText, visibleText } from '../src/command/terminal-text.js';
import { readFailure, writeFailure } from '../src/command/files.js';

const SCORE = {
  title: 'T',
  measures: [{ number: '1' }, { number: '2' }],
  parts: [{ id: 'P1' }],
  tempoMarks: [
    { measure: 1, position: 0, part: 'P1', tempoValue: 67109, bpm: 60.00002, bpmText: '60' },
    { measure: 2, position: 512, part: 'P1', tempoValue: 71583, bpm: 64.0002 },
  ],
};
const ROWS = [
  { measure: 1, number: '1', position: 0, beat: 1, tempoValue: 67109, bpm: 60.00002, part: 'P1', text: 'Lento' },
  { measure: 2, number: '2', position: 512, beat: 1.5, tempoValue: 71583, bpm: 64.0002, part: 'P1', text: '' },
];

test('the tempo map shows each tempo as the file writes it, the beat before it, no host value', () => {
  const lines = formatTempoMap(SCORE, ROWS).split('\n');
  assert.deepEqual(lines, [
    '"T", 2 measures, 1 part, 2 tempo marks',
    'measure  beat  quarter bpm  position  part  text',
    '      1     1           60         0  P1    Lento',
    '      2   1.5      64.0002       512  P1',
    '',
  ]);
  // A row that carries its own text keeps it.
  assert.match(formatTempoMap(SCORE, [{ ...ROWS[1], bpmText: '64' }]), /\n\s+2\s+1\.5\s+64\s+512\s+P1\n$/);
  assert.equal(formatTempoMap({ ...SCORE, tempoMarks: [] }, []), '"T", 2 measures, 1 part, 0 tempo marks\n');
});

function recorder(isTTY) {
  const stream = { isTTY, text: '', write(t) { this.text += t; } };
  return stream;
}
// A clock read from a list of times, the last one held.
function clockOf(...times) {
  let i = 0;
  return () => times[Math.min(i++, times.length - 1)];
}

test('progress: nothing for work under a second', () => {
  const stream = recorder(true);
  const task = createProgress({ stream, clock: clockOf(0, 200, 500, 999) }).start('reading a.musicxml');
  task.update(1, 10);
  task.update(5, 10);
  task.end();
  assert.equal(stream.text, '');
});

// A clock that the test moves.
function manualClock() {
  const clock = () => clock.now;
  clock.now = 0;
  return clock;
}

test('progress on a terminal: one line updated in place, then done', () => {
  const stream = recorder(true);
  const clock = manualClock();
  const task = createProgress({ stream, clock }).start('reading big.musicxml');
  task.update(1, 10);
  clock.now = 1200;
  task.update(4, 10);
  task.update(4, 10); // the same percent: nothing new
  task.update(45, 100);
  task.update(10, 10);
  clock.now = 3700;
  task.end();
  task.update(10, 10); // after its end: nothing
  assert.equal(stream.text,
    '\rostrel-tempo: reading big.musicxml … 40%'
    + '\rostrel-tempo: reading big.musicxml … 45%'
    + '\rostrel-tempo: reading big.musicxml … 100%'
    + '\rostrel-tempo: reading big.musicxml … done in 3.7 s\n');
});

test('progress on a terminal: a shorter line blanks out the rest of a longer one', () => {
  const stream = recorder(true);
  const clock = manualClock();
  const progress = createProgress({ stream, clock, prefix: 'p' });
  const task = progress.start('a');
  clock.now = 1000;
  task.update(100, 100);
  task.update(5, 100);
  assert.equal(stream.text, '\rp: a … 100%\rp: a … 5%  ');
});

test('progress off a terminal: a few plain lines, one a quarter at most', () => {
  const stream = recorder(false);
  const clock = manualClock();
  const task = createProgress({ stream, clock }).start('writing out.mxl');
  clock.now = 1000;
  for (const done of [10, 20, 26, 49, 50, 99]) task.update(done, 100);
  clock.now = 12400;
  task.end();
  assert.equal(stream.text,
    'ostrel-tempo: writing out.mxl … 10%\n'
    + 'ostrel-tempo: writing out.mxl … 26%\n'
    + 'ostrel-tempo: writing out.mxl … 50%\n'
    + 'ostrel-tempo: writing out.mxl … 99%\n'
    + 'ostrel-tempo: writing out.mxl … done in 12 s\n');
});

test('progress: work with no steps that took long says so when it ends; quiet says nothing', () => {
  const stream = recorder(false);
  createProgress({ stream, clock: clockOf(0, 2500) }).start('laying the ramp').end();
  assert.equal(stream.text, 'ostrel-tempo: laying the ramp … done in 2.5 s\n');
  const quiet = recorder(true);
  const task = createProgress({ stream: quiet, clock: clockOf(0, 5000), quiet: true }).start('reading a');
  task.update(1, 2);
  task.end();
  assert.equal(quiet.text, '');
});

test('progress: a line left open on a terminal is ended before an error', () => {
  const stream = recorder(true);
  const progress = createProgress({ stream, clock: clockOf(0, 2000) });
  progress.start('reading a').update(1, 4);
  progress.interrupt();
  progress.interrupt();
  assert.equal(stream.text, '\rostrel-tempo: reading a … 25%\n');
  assert.deepEqual([formatSeconds(0), formatSeconds(1049), formatSeconds(9949), formatSeconds(10400)], ['0.0 s', '1.0 s', '9.9 s', '10 s']);
});

// The messages for what a file system refuses, for the codes no test run
// can make happen here (a read-only disk, a full one).
test('file messages name the user\'s path and say what is wrong in words', () => {
  const error = (code, message = `${code}: something, open '/x/.out.musicxml.1.2.tmp'`) => Object.assign(new Error(message), { code });
  const rows = [
    [writeFailure('/music/out.mxl', error('EROFS'), 'folder'), 'cannot write in /music: read-only'],
    [writeFailure('/music/out.mxl', error('EACCES'), 'folder'), 'cannot write in /music: permission denied'],
    [writeFailure('/music/out.mxl', error('ENOSPC'), 'folder'), 'cannot write /music/out.mxl: no space left on the disk'],
    [writeFailure('/music/out.mxl', error('ENOENT'), 'missing'), 'cannot write /music/out.mxl: no such folder /music'],
    [writeFailure('/proc/out.mxl', error('ENOENT'), 'folder'), 'cannot write in /proc: permission denied (it takes no new files)'],
    [writeFailure('out.mxl', error('EACCES'), 'folder'), 'cannot write in the current folder: permission denied'],
    [writeFailure('/music/out.mxl', error('EBUSY', "EBUSY: resource busy or locked, open '/music/.out.mxl.1.2.tmp'"), 'folder'), 'cannot write /music/out.mxl: resource busy or locked'],
    [readFailure('/music', error('EISDIR')), 'cannot read /music: it is a folder, not a score file'],
    [readFailure('/music/a.mxl', error('EACCES')), 'cannot read /music/a.mxl: permission denied'],
  ];
  for (const [got, expected] of rows) assert.equal(got, expected);
});

// What a terminal would act on is shown as an escape; everything else, a
// backslash included, reads as it is, and every escape reads back one way.
const SHOWN_TEXTS = [
  ['a window title sequence', '\u001b]0;owned\u0007', '\\x1b]0;owned\\x07'],
  ['a cursor move and a clear', 'a\u001b[2J\u001b[H', 'a\\x1b[2J\\x1b[H'],
  ['NUL, backspace, tab, CR, unit separator', '\u0000\b\t\r\u001f', '\\x00\\x08\\x09\\x0d\\x1f'],
  ['a line break, when not kept', 'one\ntwo', 'one\\x0atwo'],
  ['DEL and the C1 controls, CSI among them', '\u007f\u0080\u0085\u009b[31m\u009f', '\\x7f\\x80\\x85\\x9b[31m\\x9f'],
  ['the bidirectional controls', 'evil\u202elmx.exe \u202a\u202b\u202c\u202d \u2066\u2067\u2068\u2069', 'evil\\u202elmx.exe \\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069'],
  ['letters, marks and symbols beyond ASCII', 'Fugue für Orgel ♩ = 60 𝄞 \u00a0\u200e\u2028', 'Fugue für Orgel ♩ = 60 𝄞 \u00a0\u200e\u2028'],
  ['a Windows path', 'C:\\Users\\me\\score.mxl', 'C:\\Users\\me\\score.mxl'],
  ['a backslash that could start an escape', 'C:\\xfiles\\unit \\\\server', 'C:\\\\xfiles\\\\unit \\\\\\server'],
  ['the text of an escape, typed', 'a\\x1b', 'a\\\\x1b'],
  ['a backslash before a control character', 'a\\\u001b', 'a\\\\\\x1b'],
  ['a backslash at the end', 'end\\', 'end\\'],
];
for (const [name, text, shown] of SHOWN_TEXTS)
  test(`shown on a terminal: ${name}`, () => assert.equal(visibleText(text), shown));

// The escapes read back to the text, one way only.
function readBack(shown) {
  return shown.replace(/\\(\\|x([0-9a-f]{2})|u([0-9a-f]{4}))/g, (all, what, byte, wide) => (what === '\\' ? '\\' : String.fromCharCode(parseInt(byte ?? wide, 16))));
}
test('every shown text reads back as it was', () => {
  const texts = [...SHOWN_TEXTS.map(([, text]) => text), '\\\\x', '\\u202e\u202e', '\\\n\\n', 'x\\', '\\\\\\'];
  for (const text of texts) assert.equal(readBack(visibleText(text)), text, JSON.stringify(text));
});

test('the command\'s own text keeps its line breaks, and only those', () => {
  assert.equal(terminalText('a\u001b[1mb\nc\r\td\n'), 'a\\x1b[1mb\nc\\x0d\\x09d\n');
  assert.equal(visibleText('a\nb\u001b', '\n'), 'a\nb\\x1b');
});

// A cell with control characters is laid out as it will show, every column
// still in line.
test('the tempo map lines its columns up as the terminal shows them', () => {
  const rows = [
    { ...ROWS[0], bpmText: '60', number: '1\u001b[2J', part: 'P\u009b1', text: 'Lento\u0007' },
    { ...ROWS[1], bpmText: '64' },
  ];
  const shown = terminalText(formatTempoMap({ ...SCORE, title: 'T\u001b]0;x\u0007' }, rows)).split('\n');
  assert.deepEqual(shown, [
    '"T\\x1b]0;x\\x07", 2 measures, 1 part, 2 tempo marks',
    ' measure  beat  quarter bpm  position  part    text',
    '1\\x1b[2J     1           60         0  P\\x9b1  Lento\\x07',
    '       2   1.5           64       512  P1',
    '',
  ]);
});

test('the tempo map has room for more marks than a call takes arguments', () => {
  const many = Array.from({ length: 200000 }, (_, i) => ({ ...ROWS[1], bpmText: '64', number: String(i + 1) }));
  const table = formatTempoMap(SCORE, many).split('\n');
  assert.equal(table.length, many.length + 3);
  assert.equal(table.at(-2), ' 200000   1.5           64       512  P1');
});

test('progress shows its label\'s control characters, its carriage returns its own', () => {
  const stream = recorder(true);
  const clock = manualClock();
  const task = createProgress({ stream, clock, prefix: 'p' }).start('reading a\rb\n\u001b[2J.musicxml');
  clock.now = 1000;
  task.update(1, 2);
  task.end();
  assert.equal(stream.text, '\rp: reading a\\x0db\\x0a\\x1b[2J.musicxml … 50%\rp: reading a\\x0db\\x0a\\x1b[2J.musicxml … done in 1.0 s\n');
});
