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

// The drawing's measure id of each of the adapter's measures from `first`
// on (the whole score, or a window of it starting there): the i-th measure
// of the MEI is the score's measure first + i - 1, checked by count and by
// every written number, so a repeated number cannot pair two measures
// wrongly. adapterNumbers: those measures' `number`s in score order. Gives
// { ids } (ids[index - first]) or { refusal } in words for the page.
export function measureMap(drawn, adapterNumbers, first = 1) {
  if (drawn.length !== adapterNumbers.length) {
    const what = first === 1 ? "the score" : `measures ${first} to ${first + adapterNumbers.length - 1} of the score are`;
    return { refusal: `the drawing has ${drawn.length} measures and ${what} ${adapterNumbers.length}` };
  }
  for (let i = 0; i < drawn.length; i += 1) {
    const written = adapterNumbers[i] ?? null;
    if (written !== null && drawn[i].n !== null && String(written) !== drawn[i].n) {
      return { refusal: `measure ${first + i} is numbered ${written} in the score and ${drawn[i].n} in the drawing` };
    }
  }
  return { ids: drawn.map((measure) => measure.id) };
}

// The windows a score is drawn in, [{ window, from, to }] with measure
// indexes from 1: one for a score of at most `whole` bytes, else windows of
// about `target` bytes each, cut evenly by measures (a score's measures
// hold about the same bytes each, its parts all running through them).
export function windowPlan(count, size, { whole, target }) {
  const windows = size <= whole ? 1 : Math.max(1, Math.min(count, Math.ceil(size / target)));
  const plan = [];
  for (let w = 0; w < windows; w += 1) {
    plan.push({ window: w + 1, from: Math.floor((w * count) / windows) + 1, to: Math.floor(((w + 1) * count) / windows) });
  }
  return plan;
}

// A window's SVG with every id, and every reference to one, prefixed: each
// window is a load of its own, so two windows could otherwise share ids.
export function withPrefix(svg, prefix) {
  return svg.replace(/(\sid="|href="#)/g, `$1${prefix}`);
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
