// The tempo lane under each system of the drawn score, in Debian's
// chromium: one lane per drawn system, each measure's stretch under that
// measure, the steps at the ticks and bpm of the adapter's own records, the
// region shaded as on the staves, and the lanes redrawn as the choices change.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { openPage, openScore, servedPage, setChoices, settle, strangeRequests, typeInto } from "./page.js";
import { adapterView, demoScores } from "./scores.js";
import { clickMeasure, drawEveryPage, waitForDrawing } from "./music.js";

const served = servedPage();

async function withPage(work) {
  const session = await openPage(served.chromium.browser, served.url);
  try {
    await session.page.setViewport({ width: 1400, height: 900 });
    await work(session);
    assert.deepEqual(session.problems, [], "errors in the page's console");
    assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
  } finally {
    await session.page.close();
  }
}

// Every drawn system and what follows it, in screen pixels: the system's
// box and its measures' staves' extents by the page's map, and the lane, if the
// next element is one: its frame, its measure stretches, its region's
// boxes, its scale and its dots.
function systemsAndLanes(page) {
  return page.evaluate(() => {
    const map = window.ostrelTempo.music.map;
    const span = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const stavesSpan = (measure) => {
      const lines = [...measure.querySelectorAll(":scope > g.staff > path")].map(span);
      return { left: Math.min(...lines.map((r) => r.left)), right: Math.max(...lines.map((r) => r.right)), top: Math.min(...lines.map((r) => r.top)), bottom: Math.max(...lines.map((r) => r.bottom)) };
    };
    const systems = [];
    for (const holder of document.querySelectorAll(".music-page[data-drawn]")) {
      for (const system of holder.querySelectorAll("g.system")) {
        const lane = system.nextElementSibling?.matches("g.tempo-lane") ? system.nextElementSibling : null;
        systems.push({
          page: Number(holder.dataset.page),
          box: span(system),
          // A measure's extent is its staves': its own box holds the slurs
          // and ties it starts, which run on into the next measures.
          measures: [...system.querySelectorAll("g.measure")].map((measure) => ({ measure: map.indexOf(measure.id) + 1, ...stavesSpan(measure) })),
          shaded: [...system.querySelectorAll("rect.selected")].map((rect) => ({ measure: Number(rect.dataset.measure), ...span(rect) })),
          lanes: holder.querySelectorAll("g.tempo-lane").length,
          lane: lane && {
            low: Number(lane.dataset.low),
            high: Number(lane.dataset.high),
            frame: span(lane.querySelector("rect.lane-frame")),
            stretches: [...lane.querySelectorAll("rect.lane-measure")].map((rect) => ({ measure: Number(rect.dataset.measure), ...span(rect) })),
            region: [...lane.querySelectorAll("rect.lane-region")].map((rect) => ({ measure: Number(rect.dataset.measure), ...span(rect) })),
            dots: Object.fromEntries(
              ["before", "after"].map((series) => [
                series,
                [...lane.querySelectorAll(`g[data-series="${series}"] circle.change`)].map((dot) => {
                  const r = dot.getBoundingClientRect();
                  return { tick: Number(dot.dataset.tick), bpm: Number(dot.dataset.bpm), x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2 };
                }),
              ]),
            ),
          },
        });
      }
    }
    return systems;
  });
}

// The tempo changes of a map within measures first to last, by the
// adapter's records: { tick, bpm } in the order they take effect.
function expectedDots(view, records, beat, first, last) {
  const from = view.starts[first - 1];
  const to = view.starts[last - 1] + view.measures[last - 1].duration;
  return records
    .map((record, order) => ({ tick: view.starts[record.measure - 1] + record.position, bpm: view.bpmOf(record.value, beat), order }))
    .filter((dot) => dot.tick >= from && dot.tick < to)
    .sort((a, b) => a.tick - b.tick || a.order - b.order)
    .map(({ tick, bpm }) => ({ tick, bpm: Number(bpm.toFixed(4)) }));
}

const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 1, `${what}: ${a} and ${b} differ by more than a pixel`);
const span = (first, last) => Array.from({ length: last - first + 1 }, (_, i) => first + i);

