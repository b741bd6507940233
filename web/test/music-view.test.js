// The score drawn on the page and the region chosen on it, in Debian's
// chromium: every demo score and fixture drawn with its measure map whole,
// the choice by clicks, shift-clicks, drags and keys, the shading and the
// fields following each other, and the download after a choice on the music.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { openPage, openScore, servedPage, setChoices, settle, strangeRequests, text, typeInto } from "./page.js";
import { adapterView, demoScores, END_OF_MEASURE, fixture, makeMxl, PAGE_FOLDER } from "./scores.js";
import { clickElement, clickMeasure, dragAcross, drawEveryPage, fields, layerEvents, measureId, shadedBoxes, voiceOnsets, waitForDrawing } from "./music.js";

const served = servedPage();


async function withPage(url, work) {
  const session = await openPage(served.chromium.browser, url);
  try {
    await work(session);
    assert.deepEqual(session.problems, [], "errors in the page's console");
    assert.deepEqual(strangeRequests(session.requests, url), [], "requests beyond the page's own files");
  } finally {
    await session.page.close();
  }
}

const region = () => window.ostrelTempo.lastPreview.region;

test("the score drawn on the page", async (t) => {
  const demos = await demoScores();
  const fugue = demos.find((file) => basename(file) === "Fugue_1.musicxml");
  const little = fixture("little-pickup.musicxml");
  const scores = [little, fixture("repeated-numbers.musicxml"), await makeMxl(little), ...demos];

  for (const file of scores) {
    await t.test(`${basename(file)}: drawn without a console error, the measure map covers every measure once, in order`, async () => {
      const view = await adapterView(file);
      await withPage(served.url, async ({ page }) => {
        await openScore(page, file);
        await waitForDrawing(page);
        assert.equal(await page.evaluate(() => window.ostrelTempo.music.refusal), null);
        await drawEveryPage(page);
        const map = await page.evaluate(() => window.ostrelTempo.music.map);
        const drawn = await page.$$eval("#music-pages g.measure", (groups) => groups.map((group) => group.id));
        assert.equal(map.length, view.measures.length, "a drawn measure for each of the adapter's");
        assert.equal(new Set(map).size, map.length, "no drawn measure twice");
        assert.deepEqual(drawn, map, "the drawing's measures are the map's, in score order");
      });
    });
  }

  const view = await adapterView(fugue);
  const tempi = { start: [2, false, 84], stop: [2, false, 56], after: 2 };

  await t.test("Fugue_1: a click on measure 3 and a shift-click on measure 6 give 3 to 6:end, and its download is the adapter's", async () => {
    await withPage(served.url, async ({ page, downloads }) => {
      await openScore(page, fugue);
      await setChoices(page, tempi);
      await waitForDrawing(page);
      await clickMeasure(page, 3);
      assert.deepEqual(await fields(page), [3, "1", 3, "end"]);
      await clickMeasure(page, 6, { shift: true });
      assert.deepEqual(await fields(page), [3, "1", 6, "end"]);
      assert.deepEqual(await page.evaluate(region), { startMeasure: 3, startPosition: 0, endMeasure: 6, endPosition: END_OF_MEASURE });
      assert.equal(await text(page, "#music-selected"), "Selected from measure 3 to the end of measure 6.");
      const choices = { from: [3, 1], to: [6, "end"], ...tempi };
      const expected = await view.ramp(choices);
      await page.click("#apply");
      await page.click("#download");
      const saved = await downloads.next();
      assert.equal(basename(saved), view.stepName(choices));
      await view.checkWritten(await readFile(saved), expected);
    });
  });

  await t.test("Fugue_1: while listening, the measure that sounds is marked on the drawing, and nothing once stopped", async () => {
    await withPage(served.url, async ({ page }) => {
      await openScore(page, fugue);
      await setChoices(page, tempi);
      await waitForDrawing(page);
      await clickMeasure(page, 3);
      await page.click("#listen-before");
      await page.waitForFunction(() => window.ostrelTempo.music.sounding !== null && window.ostrelTempo.music.sounding !== undefined, { timeout: 10000 });
      const sounding = await page.evaluate(() => window.ostrelTempo.music.sounding);
      const marked = await page.$$eval("g.measure.sounding", (measures) => measures.map((m) => m.id));
      assert.deepEqual(marked, [await measureId(page, sounding)], "one measure marked, the one that sounds");
      assert.ok(sounding >= 1 && sounding <= 5, `measure ${sounding} sounds; listening starts two before measure 3`);
      await page.click("#stop-listening");
      assert.deepEqual(await page.$$eval("g.measure.sounding", (measures) => measures.length), 0);
    });
  });

  await t.test("a long score: drawn in windows of measures, its first window can be chosen on at once, and a region runs across windows", async () => {
    await withPage(served.url, async ({ page }) => {
      await page.evaluate(() => Object.assign(window.ostrelTempo.settings, { wholeScoreBytes: 0, windowBytes: 40000 }));
      await openScore(page, fugue);
      await waitForDrawing(page);
      const windows = await page.$$eval(".music-window", (holders) => holders.map((h) => ({ from: Number(h.dataset.from), to: Number(h.dataset.to) })));
      assert.ok(windows.length > 2, `drawn in ${windows.length} windows`);
      await clickMeasure(page, 2);
      assert.deepEqual(await fields(page), [2, "1", 2, "end"]);
      await drawEveryPage(page);
      assert.equal(await page.evaluate(() => window.ostrelTempo.music.map.filter(Boolean).length), view.measures.length);
      const [first, second] = windows;
      await clickMeasure(page, first.to - 1);
      await clickMeasure(page, second.from + 1, { shift: true });
      assert.deepEqual(await fields(page), [first.to - 1, "1", second.from + 1, "end"]);
      assert.deepEqual((await shadedBoxes(page)).map((box) => box.measure), [first.to - 1, first.to, second.from, second.from + 1]);
    });
  });

  // The notes of voice 1 in measure 3: a half rest, then sixteenths.
  const notes = [
    { name: "the second event, after the half rest", measure: 3, event: 1 },
    { name: "a sixteenth off the beat", measure: 3, event: 2 },
    { name: "a sixteenth on the last quarter's second half", measure: 3, event: 5 },
    { name: "the first event, on beat 1", measure: 3, event: 0 },
  ];
  for (const note of notes) {
    await t.test(`Fugue_1: a click on a note gives its onset: ${note.name}`, async () => {
      const onsets = await voiceOnsets(fugue, note.measure);
      const ticks = onsets[note.event];
      await withPage(served.url, async ({ page }) => {
        await openScore(page, fugue);
        await waitForDrawing(page);
        const events = await layerEvents(page, note.measure);
        assert.equal(events.length, onsets.length, "the drawn layer has voice 1's notes");
        await clickElement(page, events[note.event]);
        const chosen = await page.evaluate(() => window.ostrelTempo.music.selection);
        assert.deepEqual(chosen.from, { measure: note.measure, ticks });
        const [fromMeasure, fromBeat, toMeasure, toBeat] = await fields(page);
        assert.deepEqual([fromMeasure, Number(fromBeat), toMeasure, toBeat], [note.measure, 1 + ticks / 1024, note.measure, "end"]);
      });
    });
  }

  await t.test("Fugue_1: a shift-click on a note ends the region at the note's last tick", async () => {
    const onsets = await voiceOnsets(fugue, 3);
    await withPage(served.url, async ({ page }) => {
      await openScore(page, fugue);
      await waitForDrawing(page);
      await clickMeasure(page, 2);
      const events = await layerEvents(page, 3);
      await clickElement(page, events[2], { shift: true });
      const chosen = await page.evaluate(() => window.ostrelTempo.music.selection);
      assert.deepEqual([chosen.from, chosen.to], [{ measure: 2, ticks: 0 }, { measure: 3, ticks: onsets[3] - 1 }]);
      assert.deepEqual(await fields(page), [2, "1", 3, String(1 + (onsets[3] - 1) / 1024)]);
      // The beat needs more decimals than a typed one may have; the region
      // is the exact ticks chosen, and the ramp is previewed on it.
      await setChoices(page, tempi);
      assert.deepEqual(await page.evaluate(region), { startMeasure: 2, startPosition: 0, endMeasure: 3, endPosition: onsets[3] - 1 });
      assert.equal(await text(page, "#preview-note"), "");
    });
  });

  const keyboard = [
    { name: "right arrows to measure 3, shift with right arrows to 6", keys: ["ArrowRight", "ArrowRight", "ArrowRight", "S-ArrowRight", "S-ArrowRight", "S-ArrowRight"], fields: [3, "1", 6, "end"] },
    { name: "to measure 6, shift with left arrows back to 3", keys: [...Array(6).fill("ArrowRight"), "S-ArrowLeft", "S-ArrowLeft", "S-ArrowLeft"], fields: [3, "1", 6, "end"] },
    { name: "down and up move by measure too", keys: ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp"], fields: [2, "1", 2, "end"] },
  ];
  for (const row of keyboard) {
    await t.test(`Fugue_1: the keyboard chooses as the mouse does: ${row.name}`, async () => {
      await withPage(served.url, async ({ page }) => {
        await openScore(page, fugue);
        await waitForDrawing(page);
        await page.focus("#music-pages");
        for (const key of row.keys) {
          const shift = key.startsWith("S-");
          if (shift) await page.keyboard.down("Shift");
          await page.keyboard.press(shift ? key.slice(2) : key);
          if (shift) await page.keyboard.up("Shift");
        }
        await settle(page);
        assert.deepEqual(await fields(page), row.fields);
        const [from, , to] = row.fields;
        assert.equal(await text(page, "#music-selected"), `Selected from measure ${view.measures[from - 1].label} to the end of measure ${view.measures[to - 1].label}.`);
        assert.equal(await page.$eval("#music-selected", (node) => node.getAttribute("aria-live")), "polite");
        assert.deepEqual((await shadedBoxes(page)).map((box) => box.measure), Array.from({ length: to - from + 1 }, (_, i) => from + i));
      });
    });
  }

  await t.test("Fugue_1: dragging across measures 3 to 5 chooses them", async () => {
    await withPage(served.url, async ({ page }) => {
      await openScore(page, fugue);
      await waitForDrawing(page);
      await dragAcross(page, 3, 5);
      assert.deepEqual(await fields(page), [3, "1", 5, "end"]);
    });
  });

  await t.test("Fugue_1: the shading's boxes cover exactly the chosen measures, whole", async () => {
    await withPage(served.url, async ({ page }) => {
      await openScore(page, fugue);
      await waitForDrawing(page);
      await clickMeasure(page, 3);
      await clickMeasure(page, 6, { shift: true });
      const map = await page.evaluate(() => window.ostrelTempo.music.map);
      const boxes = await shadedBoxes(page);
      assert.deepEqual(boxes.map((box) => box.measure), [3, 4, 5, 6]);
      for (const box of boxes) {
        assert.equal(box.measureId, map[box.measure - 1], `the box of measure ${box.measure} is in that measure`);
        // As wide as the measure's hit area; as high as its staves, which lie
        // within the system's band that the hit area spans.
        assert.deepEqual([box.x, box.width], [box.hit.x, box.hit.width]);
        assert.ok(box.y >= box.hit.y && box.y + box.height <= box.hit.y + box.hit.height, `measure ${box.measure}'s shading is within its system's band`);
        assert.ok(box.height > 0, `measure ${box.measure}'s shading has a height`);
      }
    });
  });

  // The region holds its end tick: a box ends one tick after it.
  const typed = [
    { name: "whole measures 2 to 4", choices: { from: [2, 1], to: [4, "end"] }, measures: [2, 3, 4], left: 0, right: 1 },
    { name: "from beat 3 of measure 5 to beat 2 of measure 7", choices: { from: [5, 3], to: [7, 2] }, measures: [5, 6, 7], left: 2048 / 4096, right: (1024 + 1) / 4096 },
  ];
  for (const row of typed) {
    await t.test(`Fugue_1: typing in the fields moves the shading: ${row.name}`, async () => {
      await withPage(served.url, async ({ page }) => {
        await openScore(page, fugue);
        await waitForDrawing(page);
        await clickMeasure(page, 1);
        await setChoices(page, row.choices);
        const boxes = await shadedBoxes(page);
        assert.deepEqual(boxes.map((box) => box.measure), row.measures);
        const [first, last] = [boxes[0], boxes.at(-1)];
        const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.01, `${what}: ${a} ≠ ${b}`);
        near(first.x, first.hit.x + first.hit.width * row.left, "the first box starts at the start's time");
        near(last.x + last.width, last.hit.x + last.hit.width * row.right, "the last box ends at the end's time");
        // And back: a choice on the music rewrites the fields.
        await clickMeasure(page, 8);
        assert.deepEqual(await fields(page), [8, "1", 8, "end"]);
        assert.deepEqual((await shadedBoxes(page)).map((box) => box.measure), [8]);
        await typeInto(page, "#from-beat", "2");
        await settle(page);
        const moved = await shadedBoxes(page);
        near(moved[0].x, moved[0].hit.x + (moved[0].hit.width * 1024) / 4096, "beat 2 moves the start");
      });
    });
  }

  await t.test("opened as a file: the page says the drawing needs the server, and the rest works", async () => {
    await withPage(pathToFileURL(join(PAGE_FOLDER, "index.html")).href, async ({ page }) => {
      await openScore(page, little);
      assert.match(await text(page, "#music-status"), /needs the page served: run scripts\/web/);
      assert.equal(await text(page, "#title"), "Little Pickup");
    });
  });
});
