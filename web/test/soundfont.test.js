// The score's instruments through the SoundFont synth, in Debian's
// chromium: two bars rendered on an OfflineAudioContext sound in each
// note's span, at the times the engine's tempo map gives, and are silent
// before; a louder dynamic is louder. The page itself asks only for its own
// files, the SoundFont among them, plays the simple sound while the
// SoundFont loads, and says so when it cannot load it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { build } from "esbuild";
import { copyFile, mkdtemp, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { openScore as adapterOpen, scoreInstruments, scoreNotes } from "ostrel-tempo";
import { openPage, openScore, servedPage, setChoices, strangeRequests, text } from "./page.js";
import { PAGE_FOLDER, adapterView, demoScores, fixture } from "./scores.js";
import { watchPage } from "./observer.js";
import { servePage } from "../serve.js";
import { SOUND_FONT_FILE, SYNTH_PROCESSOR_FILE } from "../src/sound/files.js";

const here = dirname(fileURLToPath(import.meta.url));
const TWO_BARS = fixture("violin-hi-hat.musicxml");
// The render starts this long before the first note.
const LEAD = 0.25;
// Onsets within this of the engine's time; sound above SOUNDING in a
// note's span; nothing above SILENT (-94 dB: a soft violin's bow passes it
// within 3 ms, a release long past stays below it) from QUIET_BEFORE until
// just before it.
const WITHIN = 0.01;
const SOUNDING = 0.01;
const SILENT = 2e-5;
const QUIET_BEFORE = 0.3;

// The fixture's notes as "listen" plays the two bars: the adapter's notes,
// timed by the test's own model of the engine's tempo map, each with its
// part and velocity.
async function twoBars() {
  const view = await adapterView(TWO_BARS);
  const timed = view.noteTimes(view.tempo, { from: [1, 1], to: [2, "end"] });
  const score = adapterOpen(await readFile(TWO_BARS), "violin-hi-hat.musicxml");
  const notes = scoreNotes(score).slice().sort((a, b) => a.start - b.start || a.pitch - b.pitch);
  assert.equal(timed.length, notes.length);
  const events = timed.map((note, i) => ({ ...note, part: notes[i].part, velocity: notes[i].velocity }));
  return { events, instruments: scoreInstruments(score) };
}

// The harness page, bundled, in a folder with the built page's policy, its
// synth processor and its SoundFont, served on 127.0.0.1.
async function harness() {
  const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-soundfont-"));
  await build({ entryPoints: [join(here, "soundfont-harness.js")], bundle: true, format: "iife", target: "es2020", outfile: join(folder, "harness.js"), logLevel: "warning" });
  for (const file of [SYNTH_PROCESSOR_FILE, SOUND_FONT_FILE]) await copyFile(join(PAGE_FOLDER, file), join(folder, file));
  const policy = /<meta http-equiv="Content-Security-Policy"[^>]*>/.exec(await readFile(join(PAGE_FOLDER, "index.html"), "utf8"))[0];
  await writeFile(join(folder, "index.html"), `<!doctype html><html><head><meta charset="utf-8">${policy}<link rel="icon" href="data:,"><title>harness</title></head><body><script src="harness.js"></script></body></html>\n`);
  return servePage(folder, 0);
}

// The first millisecond from `from` to `to` whose peak passes `level`, in
// seconds, or null.
function firstAbove(peaks, level, from, to) {
  for (let ms = Math.max(0, Math.floor(from * 1000)); ms < Math.min(peaks.length, to * 1000); ms += 1) if (peaks[ms] > level) return ms / 1000;
  return null;
}
const loudest = (peaks, from, to) => Math.max(0, ...peaks.slice(Math.max(0, Math.floor(from * 1000)), Math.ceil(to * 1000)));

// What a render must show of each note: sound in its span, at its time
// within WITHIN, and silence in the QUIET_BEFORE before it.
function judge(peaks, events) {
  const faults = [];
  for (const [i, event] of events.entries()) {
    const on = LEAD + event.time;
    const quiet = loudest(peaks, on - QUIET_BEFORE, on - WITHIN);
    if (quiet > SILENT) faults.push(`note ${i}: sound ${quiet.toFixed(4)} before it`);
    const onset = firstAbove(peaks, SILENT, on - QUIET_BEFORE, on + 0.1);
    if (onset === null || Math.abs(onset - on) > WITHIN) faults.push(`note ${i}: starts at ${onset} s, not ${on.toFixed(3)} s`);
    const inSpan = loudest(peaks, on + 0.005, on + event.duration);
    if (inSpan < SOUNDING) faults.push(`note ${i}: silent in its span (${inSpan.toFixed(4)})`);
  }
  return faults;
}

const served = servedPage();
let server;
let url;
before(async () => {
  ({ server, url } = await harness());
});
after(() => server?.close());

async function rendered(events, instruments) {
  const page = await served.chromium.browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
  try {
    await page.goto(url);
    await page.waitForSelector("body[data-ready]");
    const peaks = await page.evaluate((job) => window.soundFontHarness.render(job), { events, instruments, lead: LEAD });
    assert.deepEqual(problems, [], "errors in the harness page");
    return peaks;
  } finally {
    await page.close();
  }
}

test("two bars through the SoundFont synth, rendered offline in chromium", async (t) => {
  const { events, instruments } = await twoBars();
  assert.deepEqual(events.map((event) => [event.part, event.pitch]), [[0, 67], [1, 42], [1, 42], [0, 67]], "the fixture's violin and hi-hat");
  const peaks = await rendered(events, instruments);
  const rows = [
    { name: "each note sounds in its span, at the engine's time, and nothing well before it", events, faults: [] },
    // The same render judged against times a tempo of 125 would give: the
    // checks see a note out of place.
    {
      name: "a tempo 4 % off puts the notes out of their spans",
      events: events.map((event) => ({ ...event, time: event.time * 0.96 })),
      faults: (found) => found.some((fault) => /starts at/.test(fault)),
    },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const found = judge(peaks, row.events);
      if (typeof row.faults === "function") assert.ok(row.faults(found), `no fault found: ${found}`);
      else assert.deepEqual(found, row.faults);
    });
  }
  await t.test("the violin's forte is louder than its piano", () => {
    const [soft, loud] = events.filter((event) => event.part === 0);
    assert.ok(soft.velocity < loud.velocity, "the fixture's dynamics");
    // Over the same stretch of each: a longer bow stroke swells further.
    const span = Math.min(soft.duration, loud.duration);
    const level = (event) => loudest(peaks, LEAD + event.time, LEAD + event.time + span);
    assert.ok(level(loud) > 2 * level(soft), `forte ${level(loud)}, piano ${level(soft)}`);
  });
});

