// A measure is its staves, not its bounding box: Verovio's box of a measure
// holds the slurs, ties and tempo marks it starts, which run on into the
// next measures. The shading and the tempo lanes follow the staves: the
// extent read from the staff lines' paths in Node, and on Reunion in
// Debian's chromium, where slurs run far past their measures.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { linesExtent } from "../src/music/staves.js";
import { openScore, servedPage, settle, withCheckedPage } from "./page.js";
import { adapterView, demoScores } from "./scores.js";
import { clickMeasure, drawEveryPage, waitForDrawing } from "./music.js";

test("the extent of a measure's staff lines, from their paths", () => {
  const staff = (top, left, right) => Array.from({ length: 5 }, (_, i) => `M${left} ${top + 180 * i} L${right} ${top + 180 * i}`);
  const rows = [
    { name: "one staff's five lines", paths: staff(806, 1510, 6901), want: { x: 1510, y: 806, width: 5391, height: 720 } },
    { name: "two staves: the first's top line to the second's bottom one", paths: [...staff(806, 1510, 6901), ...staff(2306, 1510, 6901)], want: { x: 1510, y: 806, width: 5391, height: 2220 } },
    { name: "lines of unequal length: the widest reach either way", paths: ["M100 10 L900 10", "M50 20 L800 20", "M120 30 L950 30"], want: { x: 50, y: 10, width: 900, height: 20 } },
    { name: "a line drawn right to left", paths: ["M900 10 L100 10"], want: { x: 100, y: 10, width: 800, height: 0 } },
    { name: "decimal and negative coordinates", paths: ["M-12.5 -40 L300.25 -40", "M-12.5 140.5 L300.25 140.5"], want: { x: -12.5, y: -40, width: 312.75, height: 180.5 } },
    { name: "commas between a point's numbers", paths: ["M10,20 L30,20"], want: { x: 10, y: 20, width: 20, height: 0 } },
    { name: "no line", paths: [], want: null },
    { name: "a path without a point", paths: ["", null], want: null },
  ];
  for (const row of rows) assert.deepEqual(linesExtent(row.paths), row.want, row.name);
});

const served = servedPage();

const withPage = (work) => withCheckedPage(served, work, { viewport: { width: 1400, height: 900 } });

// Every drawn measure in screen pixels, by the page's map: its box, its
// staves (the union of its staff lines, as the browser lays them), its
// shading and, in the lane after its system, its stretch and region.
function drawnMeasures(page) {
  return page.evaluate(() => {
    const map = window.ostrelTempo.music.map;
    const span = (rects) => {
      const all = [...rects].map((element) => element.getBoundingClientRect());
      if (!all.length) return null;
      return { left: Math.min(...all.map((r) => r.left)), right: Math.max(...all.map((r) => r.right)), top: Math.min(...all.map((r) => r.top)), bottom: Math.max(...all.map((r) => r.bottom)) };
    };
    const measures = [];
    for (const system of document.querySelectorAll(".music-page[data-drawn] g.system")) {
      const lane = system.nextElementSibling?.matches("g.tempo-lane") ? system.nextElementSibling : null;
      for (const measure of system.querySelectorAll("g.measure")) {
        const index = map.indexOf(measure.id) + 1;
        measures.push({
          index,
          box: span([measure]),
          staves: span(measure.querySelectorAll(":scope > g.staff > path")),
          shaded: span(measure.querySelectorAll("rect.selected")),
          stretch: lane && span(lane.querySelectorAll(`rect.lane-measure[data-measure="${index}"]`)),
          laneRegion: lane && span(lane.querySelectorAll(`rect.lane-region[data-measure="${index}"]`)),
        });
      }
    }
    return measures;
  });
}

const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 1, `${what}: ${a} and ${b} differ by more than a pixel`);

test("on Reunion, the shading and the lanes follow each measure's staves", async (t) => {
  const reunion = (await demoScores()).find((file) => basename(file) === "Reunion.musicxml");
  const view = await adapterView(reunion);
  const label = (index) => view.measures[index - 1].label;

  // Reunion opens with a pickup numbered 0, so index i is written i − 1.
  // Each row's measure starts something that runs on past its barline.
  const chosen = [
    { index: 1, what: "the pickup, whose tempo mark's text runs on" },
    { index: 2, what: "measure 1, whose slur runs into measure 2" },
    { index: 6, what: "measure 5, whose slur runs over measures 6 and 7" },
  ];
  for (const row of chosen) {
    await t.test(`choosing ${row.what} shades only its staves, and its lane's region matches`, async () => {
      await withPage(async ({ page }) => {
        await openScore(page, reunion);
        await waitForDrawing(page);
        await clickMeasure(page, row.index);
        await settle(page);
        const measures = await drawnMeasures(page);
        const own = measures.find((m) => m.index === row.index);
        const next = measures.find((m) => m.index === row.index + 1);
        assert.ok(own.box.right - own.staves.right > 10, `the fixture shows the fault: measure ${label(row.index)}'s box reaches ${own.box.right - own.staves.right} px past its staves`);
        assert.deepEqual(measures.filter((m) => m.shaded).map((m) => m.index), [row.index], "one measure shaded");
        for (const side of ["left", "right", "top", "bottom"]) near(own.shaded[side], own.staves[side], `measure ${label(row.index)}'s shading, ${side}`);
        if (next && next.staves.top === own.staves.top) assert.ok(own.shaded.right <= next.staves.left + 1, "the shading stops where the next measure's staves begin");
        near(own.laneRegion.left, own.staves.left, "the lane's region starts at the staves");
        near(own.laneRegion.right, own.staves.right, "the lane's region ends at the staves");
        assert.deepEqual(measures.filter((m) => m.laneRegion).map((m) => m.index), [row.index], "one measure's region in the lanes");
      });
    });
  }

  await t.test("every lane's stretch of a measure spans its staves, to a pixel, on every page", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, reunion);
      await waitForDrawing(page);
      await drawEveryPage(page);
      await settle(page);
      const measures = await drawnMeasures(page);
      assert.equal(measures.length, view.measures.length, "every measure drawn");
      const overhanging = measures.filter((m) => m.box.right - m.staves.right > 10);
      assert.ok(overhanging.length >= 5, `the fixture shows the fault: ${overhanging.length} measures' boxes run past their staves`);
      for (const m of measures) {
        assert.ok(m.stretch, `measure ${label(m.index)} has a stretch in its lane`);
        near(m.stretch.left, m.staves.left, `measure ${label(m.index)}'s stretch, left`);
        near(m.stretch.right, m.staves.right, `measure ${label(m.index)}'s stretch, right`);
      }
    });
  });
});
