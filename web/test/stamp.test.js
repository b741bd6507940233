// Building the page only when something changed. First the stamp itself,
// over a small folder of inputs and outputs: a table of changes, each
// with whether the page still counts as up to date. Then the page's real
// build (node web/build.js --if-changed, as scripts/build-web runs it) into
// a folder of the test's own: a table of steps, each with whether it
// builds, and the inputs its stamp must name.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFile, mkdir, mkdtemp, readFile, rm, stat, utimes, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { DEFAULT_WASM, PAGE_FILES } from "../build.js";
import { STAMP_FILE, upToDate, writeStamp } from "../stamp.js";

const BUILDER = fileURLToPath(new URL("../build.js", import.meta.url));
const REPO = fileURLToPath(new URL("../../", import.meta.url));
// A moment well before any build of a test: an input set to it has
// changed, and it is no input changed while a build ran.
const LONG_AGO = new Date("2020-01-02T03:04:05Z");
const OPTIONS = { wasm: "/the/engine.wasm" };

const folders = [];
async function scratch(name) {
  const folder = await mkdtemp(join(tmpdir(), `ostrel-tempo-${name}-`));
  folders.push(folder);
  return folder;
}
after(() => Promise.all(folders.map((folder) => rm(folder, { recursive: true, force: true }))));

// A build of two inputs into one output, stamped as build.js stamps it.
async function stampedBuild() {
  const folder = await scratch("stamp");
  const out = join(folder, "out");
  await mkdir(out);
  const files = { source: join(folder, "app.js"), copied: join(folder, "style.css"), output: join(out, "app.js") };
  await writeFile(files.source, "export const a = 1;\n");
  await writeFile(files.copied, "body {}\n");
  await writeFile(files.output, "var a = 1;\n");
  for (const file of Object.values(files)) await utimes(file, LONG_AGO, LONG_AGO);
  const wrote = await writeStamp(out, { options: OPTIONS, inputs: [files.source, files.copied], outputs: [files.output], started: Date.now() });
  assert.ok(wrote, "the stamp was written");
  return { out, ...files };
}

// Writes `text` and gives the file back its old modification time, so that
// only its size tells the change.
async function rewriteKeepingTime(file, text) {
  await writeFile(file, text);
  await utimes(file, LONG_AGO, LONG_AGO);
}

const STAMP_ROWS = [
  { name: "nothing changed", change: async () => {}, options: OPTIONS, upToDate: true },
  { name: "a source touched", change: ({ source }) => utimes(source, new Date(), new Date()), options: OPTIONS, upToDate: false },
  { name: "a copied file touched", change: ({ copied }) => utimes(copied, new Date(), new Date()), options: OPTIONS, upToDate: false },
  { name: "a source changed in size, its time kept", change: ({ source }) => rewriteKeepingTime(source, "export const a = 12;\n"), options: OPTIONS, upToDate: false },
  { name: "a source removed", change: ({ source }) => rm(source), options: OPTIONS, upToDate: false },
  { name: "an output changed", change: ({ output }) => rewriteKeepingTime(output, "var a = 2; // by hand\n"), options: OPTIONS, upToDate: false },
  { name: "an output removed", change: ({ output }) => rm(output), options: OPTIONS, upToDate: false },
  { name: "other options", change: async () => {}, options: { wasm: "/another/engine.wasm" }, upToDate: false },
  { name: "the stamp removed", change: ({ out }) => rm(join(out, STAMP_FILE)), options: OPTIONS, upToDate: false },
  { name: "a stamp that is no JSON", change: ({ out }) => writeFile(join(out, STAMP_FILE), "{ cut sh"), options: OPTIONS, upToDate: false },
  { name: "a stamp that names no files", change: ({ out }) => writeFile(join(out, STAMP_FILE), JSON.stringify({ options: OPTIONS })), options: OPTIONS, upToDate: false },
];

for (const row of STAMP_ROWS)
  test(`stamp: ${row.name}: ${row.upToDate ? "up to date" : "builds again"}`, async () => {
    const built = await stampedBuild();
    await row.change(built);
    assert.equal(await upToDate(built.out, row.options), row.upToDate);
  });

