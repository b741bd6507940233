// The ramp's shape in Debian's chromium: each shape the engine has is
// offered with its name, its words and its picture; choosing one draws the
// plot and the tempo lanes from the adapter's preview in that shape and
// downloads the adapter's ramp in it; the choice is reached and changed by
// keys and kept for the next visit. The checks take the adapter's word, run
// in Node, never the page's.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { RAMP_SHAPE_NAMES } from "ostrel-tempo/constants";
import { SHAPE_WORDS, shapePoints } from "../src/form/shapes.js";
import { openPage, openScore, plotDots, servedPage, setChoices, settle, strangeRequests, text } from "./page.js";
import { adapterView, fixture, pictureCurve } from "./scores.js";
import { drawEveryPage, waitForDrawing } from "./music.js";

const served = servedPage();
const little = fixture("little-pickup.musicxml");
// A ritardando over whole measures, the start tempo after it.
const ritardando = { from: [2, 1], to: [4, "end"], start: [2, false, 96], stop: [2, false, 48], after: 2 };
const beat = { noteValue: 2, dotted: false };

async function withPage(work) {
  const session = await openPage(served.chromium.browser, served.url);
  try {
    await work(session);
    assert.deepEqual(session.problems, [], "errors in the page's console");
    assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
  } finally {
    await session.page.close();
  }
}

// The dots the page draws for a tempo map, from the adapter's records.
function expectedDots(view, records) {
  return records
    .map((record, order) => ({ tick: view.starts[record.measure - 1] + record.position, bpm: view.bpmOf(record.value, beat), order }))
    .sort((a, b) => a.tick - b.tick || a.order - b.order)
    .map(({ tick, bpm }) => ({ tick, bpm: Number(bpm.toFixed(4)) }));
}

// The "after" dots of every tempo lane under the drawn systems, in order.
function laneDots(page) {
  return page.$$eval('.music-page g.tempo-lane g[data-series="after"] circle.change', (dots) =>
    dots.map((dot) => ({ tick: Number(dot.dataset.tick), bpm: Number(dot.dataset.bpm) })),
  );
}

const checkedShape = (page) => page.$eval('input[name="shape"]:checked', (input) => input.value);

test("the ramp's shape in chromium", async (t) => {
  const view = await adapterView(little);
  const straight = await view.preview(ritardando);

  await t.test("every shape is offered by its name, with its words and its picture; the straight line is checked first", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, little);
      const offered = await page.$$eval('input[name="shape"]', (inputs) =>
        inputs.map((input) => ({
          name: input.value,
          label: input.labels[0].textContent.trim(),
          words: document.getElementById(input.getAttribute("aria-describedby"))?.textContent,
          points: [...input.labels[0].querySelector("svg polyline").points].map((point) => [point.x, point.y]),
        })),
      );
      assert.deepEqual(offered.map((shape) => shape.name), RAMP_SHAPE_NAMES, "the engine's shapes, in its order");
      for (const shape of offered) {
        assert.equal(shape.label, shape.name, `${shape.name} is labelled by its name`);
        assert.equal(shape.words, SHAPE_WORDS[shape.name], `${shape.name} is described by its words`);
        const drawn = shapePoints(await pictureCurve(shape.name));
        assert.equal(shape.points.length, drawn.length, `${shape.name}'s picture`);
        shape.points.forEach(([x, y], i) => assert.ok(Math.abs(x - drawn[i][0]) < 1e-3 && Math.abs(y - drawn[i][1]) < 1e-3, `${shape.name}'s point ${i}`));
      }
      assert.equal(await checkedShape(page), "linear");
      await setChoices(page, ritardando);
      const plain = await view.preview({ ...ritardando, shape: undefined });
      assert.deepEqual(await plotDots(page, "after"), expectedDots(view, plain), "the adapter's ramp with no shape given");
    });
  });

  for (const shape of RAMP_SHAPE_NAMES) {
    await t.test(`${shape}: the plot, the lanes, what "listen after" takes and the download are the adapter's in that shape`, async () => {
      const choices = { ...ritardando, shape };
      const preview = await view.preview(choices);
      if (shape !== "linear") assert.notDeepEqual(preview, straight, "the adapter's shape differs from the straight line");
      await withPage(async ({ page, downloads }) => {
        await openScore(page, little);
        await waitForDrawing(page);
        await setChoices(page, choices);
        await drawEveryPage(page);
        await settle(page);
        assert.equal(await checkedShape(page), shape);
        const dots = expectedDots(view, preview);
        assert.deepEqual(await plotDots(page, "after"), dots, "the plot's dots");
        assert.deepEqual(await laneDots(page), dots, "the lanes' dots");
        const previewed = await page.evaluate(() => window.ostrelTempo.lastPreview.after);
        assert.deepEqual(previewed, preview, "the tempo map the page previews, which listen after plays");
        await page.click("#apply");
        const expected = await view.ramp(choices);
        assert.match(await text(page, "#status"), new RegExp(`^Ramp written: ${expected.records.length} tempo changes\\.`));
        await page.click("#download");
        await view.checkWritten(await readFile(await downloads.next()), expected);
      });
    });
  }

  await t.test("keys alone: Tab reaches the shapes, an arrow chooses the next one and the plot follows", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, little);
      await setChoices(page, ritardando);
      await page.focus("#stop-bpm");
      for (let i = 0; i < 10 && (await page.evaluate(() => document.activeElement.name)) !== "shape"; i += 1) await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.value), "linear", "Tab lands on the checked shape");
      await page.keyboard.press("ArrowDown");
      await settle(page);
      const next = RAMP_SHAPE_NAMES[1];
      assert.equal(await checkedShape(page), next);
      assert.deepEqual(await plotDots(page, "after"), expectedDots(view, await view.preview({ ...ritardando, shape: next })));
    });
  });

  await t.test("the shape chosen is kept for the next visit, and the next preview is in it", async () => {
    const shape = RAMP_SHAPE_NAMES.at(-1);
    await withPage(async ({ page }) => {
      await openScore(page, little);
      await setChoices(page, { ...ritardando, shape });
      await page.reload();
      await page.waitForSelector("body[data-ready]");
      await openScore(page, little);
      assert.equal(await checkedShape(page), shape);
      await setChoices(page, { from: ritardando.from, to: ritardando.to });
      assert.deepEqual(await plotDots(page, "after"), expectedDots(view, await view.preview({ ...ritardando, shape })));
    });
  });
});
