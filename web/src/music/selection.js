// The region chosen on the music, as notation programs choose it: pure
// functions from clicks and keys to the region, and between the region and
// the form's fields. Positions are the adapter's: a measure's index (1 to N
// in score order) and ticks from its start; an end of null is the measure's
// end.

// A thing clicked or reached: { measure, start, end }, a whole measure being
// { measure, start: 0, end: null }.
export const wholeMeasure = (measure) => ({ measure, start: 0, end: null });

export function select(target) {
  return { anchor: target, cursor: target.measure, from: { measure: target.measure, ticks: target.start }, to: { measure: target.measure, ticks: target.end } };
}

// Shift: from the first thing chosen to this one, whichever comes first.
export function extend(selection, target) {
  const { anchor } = selection;
  const before = target.measure < anchor.measure || (target.measure === anchor.measure && target.start < anchor.start);
  const [first, last] = before ? [target, anchor] : [anchor, target];
  return { anchor, cursor: target.measure, from: { measure: first.measure, ticks: first.start }, to: { measure: last.measure, ticks: last.end } };
}

// An arrow key: the next or the previous measure, chosen or added.
export function step(selection, by, count, extending) {
  const from = selection ? selection.cursor : 1;
  const measure = Math.min(count, Math.max(1, selection ? from + by : 1));
  const target = wholeMeasure(measure);
  return extending && selection ? extend(selection, target) : select(target);
}

// A position as the form's beat: 1 + ticks / beatTicks, as a decimal exact to
// the tick when one of at most 10 decimals is (a quarter's 1024 ticks need
// 10), else rounded to 6.
export function beatText(ticks, beatTicks) {
  const whole = Math.floor(ticks / beatTicks);
  const rest = ticks - whole * beatTicks;
  for (let decimals = 0, scale = 1; decimals <= 10; decimals += 1, scale *= 10) {
    if ((rest * scale) % beatTicks === 0) {
      const part = decimals === 0 ? "" : `.${String((rest * scale) / beatTicks).padStart(decimals, "0")}`;
      return `${whole + 1}${part}`;
    }
  }
  return String(Number((1 + ticks / beatTicks).toFixed(6)));
}

// The beat's text back as ticks, or null if it is no beat.
function beatTicksOf(text, beatTicks) {
  if (!/^\s*\d+(\.\d+)?\s*$/.test(text)) return null;
  const beat = Number(text);
  if (beat < 1) return null;
  return Math.round((beat - 1) * beatTicks);
}

// The fields' values for a selection. measures: the adapter's, each with
// `beatTicks`.
export function fieldsOf(selection, measures) {
  const { from, to } = selection;
  return {
    fromMeasure: String(from.measure),
    fromBeat: beatText(from.ticks, measures[from.measure - 1].beatTicks),
    toMeasure: String(to.measure),
    toBeat: to.ticks === null ? null : beatText(to.ticks, measures[to.measure - 1].beatTicks),
  };
}

// The selection the fields stand for, or null while they are no region.
// known: the last selection made on the music; where a field still shows
// what it wrote, its exact ticks stand (a beat rounded to 6 decimals would
// not give them back).
export function selectionOfFields(fields, measures, known = null) {
  const fromMeasure = Number(fields.fromMeasure);
  const toMeasure = Number(fields.toMeasure);
  if (!measures[fromMeasure - 1] || !measures[toMeasure - 1]) return null;
  const written = known ? fieldsOf(known, measures) : null;
  const fromTicks = written && written.fromMeasure === fields.fromMeasure && written.fromBeat === fields.fromBeat.trim()
    ? known.from.ticks
    : beatTicksOf(fields.fromBeat, measures[fromMeasure - 1].beatTicks);
  let toTicks = null;
  if (fields.toBeat !== null) {
    toTicks = written && written.toMeasure === fields.toMeasure && written.toBeat === fields.toBeat.trim()
      ? known.to.ticks
      : beatTicksOf(fields.toBeat, measures[toMeasure - 1].beatTicks);
    if (toTicks === null) return null;
  }
  if (fromTicks === null || toMeasure < fromMeasure) return null;
  const anchor = { measure: fromMeasure, start: fromTicks, end: fromMeasure === toMeasure ? toTicks : null };
  return { anchor, cursor: toMeasure, from: { measure: fromMeasure, ticks: fromTicks }, to: { measure: toMeasure, ticks: toTicks } };
}

// The shaded part of each measure of the region, as fractions of the
// measure's width by time: [{ measure, left, right }].
export function shadedParts(selection, measures) {
  const parts = [];
  for (let m = selection.from.measure; m <= selection.to.measure; m += 1) {
    const duration = measures[m - 1].duration;
    const fraction = (ticks) => (duration > 0 ? Math.min(1, Math.max(0, ticks / duration)) : 0);
    const left = m === selection.from.measure ? fraction(selection.from.ticks) : 0;
    const right = m === selection.to.measure && selection.to.ticks !== null ? fraction(selection.to.ticks + 1) : 1;
    parts.push({ measure: m, left, right: Math.max(left, right) });
  }
  return parts;
}

// The choice in words, for a screen reader. labels: the measures' written
// numbers.
export function describeSelection(selection, measures) {
  const { from, to } = selection;
  const fields = fieldsOf(selection, measures);
  const label = (m) => measures[m - 1].number ?? String(m);
  const start = `measure ${label(from.measure)}${from.ticks === 0 ? "" : `, beat ${fields.fromBeat}`}`;
  const end = to.ticks === null ? `the end of measure ${label(to.measure)}` : `measure ${label(to.measure)}, beat ${fields.toBeat}`;
  return `Selected from ${start} to ${end}.`;
}
