// A Standard MIDI File (type 1) of a score as it is written: a conductor
// track with the time signatures and the tempo map (each tempo mark at its
// own position, so a ramp plays as its marks say), and a track for each
// part with its program, volume and pan and its notes, ties joined, at
// the velocities of its dynamics. The repeats, endings and jumps play out; a
// range of measures plays alone, from its first measure's start, in the
// tempo in force there.
//
// The division is the adapter's own tick, 1024 a quarter, so every
// position the score's marks and notes have is a whole number of MIDI
// ticks: the file holds them exactly.
import { writeMidi } from 'midi-file';

import { TICKS_PER_QUARTER } from '../ticks.js';
import { playOrder } from './play-order.js';

const MICROSECONDS_PER_MINUTE = 60000000;
// MIDI's tempo is microseconds a quarter in three bytes.
const MOST_MICROSECONDS = 0xffffff;
const VOLUME_CONTROLLER = 7;
const PAN_CONTROLLER = 10;

/** The microseconds a quarter of a tempo in quarter bpm, as MIDI holds it, or null for no tempo. */
export function microsecondsPerQuarter(bpm) {
  if (!Number.isFinite(bpm) || bpm <= 0) return null;
  return Math.min(MOST_MICROSECONDS, Math.max(1, Math.round(MICROSECONDS_PER_MINUTE / bpm)));
}

// Where each measure starts, in ticks from the score's start.
function measureStarts(measures) {
  const starts = [];
  let tick = 0;
  for (const measure of measures) {
    starts.push(tick);
    tick += measure.duration;
  }
  return starts;
}

/**
 * The stretches of the written score in the order they play, each
 * { from, to (ticks of the written score), at (its tick in the file) }:
 * the measures of the play order from `first` to `last` (indexes from 1),
 * neighbours played one after the other joined into one.
 */
export function playedSpans(measures, barlines, first, last, jumps = []) {
  const starts = measureStarts(measures);
  const spans = [];
  let at = 0;
  let previous = -1;
  for (const index of playOrder(barlines, measures.length, jumps)) {
    if (index < first || index > last) continue;
    const from = starts[index - 1];
    const to = from + measures[index - 1].duration;
    const span = spans[spans.length - 1];
    if (span && previous === index - 1) span.to = to;
    else spans.push({ from, to, at, first: index });
    previous = index;
    at += to - from;
  }
  return spans;
}

// The events of a time signature "3/4" (a denominator MIDI can say: a
// power of two), or null.
function timeSignature(text) {
  const found = /^(\d+)\/(\d+)$/.exec(text ?? '');
  if (!found) return null;
  const [numerator, denominator] = [Number(found[1]), Number(found[2])];
  if (numerator < 1 || numerator > 255 || denominator < 1 || denominator > 128 || (denominator & (denominator - 1)) !== 0) return null;
  return { type: 'timeSignature', meta: true, numerator, denominator, metronome: 24, thirtyseconds: 8 };
}

// The conductor's events at their ticks: the title, each measure's time
// signature where it changes, and the tempo marks, each played where its
// span plays it; a range that starts after a mark starts in its tempo.
function conductorEvents(title, measures, spans, tempoRows) {
  const starts = measureStarts(measures);
  const events = [{ tick: 0, event: { type: 'trackName', meta: true, text: textBytes(title) } }];
  let shownTime = null;
  for (const span of spans) {
    for (let index = span.first; index <= measures.length && starts[index - 1] < span.to; index += 1) {
      const time = timeSignature(measures[index - 1].time);
      if (time && measures[index - 1].time !== shownTime) {
        events.push({ tick: span.at + starts[index - 1] - span.from, event: time });
        shownTime = measures[index - 1].time;
      }
    }
  }
  const tempi = tempoRows
    .map((row) => ({ start: starts[row.measure - 1] + row.position, microseconds: microsecondsPerQuarter(row.bpm) }))
    .filter((row) => row.microseconds !== null);
  const opening = spans.length ? tempi.filter((row) => row.start < spans[0].from).at(-1) : null;
  if (opening) events.push({ tick: 0, event: setTempo(opening.microseconds) });
  for (const span of spans)
    for (const row of tempi) if (row.start >= span.from && row.start < span.to) events.push({ tick: span.at + row.start - span.from, event: setTempo(row.microseconds) });
  return events;
}

const setTempo = (microsecondsPerBeat) => ({ type: 'setTempo', meta: true, microsecondsPerBeat });

// A name as a text event holds it: its UTF-8 bytes, one character a byte,
// as the writer takes them.
function textBytes(text) {
  return String.fromCharCode(...new TextEncoder().encode(String(text ?? '').slice(0, 1000)));
}

// The first of `notes` (in the order of their starts) that starts at or
// after `tick`.
function firstFrom(notes, tick) {
  let low = 0;
  let high = notes.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (notes[middle].start < tick) low = middle + 1;
    else high = middle;
  }
  return low;
}

// A part's notes (in the order of their starts), played where each span
// plays them: each note that starts inside a span, cut at its end, as a
// note on and a note off. A note that a span cuts is tied on past the
// measures played: it goes on into a note of its staff and pitch that
// starts the next span, as a tie into the first ending goes on into the
// second.
function noteEvents(notes, spans, channel) {
  const events = [];
  let cut = new Map();
  for (const span of spans) {
    const cutHere = new Map();
    for (let i = firstFrom(notes, span.from); i < notes.length && notes[i].start < span.to; i += 1) {
      const note = notes[i];
      if (note.pitch < 0 || note.pitch > 127 || note.duration <= 0) continue;
      const key = `${note.staff}:${note.pitch}`;
      const on = span.at + note.start - span.from;
      const off = span.at + Math.min(note.start + note.duration, span.to) - span.from;
      const before = note.start === span.from ? cut.get(key) : undefined;
      const release = before && before.tick === on ? before : { tick: off, on: false, key: note.pitch, event: { type: 'noteOff', channel, noteNumber: note.pitch, velocity: 0 } };
      if (release === before) release.tick = off;
      else events.push({ tick: on, on: true, key: note.pitch, event: { type: 'noteOn', channel, noteNumber: note.pitch, velocity: note.velocity } }, release);
      if (note.start + note.duration > span.to) cutHere.set(key, release);
    }
    cut = cutHere;
  }
  // At one tick the notes that end go first, then those that begin.
  events.sort((a, b) => a.tick - b.tick || a.on - b.on);
  return oneAtATime(events, channel);
}

