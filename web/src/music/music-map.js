// What the drawing's measures and notes are in the adapter's terms: pure
// functions over Verovio's answers (its MEI and its timemap), used by the
// render worker and tested in Node.

import { TICKS_PER_QUARTER } from "ostrel-tempo/constants";

// The measures of Verovio's MEI in document order, which is score order:
// [{ id, n }] with `n` the written number (MusicXML's number attribute).
export function meiMeasures(mei) {
  const measures = [];
  for (const match of mei.matchAll(/<measure\b([^>]*)>/g)) {
    const id = /\bxml:id="([^"]*)"/.exec(match[1])?.[1];
    const n = /\sn="([^"]*)"/.exec(match[1])?.[1] ?? null;
    if (id) measures.push({ id, n });
  }
  return measures;
}

// The drawing's measure id of each of the adapter's measures, index 1 to N:
// the i-th measure of the MEI is the i-th of the score, checked by count and
// by every written number, so a repeated number cannot pair two measures
// wrongly. adapterNumbers: the adapter's measures' `number`s in score order.
// Gives { ids } (ids[index - 1]) or { refusal } in words for the page.
export function measureMap(drawn, adapterNumbers) {
  if (drawn.length !== adapterNumbers.length) {
    return { refusal: `the drawing has ${drawn.length} measures and the score ${adapterNumbers.length}` };
  }
  for (let i = 0; i < drawn.length; i += 1) {
    const written = adapterNumbers[i] ?? null;
    if (written !== null && drawn[i].n !== null && String(written) !== drawn[i].n) {
      return { refusal: `measure ${i + 1} is numbered ${written} in the score and ${drawn[i].n} in the drawing` };
    }
  }
  return { ids: drawn.map((measure) => measure.id) };
}

// Each note's onset and end in quarters from the start of its measure, from
// Verovio's timemap (renderToTimemap({ includeMeasures: true })): every entry
// has `qstamp`, the score time in quarters, whatever the tempo; an entry
// with `measureOn` starts that measure. Gives Map id → { measure, on, off }.
export function noteTimes(timemap) {
  const notes = new Map();
  let measureStart = 0;
  let measure = null;
  for (const entry of timemap) {
    // A note that ends on a bar line goes off in the entry that starts the
    // next measure: its end counts from its own measure's start.
    for (const id of entry.off ?? []) {
      const note = notes.get(id);
      if (note && note.off === null) note.off = entry.qstamp - note.start;
    }
    if (entry.measureOn) {
      measure = entry.measureOn;
      measureStart = entry.qstamp;
    }
    for (const id of entry.on ?? []) notes.set(id, { measure, start: measureStart, on: entry.qstamp - measureStart, off: null });
  }
  return notes;
}

// A note's onset and last tick in its measure, in the adapter's ticks; a
// note that ends in a later measure lasts, here, to its own measure's end
// (null).
export function noteTicks(note) {
  const on = quartersToTicks(note.on);
  const off = note.off === null ? null : quartersToTicks(note.off);
  return { on, last: off === null || off <= on ? null : off - 1 };
}

function quartersToTicks(quarters) {
  return Math.round(quarters * TICKS_PER_QUARTER);
}

// Verovio puts <style> elements into its SVG; the page's policy allows only
// its own style sheet, which holds the same rules.
export function withoutStyles(svg) {
  return svg.replace(/<style\b[^>]*>[\s\S]*?<\/style>/g, "");
}
