// Measures, in the page in chromium, listening with the score's instruments:
// the time from the first "Listen" to the first note the SoundFont plays,
// with the SoundFont's first load (a fresh browser profile) and then from
// the browser's cache (the page opened again); and the audio dropouts
// (AudioContext.playbackStats' underruns) while the SoundFont plays a
// stretch of the score.
//
//   node web/bench-listen.js SCORE [--runs N] [--seconds S]
//
// S seconds of music are heard (60 unless told), from the score's start.
import { stat } from "node:fs/promises";
import { basename } from "node:path";
import { parseArgs } from "node:util";
import { launchBrowser } from "./test/browser.js";
import { watchPage } from "./test/observer.js";
import { openScore, setChoices } from "./test/page.js";
import { PAGE_FOLDER } from "./test/scores.js";
import { servePage } from "./serve.js";
import { LEAD_IN } from "./src/sound/player.js";

const USAGE = "usage: node web/bench-listen.js SCORE [--runs N] [--seconds S]";
let parsed;
try {
  parsed = parseArgs({ options: { runs: { type: "string", default: "3" }, seconds: { type: "string", default: "60" } }, allowPositionals: true });
} catch (error) {
  console.error(`${error.message}\n${USAGE}`);
  process.exit(2);
}
const [score] = parsed.positionals;
const runs = Number(parsed.values.runs);
const seconds = Number(parsed.values.seconds);
if (!score || !(runs >= 1) || !(seconds > 0)) {
  console.error(USAGE);
  process.exit(2);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Installed before the page's script: keeps each AudioContext the page
// makes, and, once the page hands its observer the playback with the
// instruments, times the first note that goes to the SoundFont.
function listenProbe() {
  window.listenProbe = { contexts: [], clicked: null, scheduled: null, ready: null, first: null };
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      window.listenProbe.contexts.push(this);
    }
  };
}

function hookInstruments() {
  const probe = window.listenProbe;
  const notice = window.ostrelTempo.notice;
  window.ostrelTempo.notice = (kind, detail) => {
    if (kind === "playback") probe.scheduled = performance.now();
    if (kind === "instruments" && detail) {
      const sound = detail.sound;
      detail.sound = (event, when) => {
        const made = sound(event, when);
        if (detail.usesSoundFont() && probe.first === null) probe.first = { wall: performance.now(), time: event.time };
        return made;
      };
      const watch = () => {
        if (detail.usesSoundFont()) probe.ready = performance.now();
        else setTimeout(watch, 1);
      };
      watch();
    }
    notice(kind, detail);
  };
}

const stats = () => {
  const context = window.listenProbe.contexts.at(-1);
  const { underrunEvents, underrunDuration, totalDuration } = context.playbackStats;
  return { underrunEvents, underrunDuration, totalDuration };
};

// One visit: the score opened, Listen from its start to its end with
// `voice`, timed to the first note through the SoundFont; then, a second
// on, `seconds` of the music.
async function visit(page, voice) {
  await openScore(page, score, 600000);
  const measures = await page.$$eval("#to-measure option", (options) => options.length);
  await setChoices(page, { from: [1, 1], to: [measures, "end"] });
  await page.select("#listen-sound", voice);
  await page.evaluate(hookInstruments);
  await page.evaluate(() => (window.listenProbe.clicked = performance.now()));
  await page.click("#listen-before");
  if (voice === "instruments") await page.waitForFunction(() => window.listenProbe.first !== null, { timeout: 120000, polling: 10 });
  const timed = await page.evaluate(() => ({ ...window.listenProbe, contexts: null }));
  await new Promise((done) => setTimeout(done, 1000));
  const before = await page.evaluate(stats);
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const after = await page.evaluate(stats);
  const played = await page.evaluate(() => window.ostrelTempo.player.stats());
  await page.click("#stop-listening");
  if (voice !== "instruments") return { underruns: after.underrunEvents - before.underrunEvents, underrunMs: (after.underrunDuration - before.underrunDuration) * 1000, heardS: after.totalDuration - before.totalDuration };
  // The first SoundFont note sounds LEAD_IN after the Listen, and its own
  // time into the music, later.
  const firstNote = (LEAD_IN + timed.first.time) * 1000;
  return {
    scheduleMs: timed.scheduled - timed.clicked,
    readyMs: timed.ready - timed.clicked,
    firstNoteMs: Math.max(firstNote, timed.first.wall - timed.clicked),
    underruns: after.underrunEvents - before.underrunEvents,
    underrunMs: (after.underrunDuration - before.underrunDuration) * 1000,
    heardS: after.totalDuration - before.totalDuration,
    loadUnderruns: before.underrunEvents,
    dropped: played.dropped,
    scheduled: played.scheduled,
  };
}

const { size } = await stat(score);
const { server, url } = await servePage(PAGE_FOLDER, 0);
const rows = [];
try {
  for (let run = 0; run < runs; run += 1) {
    // A fresh profile: the SoundFont's first load, then from the cache.
    const chromium = await launchBrowser();
    try {
      const page = await chromium.browser.newPage();
      await watchPage(page);
      await page.evaluateOnNewDocument(listenProbe);
      await page.goto(url);
      await page.waitForSelector("body[data-ready]");
      const first = await visit(page, "instruments");
      await page.reload();
      await page.waitForSelector("body[data-ready]");
      const cached = await visit(page, "instruments");
      // The control: the same music on the simple sound.
      await page.reload();
      await page.waitForSelector("body[data-ready]");
      const simple = await visit(page, "notes");
      rows.push({ first, cached, simple });
      const dropouts = (row) => `in ${row.heardS.toFixed(1)} s heard, ${row.underruns} dropouts (${row.underrunMs.toFixed(0)} ms)`;
      const line = (row) =>
        `first note ${row.firstNoteMs.toFixed(0)} ms (the notes scheduled in ${row.scheduleMs.toFixed(0)} ms, the SoundFont ready at ${row.readyMs.toFixed(0)} ms); ${dropouts(row)}, ${row.loadUnderruns} before; ${row.dropped} notes left out of ${row.scheduled}`;
      console.log(`run ${run + 1}: first load: ${line(first)}\n       from the cache: ${line(cached)}\n       simple sound: ${dropouts(simple)}`);
    } finally {
      await chromium.close();
    }
  }
} finally {
  server.close();
}
const pick = (which, field) => median(rows.map((row) => row[which][field]));
console.log(
  `${basename(score)} (${(size / 1e6).toFixed(1)} MB), median of ${runs}: first note through the SoundFont ${pick("first", "firstNoteMs").toFixed(0)} ms on its first load, ${pick("cached", "firstNoteMs").toFixed(0)} ms from the cache; dropouts in ${seconds} s: ${pick("first", "underruns")} and ${pick("cached", "underruns")}, ${pick("simple", "underruns")} with the simple sound`,
);
