// What the command prints: the tempo map as a table, and one line on what a
// ramp or a removal did. The score's texts go in as they are: the command
// shows their control characters as escapes when it writes them out
// (terminal-text.js), and the table is laid out as they will show.
import { AFTER_ACTION_NAMES } from '../engine-constants.js';
import { dialogTexts } from '../index.js';
import { describeRegion, describeTempo } from './messages.js';
import { terminalText } from './terminal-text.js';

function round(number, places) {
  const factor = 10 ** places;
  return String(Math.round(number * factor) / factor);
}

// The quarter bpm of a mark as the file writes it ("60", "59.9992"): the
// reader's text of it when it gives one, else its number.
function bpmAsWritten(mark) {
  return mark.bpmText ?? String(mark.bpm);
}

// The rows with the text of their marks' tempi: a row that carries none
// takes it from its mark in the score (same measure, position, part and
// tempo value, in order).
function withWrittenBpm(score, rows) {
  const key = (m) => `${m.measure}:${m.position}:${m.part}:${m.tempoValue}`;
  const marks = new Map();
  for (const mark of score.tempoMarks ?? []) {
    if (!marks.has(key(mark))) marks.set(key(mark), []);
    marks.get(key(mark)).push(mark);
  }
  return rows.map((row) => {
    const mark = row.bpmText === undefined && marks.has(key(row)) ? marks.get(key(row)).shift() : undefined;
    return { ...row, bpm: bpmAsWritten(mark && mark.bpmText !== undefined ? mark : row) };
  });
}

/**
 * The tempo map (rows as tempoMap gives them) as a text table, for a
 * musician: measure, beat, the quarter bpm as the file writes it, the
 * position in ticks, part, text. (The engine's host tempo value is left out:
 * it is the quarter bpm × 1024 × 65536 / 60000.)
 */
export function formatTempoMap(score, rows) {
  const header = ['measure', 'beat', 'quarter bpm', 'position', 'part', 'text'];
  const lines = withWrittenBpm(score, rows).map((row) => [
    row.number, round(row.beat, 3), row.bpm, String(row.position), row.part, row.text,
  ]);
  // Each cell's width as it will show; folded, not spread, since a score can
  // hold more marks than a call takes arguments.
  const cellWidths = (cells) => cells.map((cell) => terminalText(cell).length);
  const lineWidths = lines.map(cellWidths);
  const widths = header.map((h, i) => lineWidths.reduce((widest, w) => Math.max(widest, w[i]), h.length));
  const format = (cells, shown = cellWidths(cells)) => cells
    .map((cell, i) => {
      const blanks = ' '.repeat(widths[i] - shown[i]);
      return i < 4 ? blanks + cell : cell + blanks;
    })
    .join('  ')
    .trimEnd();
  const title = score.title ? `"${score.title}", ` : '';
  const summary = `${title}${score.measures.length} measures, ${score.parts.length} part${score.parts.length === 1 ? '' : 's'}, ${rows.length} tempo mark${rows.length === 1 ? '' : 's'}`;
  if (!rows.length) return `${summary}\n`;
  return `${summary}\n${format(header)}\n${lines.map((cells, i) => format(cells, lineWidths[i])).join('\n')}\n`;
}

/**
 * The tempo map (rows as tempoMap gives them) as data for --json: a row
 * each, { measure (as the score numbers it), position (ticks), beat, bpm
 * (quarter notes per minute, as the file writes it), bpmText, part, text }.
 */
export function tempoMapJson(score, rows) {
  return withWrittenBpm(score, rows).map((row) => ({
    measure: row.number, position: row.position, beat: Number(round(row.beat, 6)), bpm: Number(row.bpm), bpmText: row.bpm, part: row.part, text: row.text,
  }));
}

/** The line on a ramp: { start, stop, afterAction, shape (its name) } and what it wrote. */
export function describeRamp(score, region, { start, stop, afterAction, shape }, result, output) {
  const records = result.count;
  const dropped = result.removed ? `; the tempo of ${result.removed} old mark${result.removed === 1 ? '' : 's'} in the region was removed` : '';
  const replaced = result.replaced ? `; the hidden tempo mark${result.replaced === 1 ? '' : 's'} right after the region ${result.replaced === 1 ? 'was' : 'were'} replaced` : '';
  const yielded = result.yielded.map((mark) => `; nothing was written after the region: the score's own tempo mark at ${describeMark(mark)} plays there`).join('');
  return `${records} tempo change${records === 1 ? '' : 's'} ${describeRegion(score.measures, region)}, ${describeTempo(start)} to ${describeTempo(stop)}, shape ${shape}, "${AFTER_ACTION_NAMES[afterAction]}", written to ${output}${dropped}${replaced}${yielded}\n`;
}

/** The line on a removal: the engine's count, and the hidden marks taken from right after the region. */
export function describeRemoval(score, region, { count, after }, output) {
  const more = after.length ? `, and the hidden tempo mark${after.length === 1 ? '' : 's'} a ramp wrote right after it` : '';
  return `${dialogTexts.removedCountText(count)} ${describeRegion(score.measures, region)}${more}; written to ${output}\n`;
}

// A tempo mark as a summary names it: "measure 11, beat 1 ("tempo primo", quarter = 120)".
function describeMark(mark) {
  const text = mark.text ? `"${mark.text}", ` : '';
  return `measure ${mark.number}, beat ${round(mark.beat, 3)} (${text}quarter = ${bpmAsWritten(mark)})`;
}