test("the tempo lanes under the drawn systems", async (t) => {
  const fugue = (await demoScores()).find((file) => basename(file) === "Fugue_1.musicxml");
  const view = await adapterView(fugue);
  const tempi = { start: [2, false, 84], stop: [2, false, 56], after: 2 };
  const beat = { noteValue: 2, dotted: false };
  const choices = { from: [3, 1], to: [6, "end"], ...tempi };
  const ramp = await view.ramp(choices);

  // Fugue_1 with a ramp over measures 3 to 6, chosen on the music, every
  // page drawn.
  async function rampedFugue(page) {
    await openScore(page, fugue);
    await setChoices(page, tempi);
    await waitForDrawing(page);
    await clickMeasure(page, 3);
    await clickMeasure(page, 6, { shift: true });
    await drawEveryPage(page);
    await settle(page);
    return systemsAndLanes(page);
  }

  await t.test("Fugue_1, 3 to 6: every drawn system has one lane, after it, below it and above the next", async () => {
    await withPage(async ({ page }) => {
      const systems = await rampedFugue(page);
      const pages = await page.evaluate(() => window.ostrelTempo.music.pages);
      assert.deepEqual([...new Set(systems.map((system) => system.page))], span(1, pages), "every page drawn");
      for (const [i, system] of systems.entries()) {
        assert.ok(system.lane, `system ${i + 1} has a lane after it`);
        assert.equal(system.lanes, systems.filter((other) => other.page === system.page).length, `page ${system.page}: a lane per system`);
        assert.ok(system.lane.frame.top >= system.box.bottom, `system ${i + 1}: the lane is below its system`);
        const next = systems[i + 1];
        if (next?.page === system.page) assert.ok(system.lane.frame.bottom <= next.box.top, `system ${i + 1}: the lane is above the next system`);
      }
      assert.deepEqual(systems.flatMap((system) => system.measures.map((m) => m.measure)), span(1, view.measures.length), "the systems hold every measure once");
    });
  });

  await t.test("Fugue_1, 3 to 6: each lane's measure stretches are its system's measures' staves' x extents", async () => {
    await withPage(async ({ page }) => {
      for (const [i, system] of (await rampedFugue(page)).entries()) {
        const { stretches } = system.lane;
        assert.deepEqual(stretches.map((s) => s.measure), system.measures.map((m) => m.measure), `system ${i + 1}: a stretch per measure, in order`);
        stretches.forEach((stretch, j) => {
          near(stretch.left, system.measures[j].left, `measure ${stretch.measure}'s left`);
          near(stretch.right, system.measures[j].right, `measure ${stretch.measure}'s right`);
        });
      }
    });
  });

  await t.test("Fugue_1, 3 to 6: each lane's steps are at the adapter's tempo changes in its measures, at their bpm, placed by ticks", async () => {
    await withPage(async ({ page }) => {
      const systems = await rampedFugue(page);
      const preview = await page.evaluate(() => window.ostrelTempo.lastPreview);
      let afterDots = 0;
      for (const [i, system] of systems.entries()) {
        const { lane } = system;
        const first = system.measures[0].measure;
        const last = system.measures.at(-1).measure;
        for (const [series, records, previewMap] of [["before", view.tempo, preview.before], ["after", ramp.tempo, preview.after]]) {
          const dots = lane.dots[series];
          const expected = expectedDots(view, records, beat, first, last);
          assert.deepEqual(dots.map(({ tick, bpm }) => ({ tick, bpm })), expected, `system ${i + 1}, ${series}: the adapter's records`);
          const previewTicks = previewMap.map((change) => view.starts[change.measure - 1] + change.position).filter((tick) => tick >= view.starts[first - 1] && tick < view.starts[last - 1] + view.measures[last - 1].duration).sort((a, b) => a - b);
          assert.deepEqual(dots.map((dot) => dot.tick), previewTicks, `system ${i + 1}, ${series}: the preview's ticks`);
          for (const dot of dots) {
            const stretch = lane.stretches.find((s) => view.starts[s.measure - 1] <= dot.tick && dot.tick < view.starts[s.measure - 1] + view.measures[s.measure - 1].duration);
            const within = (dot.tick - view.starts[stretch.measure - 1]) / view.measures[stretch.measure - 1].duration;
            near(dot.x, stretch.left + (stretch.right - stretch.left) * within, `tick ${dot.tick}'s x`);
            near(dot.y, lane.frame.top + ((lane.frame.bottom - lane.frame.top) * (lane.high - dot.bpm)) / (lane.high - lane.low), `tick ${dot.tick}'s y`);
          }
          if (series === "after") afterDots += dots.length;
        }
      }
      assert.ok(afterDots > view.tempo.length, "the ramp's changes are in the lanes");
    });
  });

  // The region in the lanes is shaded where the staves are.
  const regions = [
    { name: "measures 3 to 6 chosen on the music", choose: async () => {}, measures: span(3, 6) },
    { name: "from beat 3 of measure 5 to beat 2 of measure 7, typed", choose: (page) => setChoices(page, { from: [5, 3], to: [7, 2] }), measures: span(5, 7) },
  ];
  for (const row of regions) {
    await t.test(`Fugue_1: the lanes' region covers exactly the region's measures, as on the staves: ${row.name}`, async () => {
      await withPage(async ({ page }) => {
        await rampedFugue(page);
        await row.choose(page);
        await settle(page);
        const systems = await systemsAndLanes(page);
        const laneRegion = systems.flatMap((system) => system.lane.region);
        assert.deepEqual(laneRegion.map((box) => box.measure), row.measures);
        const shaded = systems.flatMap((system) => system.shaded);
        assert.deepEqual(shaded.map((box) => box.measure), row.measures, "the staves' shading");
        laneRegion.forEach((box, i) => {
          near(box.left, shaded[i].left, `measure ${box.measure}'s shading starts where the staves' does`);
          near(box.right, shaded[i].right, `measure ${box.measure}'s shading ends where the staves' does`);
        });
      });
    });
  }

  await t.test("Fugue_1, 3 to 6: changing the stop tempo in the form redraws the lanes", async () => {
    await withPage(async ({ page }) => {
      const before = await rampedFugue(page);
      await typeInto(page, "#stop-bpm", "40");
      await settle(page);
      const changed = await systemsAndLanes(page);
      const slower = await view.ramp({ ...choices, stop: [2, false, 40] });
      assert.equal(changed.length, before.length, "as many systems");
      for (const [i, system] of changed.entries()) {
        assert.equal(system.lanes, changed.filter((other) => other.page === system.page).length, `page ${system.page}: still a lane per system`);
        const first = system.measures[0].measure;
        const last = system.measures.at(-1).measure;
        assert.deepEqual(system.lane.dots.after.map(({ tick, bpm }) => ({ tick, bpm })), expectedDots(view, slower.tempo, beat, first, last), `system ${i + 1}: the new ramp`);
      }
      const lowest = (systems) => Math.min(...systems.flatMap((system) => system.lane.dots.after.map((dot) => dot.bpm)));
      assert.ok(lowest(changed) < lowest(before), "the lanes go lower than before");
    });
  });
});
