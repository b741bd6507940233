// The page in Debian's chromium, headless: one table of scenarios over the
// MuseScore demo scores and the fixtures. Each row opens the built page,
// opens a score and acts as a person would; the checks take the engine's
// records from the adapter in Node, not from the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { focusedId, openPage, openScore, plotDots, servedPage, setChoices, shown, strangeRequests, text } from "./page.js";
import { adapterView, demoScores, fixture, makeMxl, PAGE_FOLDER, SCREENSHOT } from "./scores.js";
import { PICTURE, takePicture } from "../screenshot.js";
import { waitForDrawing } from "./music.js";

const served = servedPage();

// Every request the page made is one of its own files.
function assertOwnFiles(requests, base) {
  assert.deepEqual(strangeRequests(requests, base), [], "requests beyond the page's own files");
}

async function withPage(url, work) {
  const session = await openPage(served.chromium.browser, url);
  try {
    await work(session);
    assert.deepEqual(session.problems, [], "errors in the page's console");
    assertOwnFiles(session.requests, url);
  } finally {
    await session.page.close();
  }
}

// The dots the page draws for a tempo map, from the adapter's records.
function expectedDots(view, records, beat) {
  return records
    .map((record, order) => ({ tick: view.starts[record.measure - 1] + record.position, bpm: view.bpmOf(record.value, beat), order }))
    .sort((a, b) => a.tick - b.tick || a.order - b.order)
    .map(({ tick, bpm }) => ({ tick, bpm: Number(bpm.toFixed(4)) }));
}

const ramps = [
  {
    name: "whole measures, quarter 60 to 120, the stop tempo after",
    choices: { from: [2, 1], to: [4, "end"], start: [2, false, 60], stop: [2, false, 120], after: 1 },
  },
  {
    name: "a partial region by beats, dotted beats, the start tempo after",
    choices: { from: [2, 2], to: [5, 2], start: [1, true, 90], stop: [3, false, 70], after: 2 },
  },
  {
    name: "from the pickup through the 3/4 measure, nothing after",
    choices: { from: [1, 1], to: [4, "end"], start: [2, false, 100], stop: [2, false, 50], after: 0 },
  },
];

