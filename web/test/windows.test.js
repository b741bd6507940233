// A score drawn in windows of measures, in Debian's chromium: each window
// cut from the score's own text and drawn as it comes into view, its
// measures paired with the score's by number, and the choice, the shading,
// the note click and the sounding measure working across windows. The page
// draws only long scores in windows; the observer's settings make it draw
// the demo scores so.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openScore, servedPage, setChoices, withCheckedPage } from "./page.js";
import { adapterView, demoScores, fixture } from "./scores.js";
import { clickElement, clickMeasure, drawEveryPage, fields, layerEvents, shadedBoxes, voiceOnsets, waitForDrawing } from "./music.js";

const served = servedPage();
const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");

const withPage = (work) => withCheckedPage(served, work);

// Opens `file` drawn in windows of about `measures` measures each.
async function openInWindows(page, file, measures, count) {
  const bytes = statSync(file).size;
  await page.evaluate((settings) => Object.assign(window.ostrelTempo.settings, settings), { wholeScoreBytes: 0, windowBytes: Math.ceil((bytes * measures) / count) });
  await openScore(page, file);
  await waitForDrawing(page);
}

// The windows as the page placed them: [{ window, from, to, asked, drawn }].
const windowsOf = (page) => page.$$eval(".music-window", (holders) => holders.map((h) => ({ window: Number(h.dataset.window), from: Number(h.dataset.from), to: Number(h.dataset.to), asked: Boolean(h.dataset.asked), drawn: Boolean(h.dataset.drawn) })));

// Fugue_1's measures repeated to `measures`, as the benchmarks build a long score.
function longFugue(fugue, measures) {
  const out = join(mkdtempSync(join(tmpdir(), "ostrel-windows-")), `Fugue_long.musicxml`);
  execFileSync(process.execPath, [join(repo, "musicxml", "bench", "make-large-score.js"), fugue, out, String(measures), "4"]);
  return out;
}

