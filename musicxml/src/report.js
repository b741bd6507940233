// What the command prints: the tempo map as a table, and one line on what a
// ramp or a removal did.
import { AFTER_ACTION_NAMES, describeRegion, describeTempo, removedCountMessage } from './options.js';

function round(number, places) {
  const factor = 10 ** places;
  return String(Math.round(number * factor) / factor);
}

/** The tempo map (rows as tempoMap gives them) as a text table. */
export function formatTempoMap(score, rows) {
  const header = ['measure', 'position', 'beat', 'host tempo', 'quarter bpm', 'part', 'text'];
  const lines = rows.map((row) => [
    row.number, String(row.position), round(row.beat, 3), String(row.tempoValue), round(row.bpm, 4), row.part, row.text,
  ]);
  const widths = header.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
  const format = (cells) => cells.map((c, i) => (i < 5 ? c.padStart(widths[i]) : c.padEnd(widths[i]))).join('  ').trimEnd();
  const title = score.title ? `"${score.title}", ` : '';
  const summary = `${title}${score.measures.length} measures, ${score.parts.length} part${score.parts.length === 1 ? '' : 's'}, ${rows.length} tempo mark${rows.length === 1 ? '' : 's'}`;
  if (!rows.length) return `${summary}\n`;
  return `${summary}\n${format(header)}\n${lines.map(format).join('\n')}\n`;
}

export function describeRamp(score, region, start, stop, afterAction, result, output) {
  const records = result.records.length;
  const dropped = result.removed ? `; the tempo of ${result.removed} old mark${result.removed === 1 ? '' : 's'} in the region was removed` : '';
  return `${records} tempo change${records === 1 ? '' : 's'} ${describeRegion(score.measures, region)}, ${describeTempo(start)} to ${describeTempo(stop)}, "${AFTER_ACTION_NAMES[afterAction]}", written to ${output}${dropped}\n`;
}

export function describeRemoval(score, region, count, output) {
  return `${removedCountMessage(count)} ${describeRegion(score.measures, region)}; written to ${output}\n`;
}
