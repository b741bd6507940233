// The command's options: their forms, ranges and refusals in the command's
// words: the demo's forms, the dialog's range and same-speed messages,
// measures by their written numbers, positions in ticks and in beats.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { NOTE_VALUES } from '../src/engine-constants.js';
import { noteTempoToHostTempo } from '../src/engine/binding.js';
import { dialogTexts, isRefusal, openScore, rampRegion, rules } from '../src/index.js';
import { END_OF_MEASURE, noteTicks } from '../src/ticks.js';
import { parseCommandLine } from '../src/command/command-line.js';
import { isCommandFailure } from '../src/command/failures.js';
import { readAfterAction, readMarkText, readRegion, readTempo } from '../src/command/grammar.js';
import { commandMessage, describePositions } from '../src/command/messages.js';
import { attributes, engine, note, scoreXml } from './helpers.js';

const NOTE_NAMES = NOTE_VALUES.map((value) => value.name);

// The message the command prints for what `action` refuses: a refusal in
// the command's words, or the command's own failure.
function refusal(action) {
  try {
    action();
  } catch (error) {
    if (isCommandFailure(error)) return error.message;
    assert.ok(isRefusal(error), `not a refusal: ${error && error.stack}`);
    return commandMessage(error);
  }
  assert.fail('no refusal');
}

const TEMPI = [
  ['quarter=60', { noteValue: 2, dotted: false, bpm: 60 }],
  ['dotted-8th=90', { noteValue: 1, dotted: true, bpm: 90 }],
  ['16th=20', { noteValue: 0, dotted: false, bpm: 20 }],
  ['dotted-whole=600', { noteValue: 4, dotted: true, bpm: 600 }],
  ['half=100', { noteValue: 3, dotted: false, bpm: 100 }],
];
for (const [text, tempo] of TEMPI) test(`tempo ${text}`, () => assert.deepEqual(readTempo(text), tempo));

const BAD_TEMPI = [
  ['quarter=19', 'start', 'The start value is out of range. Only values between 20 and 600 are allowed.'],
  ['8th=601', 'stop', 'The stop value is out of range. Only values between 20 and 600 are allowed.'],
  ['crotchet=60', 'start', /names no beat note value; valid forms: NOTE=BPM/],
  ['quarter', 'start', /names no beat note value/],
  ['quarter=60.5', 'start', /has no whole number of beats per minute/],
  ['dotted_quarter=60', 'start', /names no beat note value/],
  ['quarter=-60', 'stop', /has no whole number/],
];
for (const [text, which, message] of BAD_TEMPI)
  test(`tempo ${text} is refused`, () => {
    const got = refusal(() => readTempo(text, which));
    if (typeof message === 'string') assert.equal(got, message);
    else assert.match(got, message);
  });

test('the same speed is refused with the dialog\'s message, by converted values', async () => {
  const e = await engine();
  assert.equal(refusal(() => rules.tempi(e, readTempo('quarter=120'), readTempo('8th=240'))), 'Start tempo is the same as stop tempo.');
  assert.equal(refusal(() => rules.tempi(e, readTempo('dotted-quarter=100'), readTempo('8th=300'))), 'Start tempo is the same as stop tempo.');
  rules.tempi(e, readTempo('quarter=100'), readTempo('half=100'));
});

// The engine's host tempo value per beat per minute is proportional to the
// beat's ticks; at 600 bpm it is exact to the unit for every beat.
test('a beat\'s ticks are the ones the engine converts its tempo with', async () => {
  const e = await engine();
  const quarter = noteTempoToHostTempo(e, 2, 600, 0);
  const rows = NOTE_NAMES.flatMap((name, noteValue) => [false, true].map((dotted) => [name, noteValue, dotted]));
  assert.equal(rows.length, 10);
  for (const [name, noteValue, dotted] of rows)
    assert.equal(noteTicks(noteValue, dotted), Math.round((1024 * noteTempoToHostTempo(e, noteValue, 600, dotted ? 2 : 0)) / quarter), `${dotted ? 'dotted ' : ''}${name}`);
  assert.deepEqual([noteTicks(0), noteTicks(2, true), noteTicks(4)], [256, 1536, 4096]);
});

