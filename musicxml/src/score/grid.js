// MuseScore holds positions on a grid of 480 a quarter, rounding to the
// nearest. It drops a tempo that the rounding puts on the barline at the
// measure's end: the last tick of a measure (where "None" puts the stop
// tempo) is such a place. And of two tempi that the rounding puts on one
// grid tick, MuseScore 3.2 plays the later and 3.6 and 4.0 the earlier. So
// two tempo marks are at one place when they share a grid tick, and a mark
// must never stand on the barline's.
import { TICKS_PER_QUARTER } from '../ticks.js';

const READER_GRID = 480 / TICKS_PER_QUARTER;

/** The grid tick of a position in ticks. */
export const gridTick = (ticks) => Math.round(ticks * READER_GRID);

/** True when two positions of one measure fall on one grid tick. */
export const sameGridTick = (a, b) => gridTick(a) === gridTick(b);

/**
 * The position at which a lone record at `position` of a measure of
 * `duration` ticks is written: the position itself, unless the grid would
 * put it on the barline; then back, tick by tick, to the last place the
 * grid keeps inside the measure.
 */
export function playablePosition(position, duration) {
  const barline = gridTick(duration);
  let at = position;
  while (at > 0 && at < duration && gridTick(at) >= barline) at -= 1;
  return at;
}
