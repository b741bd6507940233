// What the playback tests share: the demo scores made to play straight
// through, the rows of ramps and removals that MuseScore plays, where a
// row's region lies, the tempo changes the engine wrote there (the command's
// own read-back of the written file), and the comparison of what a client
// plays with what was written and with what it plays of the original.
//
// MuseScore's MIDI plays a score's jumps and repeats out (a measure then
// plays twice, at two times) and spreads an arpeggio over a time that
// depends on the tempo; so the copies the rows work on play straight
// through: their jumps, repeat signs and arpeggio signs are taken out, and
// everything else is the demo score as MuseScore exported it.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { readRegion } from '../src/command/grammar.js';
import { openScore } from '../src/index.js';
import { END_OF_MEASURE, bpmFromHostTempo } from '../src/ticks.js';
import { DOM, parse } from './helpers.js';

// MuseScore's grid: 480 ticks a quarter.
export const MIDI_STEP = 1 / 480;
export const BPM_TOLERANCE = 0.01;

/** Ramps and removals over the demo scores that every MuseScore must play as written. */
export const PLAYED_ROWS = [
  { name: 'whole measures, then the stop tempo', score: 'Fugue_1', args: ['--from', '3', '--to', '6', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'stop'] },
  { name: 'partial measures, nothing after', score: 'Fugue_1', args: ['--from', '2:beat2.5', '--to', '5:beat3', '--start', 'dotted-quarter=50', '--stop', 'quarter=100', '--after', 'none'] },
  { name: 'from the pickup, then the start tempo', score: 'Reunion', args: ['--from', '0', '--to', '2:beat2', '--start', 'quarter=90', '--stop', 'quarter=140', '--after', 'start', '--text', 'accel.'] },
  { name: 'inside a 3/4 bar', score: 'Reunion', args: ['--from', '7:beat2', '--to', '7:end', '--start', 'half=40', '--stop', 'half=60', '--after', 'stop'] },
  { name: 'over the score\'s own tempo changes', score: 'Reunion', args: ['--from', '8', '--to', '11:beat2', '--start', '8th=200', '--stop', 'quarter=70', '--after', 'none'] },
  { name: 'its ritardando replaced by a longer one', score: 'Dynamic_Strings', args: ['--from', '16', '--to', '18', '--start', 'quarter=71', '--stop', 'quarter=40', '--after', 'none'] },
  { name: 'in 2/2 at a fast tempo', score: 'Brassed_Up', args: ['--from', '1', '--to', '8:1000', '--start', 'half=89', '--stop', 'dotted-half=80', '--after', 'start'] },
  { name: 'a removal of the score\'s tempo changes', score: 'Reunion', remove: true, args: ['--from', '3', '--to', '10'] },
];

// A ramp along each shape but the straight line, which the rows above lay.
export const SHAPE_ROWS = [
  { name: 'an exponential accelerando', score: 'Fugue_1', args: ['--from', '3', '--to', '6', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'stop', '--shape', 'exponential'] },
  { name: 'an ease-in ritardando over the score\'s own tempo changes', score: 'Reunion', args: ['--from', '8', '--to', '11:beat2', '--start', '8th=200', '--stop', 'quarter=70', '--after', 'none', '--shape', 'ease-in'] },
  { name: 'an ease-out change in 2/2', score: 'Brassed_Up', args: ['--from', '1', '--to', '8:1000', '--start', 'half=89', '--stop', 'dotted-half=80', '--after', 'start', '--shape', 'ease-out'] },
  { name: 'an ease-in-out accelerando over partial measures', score: 'Fugue_1', args: ['--from', '2:beat2.5', '--to', '5:beat3', '--start', 'dotted-quarter=50', '--stop', 'quarter=100', '--after', 'none', '--shape', 'ease-in-out'] },
  { name: 'a runner\'s final ritardando, q = 2', score: 'Dynamic_Strings', args: ['--from', '16', '--to', '18', '--start', 'quarter=71', '--stop', 'quarter=40', '--after', 'none', '--shape', 'runner2'] },
  { name: 'a runner\'s final ritardando, q = 3', score: 'Dynamic_Strings', args: ['--from', '15', '--to', '18', '--start', 'quarter=120', '--stop', 'quarter=50', '--after', 'stop', '--shape', 'runner3'] },
];

export const JUMPS = ['segno', 'dalsegno', 'coda', 'tocoda', 'dacapo', 'fine'];

/** The MusicXML text of a score without its jumps, repeat signs and arpeggio signs. */
export function straightThroughXml(text) {
  const doc = parse(text);
  const remove = (node) => node.parentNode.removeChild(node);
  for (const sound of [...doc.getElementsByTagName('sound')])
    if (JUMPS.some((jump) => sound.hasAttribute(jump))) remove(sound.parentNode.nodeName === 'direction' ? sound.parentNode : sound);
  for (const name of ['repeat', 'arpeggiate']) for (const node of [...doc.getElementsByTagName(name)]) remove(node);
  return new DOM.XMLSerializer().serializeToString(doc);
}