test('the removal\'s confirmation and count, as the dialog words them', () => {
  assert.equal(dialogTexts.CONFIRM_REMOVE, 'Remove all tempo data within the selected region?');
  const rows = [[0, '0 tempo data items were removed'], [1, '1 tempo data item was removed'], [2, '2 tempo data items were removed'], [-32768, '-32768 tempo data items were removed']];
  for (const [count, text] of rows) assert.equal(dialogTexts.removedCountText(count), text);
});

test('after-actions', () => {
  assert.deepEqual(['none', 'stop', 'start'].map(readAfterAction), [0, 1, 2]);
  assert.match(refusal(() => readAfterAction('end')), /"end" is no after-action; valid forms: none, stop or start/);
});

// A pickup "0" of one quarter, then measures 1 and 2 of 3/4 and 6/8.
const MEASURES = [
  { index: 1, number: '0', duration: 1024, beatTicks: 1024, time: '3/4' },
  { index: 2, number: '1', duration: 3072, beatTicks: 1024, time: '3/4' },
  { index: 3, number: '2', duration: 3072, beatTicks: 512, time: '6/8' },
];

const REGIONS = [
  ['whole measures', '0', '2', { startMeasure: 1, startPosition: 0, endMeasure: 3, endPosition: END_OF_MEASURE }],
  ['ticks', '1:512', '2:2047', { startMeasure: 2, startPosition: 512, endMeasure: 3, endPosition: 2047 }],
  ['beats of 3/4 and of 6/8', '1:beat2', '2:beat2.5', { startMeasure: 2, startPosition: 1024, endMeasure: 3, endPosition: 768 }],
  ['to the end', '1', '1:end', { startMeasure: 2, startPosition: 0, endMeasure: 2, endPosition: END_OF_MEASURE }],
  ['the N-th measure', '#2', '#3:0', { startMeasure: 2, startPosition: 0, endMeasure: 3, endPosition: 0 }],
];
for (const [name, from, to, expected] of REGIONS)
  test(`region: ${name}`, () => assert.deepEqual(readRegion(MEASURES, from, to), expected));

