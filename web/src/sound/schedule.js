// What "listen" plays, from two measures before the region to two after
// it, timed by a tempo map: the score's notes, or a click on every beat.
import { measureStarts, placeChanges, secondsAt } from "../plot/timeline.js";

const MEASURES_AROUND = 2;

// score: { measures: [{ duration }] }; changes: the tempo map as
// [{ measure, position, value }]; region: { startMeasure, endMeasure };
// beatTicks: the length of one click. Gives [{ measure, beat, tick, time }]:
// time in seconds from the first click, beat counted from 1 in its measure.
export function clickSchedule(score, changes, initialValue, region, beatTicks) {
  const { starts } = measureStarts(score.measures);
  const seconds = secondsAt(placeChanges(starts, changes), initialValue);
  const first = Math.max(1, region.startMeasure - MEASURES_AROUND);
  const last = Math.min(score.measures.length, region.endMeasure + MEASURES_AROUND);
  const clicks = [];
  for (let measure = first; measure <= last; measure += 1) {
    const duration = score.measures[measure - 1].duration;
    for (let offset = 0, beat = 1; offset < duration; offset += beatTicks, beat += 1) {
      const tick = starts[measure - 1] + offset;
      clicks.push({ measure, beat, tick, time: seconds(tick) });
    }
  }
  const origin = clicks.length > 0 ? clicks[0].time : 0;
  return clicks.map((click) => ({ ...click, time: click.time - origin }));
}

// The measures "listen" plays: two before the region to two after, within
// the score.
export function listenedMeasures(count, region) {
  return { first: Math.max(1, region.startMeasure - MEASURES_AROUND), last: Math.min(count, region.endMeasure + MEASURES_AROUND) };
}

// score: { measures: [{ duration }], notes: [{ start, duration, pitch,
// measure, part, velocity }] (ticks from the score's start, as the adapter
// reads them) }. Gives { events: [{ time, pitch, duration, measure, part,
// velocity }] in time order, time
// and duration in seconds from the first measure's start, a note cut at the
// last measure's end; measures: [{ measure, time }] when each one starts }.
// A note that began before the first measure is not played.
export function noteSchedule(score, changes, initialValue, region) {
  const { starts, length } = measureStarts(score.measures);
  const seconds = secondsAt(placeChanges(starts, changes), initialValue);
  const { first, last } = listenedMeasures(score.measures.length, region);
  const from = starts[first - 1];
  const to = last < starts.length ? starts[last] : length;
  const origin = seconds(from);
  const events = [];
  for (const note of score.notes) {
    if (note.start < from || note.start >= to) continue;
    const time = seconds(note.start) - origin;
    const end = seconds(Math.min(note.start + note.duration, to)) - origin;
    events.push({ time, pitch: note.pitch, duration: end - time, measure: note.measure, part: note.part, velocity: note.velocity });
  }
  events.sort((a, b) => a.time - b.time || a.pitch - b.pitch);
  const measures = [];
  for (let measure = first; measure <= last; measure += 1) measures.push({ measure, time: seconds(starts[measure - 1]) - origin });
  return { events, measures };
}
