// The page's HTML writes the tempo range and the after-action names into its
// controls; they must be the engine's (the generated constants, taken
// through the adapter). A change of the C++ that the page's HTML misses
// fails here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

import { AFTER_ACTION_NAMES, TEMPO_MAX_BPM, TEMPO_MIN_BPM } from "../../musicxml/src/engine-constants.js";

const html = readFileSync(new URL("../src/index.html", import.meta.url), "utf8");

function inputTag(id) {
  const tag = new RegExp(`<input id="${id}"[^>]*>`).exec(html);
  assert.ok(tag, `no input #${id}`);
  return tag[0];
}

function attribute(tag, name) {
  return new RegExp(`\\s${name}="([^"]*)"`).exec(tag)?.[1];
}

for (const id of ["start-bpm", "stop-bpm"])
  test(`#${id} takes the engine's tempo range`, () => {
    const tag = inputTag(id);
    assert.equal(attribute(tag, "min"), String(TEMPO_MIN_BPM));
    assert.equal(attribute(tag, "max"), String(TEMPO_MAX_BPM));
  });

test("the after-action buttons carry the dialog's names, in the engine's order", () => {
  const buttons = [...html.matchAll(/<label><input type="radio" name="after" value="(\d+)"[^>]*>\s*([^<]*)<\/label>/g)];
  assert.deepEqual(buttons.map((b) => [Number(b[1]), b[2].trim()]), AFTER_ACTION_NAMES.map((name, value) => [value, name]));
});
