// The page's controls take the tempo range, the after-action names and the
// shapes' words from the engine's generated constants, and its HTML holds
// no copy of them: a change of the C++ shows in the page, and a copy that
// would miss it fails here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

import { AFTER_ACTION_NAMES, RAMP_SHAPE_NAMES, RAMP_SHAPE_WORDS, TEMPO_MAX_BPM, TEMPO_MIN_BPM } from "ostrel-tempo/constants";
import { openPage, servedPage } from "./page.js";

const html = readFileSync(new URL("../src/index.html", import.meta.url), "utf8");
const served = servedPage();

test("the page's HTML restates none of the engine's values", () => {
  for (const name of AFTER_ACTION_NAMES) assert.ok(!html.includes(name), `"${name}" is written in the HTML`);
  for (const words of RAMP_SHAPE_WORDS) assert.ok(!html.includes(words), `"${words}" is written in the HTML`);
  assert.doesNotMatch(html, new RegExp(`\\b(min|max)="(${TEMPO_MIN_BPM}|${TEMPO_MAX_BPM})"`));
});

test("the page in chromium", async (t) => {
  await t.test("its controls carry the engine's range, after-actions and shapes' words", async () => {
    const { page } = await openPage(served.chromium.browser, served.url);
    const shown = await page.evaluate(() => ({
      ranges: ["start-bpm", "stop-bpm"].map((id) => [document.getElementById(id).min, document.getElementById(id).max]),
      afters: [...document.querySelectorAll('input[name="after"]')].map((input) => [Number(input.value), input.parentElement.textContent.trim(), input.checked]),
      shapes: [...document.querySelectorAll('input[name="shape"]')].map((input) => [input.value, document.getElementById(input.getAttribute("aria-describedby"))?.textContent]),
    }));
    assert.deepEqual(shown.ranges, [[String(TEMPO_MIN_BPM), String(TEMPO_MAX_BPM)], [String(TEMPO_MIN_BPM), String(TEMPO_MAX_BPM)]]);
    // The dialog's own default: the stop tempo again after the region.
    assert.deepEqual(shown.afters, AFTER_ACTION_NAMES.map((name, value) => [value, name, value === 1]));
    assert.deepEqual(shown.shapes, RAMP_SHAPE_NAMES.map((name, i) => [name, RAMP_SHAPE_WORDS[i]]));
    await page.close();
  });
});