test("the page in chromium", async (t) => {
  const scores = [fixture("little-pickup.musicxml"), await makeMxl(fixture("little-pickup.musicxml")), ...(await demoScores())];

  await t.test("opens from a file:// address and from the server alike", async () => {
    for (const url of [pathToFileURL(join(PAGE_FOLDER, "index.html")).href, served.url]) {
      await withPage(url, async ({ page }) => {
        await openScore(page, scores[0]);
        assert.equal(await text(page, "#title"), "Little Pickup");
      });
    }
  });

  for (const file of scores) {
    const view = await adapterView(file);
    await t.test(`${basename(file)}: open shows the title, the measures and the tempo marks`, async () => {
      await withPage(served.url, async ({ page }) => {
        await openScore(page, file);
        assert.equal(await shown(page, "#file-error"), false);
        assert.equal(await text(page, "#title"), view.title);
        const rows = await page.$$eval("#measures tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
        assert.deepEqual(rows.map((row) => row[0]), view.measures.map((measure) => measure.label));
        assert.deepEqual(rows.map((row) => row[1]), view.measures.map((measure) => measure.time));
        const marks = await page.$$eval("#marks tbody tr", (trs) => trs.length);
        assert.equal(marks, Math.max(view.tempo.length, 1));
        assert.deepEqual(await plotDots(page, "before"), expectedDots(view, view.tempo, { noteValue: 1 + 1, dotted: false }));
      });
    });

    for (const ramp of ramps) {
      if (ramp.choices.to[0] > view.measures.length) continue;
      await t.test(`${basename(file)}: ${ramp.name}: plot, apply and the download`, async () => {
        await withPage(served.url, async ({ page, downloads }) => {
          await openScore(page, file);
          await setChoices(page, ramp.choices);
          const expected = await view.ramp(ramp.choices);
          const beat = { noteValue: ramp.choices.start[0], dotted: ramp.choices.start[1] };
          assert.deepEqual(await plotDots(page, "after"), expectedDots(view, expected.tempo, beat), "the plot's dots are the adapter's records");
          await page.click("#apply");
          await page.click("#download");
          const saved = await downloads.next();
          assert.equal(basename(saved), view.stepName(ramp.choices));
          await view.checkWritten(await readFile(saved), expected);
        });
      });
    }
  }

  const [little] = scores;
  const view = await adapterView(little);

  await t.test("listen: the clicks follow the engine's tempo map, before and after", async () => {
    await withPage(served.url, async ({ page }) => {
      await openScore(page, little);
      // The drawing, above the form in a narrow window, moves the buttons
      // down when it lands: it lands before they are clicked.
      await waitForDrawing(page);
      const choices = ramps[0].choices;
      await setChoices(page, choices);
      const expected = await view.ramp(choices);
      await page.select("#listen-sound", "clicks");
      for (const [which, map] of [["before", view.tempo], ["after", expected.tempo]]) {
        await page.click(`#listen-${which}`);
        const played = await page.evaluate(() => window.ostrelTempo.lastClicks);
        assert.equal(played.which, which);
        const model = view.clickTimes(map, choices);
        assert.deepEqual(played.clicks.map((click) => [click.measure, click.beat]), model.map((click) => [click.measure, click.beat]));
        played.clicks.forEach((click, i) => assert.ok(Math.abs(click.time - model[i].time) < 1e-6, `click ${i}: ${click.time} ≠ ${model[i].time}`));
      }
      await page.click("#stop-listening");
    });
  });

  await t.test("remove: offered only while the region holds tempo data, asks first, reports the count", async () => {
    await withPage(served.url, async ({ page, dialogs, downloads, answerDialogs }) => {
      await openScore(page, little);
      await setChoices(page, { from: [2, 1], to: [4, "end"] });
      assert.equal(await shown(page, "#remove"), false, "no tempo data in measures 1 to 3");
      await setChoices(page, { from: [1, 1], to: [6, "end"] });
      assert.equal(await shown(page, "#remove"), true);
      answerDialogs(false);
      await page.click("#remove");
      assert.deepEqual(dialogs.at(-1), { type: "confirm", message: "Remove all tempo data within the selected region?" });
      assert.equal(await shown(page, "#remove"), true, "No changes nothing");
      answerDialogs(true);
      await page.click("#remove");
      assert.equal(await text(page, "#status"), `${view.tempo.length} tempo data items were removed`);
      assert.equal(await shown(page, "#remove"), false);
      await page.click("#download");
      const saved = await downloads.next();
      assert.equal(basename(saved), view.stepName({ from: [1, 1], to: [6, "end"] }, "removal"));
      const removed = await adapterView(saved);
      assert.deepEqual(removed.tempo, []);
      assert.deepEqual(await plotDots(page, "before"), []);
    });
  });

  const refusals = [
    {
      name: "start and stop both out of range: only the start is named",
      choices: { start: [2, false, 19], stop: [2, false, 700] },
      field: "start-bpm",
      message: "The start value is out of range. Only values between 20 and 600 are allowed.",
    },
    {
      name: "stop out of range",
      choices: { start: [2, false, 600], stop: [2, false, 601] },
      field: "stop-bpm",
      message: "The stop value is out of range. Only values between 20 and 600 are allowed.",
    },
    {
      name: "the same speed written two ways",
      choices: { start: [2, false, 120], stop: [1, false, 240] },
      field: "stop-bpm",
      message: "Start tempo is the same as stop tempo.",
    },
  ];
  for (const refusal of refusals) {
    await t.test(`a refused OK: ${refusal.name}`, async () => {
      await withPage(served.url, async ({ page }) => {
        await openScore(page, little);
        await setChoices(page, refusal.choices);
        const downloadsBefore = await page.evaluate(() => window.ostrelTempo.downloads.length);
        await page.click("#apply");
        assert.equal(await text(page, `#${refusal.field}-error`), refusal.message);
        assert.equal(await shown(page, `#${refusal.field}-error`), true);
        assert.equal(await focusedId(page), refusal.field);
        assert.equal(await page.evaluate(() => window.ostrelTempo.downloads.length), downloadsBefore, "nothing downloaded");
      });
    });
  }

  await t.test("a bad file: the message is in the page and the open score stays", async () => {
    await withPage(served.url, async ({ page }) => {
      await openScore(page, little);
      await openScore(page, fixture("not-a-score.musicxml"));
      assert.equal(await shown(page, "#file-error"), true);
      assert.match(await text(page, "#file-error"), /^not-a-score\.musicxml could not be opened: .*line \d+/);
      assert.equal(await text(page, "#title"), "Little Pickup");
      await openScore(page, fixture("timewise.musicxml"));
      assert.match(await text(page, "#file-error"), /timewise/i);
    });
  });

  await t.test("keyboard only: every control is labelled and reached by Tab, and Enter applies", async () => {
    await withPage(served.url, async ({ page, downloads }) => {
      await openScore(page, little);
      const unlabelled = await page.$$eval("input, select, button", (controls) =>
        controls.filter((control) => !control.hidden && !control.labels?.length && !control.textContent.trim() && !control.getAttribute("aria-label")).map((control) => control.id || control.name),
      );
      assert.deepEqual(unlabelled, []);
      await page.focus("#file");
      const reached = [];
      for (let i = 0; i < 40; i += 1) {
        await page.keyboard.press("Tab");
        reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.name));
      }
      for (const id of ["from-measure", "from-beat", "to-measure", "to-end", "startNote", "start-dotted", "start-bpm", "stopNote", "stop-bpm", "after", "listen-before", "apply"]) {
        assert.ok(reached.includes(id), `Tab never reaches ${id}: ${reached.join(" ")}`);
      }
      // Start quarter 60 to stop quarter 120 and Enter, by keys alone.
      await page.focus("#file");
      for (const [id, typed] of [["start-bpm", "60"], ["stop-bpm", "120"]]) {
        for (let i = 0; i < 40 && (await focusedId(page)) !== id; i += 1) await page.keyboard.press("Tab");
        assert.equal(await focusedId(page), id);
        await page.keyboard.down("Control");
        await page.keyboard.press("a");
        await page.keyboard.up("Control");
        await page.keyboard.type(typed);
      }
      await page.keyboard.press("Enter");
      assert.match(await text(page, "#status"), /^Ramp written: /);
      // Download, reached back from the form by keys.
      for (let i = 0; i < 80 && (await focusedId(page)) !== "download"; i += 1) {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
      }
      await page.keyboard.press("Enter");
      const saved = await downloads.next();
      assert.match(basename(saved), /-accel-m\d+-\d+\.musicxml$/);
    });
  });

  await t.test("the picture: a demo score open and a ramp previewed, on the plot and in the lanes in view", async () => {
    const { dots, laneDots, problems } = await takePicture(served.chromium.browser, served.url, SCREENSHOT);
    assert.ok(dots > 2, "a ramp is previewed");
    assert.ok(laneDots > 2, "the ramp's steps show in the lanes in view");
    assert.deepEqual(problems, []);
    const png = await readFile(SCREENSHOT);
    assert.equal(png.subarray(1, 4).toString(), "PNG");
    assert.equal(png.readUInt32BE(16), PICTURE.width);
  });

  await t.test("a file dropped on the page opens", async () => {
    await withPage(served.url, async ({ page }) => {
      const xml = await readFile(little, "utf8");
      await page.evaluate((text) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([text], "dropped.musicxml", { type: "application/xml" }));
        document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, xml);
      await page.waitForFunction(() => !document.getElementById("score").hidden);
      assert.equal(await text(page, "#title"), view.title);
      assert.equal(page.url(), served.url, "the page stays");
    });
  });

  await t.test("a narrow window: nothing runs off the side", async () => {
    await withPage(served.url, async ({ page }) => {
      await page.setViewport({ width: 360, height: 740 });
      await openScore(page, little);
      const width = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.ok(width[0] <= width[1], `the page is ${width[0]} px wide in a ${width[1]} px window`);
    });
  });
});
