// The page as an editor, in Debian's chromium: the tempo the score writes
// in words listed and laid, steps that chain with undo and redo, the
// download as the steps leave the score, and the layout beside the music.
// The expected files come from the command itself, run on the same file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openScore, servedPage, setChoices, settle, text, withCheckedPage } from "./page.js";
import { demoScores, fixture } from "./scores.js";
import { openScore as readScore, scoreMidi } from "ostrel-tempo";
import { clickMeasure, waitForDrawing } from "./music.js";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const COMMAND = join(repo, "musicxml", "bin", "ostrel-tempo.js");
const written = fixture("written-tempo.musicxml");

const served = servedPage();

const withPage = (work, viewport) => withCheckedPage(served, work, { viewport });

function command(...args) {
  return execFileSync(process.execPath, [COMMAND, ...args], { encoding: "utf8" });
}

async function realizedByCommand(file) {
  const out = join(await mkdtemp(join(tmpdir(), "ostrel-tempo-realize-")), basename(file));
  command("realize", file, out);
  return readFile(out);
}

const listed = (page) =>
  page.$$eval("#written-list li", (items) => items.map((item) => ({ kind: item.dataset.kind, status: item.dataset.status, text: item.textContent })));

const fieldsOf = (page) =>
  page.evaluate(() => {
    const form = document.getElementById("choices");
    const value = (name) => form.elements[name].value;
    const checked = (name) => form.querySelector(`input[name="${name}"]:checked`)?.value;
    return {
      from: [Number(value("fromMeasure")), value("fromBeat")],
      to: [Number(value("toMeasure")), form.elements.toEnd.checked ? "end" : value("toBeat")],
      start: [Number(checked("startNote")), form.elements.startDotted.checked, Number(value("startBpm"))],
      stop: [Number(checked("stopNote")), form.elements.stopDotted.checked, Number(value("stopBpm"))],
      shape: checked("shape"),
      after: Number(checked("after")),
    };
  });

// A written instruction chosen from the list, scrolled into view first.
async function chooseWritten(page, index) {
  const selector = `#written-list li[data-index="${index}"] button`;
  await page.$eval(selector, (button) => button.scrollIntoView({ block: "end" }));
  await page.click(selector);
  await settle(page);
}

async function download(page, downloads) {
  await page.click("#download");
  const saved = await downloads.next();
  return { name: basename(saved), bytes: await readFile(saved) };
}

