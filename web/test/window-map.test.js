// The pure parts of drawing a score in windows, in Node: the windows a
// score is cut into, a window's measure map, and its ids kept apart from
// other windows'.
import { test } from "node:test";
import assert from "node:assert/strict";
import { measureMap, meiMeasures, windowPlan, withPrefix } from "../src/music/music-map.js";

const KB = 1024;
const ranges = (plan) => plan.map(({ window, from, to }) => [window, from, to]);

test("a score is drawn whole up to its limit, else in windows of about the bytes asked for, cut evenly by measures", () => {
  const rows = [
    { name: "a short score: one window", count: 30, size: 1000 * KB, want: [[1, 1, 30]] },
    { name: "just at the limit: still whole", count: 30, size: 1536 * KB, want: [[1, 1, 30]] },
    { name: "past it: windows of 512 KB at most", count: 30, size: 1537 * KB, want: [[1, 1, 7], [2, 8, 15], [3, 16, 22], [4, 23, 30]] },
    { name: "an uneven cut: the windows differ by a measure at most", count: 10, size: 1600 * KB, want: [[1, 1, 2], [2, 3, 5], [3, 6, 7], [4, 8, 10]] },
    { name: "more windows than measures: one measure each", count: 3, size: 4000 * KB, want: [[1, 1, 1], [2, 2, 2], [3, 3, 3]] },
  ];
  for (const row of rows) assert.deepEqual(ranges(windowPlan(row.count, row.size, { whole: 1536 * KB, target: 512 * KB })), row.want, row.name);
});

test("the windows of a long score cover every measure once, in order", () => {
  for (const [count, size] of [[2000, 65934533], [1, 9e6], [17, 3e6], [999, 5e7]]) {
    const plan = windowPlan(count, size, { whole: 1536 * KB, target: 512 * KB });
    assert.equal(plan[0].from, 1, `${count}: from the first`);
    assert.equal(plan.at(-1).to, count, `${count}: to the last`);
    plan.forEach((w, i) => {
      assert.ok(w.from <= w.to, `${count}: window ${w.window} holds a measure`);
      if (i > 0) assert.equal(w.from, plan[i - 1].to + 1, `${count}: window ${w.window} follows the one before`);
    });
  }
});

test("a window's measure map pairs its measures with the score's from its first on, checked by number", () => {
  const mei = '<measure xml:id="a" n="11"></measure><measure xml:id="b" n="12"></measure>';
  const rows = [
    { name: "in order from measure 11", numbers: ["11", "12"], first: 11, want: { ids: ["a", "b"] } },
    { name: "a number that differs names the score's index", numbers: ["11", "13"], first: 11, want: { refusal: "measure 12 is numbered 13 in the score and 12 in the drawing" } },
    { name: "a measure too many in the window's drawing", numbers: ["11"], first: 11, want: { refusal: "the drawing has 2 measures and measures 11 to 11 of the score are 1" } },
  ];
  for (const row of rows) assert.deepEqual(measureMap(meiMeasures(mei), row.numbers, row.first), row.want, row.name);
});

test("a window's ids, and every reference to one, are its own", () => {
  const svg = '<svg id="s1"><defs><g id="E050-s1"/></defs><g class="measure" id="m1"><use xlink:href="#E050-s1"/></g><text>id="not an attribute"</text></svg>';
  assert.equal(withPrefix(svg, "w3-"), '<svg id="w3-s1"><defs><g id="w3-E050-s1"/></defs><g class="measure" id="w3-m1"><use xlink:href="#w3-E050-s1"/></g><text>id="not an attribute"</text></svg>');
});
