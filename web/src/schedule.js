// The clicks of "listen": every beat from two measures before the region to
// two after it, timed by a tempo map.
import { measureStarts, placeChanges, secondsAt } from "./timeline.js";

export const MEASURES_AROUND = 2;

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

// Plays a schedule on a Web Audio context: a short click per beat, higher on
// the first beat of a measure. Gives a function that stops it.
export function playSchedule(context, clicks) {
  const begin = context.currentTime + 0.1;
  const nodes = clicks.map((click) => {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.frequency.value = click.beat === 1 ? 1760 : 1320;
    gain.gain.setValueAtTime(0.4, begin + click.time);
    gain.gain.exponentialRampToValueAtTime(0.001, begin + click.time + 0.05);
    oscillator.connect(gain).connect(context.destination);
    oscillator.start(begin + click.time);
    oscillator.stop(begin + click.time + 0.06);
    return oscillator;
  });
  return () => nodes.forEach((node) => node.stop());
}
