// The tempo map: a score's tempo marks as rows in time order, and the marks
// that a change leaves, told without reading the changed bytes again.
import { bpmFromHostTempo, tempoText } from '../ticks.js';

// The tempo marks that the score reads back after `deleted` are taken out
// of `marks` and `created` (placed) written: the kept marks and the
// written ones in the score's order, each written mark going into the part
// the writer chose for it, after that part's kept marks of their measure
// and ahead of the later parts' marks.
// The first written mark shows `shownText`, as the writer writes it.
export function marksAfter(score, marks, deleted, created, shownText = '') {
  const gone = new Set(deleted);
  const kept = marks.filter((mark) => !gone.has(mark));
  const written = created.filter((record) => !record.unwritten).map((record) => ({
    measure: record.measure,
    number: score.measures[record.measure - 1].number,
    position: record.placedAt,
    tempoValue: record.tempoValue,
    bpm: Number(tempoText(record.tempoValue)),
    bpmText: tempoText(record.tempoValue),
    part: score.parts[record.partIndex ?? 0].id,
    partIndex: record.partIndex ?? 0,
    text: '',
  }));
  const earliest = written.reduce((best, mark) => (!best || mark.measure < best.measure || (mark.measure === best.measure && mark.position < best.position) ? mark : best), null);
  if (earliest) earliest.text = String(shownText).trim();
  return [...kept, ...written]
    .map((row, order) => ({ row, order }))
    .sort((a, b) => a.row.measure - b.row.measure || a.row.partIndex - b.row.partIndex || a.order - b.order)
    .map(({ row }) => row);
}

export function timeOrder(rows) {
  return rows
    .map((row, order) => ({ row, order }))
    .sort((a, b) => a.row.measure - b.row.measure || a.row.position - b.row.position || a.order - b.order)
    .map(({ row }) => row);
}

export function mapRow(score, mark) {
  const measure = score.measures[mark.measure - 1];
  return {
    measure: mark.measure,
    number: mark.number,
    position: mark.position,
    beat: 1 + mark.position / measure.beatTicks,
    tempoValue: mark.tempoValue,
    bpm: mark.bpm ?? bpmFromHostTempo(mark.tempoValue),
    bpmText: mark.bpmText ?? tempoText(mark.tempoValue),
  };
}

/**
 * The score's tempo map: one row per tempo mark in time order, with its
 * measure, position in ticks and in beats of the measure, its host tempo
 * value and its quarter bpm as the file writes it.
 */
export function tempoMap(score) {
  return timeOrder(score.tempoMarks).map((mark) => ({ ...mapRow(score, mark), part: mark.part, text: mark.text }));
}
