// The pure parts of the tempo lanes, in Node: the engine's region as the
// staves' selection, and a lane's steps placed in its measures by ticks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LANE, laneCurve, laneMarkup, regionSelection } from "../src/plot/tempo-lane.js";

const measures = [
  { label: "1", duration: 4096 },
  { label: "2", duration: 3072 },
  { label: "3", duration: 4096 },
];

test("the engine's region as the staves' selection", () => {
  const rows = [
    { name: "to the end of a measure", region: { startMeasure: 1, startPosition: 0, endMeasure: 2, endPosition: 0x7fffffff }, want: { from: { measure: 1, ticks: 0 }, to: { measure: 2, ticks: null } } },
    { name: "to a tick inside it", region: { startMeasure: 2, startPosition: 512, endMeasure: 3, endPosition: 1024 }, want: { from: { measure: 2, ticks: 512 }, to: { measure: 3, ticks: 1024 } } },
    { name: "to its last tick, which is still a tick", region: { startMeasure: 1, startPosition: 0, endMeasure: 1, endPosition: 4095 }, want: { from: { measure: 1, ticks: 0 }, to: { measure: 1, ticks: 4095 } } },
  ];
  for (const row of rows) assert.deepEqual(regionSelection(row.region, measures), row.want, row.name);
});

// bpm = value / 10, for reading; a change at measure 2's middle and one at
// measure 3's start.
const curve = laneCurve({
  measures,
  before: [],
  after: [{ measure: 2, position: 1536, value: 600 }, { measure: 3, position: 0, value: 500 }],
  initialValue: 800,
  region: { startMeasure: 2, startPosition: 1536, endMeasure: 3, endPosition: 2047 },
  bpmOf: (value) => value / 10,
  beatName: "quarter",
});
const dotsOf = (markup, series) =>
  [...markup.matchAll(new RegExp(`<g class="lane-series ${series}"[^]*?</g>`, "g"))].flatMap((g) => [...g[0].matchAll(/cx="([\d.]+)" cy="([\d.]+)" data-tick="(\d+)" data-bpm="([\d.]+)"/g)].map((m) => m.slice(1).map(Number)));

test("a lane's dots sit in its measures' stretches by ticks, at their bpm on the score's scale", () => {
  const rows = [
    { name: "measures 2 and 3, stretches of their own widths", stretches: [{ measure: 2, x: 100, width: 300 }, { measure: 3, x: 400, width: 800 }], after: [[250, 4096 + 1536, 60], [400, 7168, 50]] },
    { name: "measure 3 alone: the change at its start", stretches: [{ measure: 3, x: 0, width: 1000 }], after: [[0, 7168, 50]] },
    { name: "measure 1 alone: no change in it", stretches: [{ measure: 1, x: 0, width: 1000 }], after: [] },
  ];
  const y = (bpm) => 1000 + (LANE.height * (curve.scale.high - bpm)) / (curve.scale.high - curve.scale.low);
  for (const row of rows) {
    const markup = laneMarkup({ top: 1000, stretches: row.stretches }, curve);
    const dots = dotsOf(markup, "after");
    assert.deepEqual(dots.map(([x, , tick, bpm]) => [x, tick, bpm]), row.after, row.name);
    for (const [, cy, , bpm] of dots) assert.ok(Math.abs(cy - y(bpm)) < 0.1, `${row.name}: ${bpm} bpm's height`);
    assert.deepEqual(dotsOf(markup, "before"), [], `${row.name}: no change before`);
  }
});

test("a lane's region is the staves' shading of its measures", () => {
  const regions = (markup) => [...markup.matchAll(/class="lane-region" data-measure="(\d+)" x="([\d.]+)" y="[\d.]+" width="([\d.]+)"/g)].map((m) => m.slice(1).map(Number));
  const rows = [
    { name: "from measure 2's middle to measure 3's first half", stretches: [{ measure: 1, x: 0, width: 400 }, { measure: 2, x: 400, width: 300 }, { measure: 3, x: 700, width: 4096 }], want: [[2, 550, 150], [3, 700, 2048]] },
    { name: "a lane without the region's measures", stretches: [{ measure: 1, x: 0, width: 400 }], want: [] },
  ];
  for (const row of rows) assert.deepEqual(regions(laneMarkup({ top: 0, stretches: row.stretches }, curve)), row.want, row.name);
});
