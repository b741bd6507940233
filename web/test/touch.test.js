// The region chosen by touch on a phone's screen, in Debian's chromium at
// 390 × 844 with touch events: taps, a long press, the region's handle
// tapped or dragged; a swipe scrolls and chooses nothing; the hint speaks
// of taps; the music drawn at a size to read, scrolling sideways.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { openScore, servedPage, settle, text, withCheckedPage } from "./page.js";
import { adapterView, demoScores } from "./scores.js";
import { fields, measureId, waitForDrawing } from "./music.js";

const served = servedPage();
const PHONE = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

// A page on the phone's screen with `file` drawn, and a finger on it.
function withPhone(file, work) {
  return withCheckedPage(served, async ({ page }) => {
    await openScore(page, file);
    await waitForDrawing(page);
    await work({ page, finger: finger(page, await page.createCDPSession()) });
  }, { viewport: PHONE });
}

const choicesMade = (page) => page.evaluate(() => window.ostrelTempo.music.choices ?? 0);

// Waits for the choice a gesture made, and the redraw after it.
async function chosen(page, before) {
  await page.waitForFunction((count) => (window.ostrelTempo.music.choices ?? 0) > count, { timeout: 10000 }, before);
  await settle(page);
}

// A point of measure `index`, off its notes, brought into the music's view:
// where a finger lands on that measure alone.
async function measurePoint(page, index, { nearLeft = false } = {}) {
  const id = await measureId(page, index);
  const point = await page.evaluate((wanted, left) => {
    const measure = document.querySelector(`g.measure[id="${wanted}"]`);
    const area = measure.querySelector("rect.hit");
    area.scrollIntoView({ block: "center", inline: left ? "start" : "center" });
    const box = area.getBoundingClientRect();
    const view = document.getElementById("music-pages").getBoundingClientRect();
    const steps = left ? [2, 3, 4, 5, 6] : [10, 8, 12, 6, 14, 4, 16];
    for (const i of steps) {
      for (let j = 2; j < 20; j += 1) {
        const x = box.left + (box.width * i) / 20;
        const y = box.top + (box.height * j) / 20;
        if (x < view.left || x > view.right || y < view.top || y > view.bottom) continue;
        const at = document.elementFromPoint(x, y);
        if (at && measure.contains(at) && !at.closest("g.note, g.rest, g.chord, g.mRest")) return { x, y };
      }
    }
    return null;
  }, id, nearLeft);
  if (!point) throw new Error(`nowhere to touch measure ${index}`);
  return point;
}

// The centre of the region's handle on the screen, or null when it is hidden.
const handlePoint = (page) =>
  page.evaluate(() => {
    const handle = document.querySelector(".region-handle");
    if (!handle || handle.hidden) return null;
    const box = handle.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });

// A finger on the screen, by the browser's own touch events.
function finger(page, cdp) {
  const touch = (type, point) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
  const moveAlong = async (from, to, steps = 8) => {
    for (let i = 1; i <= steps; i += 1) await touch("touchMove", { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps });
  };
  return {
    async tap(point) {
      const before = await choicesMade(page);
      await touch("touchStart", point);
      await touch("touchEnd");
      await chosen(page, before);
    },
    // A tap that chooses nothing by itself (the handle's).
    async tapOnly(point) {
      await touch("touchStart", point);
      await touch("touchEnd");
      await settle(page);
    },
    // Held until the page has chosen, then lifted, or dragged on first.
    async longPress(point, ...dragTo) {
      const before = await choicesMade(page);
      await touch("touchStart", point);
      await chosen(page, before);
      let at = point;
      for (const next of dragTo) {
        await moveAlong(at, next);
        at = next;
      }
      await touch("touchEnd");
      await settle(page);
    },
    // Dragged to `to` and held there until then() gives where to move on
    // to, then lifted there.
    async hold(from, to, then) {
      await touch("touchStart", from);
      await moveAlong(from, to);
      const next = await then();
      await moveAlong(to, next, 2);
      await touch("touchEnd");
      await settle(page);
    },
    async drag(from, to) {
      await touch("touchStart", from);
      await moveAlong(from, to);
      await touch("touchEnd");
      await settle(page);
    },
  };
}

