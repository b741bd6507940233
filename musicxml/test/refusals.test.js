// Every refusal the adapter gives, as one table: each code of the registry
// with the field it is about, a case that raises it, the command's message
// and the page's. The codes are a closed list: a code with no row, a row
// of no code, a refusal about another field than its row's, or a message
// worded otherwise fails.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { REFUSALS, isRefusal, openScore, rampRegion, rules } from '../src/index.js';
import { readAfterAction, readFactors, readMarkText, readRegion, readShape, readTempo } from '../src/command/grammar.js';
import { commandMessage } from '../src/command/messages.js';
import { END_OF_MEASURE } from '../src/ticks.js';
import { HELD_LIMITS } from '../src/score/held-text.js';
import { WORDED_CODES, pageMessage } from '../../web/src/engine/messages.js';
import { archive, fileOf, scoreBomb, SCORE_XML } from './hostile/zip-inputs.js';
import { attributes, engine, note, scoreXml } from './helpers.js';

// A pickup "0" of one quarter, then measures 1 and 2 of 3/4.
const MEASURES = [
  { index: 1, number: '0', duration: 1024, beatTicks: 1024, time: '3/4' },
  { index: 2, number: '1', duration: 3072, beatTicks: 1024, time: '3/4' },
  { index: 3, number: '2', duration: 3072, beatTicks: 1024, time: '3/4' },
];
const TEMPO_FORMS = 'valid forms: NOTE=BPM or dotted-NOTE=BPM, NOTE one of 16th, 8th, quarter, half, whole, BPM a whole number from 20 to 600 (quarter=60, dotted-8th=90)';
const PICKUP_POSITIONS = 'it lasts 1024 ticks (3/4, 1 beat of 1024 ticks), so a position is a tick from 0 to 1023 (a quarter being 1024 ticks) or a beat from beat1 to beat1.984375 in steps of 1/64 beat (16 ticks); its only whole beat is beat1';
const BAR_POSITIONS = 'it lasts 3072 ticks (3/4, 3 beats of 1024 ticks), so a position is a tick from 0 to 3071 (a quarter being 1024 ticks) or a beat from beat1 to beat3.984375 in steps of 1/64 beat (16 ticks); its whole beats are beat1 to beat3';

const bytes = (text) => new TextEncoder().encode(text);
const open = (content, name = 'f.musicxml') => openScore(typeof content === 'string' ? bytes(content) : content, name);
const WHOLE = note(4, { type: 'whole' });
const GOOD = scoreXml([[`${attributes(1)}${WHOLE}`, WHOLE]]);
const q = (bpm) => ({ noteValue: 2, dotted: false, bpm });

// A ramp over measure 1 of `xml`, to a position a 16th into it.
async function rampInto(xml) {
  const score = open(xml);
  const region = { startMeasure: 1, startPosition: 256, endMeasure: 1, endPosition: END_OF_MEASURE };
  rampRegion(score, await engine(), { region, start: q(60), stop: q(90), afterAction: 0 });
}

