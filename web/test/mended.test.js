// Faults a new user met with MuseScore's demo scores in Debian's chromium,
// one row each: the row does what the user did and checks what the page
// shows against the adapter, run in Node. Every row also holds the page to
// a clean console and to its own files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { focusedId, openPage, openScore, plotDots, servedPage, setChoices, settle, shown, strangeRequests, text, typeInto } from "./page.js";
import { adapterView, fixture } from "./scores.js";
import { isRefusal, openScore as adapterOpen, rules } from "ostrel-tempo";
import { pageMessage } from "../src/engine/messages.js";
import { readFile } from "node:fs/promises";

const served = servedPage();

const little = fixture("little-pickup.musicxml");
const notAScore = fixture("not-a-score.musicxml");

// The dots of a tempo map as the page draws them, in quarter bpm.
function quarterDots(view, records) {
  return records
    .map((record, order) => ({ tick: view.starts[record.measure - 1] + record.position, bpm: view.bpmOf(record.value, { noteValue: 2, dotted: false }), order }))
    .sort((a, b) => a.tick - b.tick || a.order - b.order)
    .map(({ tick, bpm }) => ({ tick, bpm: Number(bpm.toFixed(4)) }));
}

// The adapter's own refusal of a file, as Node's adapter gives it, in the
// page's words.
async function adapterRefusal(file) {
  try {
    adapterOpen(new Uint8Array(await readFile(file)), basename(file));
  } catch (error) {
    if (isRefusal(error)) return pageMessage(error);
    throw error;
  }
  throw new Error(`${file} opens`);
}

