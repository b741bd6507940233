import { test } from "node:test";
import assert from "node:assert/strict";
import { measureStarts, placeChanges, secondsAt, valueAt } from "../src/plot/timeline.js";
import { clickSchedule } from "../src/sound/schedule.js";
import { chooseScale, stepPoints } from "../src/plot/plot.js";

// A tempo value that plays one quarter (1024 ticks) in exactly `ms`
// milliseconds: ticks per millisecond in 16.16 fixed point.
const quarterIn = (ms) => (1024 * 65536) / ms;
const fourFour = (count) => Array.from({ length: count }, () => ({ duration: 4096 }));
const close = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} ≠ ${expected}`);

test("measure starts add the durations up", () => {
  assert.deepEqual(measureStarts([{ duration: 3072 }, { duration: 4096 }, { duration: 1024 }]), {
    starts: [0, 3072, 7168],
    length: 8192,
  });
});

test("seconds at a tick follow the tempo map", async (t) => {
  const rows = [
    { name: "no mark: the initial tempo throughout", changes: [], ticks: [[4096, 4]] },
    { name: "a mark at the start replaces the initial tempo", changes: [{ measure: 1, position: 0, value: quarterIn(500) }], ticks: [[4096, 2]] },
    {
      name: "a change inside a measure takes effect at its tick",
      changes: [{ measure: 1, position: 2048, value: quarterIn(250) }],
      ticks: [[2048, 2], [4096, 2.5], [8192, 3.5]],
    },
    {
      name: "marks at the same tick: the later one plays",
      changes: [
        { measure: 2, position: 0, value: quarterIn(2000) },
        { measure: 2, position: 0, value: quarterIn(500) },
      ],
      ticks: [[8192, 6]],
    },
    {
      name: "marks given out of order are placed by position",
      changes: [
        { measure: 2, position: 0, value: quarterIn(500) },
        { measure: 1, position: 0, value: quarterIn(2000) },
      ],
      ticks: [[4096, 8], [8192, 10]],
    },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const { starts } = measureStarts(fourFour(4));
      const seconds = secondsAt(placeChanges(starts, row.changes), quarterIn(1000));
      for (const [tick, expected] of row.ticks) close(seconds(tick), expected, `tick ${tick}`);
    });
  }
});

test("the tempo in force is the last change at or before a tick", () => {
  const placed = [{ tick: 0, value: 5 }, { tick: 100, value: 7 }];
  assert.deepEqual([-1, 0, 99, 100, 5000].map((tick) => valueAt(placed, 3, tick)), [3, 5, 5, 7, 7]);
});

test("listen clicks every beat from two measures before the region to two after", async (t) => {
  const rows = [
    { name: "inside the score", count: 10, region: [5, 6], beat: 1024, first: 3, last: 8, perMeasure: 4 },
    { name: "clamped at the score's first measure", count: 10, region: [1, 2], beat: 1024, first: 1, last: 4, perMeasure: 4 },
    { name: "clamped at the score's last measure", count: 6, region: [5, 6], beat: 1024, first: 3, last: 6, perMeasure: 4 },
    { name: "a dotted quarter beat gives three clicks in 4/4", count: 6, region: [3, 3], beat: 1536, first: 1, last: 5, perMeasure: 3 },
    { name: "a half beat gives two", count: 6, region: [3, 4], beat: 2048, first: 1, last: 6, perMeasure: 2 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const score = { measures: fourFour(row.count) };
      const clicks = clickSchedule(score, [], quarterIn(1000), { startMeasure: row.region[0], endMeasure: row.region[1] }, row.beat);
      assert.equal(clicks[0].measure, row.first);
      assert.equal(clicks.at(-1).measure, row.last);
      assert.equal(clicks.length, (row.last - row.first + 1) * row.perMeasure);
      assert.equal(clicks[0].time, 0);
      assert.ok(clicks.every((click, i) => i === 0 || click.time > clicks[i - 1].time));
      assert.deepEqual(clicks.filter((click) => click.beat === 1).map((click) => click.measure).length, row.last - row.first + 1);
    });
  }
});

test("listen's times speed up with the tempo map", () => {
  const score = { measures: [{ duration: 3072 }, ...fourFour(3)] };
  const changes = [{ measure: 2, position: 2048, value: quarterIn(250) }];
  const clicks = clickSchedule(score, changes, quarterIn(1000), { startMeasure: 2, endMeasure: 2 }, 1024);
  const gaps = clicks.slice(1).map((click, i) => click.time - clicks[i].time);
  // Three beats of 3/4 and the first two of measure 2 at one a second, then
  // four a second from the change on measure 2's third beat.
  const expected = [1, 1, 1, 1, 1, ...Array(9).fill(0.25)];
  assert.equal(gaps.length, expected.length);
  gaps.forEach((gap, i) => close(gap, expected[i], `gap ${i}`));
  assert.equal(clicks.length, 3 + 4 + 4 + 4);
});

test("the plot's steps start at the initial tempo and put one point per change", async (t) => {
  const bpmOf = (value) => value / 10;
  await t.test("a first change later than the start", () => {
    assert.deepEqual(stepPoints([{ tick: 50, value: 40 }], 10, bpmOf), [
      { tick: 0, bpm: 1, change: false },
      { tick: 50, bpm: 4, change: true },
    ]);
  });
  await t.test("a change at the start replaces the initial tempo", () => {
    assert.deepEqual(stepPoints([{ tick: 0, value: 20 }, { tick: 50, value: 40 }], 10, bpmOf), [
      { tick: 0, bpm: 2, change: true },
      { tick: 50, bpm: 4, change: true },
    ]);
  });
});

test("the plot's scale spans the values in round steps", async (t) => {
  const rows = [
    { name: "60 to 120", low: 60, high: 120, expected: { low: 60, high: 120, step: 10 } },
    { name: "one value", low: 100, high: 100, expected: { low: 100, high: 101, step: 1 } },
    { name: "odd ends round outward", low: 57.3, high: 121.9, expected: { low: 50, high: 130, step: 10 } },
    { name: "the whole range", low: 20, high: 600, expected: { low: 0, high: 600, step: 100 } },
  ];
  for (const row of rows) await t.test(row.name, () => assert.deepEqual(chooseScale(row.low, row.high), row.expected));
});
