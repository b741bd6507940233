// "Listen" in Debian's chromium: the notes it schedules are the adapter's
// notes timed by the engine's tempo map, in the ramp's shape chosen, as the
// test works them out in Node; a long passage keeps few audio nodes alive;
// the sounding measure is reported; Stop stops.
import { test } from "node:test";
import assert from "node:assert/strict";
import { basename } from "node:path";
import { openPage, openScore, servedPage, setChoices } from "./page.js";
import { adapterView, demoScores } from "./scores.js";
import { RAMP_SHAPE_NAMES } from "ostrel-tempo/constants";

const served = servedPage();

const MOST_LIVE_NODES = 300;
const MS = 1e-3;

async function withPage(work) {
  const session = await openPage(served.chromium.browser, served.url);
  try {
    await work(session.page);
    assert.deepEqual(session.problems, [], "errors in the page's console");
  } finally {
    await session.page.close();
  }
}

function assertNotes(played, model) {
  assert.equal(played.length, model.length, "as many notes as the adapter reads in those measures");
  played.forEach((event, i) => {
    const expected = model[i];
    assert.deepEqual([event.pitch, event.measure], [expected.pitch, expected.measure], `note ${i}`);
    assert.ok(Math.abs(event.time - expected.time) < MS, `note ${i} at ${event.time} s, not ${expected.time} s`);
    assert.ok(Math.abs(event.duration - expected.duration) < MS, `note ${i} lasts ${event.duration} s, not ${expected.duration} s`);
  });
}

test("listen in chromium", async (t) => {
  const scores = await demoScores();
  const fugue = scores.find((file) => basename(file) === "Fugue_1.musicxml");
  const fugueView = await adapterView(fugue);
  const ritardando = { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 2 };
  const straight = async () => (await fugueView.ramp(ritardando)).tempo;
  const rows = [
    { name: "Fugue_1 before the ritardando: the score's tempo", which: "before", choices: ritardando, map: () => fugueView.tempo },
    { name: "Fugue_1 after it: the ramp's tempo", which: "after", choices: ritardando, map: straight },
    // Each other shape plays its own tempo, which the straight line's would
    // time apart.
    ...RAMP_SHAPE_NAMES.filter((shape) => shape !== "linear").map((shape) => ({
      name: `Fugue_1 after it in the ${shape} shape: that shape's tempo, not the straight line's`,
      which: "after",
      choices: { ...ritardando, shape },
      map: async () => (await fugueView.ramp({ ...ritardando, shape })).tempo,
      unlike: straight,
    })),
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      await withPage(async (page) => {
        await openScore(page, fugue);
        await setChoices(page, row.choices);
        await page.click(`#listen-${row.which}`);
        const played = await page.evaluate(() => window.ostrelTempo.lastPlayback);
        assert.equal(played.which, row.which);
        assert.equal(played.sound, "notes");
        const model = fugueView.noteTimes(await row.map(), row.choices);
        assert.ok(model.length > 20);
        if (row.unlike) {
          const other = fugueView.noteTimes(await row.unlike(), row.choices);
          assert.ok(model.some((note, i) => Math.abs(note.time - other[i].time) > 10 * MS), "the shape times the notes apart from the straight line");
        }
        assertNotes(played.events, model);
        await page.click("#stop-listening");
      });
    });
  }

  await t.test("a long passage: few nodes at once, the sounding measure reported, and Stop stops", async () => {
    const counted = await Promise.all(scores.map(async (file) => ({ file, view: await adapterView(file) })));
    const { file, view } = counted.map((entry) => ({ ...entry, notes: entry.view.noteCount() })).sort((a, b) => b.notes - a.notes)[0];
    const last = view.measures.length;
    await withPage(async (page) => {
      await openScore(page, file);
      await setChoices(page, { from: [1, 1], to: [last, "end"] });
      await page.evaluate(() => {
        window.heardMeasures = [];
        document.addEventListener("ostrel-sounding", (event) => window.heardMeasures.push(event.detail.measure));
      });
      await page.click("#listen-before");
      const played = await page.evaluate(() => window.ostrelTempo.lastPlayback);
      assertNotes(played.events, view.noteTimes(view.tempo, { from: [1, 1], to: [last, "end"] }));
      assert.ok(played.events.length > 500, `${played.events.length} notes`);
      await page.waitForFunction(() => window.ostrelTempo.player.stats().scheduled >= 30 && window.heardMeasures.length >= 1, { timeout: 20000 });
      const playing = await page.evaluate(() => window.ostrelTempo.player.stats());
      assert.ok(playing.scheduled < played.events.length, "the notes are scheduled as they come, not all at once");
      assert.ok(playing.mostLiveNodes > 0 && playing.mostLiveNodes < MOST_LIVE_NODES, `${playing.mostLiveNodes} nodes at once`);
      assert.equal(await page.evaluate(() => window.heardMeasures[0]), 1, "the first measure is reported first");
      await page.click("#stop-listening");
      const stopped = await page.evaluate(() => window.ostrelTempo.player.stats());
      assert.equal(stopped.playing, false);
      assert.equal(stopped.liveNodes, 0);
      await page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
      assert.equal((await page.evaluate(() => window.ostrelTempo.player.stats())).scheduled, stopped.scheduled, "nothing is scheduled after Stop");
      assert.equal(await page.evaluate(() => document.getElementById("status").textContent), "Stopped listening.");
    });
  });
});
