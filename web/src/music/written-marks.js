// The tempo the score writes in words, marked on the drawn music: a flag
// over the staves at each instruction's place, in the colour of what
// "Make every written change play" does with it, its words as its title.
import { stavesExtent } from "./staves.js";

const SVG = "http://www.w3.org/2000/svg";
// In Verovio's units, where a staff's space is 180: the flag's size and
// its gap above the top line.
const FLAG = { width: 220, height: 320, gap: 160 };

// rows: the written instructions ({ index, measure, position, status,
// kind, text }); measures: the adapter's, for their durations; indexOf(id):
// the adapter's index of a drawn measure.
export function markWritten(doc, holder, rows, measures, indexOf) {
  for (const old of holder.querySelectorAll("g.written-mark")) old.remove();
  const byMeasure = new Map();
  for (const row of rows) {
    if (!byMeasure.has(row.measure)) byMeasure.set(row.measure, []);
    byMeasure.get(row.measure).push(row);
  }
  for (const measure of holder.querySelectorAll("g.measure")) {
    const index = indexOf(measure.id);
    const marked = byMeasure.get(index);
    const staves = marked && stavesExtent(measure);
    if (!staves) continue;
    const duration = measures[index - 1].duration;
    for (const row of marked) measure.append(flag(doc, row, staves.x + (duration > 0 ? (staves.width * row.position) / duration : 0), staves.y - FLAG.gap));
  }
}

// A flag whose point stands at (x, y): the instruction's place on the top
// staff line's height.
function flag(doc, row, x, y) {
  const group = doc.createElementNS(SVG, "g");
  group.setAttribute("class", "written-mark");
  group.dataset.index = String(row.index);
  group.dataset.status = row.status;
  if (row.kind) group.dataset.kind = row.kind;
  const path = doc.createElementNS(SVG, "path");
  path.setAttribute("d", `M${x} ${y} L${x} ${y - FLAG.height} L${x + FLAG.width} ${y - FLAG.height + FLAG.width / 2} L${x} ${y - FLAG.height + FLAG.width} Z`);
  const title = doc.createElementNS(SVG, "title");
  title.textContent = row.text;
  group.append(path, title);
  return group;
}
