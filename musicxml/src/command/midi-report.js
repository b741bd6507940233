// The line the midi command prints: what it wrote, and where.
import { tempoMap } from '../index.js';

const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

/** The line on a MIDI file written of `score`'s measures in `range` (as readRegion gives it) to `output`. */
export function describeMidi(score, range, output) {
  const { startMeasure, endMeasure } = range;
  const numbers = (index) => score.measures[index - 1].number;
  const measures = startMeasure === endMeasure ? `measure ${numbers(startMeasure)}` : `measures ${numbers(startMeasure)} to ${numbers(endMeasure)}`;
  const marks = tempoMap(score).filter((row) => row.measure >= startMeasure && row.measure <= endMeasure).length;
  return `${measures} of ${plural(score.parts.length, 'part')}, with ${plural(marks, 'tempo mark')}, written to ${output} as MIDI\n`;
}
