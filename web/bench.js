// Measures, in the page in chromium, opening and applying a large score
// against the browser's own parse and serialize of the same file.
//
//   node web/bench.js SCORE [--runs N]
// Prints one line per run and the medians; the ratio is
// (open + apply) / (parse + serialize), each run's own, and its median is
// held to the bar: at most a quarter. After each run, outside the timings,
// the downloaded score is checked: well-formed (xmllint), and holding the
// tempo changes that the page said it wrote.
import { spawnSync } from "node:child_process";
import { readFile, rm, stat } from "node:fs/promises";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "./test/browser.js";
import { openPage, openScore, setChoices } from "./test/page.js";
import { PAGE_FOLDER } from "./test/scores.js";

const args = process.argv.slice(2);
const at = args.indexOf("--runs");
const runs = at >= 0 ? Number(args.splice(at, 2)[1]) : 5;
const [score] = args;
if (!score) {
  console.error("usage: node web/bench.js SCORE [--runs N]");
  process.exit(2);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The browser's own parse and serialize of the file, in a fresh page of the
// same build, as the page's own open gets it.
async function browsersOwn(browser) {
  const session = await openPage(browser, pageUrl);
  // The file comes in as a person's file does, through a file input of its
  // own, not as one huge protocol message.
  await session.page.evaluate(() => {
    const input = document.createElement("input");
    input.type = "file";
    input.id = "bench-file";
    document.body.append(input);
  });
  await (await session.page.$("#bench-file")).uploadFile(score);
  const own = await session.page.evaluate(async () => {
    const text = await document.getElementById("bench-file").files[0].text();
    const began = performance.now();
    const doc = new DOMParser().parseFromString(text, "application/xml");
    const parsed = performance.now();
    const out = new XMLSerializer().serializeToString(doc);
    const done = performance.now();
    if (doc.getElementsByTagName("parsererror").length > 0) throw new Error("the browser could not parse the score");
    return { parse: parsed - began, serialize: done - parsed, length: out.length };
  });
  await session.page.close();
  return own;
}

// Opening the file and applying a ramp over all of it, by the page's form,
// as the page itself times them.
async function pagesWork(browser) {
  const session = await openPage(browser, pageUrl);
  const { page, downloads } = session;
  await openScore(page, score, 600000);
  const refused = await page.$eval("#file-error", (error) => (error.hidden ? null : error.textContent));
  if (refused) throw new Error(refused);
  const measures = await page.$$eval("#from-measure option", (options) => options.length);
  await setChoices(page, { from: [1, 1], to: [measures, "end"], start: [2, false, 60], stop: [2, false, 120], after: 1 });
  await page.click("#apply");
  const written = await downloads.next(300000);
  const timings = await page.evaluate(() => window.ostrelTempo.timings);
  const status = await page.$eval("#status", (line) => line.textContent);
  await page.close();
  await checkWritten(written, status);
  return timings;
}

// Outside the timings: the downloaded score must be well-formed and hold
// the tempo changes that the page said it wrote.
async function checkWritten(path, status) {
  const said = /^Ramp written: (\d+) tempo changes\./.exec(status);
  if (!said) throw new Error(`the page did not say it wrote the ramp: ${status}`);
  const lint = spawnSync("xmllint", ["--stream", "--noout", path], { encoding: "utf8" });
  if (lint.status !== 0) throw new Error(`the downloaded score is not well-formed: ${lint.stderr.slice(0, 500)}`);
  const marks = ((await readFile(path, "utf8")).match(/<sound\b[^>]*\btempo="/g) ?? []).length;
  if (marks !== Number(said[1])) throw new Error(`the page said ${said[1]} tempo changes, the downloaded score holds ${marks} tempo marks`);
  await rm(path);
}

const pageUrl = pathToFileURL(join(PAGE_FOLDER, "index.html")).href;
const { size } = await stat(score);
const chromium = await launchBrowser();
const rows = [];
try {
  for (let run = 0; run < runs; run += 1) {
    // Alternate the order, so neither always runs on a warmer browser.
    const own = run % 2 === 0 ? await browsersOwn(chromium.browser) : null;
    const timings = await pagesWork(chromium.browser);
    const row = { ...(own ?? (await browsersOwn(chromium.browser))), open: timings.open, apply: timings.apply };
    row.ratio = (row.open + row.apply) / (row.parse + row.serialize);
    rows.push(row);
    console.log(`run ${run + 1}: open ${row.open.toFixed(0)} ms, apply ${row.apply.toFixed(0)} ms; parse ${row.parse.toFixed(0)} ms, serialize ${row.serialize.toFixed(0)} ms; ratio ${row.ratio.toFixed(2)}`);
  }
} finally {
  await chromium.close();
}
const pick = (key) => median(rows.map((row) => row[key]));
const BAR = 0.25;
console.log(`${basename(score)} (${(size / 1e6).toFixed(1)} MB), median of ${runs}: open ${pick("open").toFixed(0)} ms, apply ${pick("apply").toFixed(0)} ms; parse ${pick("parse").toFixed(0)} ms, serialize ${pick("serialize").toFixed(0)} ms; ratio ${pick("ratio").toFixed(2)}`);
console.log(`(open + apply) / (parse + serialize): ${pick("ratio").toFixed(2)}, bar at most ${BAR}: ${pick("ratio") <= BAR ? "met" : "NOT met"}`);
