// The tempo instructions a score writes in words, as the reader found them
// (score.written): every direction whose words the vocabulary reads, in any
// part. Orchestral parts repeat an instruction: the same text at the same
// place in several parts is one. A <dashes type="start"> in the words'
// direction, or in a direction of its own at the same place (as some
// programs write a line), is the instruction's line, paired with its stop
// by `number` in the same part.
import { readTempoWords, wordsOf } from '../vocabulary.js';

/** Where each measure starts, in ticks from the score's start; and the score's end. */
export function measureTicks(measures) {
  const starts = [];
  let at = 0;
  for (const measure of measures) {
    starts.push(at);
    at += measure.duration;
  }
  return { starts, end: at };
}

// The stop of each dashes start, in each part: { partIndex → [dash] } with
// each dash { number, start: tick, stop: tick | null }.
function pairDashes(directions, starts) {
  const open = new Map();
  const lines = [];
  const ordered = [...directions].sort((a, b) => a.partIndex - b.partIndex || starts[a.measure - 1] + a.position - (starts[b.measure - 1] + b.position));
  for (const direction of ordered) {
    const tick = starts[direction.measure - 1] + direction.position;
    for (const dash of direction.dashes) {
      const key = `${direction.partIndex}:${dash.number}`;
      if (dash.type === 'start') {
        const line = { partIndex: direction.partIndex, number: dash.number, start: tick, stop: null, stopAt: null };
        open.set(key, line);
        lines.push(line);
      } else if (dash.type === 'stop' && open.has(key)) {
        const line = open.get(key);
        line.stop = tick;
        line.stopAt = { measure: direction.measure, position: direction.position };
        open.delete(key);
      }
    }
  }
  return lines;
}

/**
 * The instructions, in time order: { measure (index), number, position,
 * tick, text, part, parts (the ids of every part that writes it), read (as
 * the vocabulary reads it: an instruction, or { ignored }), ownMark (the
 * tempo mark its direction holds, or null), dashes ({ stop, stopAt } of its
 * line, or null) }. `factors` overrides the vocabulary's.
 */
export function writtenInstructions(score, factors = {}) {
  const { starts } = measureTicks(score.measures);
  const directions = score.written.words;
  const lines = pairDashes(directions, starts);
  const byPlace = new Map();
  const found = [];
  for (const direction of directions) {
    const text = direction.words.join(' ');
    const read = text ? readTempoWords(text, factors) : null;
    if (!read) continue;
    const tick = starts[direction.measure - 1] + direction.position;
    const key = `${tick}:${wordsOf(text).join(' ')}`;
    if (byPlace.has(key)) {
      byPlace.get(key).parts.push(direction.part);
      continue;
    }
    const line = lines.find((l) => l.partIndex === direction.partIndex && l.start === tick);
    const instruction = {
      measure: direction.measure,
      number: score.measures[direction.measure - 1].number,
      position: direction.position,
      tick,
      text,
      part: direction.part,
      parts: [direction.part],
      read,
      ownMark: direction.mark,
      dashes: line ? { stop: line.stop, stopAt: line.stopAt } : null,
    };
    byPlace.set(key, instruction);
    found.push(instruction);
  }
  return found.sort((a, b) => a.tick - b.tick);
}