test("the page as an editor", async (t) => {
  const demos = await demoScores();
  const fugue = demos.find((file) => basename(file).startsWith("Fugue_1"));
  const reunion = demos.find((file) => basename(file).startsWith("Reunion"));

  await t.test("the written changes: a rit. with its dashes into a tempo, an accel. into a mark, a poco rall. in every part", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, written);
      const rows = await listed(page);
      assert.deepEqual(rows.map((row) => [row.kind, row.status]), [["slower", "realize"], ["return", "realize"], ["faster", "realize"], ["slower", "realize"]]);
      assert.match(rows[0].text, /^Measure 3, beat 1: "rit\.", slows down to quarter = 75 by measure 4, beat 4; not played yet/);
      assert.match(rows[2].text, /"accel\.", speeds up to quarter = 132 by measure 9, beat 1/);
      assert.match(rows[3].text, /"poco rall\." \(in 2 parts\), slows down/, "written in every part, listed once");
      assert.equal(await text(page, "#written-note"), "The score writes 4 tempo instructions in words; 4 of them are not played yet.");
      // Each is marked on the drawn music, in its own measure, over the staves.
      await waitForDrawing(page);
      const marked = () =>
        page.$$eval("g.written-mark", (marks) =>
          marks.map((mark) => {
            const measure = mark.closest("g.measure");
            const staff = measure.querySelector(":scope > g.staff").getBoundingClientRect();
            const flag = mark.getBoundingClientRect();
            return { index: Number(mark.dataset.index), measure: window.ostrelTempo.music.map.indexOf(measure.id) + 1, status: mark.dataset.status, above: flag.bottom <= staff.top + 1, within: flag.left >= staff.left - 1 && flag.left <= staff.right };
          }),
        );
      assert.deepEqual(await marked(), [0, 1, 2, 3].map((index) => ({ index, measure: [3, 5, 7, 10][index], status: "realize", above: true, within: true })));
      await page.click("#realize");
      assert.deepEqual((await marked()).map((mark) => mark.status), ["played", "played", "played", "played"], "once laid, each plays");
    });
  });

  await t.test("choosing a written change fills the region, the tempi, the shape and the after-action as realize lays it", async () => {
    const rows = JSON.parse(command("words", written, "--json"));
    await withPage(async ({ page }) => {
      await openScore(page, written);
      await waitForDrawing(page);
      const cases = [
        { index: 0, from: [3, "1"], to: [4, "3.9990234375"] },
        { index: 2, from: [7, "1"], to: [8, "end"] },
      ];
      for (const wanted of cases) {
        const row = rows[wanted.index];
        await chooseWritten(page, wanted.index);
        const fields = await fieldsOf(page);
        assert.deepEqual(fields.from, wanted.from, `${row.text}: from`);
        assert.deepEqual(fields.to, wanted.to, `${row.text}: to`);
        assert.equal(fields.start[2], row.startBpm);
        assert.equal(fields.stop[2], row.stopBpm);
        assert.equal(fields.shape, row.shape);
        assert.equal(fields.after, ["none", "stop", "start"].indexOf(row.after));
        const shaded = await page.$$eval("rect.selected", (rects) => [...new Set(rects.map((rect) => Number(rect.dataset.measure)))]);
        assert.deepEqual(shaded, [wanted.from[0], wanted.from[0] + 1], `${row.text}: its region shaded on the music`);
      }
    });
  });

  await t.test("\"Make every written change play\", then Download, is the command's realize, byte for byte", async () => {
    for (const file of [written, reunion]) {
      const expected = await realizedByCommand(file);
      await withPage(async ({ page, downloads }) => {
        await openScore(page, file);
        await page.click("#realize");
        assert.match(await text(page, "#status"), /^Every written change made to play: \d+ instructions, \d+ tempo changes\.$/);
        const saved = await download(page, downloads);
        assert.ok(saved.bytes.equals(expected), `${basename(file)}: the page's realize is the command's`);
        assert.equal(saved.name, basename(file).replace(/(\.[^.]+)$/, "-written-tempo$1"));
        const after = await listed(page);
        assert.ok(after.every((row) => row.status !== "realize"), "nothing is left to realize");
        assert.equal(await page.$eval("#realize", (button) => button.hidden), true);
      });
    }
  });

  await t.test("two ramps, then Undo twice, download the opened file; Redo gives the two-ramp file back", async () => {
    const original = await readFile(fugue);
    await withPage(async ({ page, downloads }) => {
      await openScore(page, fugue);
      await setChoices(page, { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 1 });
      await page.click("#apply");
      const one = await download(page, downloads);
      assert.equal(one.name, "Fugue_1-rit-m3-6.musicxml");
      await setChoices(page, { from: [10, 1], to: [12, "end"], start: [2, false, 56], stop: [2, false, 90], after: 1 });
      await page.click("#apply");
      const two = await download(page, downloads);
      assert.equal(two.name, "Fugue_1-tempo.musicxml");
      assert.deepEqual(await page.$$eval("#steps li", (items) => items.map((item) => [item.textContent, item.className])), [
        ["Ritardando over measures 3 to 6", ""],
        ["Accelerando over measures 10 to 12", ""],
      ]);
      await page.click("#undo");
      assert.equal((await download(page, downloads)).bytes.equals(one.bytes), true, "one undo: the first ramp alone");
      // The second undo by the keys, with the focus off every field.
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.down("Control");
      await page.keyboard.press("z");
      await page.keyboard.up("Control");
      assert.equal(await page.$eval("#undo", (button) => button.disabled), true);
      const back = await download(page, downloads);
      assert.equal(back.name, "Fugue_1.musicxml");
      assert.ok(back.bytes.equals(original), "undone to the start: the opened file's own bytes");
      await page.click("#redo");
      await page.keyboard.down("Control");
      await page.keyboard.down("Shift");
      await page.keyboard.press("z");
      await page.keyboard.up("Shift");
      await page.keyboard.up("Control");
      const again = await download(page, downloads);
      assert.ok(again.bytes.equals(two.bytes), "redone: the two-ramp file");
      assert.equal(again.name, two.name);
    });
  });

  await t.test("Download MIDI gives the adapter's MIDI file of the score as the steps leave it", async () => {
    const midiOf = (bytes, name) => Buffer.from(scoreMidi(readScore(new Uint8Array(bytes), name)));
    await withPage(async ({ page, downloads }) => {
      await openScore(page, fugue);
      await page.click("#download-midi");
      const opened = await downloads.next();
      assert.equal(basename(opened), "Fugue_1.mid");
      assert.ok((await readFile(opened)).equals(midiOf(await readFile(fugue), "Fugue_1.musicxml")), "before any step: the opened file's MIDI");
      await setChoices(page, { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 1 });
      await page.click("#apply");
      const ramped = await download(page, downloads);
      await page.click("#download-midi");
      const midi = await downloads.next();
      assert.equal(basename(midi), "Fugue_1-rit-m3-6.mid");
      const expected = midiOf(ramped.bytes, ramped.name);
      assert.ok((await readFile(midi)).equals(expected), "after the ramp: the ramped file's MIDI");
      assert.ok(!expected.equals(midiOf(await readFile(fugue), "Fugue_1.musicxml")), "the ramp changes the MIDI file");
    });
  });

  await t.test("a new step after an undo drops the undone ones", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, fugue);
      await setChoices(page, { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 1 });
      await page.click("#apply");
      await page.click("#undo");
      await setChoices(page, { from: [2, 1], to: [2, "end"], start: [2, false, 84], stop: [2, false, 100], after: 2 });
      await page.click("#apply");
      assert.deepEqual(await page.$$eval("#steps li", (items) => items.map((item) => item.textContent)), ["Accelerando over measure 2"]);
      assert.equal(await page.$eval("#redo", (button) => button.disabled), true);
    });
  });

  await t.test("after a step, a new region is offered the tempo in force at its start", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, fugue);
      await waitForDrawing(page);
      await setChoices(page, { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 1 });
      await page.click("#apply");
      const offered = [
        { choose: () => page.select("#from-measure", "9"), bpm: 56, how: "measure 9 chosen in the field, after the ramp's stop tempo" },
        { choose: () => clickMeasure(page, 2), bpm: 84, how: "measure 2 clicked on the music, before the ramp" },
        { choose: () => clickMeasure(page, 5), bpm: null, how: "measure 5 clicked, inside the ramp" },
      ];
      for (const row of offered) {
        await row.choose();
        await settle(page);
        const marks = await page.$$eval("#marks tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
        const fields = await fieldsOf(page);
        if (row.bpm !== null) assert.equal(fields.start[2], row.bpm, row.how);
        else {
          // The tempo in force at measure 5, beat 1: the last mark up to it.
          const mark = marks.filter(([measure, beat]) => Number(measure) < 5 || (measure === "5" && Number(beat) <= 1)).at(-1);
          assert.equal(fields.start[2], Math.round(Number(mark[2])), row.how);
        }
      }
    });
  });

  await t.test("the tempo marks' table: beats from 1, the text each shows, in time order", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, fugue);
      await setChoices(page, { from: [1, 1], to: [2, "end"], start: [2, false, 84], stop: [2, false, 60], after: 1 });
      await page.click("#apply");
      assert.match(await text(page, "#status"), /The tempo of 1 tempo mark already in the region was taken out\./);
      const rows = await page.$$eval("#marks tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
      assert.deepEqual(rows[0].slice(0, 3), ["1", "1", "84.00"]);
      const places = rows.map(([measure, beat]) => [Number(measure), Number(beat)]);
      const sorted = [...places].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      assert.deepEqual(places, sorted, "in time order");
      assert.deepEqual(rows.at(-1).slice(0, 3), ["3", "1", "60.00"], "the stop tempo after the region");
    });
    await withPage(async ({ page }) => {
      await openScore(page, reunion);
      const rows = await page.$$eval("#marks tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((cell) => cell.textContent)));
      assert.ok(rows.some((cells) => /tempo primo/i.test(cells[3])), `the marks' text is shown: ${JSON.stringify(rows)}`);
    });
  });

  await t.test("at 1280×900 the score and the controls stand side by side: the chosen measure, the plot and Listen in view", async () => {
    await withPage(async ({ page }) => {
      await openScore(page, reunion);
      await waitForDrawing(page);
      await chooseWritten(page, 0);
      const boxes = await page.evaluate(() => {
        const box = (node) => {
          const r = node.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        return {
          chosen: box(document.querySelector("rect.selected")),
          plot: box(document.getElementById("plot")),
          listen: box(document.getElementById("listen-after")),
          apply: box(document.getElementById("apply")),
          music: box(document.getElementById("music")),
          controls: box(document.getElementById("controls")),
          view: { width: innerWidth, height: innerHeight },
        };
      });
      const inView = (b) => b.left >= 0 && b.top >= 0 && b.right <= boxes.view.width && b.bottom <= boxes.view.height;
      for (const name of ["chosen", "plot", "listen", "apply"]) assert.ok(inView(boxes[name]), `${name} in view: ${JSON.stringify(boxes[name])}`);
      assert.ok(boxes.music.right <= boxes.controls.left, "the music left of the controls");
      // Scrolled to the score's end, and the page as far as it goes, the
      // controls are still in view, and the music fills the window's height.
      await page.evaluate(() => {
        const pages = document.getElementById("music-pages");
        pages.scrollTop = pages.scrollHeight;
        window.scrollTo(0, document.documentElement.scrollHeight);
      });
      const after = await page.evaluate(() => ({ listen: document.getElementById("listen-after").getBoundingClientRect().toJSON(), pages: document.getElementById("music-pages").getBoundingClientRect().toJSON() }));
      assert.ok(after.listen.top >= 0 && after.listen.bottom <= 900, `Listen in view at the score's end: ${JSON.stringify(after.listen)}`);
      assert.ok(after.pages.bottom <= 901 && after.pages.bottom > 850, `the music reaches the window's foot: ${JSON.stringify(after.pages)}`);
    }, { width: 1280, height: 900 });
  });
});