const BAD_REGIONS = [
  ['a measure not in the score', '3', '3', /measure "3" is not in the score; it has measures 0 to 2 \(3 in all; #N names the N-th measure\)/],
  ['a position past the measure', '0:1024', '2', /"1024" is no position in measure 0: it is past the measure's end; it lasts 1024 ticks \(3\/4, 1 beat of 1024 ticks\), so a position is a tick from 0 to 1023/],
  ['a beat past the measure', '1', '2:beat7', /"beat7" is no position in measure 2: .* or a beat from beat1 to beat6\.984375 in steps of 1\/64 beat/],
  ['a beat between ticks', '1:beat1.0001', '2', /"beat1\.0001" is no position in measure 1: it is off the tick grid: it falls between ticks 0 and 1; it lasts 3072 ticks/],
  ['the start after the end', '2', '1', /the region starts after it ends: from measure 2, position 0 to the end of measure 1; the start comes first/],
  ['the start after the end in one measure', '1:600', '1:500', /the region starts after it ends/],
  ['no value', '', '2', /--from needs a value/],
];
for (const [name, from, to, message] of BAD_REGIONS)
  test(`region refused: ${name}`, () => assert.match(refusal(() => readRegion(MEASURES, from, to)), message));

// The beats a refusal names are exactly the ones taken: its first and last
// beat and its last whole beat parse, the next step and the next whole beat
// are refused, each refusal saying why: past the end, off the tick grid, too
// many decimals.
const POSITION_TEXTS = [
  ['a 2/2 measure', { index: 1, number: '1', duration: 4096, beatTicks: 2048, time: '2/2' },
    'it lasts 4096 ticks (2/2, 2 beats of 2048 ticks), so a position is a tick from 0 to 4095 (a quarter being 1024 ticks) or a beat from beat1 to beat2.984375 in steps of 1/64 beat (32 ticks); its whole beats are beat1 to beat2',
    ['beat1', 'beat2', 'beat2.984375', 'beat1.5'], [['beat3', "it is past the measure's end"], ['beat2.99', "it is off the tick grid: it falls between ticks 4075 and 4076"], ['beat2.9990234375', "it has too many decimals (10; a beat has at most 6)"], ['beat1.5000000', "it has too many decimals (7; a beat has at most 6)"], ['beat1.333333', "it is off the tick grid: it falls between ticks 682 and 683"]]],
  ['a 6/8 measure', { index: 1, number: '7', duration: 3072, beatTicks: 512, time: '6/8' },
    'it lasts 3072 ticks (6/8, 6 beats of 512 ticks), so a position is a tick from 0 to 3071 (a quarter being 1024 ticks) or a beat from beat1 to beat6.984375 in steps of 1/64 beat (8 ticks); its whole beats are beat1 to beat6',
    ['beat6', 'beat6.984375', 'beat3.5'], [['beat7', "it is past the measure's end"], ['beat6.998', "it is off the tick grid: it falls between ticks 3070 and 3071"], ['beat6.99', "it is off the tick grid: it falls between ticks 3066 and 3067"]]],
  ['a pickup of one quarter in 3/4', { index: 1, number: '0', duration: 1024, beatTicks: 1024, time: '3/4' },
    'it lasts 1024 ticks (3/4, 1 beat of 1024 ticks), so a position is a tick from 0 to 1023 (a quarter being 1024 ticks) or a beat from beat1 to beat1.984375 in steps of 1/64 beat (16 ticks); its only whole beat is beat1',
    ['beat1', 'beat1.984375', 'beat1.25'], [['beat2', "it is past the measure's end"], ['beat1.999', "it is off the tick grid: it falls between ticks 1022 and 1023"], ['beat0', "beats count from beat1, the measure's start"], ['1024', "it is past the measure's end"], ['second', "it is neither a tick (such as 512) nor a beat (such as beat2.5)"]]],
  ['a pickup of a dotted half in 3/4 from an eighth short', { index: 1, number: '0', duration: 2560, beatTicks: 1024, time: '3/4' },
    'it lasts 2560 ticks (3/4, 2.5 beats of 1024 ticks), so a position is a tick from 0 to 2559 (a quarter being 1024 ticks) or a beat from beat1 to beat3.484375 in steps of 1/64 beat (16 ticks); its whole beats are beat1 to beat3',
    ['beat3', 'beat3.484375'], [['beat3.5', "it is past the measure's end"], ['beat4', "it is past the measure's end"]]],
  ['a beat of 3 ticks', { index: 1, number: '1', duration: 7, beatTicks: 3, time: null },
    'it lasts 7 ticks (2.333 beats of 3 ticks), so a position is a tick from 0 to 6 (a quarter being 1024 ticks) or a whole beat: beat1 to beat3',
    ['beat3'], [['beat4', "it is past the measure's end"], ['beat1.5', "it is off the tick grid: it falls between ticks 1 and 2"]]],
];
for (const [name, measure, text, taken, refused] of POSITION_TEXTS)
  test(`positions named: ${name}`, () => {
    assert.equal(describePositions(measure), text);
    // Each beat as a region's start in that measure.
    const at = (beat) => readRegion([measure], `${measure.number}:${beat}`, measure.number).startPosition;
    for (const beat of taken) assert.ok(Number.isInteger(at(beat)), beat);
    for (const [beat, reason] of refused)
      assert.equal(refusal(() => at(beat)), `"${beat}" is no position in measure ${measure.number}: ${reason}; ${text}`);
  });

const COMMAND_LINES = [
  ['ramp with its options', ['ramp', 'a.xml', 'b.xml', '--from', '1', '--to=4:end', '--start', 'quarter=60', '--stop', 'half=50', '--after', 'none', '--text', 'accel.'],
    { command: 'ramp', input: 'a.xml', inputs: ['a.xml'], output: 'b.xml', options: { from: '1', to: '4:end', start: 'quarter=60', stop: 'half=50', after: 'none', text: 'accel.' } }],
  ['in place', ['remove', 'a.mxl', '--in-place', '--from', '2', '--to', '3', '--drop-text'],
    { command: 'remove', input: 'a.mxl', inputs: ['a.mxl'], output: 'a.mxl', options: { inPlace: true, from: '2', to: '3', dropText: true } }],
  ['show', ['show', 'a.musicxml'], { command: 'show', input: 'a.musicxml', inputs: ['a.musicxml'], output: 'a.musicxml', options: {} }],
  ['quiet, options before the files, a file after --', ['show', '--quiet', '--', '-odd.musicxml'], { command: 'show', input: '-odd.musicxml', inputs: ['-odd.musicxml'], output: '-odd.musicxml', options: { quiet: true } }],
  ['a value that begins with a dash, after "="', ['ramp', 'a.xml', 'b.MXL', '--from=1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=70', '--text=-accel-'],
    { command: 'ramp', input: 'a.xml', inputs: ['a.xml'], output: 'b.MXL', options: { from: '1', to: '2', start: 'quarter=60', stop: 'quarter=70', text: '-accel-' } }],
  ['words of several files, as JSON into a folder', ['words', 'a.xml', 'b.mxl', '--json', '--out-dir', 'out', '--factor', 'rit=0.8'],
    { command: 'words', input: 'a.xml', inputs: ['a.xml', 'b.mxl'], output: null, options: { json: true, outDir: 'out', factor: 'rit=0.8' } }],
  ['realize of one file', ['realize', 'a.xml', 'b.xml', '--only', '5,9', '--shape', 'runner3'],
    { command: 'realize', input: 'a.xml', inputs: ['a.xml'], output: 'b.xml', options: { only: '5,9', shape: 'runner3' } }],
  ['realize of several files into a folder', ['realize', 'a.xml', 'b.xml', '--out-dir', 'out', '--jobs', '2'],
    { command: 'realize', input: 'a.xml', inputs: ['a.xml', 'b.xml'], output: null, options: { outDir: 'out', jobs: '2' } }],
  ['help', ['ramp', '--help'], { command: 'help' }],
];
for (const [name, args, expected] of COMMAND_LINES)
  test(`command line: ${name}`, () => assert.deepEqual(parseCommandLine(args), expected));

// The text shown at the first new mark: whatever XML can hold goes as it
// is; a character that no XML file can hold (not even as a character
// reference) is refused, named by its code point, about the text's field.
const MARK_TEXTS = ['accel.', 'poco\ta\tpoco', 'two\nlines\r\n', 'più mosso ♩ = 𝅘𝅥 ', 'C1 \u0085\u009b and DEL \u007f', ''];
const FORBIDDEN_MARK_TEXTS = [
  ['NUL', 'a\u0000b', 'U+0000'],
  ['SOH', '\u0001', 'U+0001'],
  ['backspace', 'accel.\b', 'U+0008'],
  ['vertical tab', 'a\u000bb', 'U+000B'],
  ['form feed', 'a\u000cb', 'U+000C'],
  ['shift out', 'a\u000eb', 'U+000E'],
  ['ESC, the first of two', 'a\u001b[2J\u0007', 'U+001B'],
  ['unit separator', '\u001f', 'U+001F'],
  ['U+FFFE', 'a\ufffe', 'U+FFFE'],
  ['U+FFFF', '\uffff', 'U+FFFF'],
  ['a lone high surrogate', 'a\ud834b', 'U+D834'],
  ['a lone low surrogate', 'a\udd1e', 'U+DD1E'],
  ['a pair the wrong way round', '\udd1e\ud834', 'U+DD1E'],
];
test('mark texts that XML can hold are taken as they are', () => {
  for (const text of MARK_TEXTS) assert.equal(readMarkText(text), text, JSON.stringify(text));
});
for (const [name, text, named] of FORBIDDEN_MARK_TEXTS)
  test(`mark text refused: ${name}`, () => {
    let refused = null;
    try {
      readMarkText(text);
    } catch (error) {
      refused = error;
    }
    assert.ok(refused && isRefusal(refused), 'a refusal');
    assert.equal(commandMessage(refused), `the text "${text}" holds ${named}, a character that no MusicXML file can hold; give the text without it`);
    assert.deepEqual([refused.field, refused.code], ['text', 'forbidden-character']);
    // The command line refuses it before any file is read.
    const args = ['ramp', 'a.xml', 'b.xml', '--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=70', '--text', text];
    assert.match(refusal(() => parseCommandLine(args)), new RegExp(named.replace('+', '\\+')));
  });

// The writer refuses it too, for a caller that never parsed a command line.
test('a ramp with a mark text that XML cannot hold is refused by the writer itself', async () => {
  const xml = scoreXml([[`${attributes(1)}${note(4, { type: 'whole' })}`, note(4, { type: 'whole' })]]);
  const score = openScore(new TextEncoder().encode(xml), 'fixture.musicxml');
  const region = readRegion(score.measures, '1', '2');
  const ramp = { region, start: readTempo('quarter=60'), stop: readTempo('quarter=90', 'stop'), afterAction: 1, text: 'accel.\u001b[5m' };
  const loaded = await engine();
  assert.match(refusal(() => rampRegion(score, loaded, ramp)), /holds U\+001B/);
});
