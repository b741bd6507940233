// The page's steps, apart from the page: undo and redo over a history, and
// the name a download gets from the steps done.
import { test } from "node:test";
import assert from "node:assert/strict";
import { addStep, canRedo, canUndo, currentScore, downloadName, midiName, redo, startHistory, stepText, stepsOf, undo } from "../src/edit/steps.js";

const rit = { kind: "ramp", slower: true, from: "5", to: "7" };
const accel = { kind: "ramp", slower: false, from: "9", to: "9" };

test("undo and redo walk the steps; a new step drops the undone ones", () => {
  let history = startHistory("opened");
  assert.equal(canUndo(history), false);
  assert.equal(undo(history), history, "nothing to undo changes nothing");
  history = addStep(addStep(history, "one", rit), "two", accel);
  assert.equal(currentScore(history), "two");
  history = undo(undo(history));
  assert.equal(currentScore(history), "opened");
  assert.equal(canRedo(history), true);
  assert.deepEqual(stepsOf(history).map((step) => step.done), [false, false]);
  history = redo(history);
  assert.equal(currentScore(history), "one");
  history = addStep(history, "three", accel);
  assert.deepEqual(stepsOf(history).map((step) => [step.what, step.done]), [[rit, true], [accel, true]]);
  assert.equal(canRedo(history), false);
  assert.equal(redo(history), history);
});

test("a download's name says what the steps did, in the format the file came in", async (t) => {
  const after = (...steps) => steps.reduce((history, what, i) => addStep(history, i, what), startHistory("opened"));
  const rows = [
    ["Fugue_1.musicxml", after(rit), "Fugue_1-rit-m5-7.musicxml"],
    ["score.xml", after(accel), "score-accel-m9.xml"],
    ["Reunion.mxl", after({ kind: "removal", from: "1", to: "4" }), "Reunion-no-tempo-m1-4.mxl"],
    ["my.score.v2.mxl", after({ kind: "realize", count: 12 }), "my.score.v2-written-tempo.mxl"],
    ["noextension", after(rit), "noextension-rit-m5-7.musicxml"],
    ["Fugue_1.musicxml", after(rit, accel), "Fugue_1-tempo.musicxml"],
    ["Odd.musicxml", after({ kind: "ramp", slower: true, from: "12a", to: "x/1" }), "Odd-rit-m12a-x1.musicxml"],
    ["Fugue_1.musicxml", undo(after(rit)), null],
    ["Fugue_1.musicxml", undo(after(rit, accel)), "Fugue_1-rit-m5-7.musicxml"],
  ];
  for (const [name, history, expected] of rows) await t.test(`${name} after ${history.at} step(s): ${expected}`, () => assert.equal(downloadName(name, history), expected));
});

test("the MIDI file is named as the score's download, as a .mid", async (t) => {
  const rows = [
    ["Fugue_1.musicxml", addStep(startHistory(0), 1, rit), "Fugue_1-rit-m5-7.mid"],
    ["Reunion.mxl", startHistory(0), "Reunion.mid"],
    ["noextension", startHistory(0), "noextension.mid"],
  ];
  for (const [name, history, expected] of rows) await t.test(expected, () => assert.equal(midiName(name, history), expected));
});

test("each step in a musician's words", () => {
  assert.deepEqual(
    [rit, accel, { kind: "removal", from: "1", to: "1" }, { kind: "realize", count: 3 }].map(stepText),
    ["Ritardando over measures 5 to 7", "Accelerando over measure 9", "Tempo removed from measure 1", "Every written change made to play (3 tempo changes)"],
  );
});