// The page's SoundFont requests as the server answers them: [status] in
// order, for each page file asked for.
function answers(server, file) {
  const seen = [];
  const listen = (request, response) => {
    if (new URL(request.url, "http://127.0.0.1").pathname === `/${file}`) response.on("finish", () => seen.push(response.statusCode));
  };
  server.on("request", listen);
  return { seen, done: () => server.off("request", listen) };
}

// Hears the page's playback with the score's instruments as it starts.
const hearInstruments = (page) =>
  page.evaluate(() => {
    const notice = window.ostrelTempo.notice;
    window.ostrelTempo.notice = (kind, detail) => {
      if (kind === "instruments") window.instrumentsPlaying = detail;
      notice(kind, detail);
    };
  });
const playsSoundFont = (page) => page.waitForFunction(() => window.instrumentsPlaying?.usesSoundFont() === true, { timeout: 30000 });

test("the page plays the score's instruments", async (t) => {
  const fugue = demoScores().then((files) => files.find((file) => file.endsWith("Fugue_1.musicxml")));
  const ritardando = { from: [3, 1], to: [6, "end"], start: [2, false, 84], stop: [2, false, 56], after: 2 };

  await t.test("by default, from the SoundFont once it has loaded, which then plays from the first note; the page asks for its own files alone", async () => {
    const session = await openPage(served.chromium.browser, served.url);
    const { page } = session;
    const soundFont = answers(served.server, SOUND_FONT_FILE);
    try {
      await openScore(page, await fugue);
      await setChoices(page, ritardando);
      assert.equal(await page.$eval("#listen-sound", (select) => select.value), "instruments");
      await hearInstruments(page);
      await page.click("#listen-after");
      assert.equal((await page.evaluate(() => window.ostrelTempo.lastPlayback)).voice, "instruments");
      await playsSoundFont(page);
      assert.match(await text(page, "#status"), /^Playing \d+ notes after the change/);
      await page.click("#stop-listening");
      await page.click("#listen-before");
      assert.equal(await page.evaluate(() => window.instrumentsPlaying.usesSoundFont()), true, "loaded once, it plays from the first note");
      await page.click("#stop-listening");
      assert.deepEqual(soundFont.seen, [200], "the SoundFont is fetched once");
      assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
      assert.deepEqual(session.problems, [], "errors in the page's console");
    } finally {
      soundFont.done();
      await page.close();
    }
  });

  // In the browser's own profile: a context of its own keeps its cache in
  // memory, too small for the SoundFont.
  await t.test("opened again, the page takes the SoundFont from the browser's cache", async () => {
    const page = await served.chromium.browser.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
    await watchPage(page);
    const soundFont = answers(served.server, SOUND_FONT_FILE);
    try {
      for (let visit = 0; visit < 2; visit += 1) {
        await (visit === 0 ? page.goto(served.url) : page.reload());
        await page.waitForSelector("body[data-ready]");
        await openScore(page, await fugue);
        await hearInstruments(page);
        await page.click("#listen-before");
        await playsSoundFont(page);
        await page.click("#stop-listening");
      }
      // A request the browser makes to ask whether the file changed is
      // answered 304, without the file; one it does not make is better.
      assert.equal(soundFont.seen[0], 200);
      assert.ok(soundFont.seen.slice(1).every((status) => status === 304), `answers ${soundFont.seen}`);
      assert.deepEqual(problems, [], "errors in the page's console");
    } finally {
      soundFont.done();
      await page.close();
    }
  });

  const rows = [
    {
      name: "the simple sound asks for no SoundFont",
      voice: "notes",
      requests: [],
      status: /^Playing \d+ notes before the change, measures 1 to 5, [\d.]+ s\.$/,
    },
    {
      name: "a SoundFont that cannot be loaded: the simple sound plays, and the page says why",
      voice: "instruments",
      soundFont: "missing.sf3",
      requests: ["missing.sf3"],
      status: /^Playing \d+ notes before the change, measures 1 to 5, [\d.]+ s\. The score's instruments could not be loaded \(missing\.sf3: HTTP 404\); the simple sound plays instead\.$/,
      problems: [/404/],
    },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const session = await openPage(served.chromium.browser, served.url);
      const { page } = session;
      try {
        if (row.soundFont) await page.evaluate((file) => (window.ostrelTempo.settings.soundFont = file), row.soundFont);
        await openScore(page, await fugue);
        await setChoices(page, { from: [3, 1], to: [3, "end"] });
        await page.select("#listen-sound", row.voice);
        await hearInstruments(page);
        await page.click("#listen-before");
        await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById("status").textContent), { timeout: 30000 }, row.status.source);
        const playing = await page.evaluate(() => ({ stats: window.ostrelTempo.player.stats(), soundFont: window.instrumentsPlaying?.usesSoundFont() ?? false }));
        assert.equal(playing.soundFont, false);
        assert.equal(playing.stats.playing, true, "it goes on playing");
        await page.click("#stop-listening");
        assert.deepEqual(strangeRequests(session.requests, served.url), row.requests.map((file) => new URL(file, served.url).href));
        assert.equal(session.problems.length, (row.problems ?? []).length, `errors in the page's console: ${session.problems}`);
        (row.problems ?? []).forEach((pattern, i) => assert.match(session.problems[i], pattern));
      } finally {
        await page.close();
      }
    });
  }
});
