// Drives the built page in chromium as a person would: opens a file, sets
// the choices, reads what the page shows.
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { catchDownloads, launchBrowser, watchRequests } from "./browser.js";
import { watchPage } from "./observer.js";
import { PAGE_FOLDER } from "./scores.js";
import { servePage } from "../serve.js";
import { PAGE_FILES } from "../build.js";

// Debian's chromium and the built page served on 127.0.0.1, for the tests
// of one file: started before them and closed after them.
export function servedPage() {
  const served = { chromium: null, server: null, url: null };
  before(async () => {
    served.chromium = await launchBrowser();
    ({ server: served.server, url: served.url } = await servePage(PAGE_FOLDER, 0));
  });
  after(async () => {
    await served.chromium?.close();
    served.server?.close();
  });
  return served;
}

// The requests beyond the page's own files (and its blob: and data: URLs).
export function strangeRequests(requests, base) {
  const own = new Set(PAGE_FILES.map((name) => new URL(name, base).href));
  own.add(base);
  return requests.filter((url) => !own.has(url) && !url.startsWith("blob:") && !url.startsWith("data:"));
}

// Each page opens in a browser context of its own, so what one page keeps
// in localStorage never reaches another.
export async function openPage(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once("close", () => context.close().catch(() => {}));
  const requests = watchRequests(page);
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  const dialogs = [];
  let answer = true;
  page.on("dialog", async (dialog) => {
    dialogs.push({ type: dialog.type(), message: dialog.message() });
    if (answer) await dialog.accept();
    else await dialog.dismiss();
  });
  const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-downloads-"));
  const downloads = await catchDownloads(page, folder);
  await watchPage(page);
  await page.goto(url);
  await page.waitForSelector("body[data-ready]", { timeout: 10000 });
  return {
    page,
    requests,
    problems,
    dialogs,
    downloads,
    answerDialogs(yes) {
      answer = yes;
    },
  };
}

// Runs work(session) on a page of its own (openPage), and checks after it
// that the console showed no error and no request left the page's files.
// viewport, prepare(page): set before the page loads again, when given.
export async function withCheckedPage(served, work, { viewport, prepare } = {}) {
  const session = await openPage(served.chromium.browser, served.url);
  const { page } = session;
  try {
    if (viewport || prepare) {
      if (viewport) await page.setViewport(viewport);
      if (prepare) await prepare(page);
      await page.reload();
      await page.waitForSelector("body[data-ready]", { timeout: 10000 });
    }
    await work(session);
    assert.deepEqual(session.problems, [], "errors in the page's console");
    assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
  } finally {
    await page.close();
  }
}

export async function openScore(page, file, timeout = 20000) {
  const input = await page.$("#file");
  await input.uploadFile(file);
  await page.waitForFunction(
    () => !document.getElementById("score").hidden || !document.getElementById("file-error").hidden,
    { timeout },
  );
}

// choices: { from: [measure, beat], to: [measure, beat | "end"],
// start: [note, dotted, bpm], stop: [...], shape: a shape's name,
// after: 0 | 1 | 2 }; a missing key keeps what the form shows. Set as a
// user would, by clicks and typing.
export async function setChoices(page, choices) {
  if (choices.from) {
    await page.select("#from-measure", String(choices.from[0]));
    await typeInto(page, "#from-beat", String(choices.from[1]));
  }
  if (choices.to) {
    await page.select("#to-measure", String(choices.to[0]));
    const toEnd = choices.to[1] === "end";
    if ((await page.$eval("#to-end", (box) => box.checked)) !== toEnd) await page.click("#to-end");
    if (!toEnd) await typeInto(page, "#to-beat", String(choices.to[1]));
  }
  for (const side of ["start", "stop"]) {
    if (!choices[side]) continue;
    const [note, dotted, bpm] = choices[side];
    await page.click(`input[name="${side}Note"][value="${note}"]`);
    if ((await page.$eval(`#${side}-dotted`, (box) => box.checked)) !== dotted) await page.click(`#${side}-dotted`);
    await typeInto(page, `#${side}-bpm`, String(bpm));
  }
  if (choices.shape !== undefined) await page.click(`input[name="shape"][value="${choices.shape}"]`);
  if (choices.after !== undefined) await page.click(`input[name="after"][value="${choices.after}"]`);
  await settle(page);
}

// The page redraws once a frame: two frames later it shows the choices.
export function settle(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Replaces a field's text by keys: select all, then type.
export async function typeInto(page, selector, text) {
  await page.focus(selector);
  await selectAll(page);
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

export async function selectAll(page) {
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
}

// The plot's dots of one series as { tick, bpm }.
export function plotDots(page, series) {
  return page.$$eval(`svg.plot g[data-series="${series}"] circle.change`, (dots) =>
    dots.map((dot) => ({ tick: Number(dot.dataset.tick), bpm: Number(dot.dataset.bpm) })),
  );
}

export function shown(page, selector) {
  return page.$eval(selector, (node) => !node.hidden && node.offsetParent !== null);
}

export function text(page, selector) {
  return page.$eval(selector, (node) => node.textContent.trim());
}

export function focusedId(page) {
  return page.evaluate(() => document.activeElement?.id ?? "");
}
