// The engine's units: ticks (1024 a quarter) and host tempo values (ticks per
// millisecond in 16.16 fixed point), and MusicXML's quarter notes per minute.

import { END_OF_MEASURE, TICKS_PER_QUARTER } from './engine-constants.js';

// The quarter's ticks, and "end of the measure" as the engine's region record
// holds it.
export { END_OF_MEASURE, TICKS_PER_QUARTER };

// The host tempo value per quarter note per minute: 1024 ticks × 65536 / 60000.
const HOST_UNITS_PER_BPM = (TICKS_PER_QUARTER * 65536) / 60000;

/** The host tempo value that a MusicXML tempo (quarter bpm) stands for. */
export function hostTempoFromBpm(bpm) {
  return Math.round(bpm * HOST_UNITS_PER_BPM);
}

/** A host tempo value as quarter bpm, unrounded. */
export function bpmFromHostTempo(value) {
  return value / HOST_UNITS_PER_BPM;
}

/**
 * The shortest decimal text of the quarter bpm that reads back as exactly
 * `value`. Four places are always enough (one unit is about 0.0009 bpm).
 */
export function tempoText(value) {
  const bpm = bpmFromHostTempo(value);
  for (let places = 0; places <= 8; places += 1) {
    const text = trimZeros(bpm.toFixed(places));
    if (hostTempoFromBpm(Number(text)) === value) return text;
  }
  return String(bpm);
}

function trimZeros(text) {
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

export function gcd(a, b) {
  let x = Math.abs(a);
  let y = Math.abs(b);
  while (y) [x, y] = [y, x % y];
  return x;
}

export function lcm(a, b) {
  return (a / gcd(a, b)) * b;
}