test("stamp: an input changed while the build ran leaves no stamp", async () => {
  const folder = await scratch("stamp-racing");
  const source = join(folder, "app.js");
  await writeFile(source, "export const a = 1;\n");
  const started = (await stat(source)).mtimeMs;
  assert.equal(await writeStamp(folder, { options: OPTIONS, inputs: [source], outputs: [source], started }), false);
  assert.equal(await upToDate(folder, OPTIONS), false);
});

// The real build, into a folder of the test's own, from a copy of the
// engine that the steps may touch.
const page = { out: null, wasm: null };

before(async () => {
  const folder = await scratch("build");
  page.out = join(folder, "web");
  page.wasm = join(folder, "engine.wasm");
  await copyFile(DEFAULT_WASM, page.wasm);
  await utimes(page.wasm, LONG_AGO, LONG_AGO);
});

async function buildIfChanged(wasm = page.wasm) {
  const { stdout } = await promisify(execFile)(process.execPath, [BUILDER, "--if-changed", "--wasm", wasm, "--out", page.out]);
  return stdout;
}

const BUILT = () => `Built the page into ${page.out}\n`;
const REUSED = "The page is up to date; not rebuilt.\n";

// In order: each step changes something, or nothing, and then builds.
const BUILD_STEPS = [
  { name: "the first build", change: async () => {}, says: BUILT },
  { name: "nothing changed", change: async () => {}, says: () => REUSED },
  { name: "the engine touched", change: () => utimes(page.wasm, new Date("2021-01-01T00:00:00Z"), new Date("2021-01-01T00:00:00Z")), says: BUILT },
  { name: "nothing changed since", change: async () => {}, says: () => REUSED },
  { name: "a file of the page removed", change: () => rm(join(page.out, "app.js")), says: BUILT },
  { name: "another engine", change: async () => {}, wasm: DEFAULT_WASM, says: BUILT },
  { name: "the engine asked for before", change: async () => {}, says: BUILT },
  { name: "and again nothing changed", change: async () => {}, says: () => REUSED },
];

test("build: steps of builds, each built only when something changed", async (t) => {
  for (const step of BUILD_STEPS)
    await t.test(step.name, async () => {
      await step.change();
      const before = await stat(join(page.out, "app.js")).catch(() => null);
      assert.equal(await buildIfChanged(step.wasm), step.says());
      const now = await stat(join(page.out, "app.js"));
      for (const file of PAGE_FILES) await stat(join(page.out, file));
      if (step.says() === REUSED) assert.equal(now.mtimeMs, before.mtimeMs, "app.js was left as it was");
    });
});

// What the stamp of the last build must name among its inputs: the page's
// sources, the adapter's, the engine, each file copied beside the page,
// the builder itself and the lock file.
const INPUT_ROWS = [
  { name: "the page's script", file: () => join(REPO, "web/src/app.js") },
  { name: "the drawing worker", file: () => join(REPO, "web/src/music/render-worker.js") },
  { name: "the page", file: () => join(REPO, "web/src/index.html") },
  { name: "its style sheet", file: () => join(REPO, "web/src/style.css") },
  { name: "the adapter", file: () => join(REPO, "musicxml/src/index.js") },
  { name: "the engine", file: () => page.wasm },
  { name: "Verovio, copied as it is", file: () => join(REPO, "web/node_modules/verovio/dist/verovio-toolkit-wasm.js") },
  { name: "the builder", file: () => join(REPO, "web/build.js") },
  { name: "the module that keeps the stamp", file: () => join(REPO, "web/stamp.js") },
  { name: "the page's lock file", file: () => join(REPO, "web", "package-lock.json") },
  { name: "the command's lock file", file: () => join(REPO, "musicxml", "package-lock.json") },
];

for (const row of INPUT_ROWS)
  test(`build: the stamp names ${row.name} as an input`, async () => {
    const stamp = JSON.parse(await readFile(join(page.out, STAMP_FILE), "utf8"));
    assert.ok(Object.hasOwn(stamp.inputs, row.file()), `${row.file()} is not among ${Object.keys(stamp.inputs).length} inputs`);
  });
