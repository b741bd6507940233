// The engine's units: ticks (1024 a quarter) and host tempo values (ticks per
// millisecond in 16.16 fixed point), and MusicXML's quarter notes per minute.
// A tempo reads as the engine converts one: quarter bpm × 1024 × 65536 /
// 60000, truncated toward zero, so that quarter = 60 written "60" is the
// engine's quarter = 60 exactly.

import { END_OF_MEASURE, HOST_TEMPO_ONE, NOTE_VALUES, TICKS_PER_QUARTER } from './engine-constants.js';

// The quarter's ticks, and "end of the measure" as the engine's region record
// holds it.
export { END_OF_MEASURE, TICKS_PER_QUARTER };

/** The ticks of a beat of `noteValue` (0 = 16th … 4 = whole), half as many again when dotted. */
export function noteTicks(noteValue, dotted = false) {
  const { ticks } = NOTE_VALUES[noteValue];
  return dotted ? (ticks * 3) / 2 : ticks;
}

// The host tempo value of one quarter note per minute is UNITS / MINUTE.
const UNITS = BigInt(TICKS_PER_QUARTER * HOST_TEMPO_ONE);
const MINUTE = 60000n;
const HOST_UNITS_PER_BPM = Number(UNITS) / Number(MINUTE);
// Four places are always enough: one unit is about 0.0009 bpm.
const MOST_PLACES = 4;

/** The host tempo value that a MusicXML tempo (quarter bpm, a number) stands for. */
export function hostTempoFromBpm(bpm) {
  return Math.trunc((bpm * Number(UNITS)) / Number(MINUTE));
}

/**
 * The host tempo value of a tempo as the file writes it ("60", "59.999"),
 * exactly; null when the text is no decimal number.
 */
export function hostTempoFromText(text) {
  const found = /^\s*\+?(\d*)(?:\.(\d*))?\s*$/.exec(text);
  if (!found || (found[1] === '' && !found[2])) return null;
  const places = (found[2] ?? '').slice(0, 30);
  const scaled = BigInt(`${found[1] || '0'}${places}` || '0');
  return Number((scaled * UNITS) / (MINUTE * 10n ** BigInt(places.length)));
}

/** A host tempo value as quarter bpm, unrounded. */
export function bpmFromHostTempo(value) {
  return value / HOST_UNITS_PER_BPM;
}

/**
 * The shortest decimal text of the quarter bpm that reads back as exactly
 * `value`: the least number of places whose smallest number at or above
 * value's lower bound still truncates to value.
 */
export function tempoText(value) {
  const host = BigInt(value);
  for (let places = 0; places <= MOST_PLACES; places += 1) {
    const scale = 10n ** BigInt(places);
    // The least n with n / scale × UNITS / MINUTE ≥ value.
    const n = (host * MINUTE * scale + UNITS - 1n) / UNITS;
    if ((n * UNITS) / (MINUTE * scale) === host) return decimal(n, places);
  }
  return String(bpmFromHostTempo(value));
}

function decimal(n, places) {
  if (!places) return String(n);
  const digits = String(n).padStart(places + 1, '0');
  const whole = digits.slice(0, -places);
  const fraction = digits.slice(-places).replace(/0+$/, '');
  return fraction ? `${whole}.${fraction}` : whole;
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
