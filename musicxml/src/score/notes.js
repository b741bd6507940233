// The notes a score sounds, for playing it: each pitched or unpitched note
// that is not a cue note, with its start in ticks from the score's start,
// its length, tied notes joined into one, and its velocity.
import { dynamicsByPart, noteVelocity } from './dynamics.js';

/**
 * `notes` as the reader gives them (part, measure, onset and duration in
 * ticks, pitch, ties, dynamics), over `measures` (their durations in
 * ticks), with the parts' `dynamics` as the reader gathers them: gives
 * [{ part, measure, onset, start, duration, pitch, velocity, voice, staff }]
 * in each part's order, a tie's notes joined into its first.
 */
export function soundingNotes(notes, measures, dynamics = []) {
  const starts = [];
  measures.reduce((tick, measure, i) => {
    starts[i] = tick;
    return tick + measure.duration;
  }, 0);
  const loudness = dynamicsByPart(dynamics, starts);
  const sounding = [];
  const open = new Map();
  for (const note of notes) {
    const start = starts[note.measure - 1] + note.onset;
    const key = `${note.part}:${note.staff}:${note.pitch}`;
    const tied = note.tieStop ? open.get(key) : null;
    if (tied && tied.start + tied.duration === start) {
      tied.duration += note.duration;
      if (!note.tieStart) open.delete(key);
      continue;
    }
    const velocity = noteVelocity(loudness.get(note.part), start, note.dynamics);
    const kept = { part: note.part, measure: note.measure, onset: note.onset, start, duration: note.duration, pitch: note.pitch, velocity, voice: note.voice, staff: note.staff };
    sounding.push(kept);
    if (note.tieStart) open.set(key, kept);
    else open.delete(key);
  }
  return sounding;
}