test("on a phone, a region of three measures is chosen by touch; the hint fits the pointer", async (t) => {
  // Brassed_Up's measures 6 to 8 share a system, narrow enough that a
  // finger reaches from the start of 6 to 8 without scrolling.
  const brassed = (await demoScores()).find((file) => basename(file) === "Brassed_Up.musicxml");
  const view = await adapterView(brassed);
  const [first, last] = [6, 8];
  const label = (index) => view.measures[index - 1].label;

  const ways = [
    {
      name: "a tap on the first measure, a tap on the region's handle, a tap on the last",
      async choose(page, finger) {
        await finger.tap(await measurePoint(page, first));
        await finger.tapOnly(await handlePoint(page));
        assert.ok(await page.$eval(".region-handle", (handle) => handle.classList.contains("armed")), "the handle shows it was tapped");
        await finger.tap(await measurePoint(page, last));
      },
    },
    {
      name: "a tap on the first measure, a long press on the last",
      async choose(page, finger) {
        await finger.tap(await measurePoint(page, first));
        await finger.longPress(await measurePoint(page, last));
      },
    },
    {
      name: "a tap on the first measure, its handle dragged to the last",
      async choose(page, finger) {
        await finger.tap(await measurePoint(page, first));
        // The handle near the left of the view, so the next two measures
        // follow it on the screen.
        await page.evaluate(() => document.querySelector(".region-handle").scrollIntoView({ block: "center", inline: "start" }));
        const from = await handlePoint(page);
        const to = await page.evaluate((wanted) => {
          const box = document.querySelector(`g.measure[id="${wanted}"] rect.hit`).getBoundingClientRect();
          return { x: box.left + 12, y: box.top + box.height / 2 };
        }, await measureId(page, last));
        assert.ok(to.x < (await page.evaluate(() => document.getElementById("music-pages").getBoundingClientRect().right)), `measure ${last} is in view`);
        await finger.drag(from, to);
      },
    },
    {
      name: "a long press on the first measure, dragged on to the last",
      async choose(page, finger) {
        const from = await measurePoint(page, first, { nearLeft: true });
        const to = await page.evaluate((wanted) => {
          const box = document.querySelector(`g.measure[id="${wanted}"] rect.hit`).getBoundingClientRect();
          return { x: box.left + 12, y: box.top + box.height / 2 };
        }, await measureId(page, last));
        await finger.longPress(from, to);
      },
    },
  ];
  for (const way of ways) {
    await t.test(way.name, async () => {
      await withPhone(brassed, async ({ page, finger }) => {
        await way.choose(page, finger);
        assert.deepEqual(await fields(page), [first, "1", last, "end"]);
        assert.equal(await text(page, "#music-selected"), `Selected from measure ${label(first)} to the end of measure ${label(last)}.`);
        assert.deepEqual(await page.$$eval("rect.selected", (rects) => rects.map((rect) => Number(rect.dataset.measure))), [first, first + 1, last], "the three measures shaded");
        const handle = await handlePoint(page);
        const end = await page.evaluate((wanted) => document.querySelector(`g.measure[id="${wanted}"] rect.selected`).getBoundingClientRect().right, await measureId(page, last));
        assert.ok(handle && Math.abs(handle.x - end) <= 1, "the handle sits at the region's new end");
      });
    });
  }

  await t.test("the handle held at the music's edge scrolls it, and goes on to a measure out of view at first", async () => {
    // Measures 6 to 8 of that system are wider than the screen.
    const [start, beyond] = [5, 9];
    await withPhone(brassed, async ({ page, finger }) => {
      await finger.tap(await measurePoint(page, start));
      await page.evaluate(() => document.querySelector(".region-handle").scrollIntoView({ block: "center", inline: "start" }));
      const from = await handlePoint(page);
      const id = await measureId(page, beyond);
      const inView = (margin) => page.evaluate((wanted, edge) => {
        const box = document.querySelector(`g.measure[id="${wanted}"] rect.hit`).getBoundingClientRect();
        return box.left + 12 < document.getElementById("music-pages").getBoundingClientRect().right - edge;
      }, id, margin);
      assert.equal(await inView(0), false, `measure ${beyond} is out of view at first`);
      const edge = await page.$eval("#music-pages", (pages) => pages.getBoundingClientRect().right - 8);
      await finger.hold(from, { x: edge, y: from.y }, async () => {
        await page.waitForFunction((wanted) => {
          const box = document.querySelector(`g.measure[id="${wanted}"] rect.hit`).getBoundingClientRect();
          return box.left + 12 < document.getElementById("music-pages").getBoundingClientRect().right - 40;
        }, { timeout: 10000 }, id);
        return page.evaluate((wanted) => {
          const box = document.querySelector(`g.measure[id="${wanted}"] rect.hit`).getBoundingClientRect();
          return { x: box.left + 12, y: box.top + box.height / 2 };
        }, id);
      });
      assert.deepEqual(await fields(page), [start, "1", beyond, "end"]);
      assert.deepEqual(await page.$$eval("rect.selected", (rects) => rects.map((rect) => Number(rect.dataset.measure))), [5, 6, 7, 8, 9]);
    });
  });

  await t.test("a swipe across the music scrolls it and chooses nothing", async () => {
    await withPhone(brassed, async ({ page, finger }) => {
      const from = await measurePoint(page, first);
      const scrolled = () => page.$eval("#music-pages", (pages) => pages.scrollLeft);
      const before = await scrolled();
      await finger.drag(from, { x: from.x - 200, y: from.y });
      await page.waitForFunction((at) => document.getElementById("music-pages").scrollLeft > at, { timeout: 5000 }, before);
      assert.equal(await page.evaluate(() => window.ostrelTempo.music.choices ?? 0), 0, "no choice made");
      assert.equal(await page.$$eval("rect.selected", (rects) => rects.length), 0, "nothing shaded");
      assert.equal(await handlePoint(page), null, "no handle");
    });
  });

  // The hint for the screen's main pointer, in the status line and the
  // music's label.
  const hints = [
    { name: "a phone's: taps and long presses, never a click", viewport: PHONE, says: [/Tap a measure/, /long-press/], never: /click/i },
    { name: "a mouse's: clicks and shift-clicks, never a tap", viewport: { width: 1400, height: 900 }, says: [/Click a measure/, /shift-click/], never: /tap|long-press/i },
  ];
  for (const row of hints) {
    await t.test(`the hint is ${row.name}`, async () => {
      await withCheckedPage(served, async ({ page }) => {
        await openScore(page, brassed);
        await waitForDrawing(page);
        const label = await page.$eval("#music-pages", (pages) => pages.getAttribute("aria-label"));
        const status = await text(page, "#music-status");
        for (const [what, words] of [["the music's label", label], ["the status line", status]]) {
          for (const said of row.says) assert.match(words, said, what);
          assert.doesNotMatch(words, row.never, what);
        }
      }, { viewport: row.viewport });
    });
  }

  await t.test("the music is drawn at a size to read and hit, scrolling sideways within its box, not the page", async () => {
    await withPhone(brassed, async ({ page }) => {
      const sizes = await page.evaluate(() => {
        const pages = document.getElementById("music-pages");
        const measure = pages.querySelector("g.measure");
        const lines = [...measure.querySelector("g.staff").querySelectorAll(":scope > path")].map((line) => line.getBoundingClientRect().top);
        const numbers = [...pages.querySelectorAll("g.mNum text")].map((number) => number.getBoundingClientRect().height).filter((height) => height > 0);
        return {
          staff: Math.max(...lines) - Math.min(...lines),
          number: Math.min(...numbers),
          measure: measure.querySelector("rect.hit").getBoundingClientRect().width,
          scrollable: pages.scrollWidth > pages.clientWidth,
          page: document.documentElement.scrollWidth,
        };
      });
      assert.ok(sizes.staff >= 24, `a staff is ${sizes.staff} px high`);
      assert.ok(sizes.number >= 10, `a measure number is ${sizes.number} px high`);
      assert.ok(sizes.measure >= 60, `the first measure is ${sizes.measure} px wide`);
      assert.ok(sizes.scrollable, "the music scrolls sideways");
      assert.ok(sizes.page <= PHONE.width, `the page itself is ${sizes.page} px wide`);
    });
  });
});