test("a score drawn in windows", async (t) => {
  const demos = await demoScores();
  const byName = (name) => demos.find((file) => basename(file) === name);
  const fugue = byName("Fugue_1.musicxml");

  const scores = [
    { file: fugue, measures: 6, why: "four parts" },
    { file: byName("Reunion.musicxml"), measures: 5, why: "a pickup, parts of two staves" },
    { file: byName("Brassed_Up.musicxml"), measures: 4, why: "transposing parts" },
    { file: fixture("repeated-numbers.musicxml"), measures: 1, why: "numbers written twice, paired in order" },
  ];
  for (const row of scores) {
    await t.test(`${basename(row.file)} (${row.why}) in windows of ${row.measures} measures: each window's measures are the score's, once, in order, checked by number`, async () => {
      const view = await adapterView(row.file);
      await withPage(async ({ page }) => {
        await openInWindows(page, row.file, row.measures, view.measures.length);
        await drawEveryPage(page);
        const music = await page.evaluate(() => ({ windows: window.ostrelTempo.music.windows, map: window.ostrelTempo.music.map, refusal: window.ostrelTempo.music.refusal }));
        assert.equal(music.refusal, null);
        assert.ok(music.windows > 1, `drawn in ${music.windows} windows`);
        assert.equal(music.map.length, view.measures.length, "a drawn measure for each of the adapter's");
        assert.equal(new Set(music.map).size, music.map.length, "no drawn measure twice");
        const drawn = await page.$$eval(".music-window", (holders) => holders.map((h) => ({ from: Number(h.dataset.from), ids: [...h.querySelectorAll("g.measure")].map((m) => m.id), numbers: [...h.querySelectorAll("g.measure")].map((m) => m.querySelector("g.mNum")?.textContent.trim() ?? null) })));
        assert.deepEqual(drawn.flatMap((w) => w.ids), music.map, "the windows' measures are the map's, in score order");
        for (const window of drawn)
          window.numbers.forEach((written, i) => {
            if (written) assert.equal(written, view.measures[window.from - 1 + i].label, `the measure number drawn at index ${window.from + i}`);
          });
      });
    });
  }

  await t.test("Fugue_1: a region from the last measure of one window to the first of the next, by click and shift-click, shaded in both", async () => {
    const view = await adapterView(fugue);
    await withPage(async ({ page }) => {
      await openInWindows(page, fugue, 6, view.measures.length);
      await drawEveryPage(page);
      const [first, second] = await windowsOf(page);
      await clickMeasure(page, first.to);
      await clickMeasure(page, second.from, { shift: true });
      assert.deepEqual(await fields(page), [first.to, "1", second.from, "end"]);
      const shaded = await shadedBoxes(page);
      assert.deepEqual(shaded.map((box) => box.measure), [first.to, second.from]);
      const windowsShaded = await page.$$eval("rect.selected", (rects) => rects.map((rect) => Number(rect.closest(".music-window").dataset.window)));
      assert.deepEqual(windowsShaded, [first.window, second.window], "each measure shaded in its own window");
    });
  });

  // A note in a later window: its onset comes from that window's timemap,
  // even after other windows were drawn since.
  const notes = [
    { name: "the first event of the last window", window: "last", event: 0 },
    { name: "the third event of the second window's first measure", window: 2, event: 2 },
  ];
  for (const note of notes) {
    await t.test(`Fugue_1 in windows: a click on a note gives its onset: ${note.name}`, async () => {
      const view = await adapterView(fugue);
      await withPage(async ({ page }) => {
        await openInWindows(page, fugue, 6, view.measures.length);
        await drawEveryPage(page);
        const windows = await windowsOf(page);
        const measure = (note.window === "last" ? windows.at(-1) : windows[note.window - 1]).from;
        const onsets = await voiceOnsets(fugue, measure);
        const events = await layerEvents(page, measure);
        assert.equal(events.length, onsets.length, "the drawn layer has voice 1's notes");
        await clickElement(page, events[note.event]);
        const chosen = await page.evaluate(() => window.ostrelTempo.music.selection);
        assert.deepEqual(chosen.from, { measure, ticks: onsets[note.event] });
      });
    });
  }

  await t.test("a long score: a window is drawn as it is scrolled to, and the windows passed over are never asked for", async () => {
    const file = longFugue(fugue, 160);
    await withPage(async ({ page }) => {
      await openInWindows(page, file, 8, 160);
      const windows = await windowsOf(page);
      const target = windows[Math.floor(windows.length * 0.75)];
      await page.evaluate((at) => {
        const frame = document.getElementById("music-pages");
        frame.scrollTop = document.querySelector(`.music-window[data-window="${at}"]`).offsetTop - frame.offsetTop;
      }, target.window);
      await page.waitForFunction((at) => document.querySelector(`.music-window[data-window="${at}"]`).dataset.drawn, { timeout: 60000 }, target.window);
      const after = await windowsOf(page);
      const skipped = after.filter((w) => w.window > 3 && w.window < target.window - 2);
      assert.ok(skipped.length > 0 && skipped.every((w) => !w.asked), "the windows between the opening and the one scrolled to are not drawn");
      const map = await page.evaluate(() => window.ostrelTempo.music.map);
      assert.ok(map.slice(target.from - 1, target.to).every(Boolean), "the window's measures are in the map");
      assert.ok(map.slice(skipped[0].from - 1, skipped[0].to).every((id) => id === null), "an undrawn window's measures are not");
    });
  });

  await t.test("a long score: a measure chosen far down in the form is drawn and brought into the drawing's view", async () => {
    const file = longFugue(fugue, 160);
    await withPage(async ({ page }) => {
      await openInWindows(page, file, 8, 160);
      for (const measure of [150, 41]) {
        await page.select("#from-measure", String(measure));
        const shown = await page.waitForFunction(
          (at) => {
            const id = window.ostrelTempo.music.map?.[at - 1];
            const drawn = id && document.querySelector(`g.measure[id="${id}"] rect.hit`);
            if (!drawn) return false;
            const box = drawn.getBoundingClientRect();
            const frame = document.getElementById("music-pages").getBoundingClientRect();
            return box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1;
          },
          { timeout: 60000 },
          measure,
        );
        assert.ok(await shown.jsonValue(), `measure ${measure} in view`);
      }
    });
  });

  await t.test("a long score: while listening, the sounding measure's window is drawn first and the measure scrolled into view", async () => {
    const file = longFugue(fugue, 160);
    await withPage(async ({ page }) => {
      await openInWindows(page, file, 8, 160);
      const windows = await windowsOf(page);
      const target = windows.at(-2);
      assert.equal(target.asked, false, "the window is not drawn before listening");
      await setChoices(page, { from: [target.from + 3, 1], to: [target.from + 5, "end"] });
      await page.click("#listen-before");
      await page.waitForFunction(() => document.querySelector("g.measure.sounding"), { timeout: 60000 });
      const sounding = await page.evaluate(() => {
        const measure = document.querySelector("g.measure.sounding");
        const box = measure.querySelector("rect.hit").getBoundingClientRect();
        const frame = document.getElementById("music-pages").getBoundingClientRect();
        return { id: measure.id, index: window.ostrelTempo.music.sounding, map: window.ostrelTempo.music.map, inView: box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1 };
      });
      assert.equal(sounding.id, sounding.map[sounding.index - 1], "the measure that sounds is marked");
      assert.ok(sounding.index >= target.from && sounding.index <= target.to + 1, `measure ${sounding.index} sounds, in or after window ${target.window}`);
      assert.ok(sounding.inView, "the sounding measure is within the drawing's view");
      // Scrolled away, the drawing comes back to the next measure that sounds.
      await page.evaluate(() => {
        document.getElementById("music-pages").scrollTop = 0;
      });
      await page.waitForFunction((before) => window.ostrelTempo.music.sounding !== before, { timeout: 30000 }, sounding.index);
      const next = await page.evaluate(() => {
        const box = document.querySelector("g.measure.sounding rect.hit").getBoundingClientRect();
        const frame = document.getElementById("music-pages").getBoundingClientRect();
        return box.top >= frame.top - 1 && box.bottom <= frame.bottom + 1;
      });
      assert.ok(next, "the next sounding measure is brought back into view");
      await page.click("#stop-listening");
    });
  });
});