const faults = [
  {
    name: "a fractional beat is a beat: from beat 2.5 ramps as the command's beat2.5",
    async run({ page }, view) {
      await openScore(page, little);
      assert.equal(await page.$eval("#from-beat", (input) => input.step), "any");
      const choices = { from: [2, 2.5], to: [4, "end"], start: [2, false, 60], stop: [2, false, 120], after: 1 };
      await setChoices(page, choices);
      assert.equal(await text(page, "#preview-note"), "");
      assert.equal(await page.$eval("#from-beat", (input) => input.validity.valid), true);
      const expected = await view.ramp(choices);
      assert.deepEqual(await plotDots(page, "after"), quarterDots(view, expected.tempo));
    },
  },
  {
    name: "the note never goes stale: an unreadable region is said at once, and the plot follows the next valid state",
    async run({ page }, view) {
      await openScore(page, little);
      await setChoices(page, { start: [2, false, 100], stop: [2, false, 100] });
      assert.match(await text(page, "#preview-note"), /Start tempo is the same as stop tempo/);
      await typeInto(page, "#from-beat", "");
      await setChoices(page, { start: [2, false, 84], stop: [2, false, 56] });
      const note = await text(page, "#preview-note");
      assert.match(note, /^No ramp to preview: Give the beat where the region starts in measure \S+ as a number/);
      const choices = { from: [2, 1], to: [4, "end"], start: [2, false, 84], stop: [2, false, 56], after: 1 };
      await setChoices(page, choices);
      assert.equal(await text(page, "#preview-note"), "");
      assert.deepEqual(await plotDots(page, "after"), quarterDots(view, (await view.ramp(choices)).tempo));
    },
  },
  {
    name: "unticking \"to its end\" fills the To beat with the measure's last beat, and Listen plays",
    async run({ page }, view) {
      await openScore(page, little);
      await setChoices(page, { from: [2, 1], to: [4, "end"] });
      await page.click("#to-end");
      await settle(page);
      assert.equal(await page.$eval("#to-beat", (input) => input.value), String(view.lastBeat(4)));
      assert.equal(await page.$eval("#to-beat", (input) => input.disabled), false);
      await page.click("#listen-before");
      assert.match(await text(page, "#status"), /^Playing /);
      await page.click("#stop-listening");
    },
  },
  {
    name: "malformed XML: the adapter's refusal in the page's words, with line and column, no browser error page",
    async run({ page }) {
      await openScore(page, notAScore);
      const message = await text(page, "#file-error");
      assert.ok(message.startsWith(`not-a-score.musicxml could not be opened: ${await adapterRefusal(notAScore)}`), message);
      assert.match(message, /line \d+/);
      assert.doesNotMatch(await page.evaluate(() => document.body.textContent), /This page contains the following errors/);
    },
  },
  {
    name: "90.5 bpm is refused as not a whole number: the adapter's refusal in the page's words",
    async run({ page }) {
      await openScore(page, little);
      await setChoices(page, { start: [2, false, 90.5], stop: [2, false, 60] });
      await page.click("#apply");
      let expected;
      try {
        rules.tempo({ noteValue: 2, dotted: false, bpm: 90.5 }, "start");
      } catch (error) {
        assert.equal(error.code, "not-a-number");
        expected = pageMessage(error);
      }
      assert.equal(await text(page, "#start-bpm-error"), expected);
      assert.equal(await focusedId(page), "start-bpm");
    },
  },
  {
    name: "Stop listening says so and gives the focus back to the Listen button that started it",
    async run({ page }) {
      await openScore(page, little);
      await page.click("#listen-after");
      assert.match(await text(page, "#status"), /^Playing /);
      await page.click("#stop-listening");
      assert.equal(await text(page, "#status"), "Stopped listening.");
      assert.equal(await focusedId(page), "listen-after");
      assert.equal(await shown(page, "#stop-listening"), false);
    },
  },
  {
    name: "after a bad file the chooser names no file and the page names the score still open",
    async run({ page }) {
      await openScore(page, little);
      assert.equal(await text(page, "#open-name"), "little-pickup.musicxml (Little Pickup)");
      await openScore(page, notAScore);
      assert.equal(await page.$eval("#file", (input) => input.value), "");
      assert.match(await text(page, "#file-error"), /little-pickup\.musicxml \(Little Pickup\) is still open\.$/);
      assert.equal(await text(page, "#open-name"), "little-pickup.musicxml (Little Pickup)");
    },
  },
  {
    name: "a first open proposes an accepted ramp, 25% slower than the tempo in force; the next visit keeps the last choices",
    async run({ page }, view) {
      await openScore(page, little);
      // The region's start is the score's start, where quarter = 90 holds.
      const inForce = Math.round(view.bpmOf(view.tempo[0].value, { noteValue: 2, dotted: false }));
      const bpms = await page.$$eval("#start-bpm, #stop-bpm", (inputs) => inputs.map((input) => Number(input.value)));
      assert.deepEqual(bpms, [inForce, Math.round(inForce * 0.75)]);
      assert.equal(await text(page, "#preview-note"), "");
      const choices = { start: [1, true, 90], stop: [3, false, 70], after: 0 };
      await setChoices(page, choices);
      await page.reload();
      await page.waitForSelector("body[data-ready]");
      await openScore(page, little);
      const kept = await page.evaluate(() => ({
        start: [Number(document.querySelector('input[name="startNote"]:checked').value), document.getElementById("start-dotted").checked, Number(document.getElementById("start-bpm").value)],
        stop: [Number(document.querySelector('input[name="stopNote"]:checked').value), document.getElementById("stop-dotted").checked, Number(document.getElementById("stop-bpm").value)],
        after: Number(document.querySelector('input[name="after"]:checked').value),
      }));
      assert.deepEqual(kept, choices);
    },
  },
  {
    name: "at 400 px wide the plot's labels are 11 px or more as drawn",
    async run({ page }) {
      await page.setViewport({ width: 400, height: 800 });
      await openScore(page, little);
      const sizes = await page.$$eval("svg.plot text", (texts) => texts.map((node) => parseFloat(getComputedStyle(node).fontSize) * node.getScreenCTM().a));
      assert.ok(sizes.length > 5);
      assert.ok(Math.min(...sizes) >= 11, `labels of ${Math.min(...sizes).toFixed(1)} px`);
      const width = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.ok(width[0] <= width[1], `the page is ${width[0]} px wide in a ${width[1]} px window`);
    },
  },
];

test("faults a new user met, mended", async (t) => {
  const view = await adapterView(little);
  for (const fault of faults) {
    await t.test(fault.name, async () => {
      const session = await openPage(served.chromium.browser, served.url);
      try {
        await fault.run(session, view);
        assert.deepEqual(session.problems, [], "errors in the page's console");
        assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
      } finally {
        await session.page.close();
      }
    });
  }
});