// [code, field, what raises it (sync or async), the command's message, the page's]
const ROWS = [
  ['no-note-value', 'start', () => readTempo('crotchet=60', 'start'), `"crotchet=60" names no beat note value; ${TEMPO_FORMS}`, 'Choose the start tempo\'s beat note.'],
  ['no-note-value', 'stop', () => readTempo('quarter', 'stop'), `"quarter" names no beat note value; ${TEMPO_FORMS}`, 'Choose the stop tempo\'s beat note.'],
  ['not-a-number', 'stop', () => readTempo('quarter=60.5', 'stop'), `"quarter=60.5" has no whole number of beats per minute; ${TEMPO_FORMS}`, 'Give the stop tempo as a whole number of beats per minute, such as 90.'],
  ['not-a-number', 'start', () => readTempo('quarter=-60', 'start'), `"quarter=-60" has no whole number of beats per minute; ${TEMPO_FORMS}`, 'Give the start tempo as a whole number of beats per minute, such as 90.'],
  ['not-a-number', 'start', () => rules.tempo({ noteValue: 2, bpm: Number.NaN }, 'start'), 'the start tempo has no whole number of beats per minute (NaN)', 'Give the start tempo as a whole number of beats per minute, such as 90.'],
  ['out-of-range', 'start', () => readTempo('quarter=19', 'start'), 'The start value is out of range. Only values between 20 and 600 are allowed.', 'The start value is out of range. Only values between 20 and 600 are allowed.'],
  ['out-of-range', 'stop', () => readTempo('8th=601', 'stop'), 'The stop value is out of range. Only values between 20 and 600 are allowed.', 'The stop value is out of range. Only values between 20 and 600 are allowed.'],
  ['same-tempo', 'stop', async () => rules.tempi(await engine(), readTempo('quarter=120'), readTempo('8th=240', 'stop')), 'Start tempo is the same as stop tempo.', 'Start tempo is the same as stop tempo.'],
  ['no-such-after-action', 'after', () => readAfterAction('end'), '"end" is no after-action; valid forms: none, stop or start', 'Choose what comes directly after the region.'],
  ['no-such-shape', 'shape', () => readShape('cubic'), '"cubic" is no shape of a ramp; valid forms: linear, exponential, ease-in, ease-out, ease-in-out, runner2 or runner3', 'Choose the shape of the change.'],
  ['forbidden-character', 'text', () => readMarkText('rit.\u0007'), 'the text "rit.\u0007" holds U+0007, a character that no MusicXML file can hold; give the text without it', 'The text holds a character that no MusicXML file can hold (U+0007); take it out.'],
  ['missing', 'startMeasure', () => readRegion(MEASURES, '', '2'), '--from needs a value; valid forms: --from MEASURE or MEASURE:POSITION', 'Choose the measure where the region starts.'],
  ['missing', 'endMeasure', () => readRegion(MEASURES, '1', ' '), '--to needs a value; valid forms: --to MEASURE (to its end), MEASURE:end or MEASURE:POSITION', 'Choose the measure where the region ends.'],
  ['no-such-measure', 'startMeasure', () => readRegion(MEASURES, '3', '2'), 'measure "3" is not in the score; it has measures 0 to 2 (3 in all; #N names the N-th measure)', 'Measure 3 is not in the score, which has measures 0 to 2.'],
  ['no-such-measure', 'endMeasure', () => readRegion(MEASURES, '1', '#4'), 'measure "#4" is not in the score; it has measures 0 to 2 (3 in all; #N names the N-th measure)', 'Measure 4 is not in the score, which has measures 0 to 2.'],
  ['no-such-measure', 'endMeasure', () => rampRegion(open(GOOD), null, { region: { startMeasure: 1, startPosition: 0, endMeasure: 9, endPosition: 0 }, start: q(60), stop: q(90) }),
    'measure #9 is not in the score; it has measures 1 to 2 (2 in all)', 'Measure 9 is not in the score, which has measures 1 to 2.'],
  ['no-such-position', 'startPosition', () => readRegion(MEASURES, '0:1024', '2'), `"1024" is no position in measure 0: it is past the measure's end; ${PICKUP_POSITIONS}`, 'Beat 2 is past the end of measure 0, which has 1 beat (3/4).'],
  ['no-such-position', 'endPosition', () => readRegion(MEASURES, '1', '2:beat4'), `"beat4" is no position in measure 2: it is past the measure's end; ${BAR_POSITIONS}`, 'Beat 4 is past the end of measure 2, which has 3 beats (3/4).'],
  ['no-such-position', 'startPosition', () => readRegion(MEASURES, '1:beat1.0001', '2'), `"beat1.0001" is no position in measure 1: it is off the tick grid: it falls between ticks 0 and 1; ${BAR_POSITIONS}`,
    'Beat 1.0001 falls between two places the score can hold in measure 1: choose beat 1 or beat 1.0009765625.'],
  ['no-such-position', 'startPosition', () => readRegion(MEASURES, '1:beat1.5000000', '2'), `"beat1.5000000" is no position in measure 1: it has too many decimals (7; a beat has at most 6); ${BAR_POSITIONS}`,
    'Beat 1.5000000 has more decimals than a beat can have: give it with at most 6.'],
  ['no-such-position', 'startPosition', () => readRegion(MEASURES, '1:beat0', '2'), `"beat0" is no position in measure 1: beats count from beat1, the measure's start; ${BAR_POSITIONS}`, 'Beats count from 1, the start of the measure.'],
  ['no-such-position', 'startPosition', () => rules.region(MEASURES, { index: 2, beat: Number.NaN }, { index: 3, end: true }), 'beat NaN is no position in measure 1: it is neither a tick nor a beat',
    'Give the beat where the region starts in measure 1 as a number, such as 1 or 2.5.'],
  ['no-such-term', 'factor', () => readFactors('ritt=0.8'), /^--factor "ritt=0\.8": "ritt" names no word of the tempo table; give TERM=F with TERM one of rit, ritard, .*, or slower or faster$/,
    '"ritt" is no word of the tempo table.'],
  ['bad-factor', 'factor', () => readFactors('rit=1.2'), '--factor "rit=1.2": the factor of "rit" must lie below 1: the word slows the tempo', 'The amount for "rit" must be below 1: it slows the tempo.'],
  ['bad-factor', 'factor', () => readFactors('accel=0.9'), '--factor "accel=0.9": the factor of "accel" must lie above 1: the word quickens the tempo', 'The amount for "accel" must be above 1: it quickens the tempo.'],
  ['bad-factor', 'factor', () => readFactors('rall'), '--factor "rall": the factor of "rall" is no number above 0 (TERM=F, such as rit=0.8)', 'Give the amount for "rall" as a number above 0.'],
  ['no-such-measure', 'only', () => rules.onlyMeasures(MEASURES, ['0', '7']), 'measure "7" is not in the score; it has measures 0 to 2 (3 in all)', 'Measure 7 is not in the score, which has measures 0 to 2.'],
  ['start-after-end', 'endMeasure', () => readRegion(MEASURES, '2', '1'), 'the region starts after it ends: from measure 2, position 0 to the end of measure 1; the start comes first',
    'The region starts after it ends: it would run from measure 2 back to measure 1. Choose an end after the start.'],
  ['start-after-end', 'endPosition', () => readRegion(MEASURES, '1:600', '1:500'), 'the region starts after it ends: from measure 1, position 600 to measure 1, position 500; the start comes first',
    'The region starts after it ends: it would run from measure 1 back to measure 1. Choose an end after the start.'],

  // The file: the command tells the adapter's words.
  ['not-text', null, () => open(Uint8Array.of(0xff, 0x00, 0xc3, 0x28, 0x80)), 'the file is not text in UTF-8 or UTF-16, so it is no MusicXML file', 'it is not a text file, so it is no MusicXML score.'],
  ['malformed', null, () => open(GOOD.replace('</work-title>', '</work>')), 'f.musicxml is not well-formed XML: line 3, column 33: unexpected close tag',
    'it is not a well-formed MusicXML file: its XML breaks at line 3, column 33 (unexpected close tag).'],
  ['malformed', null, () => open(GOOD.replace('<work-title>', '<work-title>\u0001')), 'f.musicxml is not well-formed XML: line 3, column 19: disallowed character U+0001',
    'it is not a well-formed MusicXML file: its XML breaks at line 3, column 19 (disallowed character U+0001).'],
  ['too-deep', null, () => open(`<score-partwise>${'<a>'.repeat(1000)}`), 'elements nest more than 1000 deep at line 1, the limit (MusicXML nests a few tens deep)', 'its elements nest more than 1000 deep, which no MusicXML score does.'],
  ['too-long', null, () => open(GOOD.replace('<work-title>', `<work-title lang="${'v'.repeat(HELD_LIMITS['attribute-value'] + 1)}">`)),
    'f.musicxml holds an attribute\'s value longer than 16777216 characters at line 3, the limit (MusicXML\'s are a few words)',
    'it holds an attribute\'s value of millions of characters at line 3, which no MusicXML score does.'],
  ['timewise', null, () => open('<score-timewise version="4.0"><part-list/></score-timewise>'),
    'the score is timewise (<score-timewise>); only partwise MusicXML (<score-partwise>) can be read, as notation programs write it',
    'it is a timewise MusicXML score. Export the score again as (partwise) MusicXML, as notation programs write it.'],
  ['not-a-score', null, () => open('<html><body/></html>'), 'the file is no MusicXML score: its root element is <html>, not <score-partwise>', 'it is no MusicXML score (it holds <html>).'],
  ['no-parts', null, () => open('<score-partwise version="4.0"><part-list/></score-partwise>'), 'the score has no parts (<part>)', 'the score has no parts.'],
  ['no-measures', null, () => open('<score-partwise><part-list/><part id="P1"/></score-partwise>'), 'the score has no measures: part P1 holds no <measure>', 'the score has no measures (part P1 holds none).'],
  ['uneven-parts', null, () => open(scoreXml([[attributes(1), ''], [attributes(1)]])), 'part P2 has 1 measures, but part P1 has 2; every part must have the same measures',
    'its parts do not have the same measures: part P2 has 1 and part P1 has 2.'],
  ['no-number', null, () => open(GOOD.replace('<measure number="2">', '<measure>')), 'measure 2 of part P1 (the 2nd <measure>) has no number; every measure needs number="..."',
    'measure 2 of part P1 has no number, and every measure needs one.'],
  ['too-many-measures', null, () => open(scoreXml([Array.from({ length: 32767 }, (_, i) => (i ? '' : attributes(1)))])), 'the score has 32767 measures; at most 32766 can be worked on',
    'it has 32767 measures; at most 32766 can be worked on.'],
  ['measure-too-long', null, () => open(scoreXml([[`${attributes(1)}${note(1025)}`]])), 'measure 1 lasts 1025 quarters; a measure of at most 1024 quarters can be worked on',
    'measure 1 lasts 1025 quarter notes; at most 1024 can be worked on.'],
  ['bad-divisions', null, () => open(GOOD.replace('<divisions>1</divisions>', '<divisions>99999999999</divisions>')), 'part P1, measure 1: divisions "99999999999" must be a whole number from 1 to 16777216',
    'its note lengths cannot be read (part P1, measure 1: the divisions of a quarter note are out of range).'],
  ['bad-duration', null, () => open(GOOD.replace('<duration>4</duration>', '<duration>four</duration>')), 'part P1, measure 1: <note> has no whole-number <duration> (found "four")',
    'a note\'s length cannot be read (part P1, measure 1).'],
  ['no-divisions', null, () => open(GOOD.replace('<divisions>1</divisions>', '')), 'part P1, measure 1: a duration comes before any <divisions>',
    'a note\'s length cannot be read (part P1, measure 1: the score does not say how a quarter note is divided).'],
  ['divisions-too-fine', null, () => rampInto(scoreXml([[`${attributes(16777215)}${note(4 * 16777215, { type: 'whole' })}`]])), 'part P1: its divisions (16777215) cannot be made fine enough for the tempo marks\' positions',
    'the tempo changes cannot be placed in part P1: its note lengths cannot be divided finely enough.'],
  ['divisions-unscalable', null, () => rampInto(scoreXml([[`${attributes(1).replace('<divisions>1', '<divisions><!-- one -->1')}${WHOLE}`]])),
    'part P1: the number "1" at byte 267 stands among other markup, so its divisions cannot be scaled for the tempo marks\' positions',
    'the tempo changes cannot be placed in part P1: a note length in it is written among other markup.'],
  ['bad-archive', null, () => open(Uint8Array.of(0x50, 0x4b, 0x03, 0x04, 1, 2, 3, 4, 5), 'f.mxl'), 'the file is not a readable .mxl (zip) archive: it has no end-of-central-directory record',
    'it is not a readable .mxl archive: the file is damaged (it has no end-of-central-directory record).'],
  ['bad-archive', null, () => open(archive([fileOf('score.xml', bytes(SCORE_XML))]), 'f.mxl'), 'the .mxl archive has no META-INF/container.xml, which names the score inside it',
    'the .mxl archive does not say which score it holds (it has no META-INF/container.xml).'],
  ['too-large', null, () => open(scoreBomb(), 'f.mxl'), 'the score inside the .mxl (score.xml) inflates past 512 MiB, the limit (its header says 3.0 GiB)',
    'the score inside the .mxl (score.xml) is too large to open: it would unpack to 3.0 GiB, past the 512 MiB the page takes.'],
];

