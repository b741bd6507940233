// The page facing hostile files, in Debian's chromium: one table of files
// made at test time, each opened through the file input as a person would.
// Each row states what the page shows, that the page's renderer process (its
// scripts, and the worker that draws) grows, at its peak, by no more than a
// few times the file while it reads it, and that the same page then opens a
// good score and draws it. The archives come from the command's own
// generators of hostile archives, so that the page and the command face the
// same files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { rendererMemory, withinMemory } from "./browser.js";
import { openPage, openScore, servedPage, strangeRequests, text } from "./page.js";
import { fixture, makeMxl } from "./scores.js";
import { waitForDrawing } from "./music.js";
import * as zipInputs from "../../musicxml/test/hostile/zip-inputs.js";

const served = servedPage();
const MIB = 2 ** 20;
const GOOD = fixture("little-pickup.musicxml");
const GOOD_TITLE = "Little Pickup";

// What reading a file may cost the page, as the command's bounds allow it
// (a few times the file): a fixed part for the page's own work, FEW times
// the file, and for a score that opens, the drawing's worker and its
// Verovio, started then.
const SLACK = 64 * MIB;
const FEW = 4;
const DRAWING = 192 * MIB;

// A score of one measure, with `doctype`'s internal subset, `title` as its
// work title and `words` as a direction's text, both written as they stand
// (markup and all).
function scoreText({ doctype = "", title = "t", words = null }) {
  const subset = doctype ? ` [${doctype}]` : "";
  const direction = words === null ? "" : `<direction><direction-type><words>${words}</words></direction-type></direction>`;
  return `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE score-partwise${subset}>
<score-partwise version="4.0"><work><work-title>${title}</work-title></work>
<part-list><score-part id="P1"><part-name>A</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>${direction}<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part>
</score-partwise>
`;
}

// One entity of 1 MB, its reference written 20,000 times: 1 MB of file that
// would be 20 GB of text were the references expanded.
const ENTITY = `<!ENTITY e "${"x".repeat(MIB)}">`;
const USES = "&e;".repeat(20000);

// What a person would type into a title to take over a page that wrote it
// as markup: a form that sends elsewhere, a base that moves every address.
const INJECTED = `<form action="https://elsewhere.invalid/"><button>Send</button></form><base href="https://elsewhere.invalid/">`;
const escaped = (markup) => markup.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

const xml = (name, options) => ({ name, bytes: new TextEncoder().encode(scoreText(options)) });
const mxl = (generator) => () => ({ name: `${generator}.mxl`, bytes: zipInputs[generator]() });

// A refusal shown in the page: the file named, then the adapter's reason.
const refused = (name, reason) => new RegExp(`^${name.replace(/\./g, "\\.")} could not be opened: .*${reason}`, "i");

// A row: the file it opens ({ name, bytes }), then either the refusal the
// page shows (`error`) or the title of the score it opens (`title`, and
// `check` for what else it shows); `good`, the score opened after it.
const ROWS = [
  {
    name: "a quadratic entity in the title, which the reader keeps",
    file: () => xml("quadratic-title.musicxml", { doctype: ENTITY, title: USES }),
    error: refused("quadratic-title.musicxml", "entit"),
  },
  {
    name: "a quadratic entity in a text the reader passes over",
    file: () => xml("quadratic-words.musicxml", { doctype: ENTITY, words: USES }),
    error: refused("quadratic-words.musicxml", "entit"),
  },
  {
    // Nothing expands what is only declared: neither the reader nor the
    // drawing. The score opens at the cost of its bytes.
    name: "a quadratic entity declared inside the DOCTYPE alone, never used: the score opens and is drawn",
    file: () => xml("quadratic-declared.musicxml", { doctype: `${ENTITY}<!ENTITY f "${USES}">`, title: "Declared" }),
    title: "Declared",
    check: (page) => waitForDrawing(page),
  },
  {
    name: "an archive whose score inflates to 3.2 GB, as its header says",
    file: mxl("scoreBomb"),
    error: refused("scoreBomb.mxl", "too large to open"),
    good: "mxl",
  },
  {
    name: "an archive whose score inflates to 3.2 GB, its header saying 1 MiB",
    file: mxl("understatedScoreBomb"),
    error: refused("understatedScoreBomb.mxl", "inflates past"),
    good: "mxl",
  },
  {
    name: "an archive whose score inflates past the ratio a score can have",
    file: mxl("ratioBomb"),
    error: refused("ratioBomb.mxl", "times its packed size"),
    good: "mxl",
  },
  {
    name: "an archive of entries that overlap, claiming 100 GB from 1 MB",
    file: mxl("overlappingEntries"),
    error: refused("overlappingEntries.mxl", "overlap"),
    good: "mxl",
  },
  {
    name: "an archive whose zip64 end record claims 2^40 entries",
    file: mxl("lyingEntryCount"),
    error: refused("lyingEntryCount.mxl", "entries"),
    good: "mxl",
  },
  {
    name: "an archive with a good score and a bomb of 3.2 GB beside it: the score opens and is drawn",
    file: mxl("sideBomb"),
    title: "Archive",
    check: (page) => waitForDrawing(page),
    good: "mxl",
  },
  {
    name: "a form and a base in the title and in the words: shown as text, never as markup",
    file: () => xml("injected.musicxml", { title: escaped(INJECTED), words: escaped(INJECTED) }),
    title: INJECTED,
    async check(page, url) {
      await waitForDrawing(page);
      const found = await page.evaluate(() => ({
        forms: [...document.querySelectorAll("form")].map((form) => form.id),
        bases: document.querySelectorAll("base").length,
        baseURI: document.baseURI,
        drawn: document.getElementById("music-pages").textContent,
      }));
      assert.deepEqual(found.forms, ["choices"], "the page's own form alone");
      assert.equal(found.bases, 0);
      assert.equal(found.baseURI, url);
      assert.ok(found.drawn.includes(INJECTED), "the drawing shows the words as text");
    },
  },
];

