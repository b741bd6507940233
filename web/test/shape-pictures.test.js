// The shapes' pictures in Node, drawn from the engine's own curves: one for
// every shape the engine has, each a ritardando from the top-left corner to
// the bottom-right, each unlike the others, and each showing what its words
// promise, checked by properties of the curve rather than by its formula.
import { test } from "node:test";
import assert from "node:assert/strict";
import { RAMP_SHAPE_NAMES } from "ostrel-tempo/constants";
import { PICTURE, SHAPE_WORDS, shapePoints } from "../src/form/shapes.js";
import { pictureCurve } from "./scores.js";

const { width, height, startValue, stopValue, steps } = PICTURE;
// A point is written to two decimals, the engine's values to a host tempo
// unit: a tempo read back from a picture is this near its curve's, as a
// share of the change.
const NEAR = 2e-3;
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) <= NEAR, `${what}: ${actual} ≠ ${expected}`);

const points = async (name) => shapePoints(await pictureCurve(name));
// How far the tempo has come, 0 to 1, at each point.
const shares = async (name) => (await points(name)).map(([, y]) => y / height);
// The tempo at each point, as a share of the start tempo.
const tempi = async (name) => (await shares(name)).map((share) => (startValue - (startValue - stopValue) * share) / startValue);
const inner = (values) => values.slice(1, -1);

test("the page words every shape of the engine, and no other", () => {
  assert.deepEqual(Object.keys(SHAPE_WORDS).sort(), [...RAMP_SHAPE_NAMES].sort());
  for (const name of RAMP_SHAPE_NAMES) assert.ok(SHAPE_WORDS[name].length > 0, `${name} has words`);
});

test("each picture falls from the top-left corner to the bottom-right, evenly across", async (t) => {
  for (const name of RAMP_SHAPE_NAMES) {
    await t.test(name, async () => {
      const drawn = await points(name);
      assert.equal(drawn.length, steps + 1, "a point for each of the engine's values");
      assert.deepEqual(drawn[0], [0, 0], "starts at the top-left");
      assert.deepEqual(drawn.at(-1), [width, height], "ends at the bottom-right");
      drawn.slice(1).forEach(([x, y], i) => {
        near(x - drawn[i][0], width / steps, `point ${i + 1}'s step across`);
        assert.ok(y >= drawn[i][1], `point ${i + 1} goes up: a ritardando never speeds up`);
        assert.ok(y >= 0 && y <= height, `point ${i + 1} inside the picture`);
      });
    });
  }
});

test("no two shapes have the same picture", async () => {
  for (const [i, one] of RAMP_SHAPE_NAMES.entries()) {
    for (const other of RAMP_SHAPE_NAMES.slice(i + 1)) {
      assert.notDeepEqual(await points(one), await points(other), `${one} and ${other}`);
    }
  }
});

// Each shape's picture keeps what its words say of it.
const properties = [
  {
    name: "linear is the straight line",
    check: async () => (await shares("linear")).forEach((share, i) => near(share, i / steps, `point ${i}`)),
  },
  {
    name: "exponential keeps equal tempo ratios over equal distances",
    check: async () => {
      const values = await tempi("exponential");
      const ratio = (stopValue / startValue) ** (1 / steps);
      values.slice(1).forEach((value, i) => assert.ok(Math.abs(value / values[i] - ratio) <= 2 * NEAR, `step ${i + 1}'s ratio`));
    },
  },
  {
    name: "ease-in starts gently, behind the straight line",
    check: async () => inner(await shares("ease-in")).forEach((share, i) => assert.ok(share < (i + 1) / steps, `point ${i + 1}`)),
  },
  {
    name: "ease-out comes at once, ahead of the straight line",
    check: async () => inner(await shares("ease-out")).forEach((share, i) => assert.ok(share > (i + 1) / steps, `point ${i + 1}`)),
  },
  {
    name: "ease-out is ease-in turned half a turn about the centre",
    check: async () => {
      const easeIn = await shares("ease-in");
      (await shares("ease-out")).forEach((share, i) => near(share, 1 - easeIn[steps - i], `point ${i}`));
    },
  },
  {
    name: "ease-in-out is gentle at both ends, through the centre, the same turned half a turn",
    check: async () => {
      const values = await shares("ease-in-out");
      near(values[steps / 2], 0.5, "the middle");
      values.forEach((share, i) => near(share, 1 - values[steps - i], `point ${i}`));
      assert.ok(values[1] < 1 / steps / 2 && 1 - values[steps - 1] < 1 / steps / 2, "gentler than the straight line at both ends");
    },
  },
  {
    name: "the runners' curves hold the tempo, then slow into the end, runner3 the longer",
    check: async () => {
      const runner2 = await shares("runner2");
      const runner3 = await shares("runner3");
      inner(runner2).forEach((share, i) => assert.ok(share < (i + 1) / steps, `runner2's point ${i + 1} behind the straight line`));
      inner(runner3).forEach((share, i) => assert.ok(share < runner2[i + 1], `runner3's point ${i + 1} behind runner2's`));
      const lastStep = (values) => values[steps] - values[steps - 1];
      assert.ok(lastStep(runner3) > lastStep(runner2) && lastStep(runner2) > 1 / steps, "the most of the slowing comes at the end");
    },
  },
];

test("each picture shows what its words say", async (t) => {
  for (const property of properties) await t.test(property.name, property.check);
});
