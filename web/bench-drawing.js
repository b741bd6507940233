// Measures, in the page in chromium, how soon any page of a large score is
// drawn: the score opened, its first window of measures drawn, then the
// drawing scrolled to its middle and to its end, each timed from the scroll
// to that window's first page on the screen; and the longest task on the
// page's main thread meanwhile (PerformanceObserver "longtask"): the drawing
// runs in a worker, so the form and the plot stay usable.
//
//   node web/bench-drawing.js SCORE [--runs N] [--whole]
//
// --whole draws the score whole, as the page does a short one, for the
// figure that sets where the page stops doing so.
import { stat } from "node:fs/promises";
import { basename } from "node:path";
import { launchBrowser } from "./test/browser.js";
import { watchPage } from "./test/observer.js";
import { openScore } from "./test/page.js";
import { PAGE_FOLDER } from "./test/scores.js";
import { servePage } from "./serve.js";

const args = process.argv.slice(2);
const at = args.indexOf("--runs");
const runs = at >= 0 ? Number(args.splice(at, 2)[1]) : 3;
const wholeAt = args.indexOf("--whole");
const whole = wholeAt >= 0 && Boolean(args.splice(wholeAt, 1));
const [score] = args;
if (!score) {
  console.error("usage: node web/bench-drawing.js SCORE [--runs N] [--whole]");
  process.exit(2);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const failed = () => /could not/.test(document.getElementById("music-status").textContent);

// Scrolls the drawing to the window at `share` of the score (0 its start, 1
// its end) and waits for that window's first page: ms from the scroll.
async function scrollTo(page, share) {
  const window = await page.evaluate((part) => {
    const holders = document.querySelectorAll(".music-window");
    const holder = holders[Math.min(holders.length - 1, Math.floor(part * holders.length))];
    const frame = document.getElementById("music-pages");
    frame.scrollTop = holder.offsetTop - frame.offsetTop;
    window.scrolledAt = performance.now();
    return Number(holder.dataset.window);
  }, share);
  // Asked from here every 100 ms, each question short, rather than waiting
  // in the page: a page busy drawing answers late, never wrongly.
  const deadline = Date.now() + 120000;
  for (;;) {
    const found = await page.evaluate((w) => {
      const drawn = window.ostrelTempo.music.drawn[w];
      if (!drawn?.firstPage) return null;
      // A window near the view may be drawn before the scroll reaches it.
      return { window: w, ...drawn, ms: Math.max(0, drawn.firstPage - window.scrolledAt) };
    }, window);
    if (found) return found;
    if (Date.now() > deadline) {
      const seen = await page.evaluate(() => [...document.querySelectorAll(".music-window")].filter((h) => {
        const box = h.getBoundingClientRect();
        const frame = document.getElementById("music-pages").getBoundingClientRect();
        return box.bottom > frame.top && box.top < frame.bottom;
      }).map((h) => ({ window: h.dataset.window, asked: Boolean(h.dataset.asked), drawn: Boolean(h.dataset.drawn) })));
      throw new Error(`window ${window} not drawn in 2 minutes; in view: ${JSON.stringify(seen)}`);
    }
    await new Promise((done) => setTimeout(done, 100));
  }
}

async function oneRun(browser, url) {
  const page = await browser.newPage();
  await watchPage(page);
  await page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: "longtask" });
  });
  await page.goto(url);
  await page.waitForSelector("body[data-ready]");
  if (whole) await page.evaluate(() => Object.assign(window.ostrelTempo.settings, { wholeScoreBytes: Infinity }));
  await openScore(page, score, 600000);
  const opened = await page.evaluate(() => window.ostrelTempo.music.began);
  await page.waitForFunction(() => window.ostrelTempo.music.firstPage !== null || document.getElementById("music-status").textContent.includes("could not"), { timeout: 900000, polling: 100 });
  const first = await page.evaluate(() => window.ostrelTempo.music.firstPage);
  // The first window drawn whole sets how tall the others' placeholders are.
  await page.waitForFunction(() => window.ostrelTempo.music.windowsDrawn > 0, { timeout: 120000, polling: 100 });
  const windows = await page.evaluate(() => window.ostrelTempo.music.windows);
  const scrolls = windows > 1 ? [await scrollTo(page, 0.5), await scrollTo(page, 1), await scrollTo(page, 0.25)] : [];
  const result = await page.evaluate((from) => {
    const during = window.longTasks.filter((task) => task.start >= from);
    return { status: document.getElementById("music-status").textContent, longest: Math.max(0, ...during.map((task) => task.duration)), open: window.ostrelTempo.timings.open };
  }, opened);
  await page.close();
  return { first, windows, scrolls, ...result, failed: result.status.includes("could not") };
}

const { size } = await stat(score);
const chromium = await launchBrowser();
const { server, url } = await servePage(PAGE_FOLDER, 0);
const rows = [];
try {
  for (let run = 0; run < runs; run += 1) {
    const row = await oneRun(chromium.browser, url);
    rows.push(row);
    const scrolled = row.scrolls.map((s) => `measures ${s.from}-${s.to} ${s.ms.toFixed(0)} ms`).join(", ");
    console.log(`run ${run + 1}: first page ${row.first?.toFixed(0)} ms (${row.windows} window${row.windows === 1 ? "" : "s"})${scrolled ? `; scrolled to ${scrolled}` : ""}; longest main-thread task while drawing ${row.longest.toFixed(0)} ms (the score's open before it: ${row.open.toFixed(0)} ms); ${row.status}`);
  }
} finally {
  await chromium.close();
  server.close();
}
const pick = (values) => median(values.map((value) => value ?? NaN));
const scrollMedians = rows[0].scrolls.map((s, i) => `measures ${s.from}-${s.to} ${pick(rows.map((row) => row.scrolls[i].ms)).toFixed(0)} ms`);
console.log(`${basename(score)} (${(size / 1e6).toFixed(1)} MB${whole ? ", drawn whole" : ""}), median of ${runs}: first page ${pick(rows.map((row) => row.first)).toFixed(0)} ms${scrollMedians.length ? `, scrolled to ${scrollMedians.join(", ")}` : ""}, longest main-thread task while drawing ${pick(rows.map((row) => row.longest)).toFixed(0)} ms`);
if (rows.some((row) => row.failed)) process.exitCode = 1;