/** Writes the straight copy of the score at `path` into `folder`; gives its path. */
export function writeStraightThrough(path, folder, name) {
  const straight = join(folder, `${name}.straight.musicxml`);
  writeFileSync(straight, straightThroughXml(readFileSync(path, 'utf8')));
  return straight;
}

/** Where each measure starts, in quarters from the start of the score, and where the last ends. */
export function measureStarts(score) {
  const starts = [];
  let at = 0;
  for (const measure of score.measures) {
    starts.push(at);
    at += measure.duration / 1024;
  }
  starts.push(at);
  return starts;
}

/** The region of a row's --from and --to: [start, end) in quarters. */
export function regionQuarters(score, args) {
  const region = readRegion(score.measures, args[args.indexOf('--from') + 1], args[args.indexOf('--to') + 1]);
  const starts = measureStarts(score);
  const end = score.measures[region.endMeasure - 1];
  const endTicks = region.endPosition === END_OF_MEASURE ? end.duration : region.endPosition + 1;
  return [starts[region.startMeasure - 1] + region.startPosition / 1024, starts[region.endMeasure - 1] + endTicks / 1024];
}

/**
 * The tempo changes a written file holds in the region and just after it,
 * as the command reads them back: [[quarters, bpm]] in time order.
 */
export function writtenChanges(bytes, name, [regionStart, regionEnd]) {
  const written = openScore(bytes, name);
  const starts = measureStarts(written);
  return written.tempoMarks
    .map((mark) => [starts[mark.measure - 1] + mark.position / 1024, bpmFromHostTempo(mark.tempoValue)])
    .filter(([at]) => at >= regionStart - 1e-9 && at <= regionEnd + 1e-9)
    .sort((a, b) => a[0] - b[0]);
}

const near = (a, b) => Math.abs(a - b) <= MIDI_STEP + 1e-9;

// Of the tempi played within a grid step of `at`, the one played closest
// to it (the later of two as close): two changes written a few ticks apart
// play on neighbouring grid ticks.
function closestPlayed(played, at) {
  return played.reduce((best, tempo) => (Math.abs(tempo[0] - at) <= Math.abs(best[0] - at) + 1e-12 ? tempo : best));
}

/**
 * The written changes that do not play where and as they were written:
 * one line each. At one position the last one written wins, and a change
 * that repeats the tempo in force changes nothing, so a client may leave
 * it out.
 */
export function unplayedChanges(expected, tempos) {
  const faults = [];
  let inForce = null;
  for (let i = 0; i < expected.length; i += 1) {
    const [at, bpm] = expected[i];
    if (i + 1 < expected.length && near(expected[i + 1][0], at)) continue;
    const played = tempos.filter(([q]) => near(q, at));
    if (!played.length && inForce !== null && Math.abs(inForce - bpm) <= BPM_TOLERANCE) continue;
    if (!played.length) faults.push(`no tempo plays at quarter ${at} (${bpm} bpm written)`);
    else if (Math.abs(closestPlayed(played, at)[1] - bpm) > BPM_TOLERANCE) faults.push(`at quarter ${at}: ${closestPlayed(played, at)[1]} bpm played, ${bpm} written`);
    inForce = bpm;
  }
  return faults;
}

/**
 * The tempi that play inside the region where no change was written: one
 * line each. A client may say the tempo in force again (MuseScore 4.0 does
 * before a fermata), which plays no other tempo.
 */
export function strayTempos(expected, tempos, [regionStart, regionEnd]) {
  return tempos
    .filter(([q, bpm], i) => i === 0 || Math.abs(bpm - tempos[i - 1][1]) > BPM_TOLERANCE)
    .filter(([q]) => q >= regionStart - 1e-9 && q < regionEnd - 1e-9)
    .filter(([q]) => !expected.some(([at]) => near(at, q)))
    .map(([q, bpm]) => `a tempo of ${bpm} bpm plays at quarter ${q}, inside the region, where none was written`);
}

/** The tempo map outside the region and away from the written changes, to 0.01 bpm. */
export function tempoMapOutside(expected, tempos, [regionStart, regionEnd]) {
  return tempos
    .filter(([q]) => q < regionStart - 1e-9 || q > regionEnd + MIDI_STEP)
    .filter(([q]) => !expected.some(([at]) => near(at, q)))
    .map(([q, bpm]) => [q, Math.round(bpm * 100)]);
}

/** The last note's end, in quarters. */
export function lastNoteEnd(notes) {
  return Math.max(...notes.map(([, , , onset, length]) => onset + length));
}
