// The note of a metronome mark, drawn by Verovio's text font served as a
// file of the page, in Debian's chromium: the font loads under the page's
// policy, the mark's note is drawn with it rather than a fallback's empty
// box, and nothing is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { TEXT_FONT } from "../font.js";
import { openScore, servedPage, withCheckedPage } from "./page.js";
import { demoScores, fixture } from "./scores.js";
import { waitForDrawing } from "./music.js";

const served = servedPage();

// What the page shows of the first metronome mark's note, once its font
// has settled: the tspan Verovio wrote, the face's status, and the note's
// advance at 100 px in the mark's font and in the fallback alone.
function drawnNote(page, family) {
  return page.evaluate(async (name) => {
    const note = [...document.querySelectorAll("#music-pages g.tempo tspan[font-family]")].find((tspan) => tspan.textContent.includes("\uECA5"));
    await document.fonts.ready;
    const faces = [...document.fonts].filter((face) => face.family.replace(/"/g, "") === name).map((face) => face.status);
    const context = document.createElement("canvas").getContext("2d");
    const advance = (font) => {
      context.font = font;
      return context.measureText("\uECA5").width;
    };
    return {
      family: note?.getAttribute("font-family") ?? null,
      faces,
      advance: advance(`100px "${name}", serif`),
      fallback: advance("100px serif"),
      violations: window.policyViolations,
    };
  }, family);
}

test("the note of a metronome mark is drawn by the page's own text font", async (t) => {
  const reunion = (await demoScores()).find((file) => basename(file) === "Reunion.musicxml");
  // Each score opens with a metronome mark: Reunion's "Andante con moto
  // (quarter = 120)", and a fixture's.
  const scores = [reunion, fixture("little-pickup.musicxml")];
  for (const file of scores) {
    await t.test(`${basename(file)}: the mark's note in ${TEXT_FONT.family}, loaded from ${TEXT_FONT.file}, no policy refused`, async () => {
      const prepare = (page) =>
        page.evaluateOnNewDocument(() => {
          window.policyViolations = [];
          document.addEventListener("securitypolicyviolation", (event) => window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
        });
      await withCheckedPage(served, async ({ page, requests }) => {
        await openScore(page, file);
        await waitForDrawing(page);
        const hasMark = await page.$$eval("#music-pages g.tempo tspan", (spans) => spans.some((span) => span.textContent.includes("\uECA5")));
        assert.ok(hasMark, "the first page draws a metronome mark's note");
        await page.waitForFunction((name) => [...document.fonts].some((face) => face.family.replace(/"/g, "") === name && face.status !== "loading" && face.status !== "unloaded"), { timeout: 10000 }, TEXT_FONT.family);
        const note = await drawnNote(page, TEXT_FONT.family);
        assert.equal(note.family, TEXT_FONT.family, "Verovio names the font");
        assert.deepEqual(note.faces, ["loaded"], "the page's face of it loaded");
        assert.ok(Math.abs(note.advance - note.fallback) > 1, `the note's advance, ${note.advance}, is the font's, not the fallback's ${note.fallback}`);
        assert.deepEqual(note.violations, [], "nothing refused by the page's policy");
        assert.ok(requests.includes(new URL(TEXT_FONT.file, served.url).href), "the font was asked of the page's own files");
      }, { prepare });
    });
  }
});
