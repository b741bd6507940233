// Starts Debian's chromium headless through puppeteer-core, never a browser
// of puppeteer's own, and watches every request a page makes and the memory
// its renderer processes take.
import puppeteer from "puppeteer-core";
import { readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";

// The browser on PATH unless CHROMIUM names another.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("chromium is not installed: scripts/setup installs it");
}

export async function launchBrowser() {
  const userDataDir = await mkdtemp(join(tmpdir(), "ostrel-tempo-chromium-"));
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--autoplay-policy=no-user-gesture-required",
  ];
  // Chromium refuses to start as root with its sandbox; other users keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}

// Records every request the page makes, to check that none leaves its files.
export function watchRequests(page) {
  const urls = [];
  page.on("request", (request) => urls.push(request.url()));
  return urls;
}

// Sends the page's downloads into a folder and waits for one to finish.
export async function catchDownloads(page, folder) {
  const session = await page.createCDPSession();
  // The page's own browser context, when it has one of its own.
  const browserContextId = page.browserContext().id;
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true, ...(browserContextId ? { browserContextId } : {}) });
  const finished = [];
  const waiting = [];
  session.on("Browser.downloadWillBegin", (event) => finished.push({ guid: event.guid, name: event.suggestedFilename, done: false }));
  session.on("Browser.downloadProgress", (event) => {
    const entry = finished.find((item) => item.guid === event.guid);
    if (entry && event.state === "completed") {
      entry.done = true;
      while (waiting.length) waiting.shift()();
    }
  });
  return {
    async next(timeoutMs = 10000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const done = finished.find((item) => item.done && !item.taken);
        if (done) {
          done.taken = true;
          return join(folder, done.name);
        }
        if (Date.now() > deadline) throw new Error("no download finished in time");
        await new Promise((wake) => {
          waiting.push(wake);
          setTimeout(wake, 200);
        });
      }
    },
  };
}

// Chromium's renderer processes, each a page's scripts, heaps, array buffers
// and wasm memories with its workers': [{ pid, peak, resident }], the peak
// resident size (VmHWM) and the resident size now (VmRSS) in bytes, as
// Linux's /proc tells them.
export async function rendererMemory(browser) {
  const session = await browser.target().createCDPSession();
  try {
    const { processInfo } = await session.send("SystemInfo.getProcessInfo");
    return processInfo.filter((process) => process.type === "renderer").map((process) => processMemory(process.id));
  } finally {
    await session.detach();
  }
}

function processMemory(pid) {
  let status = "";
  try {
    status = readFileSync(`/proc/${pid}/status`, "utf8");
  } catch {
    // gone since the browser listed it
  }
  const bytes = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0) * 1024;
  return { pid, peak: bytes("VmHWM"), resident: bytes("VmRSS") };
}

// Runs `work`; meanwhile a renderer that grows past `bound` bytes is ended
// (that process alone, by its id) before it takes the machine's memory, and
// the run fails, saying so.
export async function withinMemory(browser, bound, work) {
  const ended = [];
  let watching = true;
  const watch = (async () => {
    while (watching) {
      for (const renderer of await rendererMemory(browser).catch(() => [])) {
        if (renderer.resident <= bound) continue;
        ended.push(renderer.pid);
        try {
          process.kill(renderer.pid, "SIGKILL");
        } catch {
          // it ended by itself
        }
      }
      await new Promise((wake) => setTimeout(wake, 100));
    }
  })();
  let result;
  let failure = null;
  try {
    result = await work();
  } catch (error) {
    failure = error;
  }
  watching = false;
  await watch;
  if (ended.length) throw new Error(`a page grew past ${Math.round(bound / 2 ** 20)} MiB; its renderer was ended`, failure ? { cause: failure } : undefined);
  if (failure) throw failure;
  return result;
}