// A key sounds once at a time on its channel: a note that starts on a key
// still sounding (a unison of two voices) sounds it anew, two that start
// together sound it once, and the key is let go when the last of its notes
// ends, not the first.
function oneAtATime(events, channel) {
  const sounding = new Map();
  const struck = new Map();
  const kept = [];
  for (const item of events) {
    const count = sounding.get(item.key) ?? 0;
    if (item.on) {
      sounding.set(item.key, count + 1);
      if (count > 0 && struck.get(item.key) === item.tick) continue;
      if (count > 0) kept.push({ tick: item.tick, event: { type: 'noteOff', channel, noteNumber: item.key, velocity: 0 } });
      struck.set(item.key, item.tick);
      kept.push(item);
    } else {
      sounding.set(item.key, count - 1);
      if (count === 1) kept.push(item);
    }
  }
  return kept;
}

// A part's track: its name, program, volume and pan, then its notes.
function partEvents(instrument, notes, spans) {
  const channel = instrument.channel;
  return [
    { tick: 0, event: { type: 'trackName', meta: true, text: textBytes(instrument.name) } },
    { tick: 0, event: { type: 'programChange', channel, programNumber: instrument.program } },
    { tick: 0, event: { type: 'controller', channel, controllerType: VOLUME_CONTROLLER, value: instrument.volume } },
    { tick: 0, event: { type: 'controller', channel, controllerType: PAN_CONTROLLER, value: instrument.pan } },
    ...noteEvents(notes, spans, channel),
  ];
}

// Events at ticks as a track: in tick order (stable), with deltas, and
// its end at `end`.
function track(events, end) {
  const ordered = events.map((item, order) => ({ item, order })).sort((a, b) => a.item.tick - b.item.tick || a.order - b.order);
  let now = 0;
  const list = ordered.map(({ item }) => {
    const deltaTime = item.tick - now;
    now = item.tick;
    return { deltaTime, ...item.event };
  });
  list.push({ deltaTime: Math.max(0, end - now), meta: true, type: 'endOfTrack' });
  return list;
}

/**
 * The MIDI file's bytes for a score: `measures`, the first part's
 * `barlines` and the score's `jumps` (as the reader gathers them), `tempoRows` (as tempoMap gives
 * them), `notes` (as soundingNotes gives them), `instruments` (one a part,
 * as partInstruments gives them), and the range of measures `first` to
 * `last` (indexes from 1).
 */
export function midiFileOf({ title, measures, barlines, jumps, tempoRows, notes, instruments }, first, last) {
  const spans = playedSpans(measures, barlines, first, last, jumps ?? []);
  const end = spans.reduce((length, span) => Math.max(length, span.at + span.to - span.from), 0);
  const byPart = instruments.map(() => []);
  for (const note of notes) byPart[note.part].push(note);
  for (const list of byPart) list.sort((a, b) => a.start - b.start);
  const tracks = [track(conductorEvents(title, measures, spans, tempoRows), end)];
  instruments.forEach((instrument, i) => tracks.push(track(partEvents(instrument, byPart[i], spans), end)));
  return fileBytes(tracks);
}

// midi-file's writer copies all of a track's bytes so far for each
// event whose delta takes more than a byte, which grows with the square of
// a track's length: a long score's track would take minutes. So it writes
// each track a few events at a time, and the pieces of a track are joined
// into its one chunk.
const EVENTS_AT_ONCE = 128;
const HEADER_BYTES = 14;
const CHUNK_HEADER_BYTES = 8;

// A track's events as the bytes of its chunk's data, written by midi-file.
function trackData(events) {
  const pieces = [];
  for (let at = 0; at < events.length; at += EVENTS_AT_ONCE) {
    const written = writeMidi({ header: { format: 1, ticksPerBeat: TICKS_PER_QUARTER }, tracks: [events.slice(at, at + EVENTS_AT_ONCE)] }, { running: true });
    pieces.push(Uint8Array.from(written.slice(HEADER_BYTES + CHUNK_HEADER_BYTES)));
  }
  return pieces;
}

// The file: midi-file's header for the tracks, then each track's chunk.
function fileBytes(tracks) {
  const header = writeMidi({ header: { format: 1, ticksPerBeat: TICKS_PER_QUARTER }, tracks: tracks.map(() => []) }, {}).slice(0, HEADER_BYTES);
  const chunks = tracks.map(trackData);
  const total = HEADER_BYTES + chunks.reduce((sum, pieces) => sum + CHUNK_HEADER_BYTES + pieces.reduce((n, piece) => n + piece.length, 0), 0);
  const bytes = new Uint8Array(total);
  bytes.set(header);
  let at = HEADER_BYTES;
  for (const pieces of chunks) {
    const length = pieces.reduce((n, piece) => n + piece.length, 0);
    bytes.set([0x4d, 0x54, 0x72, 0x6b], at); // "MTrk"
    new DataView(bytes.buffer).setUint32(at + 4, length);
    at += CHUNK_HEADER_BYTES;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
  }
  return bytes;
}