async function refusalOf(raise) {
  try {
    await raise();
  } catch (error) {
    assert.ok(isRefusal(error), `not a refusal: ${error && error.stack}`);
    return error;
  }
  assert.fail('no refusal');
}

for (const [code, field, raise, commandWords, pageWords] of ROWS)
  test(`refusal ${code}: "${String(commandWords).slice(0, 60)}"`, async () => {
    const error = await refusalOf(raise);
    assert.deepEqual([error.code, error.field], [code, field]);
    assert.ok(REFUSALS[code].fields.includes(field), `${code} is registered for ${field}`);
    if (commandWords instanceof RegExp) assert.match(commandMessage(error), commandWords, 'the command\'s message');
    else assert.equal(commandMessage(error), commandWords, 'the command\'s message');
    assert.equal(pageMessage(error), pageWords, 'the page\'s message');
  });

test('the codes are a closed list: a row for each, and each front words every one it meets', () => {
  const registered = Object.keys(REFUSALS).sort();
  assert.deepEqual([...new Set(ROWS.map(([code]) => code))].sort(), registered, 'a row for each registered code, and none for another');
  assert.deepEqual([...WORDED_CODES].sort(), registered, 'the page words every code');
});

test('a refusal of an unregistered code, or about a field its code is not for, is a fault of the adapter', async () => {
  const { refuse } = await import('../src/refusals.js');
  assert.throws(() => refuse('no-such-code'), (error) => !isRefusal(error) && /no refusal is registered/.test(error.message));
  assert.throws(() => refuse('same-tempo', { field: 'start' }), (error) => !isRefusal(error) && /not about "start"/.test(error.message));
});
