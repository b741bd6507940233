// The score's measures and tempo marks as tables.
import { TICKS_PER_QUARTER } from "ostrel-tempo/constants";
import { beatText } from "../music/selection.js";

export function fillMeasureTable(doc, body, measures) {
  body.replaceChildren(
    ...measures.map((measure) => row(doc, [measure.label, measure.time, (measure.duration / TICKS_PER_QUARTER).toString()])),
  );
}

// A row per tempo mark in time order: its measure's label, its beat counted
// from 1 as the form counts it, its quarter bpm and the text it shows.
export function fillMarkTable(doc, body, score, engine) {
  const rows = score.tempo.map((mark) => {
    const measure = score.source.measures[mark.measure - 1];
    return row(doc, [measure?.number ?? String(mark.measure), measure ? beatText(mark.position, measure.beatTicks) : "", engine.bpmOf(mark.value, 2, false).toFixed(2), mark.text]);
  });
  if (rows.length === 0) rows.push(row(doc, ["none", "", "", ""]));
  body.replaceChildren(...rows);
}

function row(doc, cells) {
  const tr = doc.createElement("tr");
  for (const text of cells) {
    const td = doc.createElement("td");
    td.textContent = text;
    tr.append(td);
  }
  return tr;
}
