// The score's measures and tempo marks as tables, and the name a download
// gets.
import { TICKS_PER_QUARTER } from "ostrel-tempo/constants";

export function fillMeasureTable(doc, body, measures) {
  body.replaceChildren(
    ...measures.map((measure) => row(doc, [measure.label, measure.time, (measure.duration / TICKS_PER_QUARTER).toString()])),
  );
}

export function fillMarkTable(doc, body, score, engine) {
  const rows = score.tempo.map((mark) =>
    row(doc, [
      score.measures[mark.measure - 1]?.label ?? String(mark.measure),
      (mark.position / TICKS_PER_QUARTER).toString(),
      engine.bpmOf(mark.value, 2, false).toFixed(2),
    ]),
  );
  if (rows.length === 0) rows.push(row(doc, ["none", "", ""]));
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

// "Fugue.mxl" ramped gives "Fugue-ramped.mxl": the same format under a new
// name, so the original is never overwritten by the download.
export function downloadName(fileName, what) {
  const dot = fileName.lastIndexOf(".");
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const extension = dot > 0 ? fileName.slice(dot) : ".musicxml";
  return `${stem}-${what}${extension}`;
}
