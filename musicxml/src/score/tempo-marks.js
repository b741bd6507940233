// Reading tempo marks: a score's tempo data is every <sound tempo="...">, in
// any part, inside a <direction> or standing alone in a measure, and every
// <metronome> of a direction without one, since notation programs play a
// metronome mark as a tempo. Each becomes a record of its measure: its
// position in ticks from the measure's start and its host tempo value.
//
// The position: where the direction stands, moved by the sound's own
// <offset>, or else by the direction's <offset> unless that says
// sound="no" (the offset then only moves the mark on the page).
import { wholeNumber } from './measures.js';
import { bpmFromHostTempo, hostTempoFromBpm, hostTempoFromText, tempoText, TICKS_PER_QUARTER } from '../ticks.js';

// A beat unit's length in quarters, as <beat-unit> names it.
const BEAT_UNIT_QUARTERS = {
  maxima: 32, long: 16, breve: 8, whole: 4, half: 2, quarter: 1, eighth: 1 / 2, '16th': 1 / 4,
  '32nd': 1 / 8, '64th': 1 / 16, '128th': 1 / 32, '256th': 1 / 64, '512th': 1 / 128, '1024th': 1 / 256,
};

// The note a metronome mark shows, as text: the symbols that fonts have.
const BEAT_UNIT_SYMBOLS = {
  breve: '\u{1D15C}', whole: '\u{1D15D}', half: '\u{1D15E}', quarter: '\u2669', eighth: '\u266A',
  '16th': '\u{1D161}', '32nd': '\u{1D162}', '64th': '\u{1D163}', '128th': '\u{1D164}',
};

/**
 * The tempo mark that a direction or a standalone sound holds (as the
 * reader captured it) at `position` in the part's unit, or null.
 */
export function readTempoMark(data, position, divisions, unit) {
  const sound = data.kind === 'sound' ? data : data.sound;
  const tempoAttribute = sound && sound.attributes.tempo !== undefined ? sound.attributes.tempo : null;
  const metronome = data.kind === 'direction' ? playedMetronome(data) : null;
  if (tempoAttribute === null && !metronome) return null;
  const tempo = tempoAttribute !== null ? tempoOfText(tempoAttribute) : metronome;
  return {
    position: directionPosition(data, position, divisions, unit),
    tempoValue: tempo.value,
    bpm: tempo.bpm,
    bpmText: tempo.text,
    text: data.kind === 'direction' ? visibleText(data) : '',
    source: data,
    fromMetronome: tempoAttribute === null,
  };
}

/**
 * Where a direction or a standalone sound (as the reader captured it), at
 * `position` in the part's unit, takes effect, in ticks: moved by the
 * sound's own <offset>, or else by the direction's unless that says
 * sound="no".
 */
export function directionPosition(data, position, divisions, unit) {
  const sound = data.kind === 'sound' ? data : data.sound;
  const shift = offsetOf(data, sound);
  return Math.round(((position + shift * (unit / divisions)) * TICKS_PER_QUARTER) / unit);
}

function tempoOfText(text) {
  const exact = hostTempoFromText(text);
  if (exact !== null) return { value: exact, bpm: Number(text), text: text.trim() };
  const bpm = Number(text);
  const value = Number.isFinite(bpm) && bpm >= 0 ? hostTempoFromBpm(bpm) : 0;
  return { value, bpm: Number.isFinite(bpm) ? bpm : null, text: text.trim() };
}

function offsetOf(data, sound) {
  const own = sound && sound.offset;
  const outer = data.kind === 'direction' ? data.offset : null;
  const chosen = own && own.text !== null ? own : outer && outer.text !== null && outer.sound !== 'no' ? outer : null;
  if (!chosen) return 0;
  const value = Number(chosen.text);
  return Number.isFinite(value) ? value : 0;
}

// The tempo a direction's metronome mark plays: its beat unit (dotted or
// not) times its per-minute number, in quarter notes per minute.
function playedMetronome(direction) {
  for (const type of direction.types) {
    if (type.name !== 'metronome') continue;
    const beat = metronomeBeat(type);
    if (!beat || beat.perMinute === null) continue;
    const quarterBpm = beat.perMinute * beat.quarters;
    const value = hostTempoFromBpm(quarterBpm);
    return { value, bpm: bpmFromHostTempo(value), text: tempoText(value) };
  }
  return null;
}

// A simple metronome mark: one beat unit, its dots, a per-minute number.
function metronomeBeat(metronome) {
  const parts = metronome.parts;
  const unit = parts[0] && parts[0].name === 'beat-unit' ? parts[0].text : null;
  if (!unit || !(unit in BEAT_UNIT_QUARTERS)) return null;
  let quarters = BEAT_UNIT_QUARTERS[unit];
  let add = quarters;
  let at = 1;
  for (; parts[at] && parts[at].name === 'beat-unit-dot'; at += 1) {
    add /= 2;
    quarters += add;
  }
  const rest = parts.slice(at);
  const perMinute = rest.length === 1 && rest[0].name === 'per-minute' ? wholeOrDecimal(rest[0].text) : null;
  return { unit, dots: at - 1, quarters, perMinute, rest };
}

function wholeOrDecimal(text) {
  const value = /^\s*\d+(\.\d+)?\s*$/.test(text) ? Number(text) : NaN;
  return value > 0 ? value : wholeNumber(text);
}

/** The words and metronome marks a direction shows, as one line of text. */
function visibleText(direction) {
  const texts = [];
  for (const type of direction.types) {
    if (type.printObject === 'no') continue;
    if (type.name === 'words' || type.name === 'rehearsal') texts.push((type.text ?? '').trim());
    if (type.name === 'metronome') texts.push(metronomeText(type));
  }
  return texts.filter(Boolean).join(' ');
}

/** A metronome mark as text: its notes as symbols, "♩ = 64", "♩. = ♪". */
export function metronomeText(metronome) {
  const words = [];
  let last = null;
  for (const part of metronome.parts) {
    if (part.name === 'beat-unit') {
      last = BEAT_UNIT_SYMBOLS[part.text] ?? part.text;
      words.push(last);
    } else if (part.name === 'beat-unit-dot' && words.length) {
      words[words.length - 1] += '.';
    } else if (part.name === 'per-minute') {
      words.push(part.text);
    }
  }
  if (!words.length) return (metronome.text ?? '').replace(/\s+/g, ' ').trim();
  const text = words.join(' = ');
  return metronome.attributes.parentheses === 'yes' ? `(${text})` : text;
}
