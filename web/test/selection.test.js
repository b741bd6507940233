// The pure parts of choosing on the music, in Node: the measure map, the
// notes' times from Verovio's timemap, the selection and the beats written.
import { test } from "node:test";
import assert from "node:assert/strict";
import { measureMap, meiMeasures, noteTicks, noteTimes, withoutStyles } from "../src/music/music-map.js";
import { beatText, extend, fieldsOf, select, selectionOfFields, shadedParts, step, wholeMeasure } from "../src/music/selection.js";

const measures = [
  { number: "0", duration: 1024, beatTicks: 1024 },
  { number: "1", duration: 4096, beatTicks: 1024 },
  { number: "1", duration: 3072, beatTicks: 512 },
];

test("the measure map pairs measures in order, checked by count and number", () => {
  const mei = '<measure xml:id="a" n="0"><measureSpan/></measure><measure n="1" xml:id="b"></measure><measure xml:id="c" n="1">';
  const rows = [
    { name: "repeated numbers pair in order", numbers: ["0", "1", "1"], want: { ids: ["a", "b", "c"] } },
    { name: "a measure too few", numbers: ["0", "1"], want: { refusal: "the drawing has 3 measures and the score 2" } },
    { name: "a number that differs", numbers: ["0", "2", "1"], want: { refusal: "measure 2 is numbered 2 in the score and 1 in the drawing" } },
  ];
  for (const row of rows) assert.deepEqual(measureMap(meiMeasures(mei), row.numbers), row.want, row.name);
});

test("a note's times count from its own measure's start, in quarters and ticks", () => {
  const timemap = [
    { measureOn: "m1", qstamp: 0, on: ["n1"] },
    { qstamp: 0.5, off: ["n1"], on: ["n2"] },
    { measureOn: "m2", qstamp: 1, off: ["n2"], on: ["n3"] },
    { qstamp: 1 + 1 / 3, on: ["n4"], off: ["n3"] },
  ];
  const times = noteTimes(timemap);
  const rows = [
    { name: "the first note", id: "n1", want: { on: 0, last: 511 } },
    { name: "a note ending on the bar line", id: "n2", want: { on: 512, last: 1023 } },
    { name: "a triplet note in the next measure", id: "n3", want: { on: 0, last: 340 } },
    { name: "a note with no end in the map", id: "n4", want: { on: 341, last: null } },
  ];
  for (const row of rows) assert.deepEqual(noteTicks(times.get(row.id)), row.want, row.name);
  assert.equal(times.get("n3").measure, "m2");
});

test("the drawing's style elements are left out", () => {
  assert.equal(withoutStyles('<svg><style type="text/css">g{}</style><g/></svg>'), "<svg><g/></svg>");
});

test("beats written exactly to the tick", () => {
  const rows = [
    { name: "beat 1", ticks: 0, beatTicks: 1024, want: "1" },
    { name: "a sixteenth in", ticks: 256, beatTicks: 1024, want: "1.25" },
    { name: "the last tick of a quarter", ticks: 1023, beatTicks: 1024, want: "1.9990234375" },
    { name: "an eighth beat", ticks: 768, beatTicks: 512, want: "2.5" },
    { name: "a tick off the quarter grid", ticks: 341, beatTicks: 1024, want: "1.3330078125" },
    { name: "a third of a beat of 1536 ticks, rounded to 6 decimals", ticks: 512, beatTicks: 1536, want: "1.333333" },
  ];
  for (const row of rows) assert.equal(beatText(row.ticks, row.beatTicks), row.want, row.name);
});

test("clicks, shift-clicks and arrows choose as notation programs do", () => {
  const rows = [
    { name: "a click on a measure", make: () => select(wholeMeasure(2)), want: [2, 0, 2, null] },
    { name: "a shift-click after it", make: () => extend(select(wholeMeasure(2)), wholeMeasure(3)), want: [2, 0, 3, null] },
    { name: "a shift-click before it", make: () => extend(select(wholeMeasure(3)), wholeMeasure(1)), want: [1, 0, 3, null] },
    { name: "a note, then a later note", make: () => extend(select({ measure: 2, start: 512, end: null }), { measure: 3, start: 0, end: 255 }), want: [2, 512, 3, 255] },
    { name: "an arrow with nothing chosen", make: () => step(null, 1, 3, false), want: [1, 0, 1, null] },
    { name: "an arrow past the last measure", make: () => step(select(wholeMeasure(3)), 1, 3, false), want: [3, 0, 3, null] },
    { name: "shift and an arrow back", make: () => step(step(select(wholeMeasure(3)), -1, 3, true), -1, 3, true), want: [1, 0, 3, null] },
  ];
  for (const row of rows) {
    const { from, to } = row.make();
    assert.deepEqual([from.measure, from.ticks, to.measure, to.ticks], row.want, row.name);
  }
});

test("the fields and the selection follow each other", () => {
  const chosen = extend(select({ measure: 2, start: 256, end: null }), { measure: 3, start: 0, end: 767 });
  const fields = fieldsOf(chosen, measures);
  assert.deepEqual(fields, { fromMeasure: "2", fromBeat: "1.25", toMeasure: "3", toBeat: "2.498046875" });
  const back = selectionOfFields(fields, measures, chosen);
  assert.deepEqual([back.from, back.to], [chosen.from, chosen.to]);
  const typed = selectionOfFields({ ...fields, toBeat: "4" }, measures, chosen);
  assert.deepEqual(typed.to, { measure: 3, ticks: 1536 });
  assert.equal(selectionOfFields({ ...fields, fromBeat: "x" }, measures), null);
  assert.equal(selectionOfFields({ ...fields, fromMeasure: "3", toMeasure: "2" }, measures), null);
  assert.deepEqual(shadedParts(typed, measures), [{ measure: 2, left: 256 / 4096, right: 1 }, { measure: 3, left: 0, right: 1537 / 3072 }]);
});
