// Measures, in the page in chromium, how soon a large score's first page is
// drawn and the longest task on the page's main thread while it draws
// (PerformanceObserver "longtask"): the drawing runs in a worker, so the
// form and the plot stay usable.
//
//   node web/bench-drawing.js SCORE [--runs N]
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
const [score] = args;
if (!score) {
  console.error("usage: node web/bench-drawing.js SCORE [--runs N]");
  process.exit(2);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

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
  await openScore(page, score, 600000);
  // From the file chosen to the first page on the screen, and the tasks
  // from the score open (the adapter's own reading of the file) until then.
  const opened = await page.evaluate(() => window.ostrelTempo.music.began);
  await page.waitForFunction(() => window.ostrelTempo.music.firstPage !== null || /could not/.test(document.getElementById("music-status").textContent), { timeout: 900000, polling: 500 });
  // A long score's first page comes from its opening measures; then the
  // whole score is laid out and its own first page drawn.
  await page.waitForFunction(() => window.ostrelTempo.music.pages > 0 && window.ostrelTempo.music.pagesDrawn > 0 || /could not/.test(document.getElementById("music-status").textContent), { timeout: 900000, polling: 500 });
  const result = await page.evaluate((from) => {
    const { firstPage, pages, opening } = window.ostrelTempo.music;
    const whole = performance.now() - from;
    const during = window.longTasks.filter((task) => task.start >= from);
    return { firstPage, whole, opening, pages, status: document.getElementById("music-status").textContent, longest: Math.max(0, ...during.map((task) => task.duration)), open: window.ostrelTempo.timings.open };
  }, opened);
  await page.close();
  return result;
}

const { size } = await stat(score);
const chromium = await launchBrowser();
const { server, url } = await servePage(PAGE_FOLDER, 0);
const rows = [];
try {
  for (let run = 0; run < runs; run += 1) {
    const row = await oneRun(chromium.browser, url);
    rows.push(row);
    console.log(`run ${run + 1}: first page ${row.firstPage?.toFixed(0)} ms${row.opening ? ' (from the opening measures)' : ''}, the whole score's first page ${row.whole.toFixed(0)} ms, of ${row.pages} pages; longest main-thread task while drawing ${row.longest.toFixed(0)} ms (the score's open before it: ${row.open.toFixed(0)} ms); ${row.status}`);
  }
} finally {
  await chromium.close();
  server.close();
}
const pick = (key) => median(rows.map((row) => row[key] ?? NaN));
console.log(`${basename(score)} (${(size / 1e6).toFixed(1)} MB), median of ${runs}: first page ${pick("firstPage").toFixed(0)} ms, the whole score's first page ${pick("whole").toFixed(0)} ms, longest main-thread task while drawing ${pick("longest").toFixed(0)} ms`);