// How much the renderer that was there before grew the most, at its peak.
function growth(before, after) {
  const peaks = new Map(before.map((renderer) => [renderer.pid, renderer.peak]));
  return Math.max(0, ...after.filter((renderer) => peaks.has(renderer.pid)).map((renderer) => renderer.peak - peaks.get(renderer.pid)));
}

test("the page facing hostile files", async (t) => {
  const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-hostile-page-"));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const { browser } = served.chromium;
  const good = { musicxml: GOOD, mxl: await makeMxl(GOOD) };

  for (const row of ROWS) {
    await t.test(row.name, async (rowTest) => {
      const { name, bytes } = row.file();
      const path = join(folder, name);
      await writeFile(path, bytes);
      const session = await openPage(browser, served.url);
      const { page } = session;
      try {
        const allowed = SLACK + FEW * bytes.length + (row.title ? DRAWING : 0);
        const before = await rendererMemory(browser);
        const bound = Math.max(...before.map((renderer) => renderer.peak)) + allowed;
        await withinMemory(browser, bound, async () => {
          await openScore(page, path, 60000);
          if (row.error) {
            assert.match(await text(page, "#file-error"), row.error);
            assert.equal(await page.$eval("#score", (node) => node.hidden), true, "no score is open");
          } else {
            assert.equal(await page.$eval("#file-error", (node) => node.hidden), true);
            assert.equal(await text(page, "#title"), row.title);
            await row.check?.(page, served.url);
          }
        });
        const grew = growth(before, await rendererMemory(browser));
        rowTest.diagnostic(`the page grew by ${(grew / MIB).toFixed(1)} MiB reading ${name}`);
        assert.ok(grew <= allowed, `the page grew by ${(grew / MIB).toFixed(0)} MiB, past ${(allowed / MIB).toFixed(0)} MiB, for a file of ${(bytes.length / MIB).toFixed(2)} MiB`);

        await openScore(page, good[row.good ?? "musicxml"]);
        assert.equal(await page.$eval("#file-error", (node) => node.hidden), true, "the good score opens");
        assert.equal(await text(page, "#title"), GOOD_TITLE);
        await waitForDrawing(page);
        assert.deepEqual(session.problems, [], "errors in the page's console");
        assert.deepEqual(strangeRequests(session.requests, served.url), [], "requests beyond the page's own files");
      } finally {
        await page.close();
      }
    });
  }
});

// Markup that got into the page by some other way is still held by its
// policy: a base moves no address and a form sends nothing.
test("the page's policy stops a form and a base that got into it", async () => {
  const session = await openPage(served.chromium.browser, served.url);
  const { page } = session;
  try {
    const leak = new URL("leak", served.url).href;
    const stopped = await page.evaluate(async (action) => {
      const refused = [];
      // Both refusals heard, or none within a while.
      const heard = new Promise((done) => {
        document.addEventListener("securitypolicyviolation", (event) => {
          refused.push(event.effectiveDirective);
          if (refused.length === 2) done();
        });
        setTimeout(done, 5000);
      });
      const base = document.createElement("base");
      base.href = "https://elsewhere.invalid/";
      document.head.prepend(base);
      const form = document.createElement("form");
      form.action = action;
      form.method = "get";
      document.body.append(form);
      form.submit();
      await heard;
      return { refused, baseURI: document.baseURI };
    }, leak);
    assert.ok(stopped.refused.includes("base-uri"), `the policy refused: ${stopped.refused}`);
    assert.ok(stopped.refused.includes("form-action"), `the policy refused: ${stopped.refused}`);
    assert.equal(stopped.baseURI, served.url);
    assert.equal(page.url(), served.url, "the page stays");
    assert.ok(!session.requests.includes(leak), "the form sent nothing");
  } finally {
    await page.close();
  }
});
