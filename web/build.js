// Builds the page into a folder of static files: index.html, style.css and
// one classic script, app.js, that holds every module and the engine's wasm
// bytes. One classic script with the bytes inside is what also works when
// the files are opened directly (file://), where a browser loads neither ES
// modules nor a .wasm by fetch.
//
// The score is drawn by Verovio in a worker: render-worker.js, a bundle of
// its own, loads verovio-toolkit-wasm.js, copied as it is from Verovio's
// package (its wasm inside), so Verovio stays a file that can be replaced
// alone and is never part of app.js. Its text font, which draws the note
// of a metronome mark, is a file beside the page too (font.js).
//
// With --if-changed it builds only when a file the last build read or wrote
// has changed since (stamp.js), and says so when it reuses the page.
//
//   node web/build.js [--wasm FILE] [--out FOLDER] [--if-changed]
import { build } from "esbuild";
import { mkdir } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { SOUND_FONT_FILE, SYNTH_PROCESSOR_FILE } from "./src/sound/files.js";
import { TEXT_FONT, writeTextFont } from "./font.js";
import { parseArgs } from "node:util";
import { metafileInputs, readsRecorded, upToDate, writeStamp } from "./stamp.js";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..");
// Every file the build reads or copies in is noted as an input of the page.
const reads = readsRecorded();
const { copyFile, readFile } = reads;

// The engine, as the adapter's package ships it.
const require = createRequire(join(here, "package.json"));
export const DEFAULT_WASM = require.resolve("ostrel-tempo/engine.wasm");
export const DEFAULT_OUT = join(repo, "build", "web");
// Verovio's toolkit with its wasm, one classic script.
export const VEROVIO_FILE = "verovio-toolkit-wasm.js";
// Every file of the built page; it loads nothing else.
export const PAGE_FILES = ["index.html", "style.css", "app.js", "render-worker.js", VEROVIO_FILE, TEXT_FONT.file, SYNTH_PROCESSOR_FILE, SOUND_FONT_FILE];
// The SoundFont of the score's instruments, from Debian's package
// musescore-general-soundfont-small (MIT), which musescore3 installs.
export const SOUND_FONT_SOURCE = join("/usr/share/sounds/sf3", SOUND_FONT_FILE);

// The SoundFont synth's processor runs in an AudioWorklet, a file of its
// own; the SoundFont is copied as Debian ships it.
async function copySoundFiles(out) {
  const processor = join(dirname(require.resolve("spessasynth_lib")), SYNTH_PROCESSOR_FILE);
  await copyFile(processor, join(out, SYNTH_PROCESSOR_FILE));
  try {
    await copyFile(SOUND_FONT_SOURCE, join(out, SOUND_FONT_FILE));
  } catch (error) {
    if (error.code !== "ENOENT") throw error;
    throw new Error(`${SOUND_FONT_SOURCE} is missing: scripts/setup installs it (Debian's musescore-general-soundfont-small, with musescore3)`);
  }
}

// The engine's bytes come in as the module "ostrel-tempo-wasm".
function embedWasm(wasmPath) {
  return {
    name: "embed-wasm",
    setup(builder) {
      builder.onResolve({ filter: /^ostrel-tempo-wasm$/ }, () => ({ path: wasmPath, namespace: "wasm-bytes" }));
      builder.onLoad({ filter: /.*/, namespace: "wasm-bytes" }, async (args) => ({
        contents: await readFile(args.path),
        loader: "binary",
      }));
    },
  };
}

export async function buildPage({ wasm = DEFAULT_WASM, out = DEFAULT_OUT } = {}) {
  const started = Date.now();
  await mkdir(out, { recursive: true });
  reads.files.clear();
  const app = await build({
    metafile: true,
    entryPoints: [join(here, "src", "app.js")],
    bundle: true,
    format: "iife",
    target: "es2020",
    platform: "browser",
    outfile: join(out, "app.js"),
    plugins: [embedWasm(wasm)],
    legalComments: "none",
    logLevel: "warning",
  });
  const worker = await build({
    metafile: true,
    entryPoints: [join(here, "src", "music", "render-worker.js")],
    bundle: true,
    format: "iife",
    target: "es2020",
    platform: "browser",
    outfile: join(out, "render-worker.js"),
    legalComments: "none",
    logLevel: "warning",
  });
  const verovio = require.resolve("verovio");
  await copyFile(join(dirname(verovio), VEROVIO_FILE), join(out, VEROVIO_FILE));
  // Its text font, taken out of its own drawing and checked (font.js).
  await writeTextFont(out, join(here, "package.json"));
  for (const file of ["index.html", "style.css"]) await copyFile(join(here, "src", file), join(out, file));
  await copySoundFiles(out);
  const inputs = [...metafileInputs(app.metafile), ...metafileInputs(worker.metafile), ...reads.files];
  inputs.push(...(await builderSources()), join(here, "package-lock.json"), join(repo, "musicxml", "package-lock.json"));
  await writeStamp(out, { options: { wasm: resolve(wasm) }, inputs, outputs: PAGE_FILES.map((file) => join(out, file)), started });
  return out;
}

// build.js and the modules of ours it runs: a change to the builder is a
// change to the page. esbuild finds them as it would bundle build.js.
async function builderSources() {
  const { metafile } = await build({
    entryPoints: [fileURLToPath(import.meta.url)],
    bundle: true,
    write: false,
    metafile: true,
    platform: "node",
    format: "esm",
    packages: "external",
    logLevel: "silent",
  });
  return metafileInputs(metafile);
}

// Builds the page unless the one in `out` was built with the same options
// from the inputs as they are now; says whether it built.
export async function buildPageIfChanged({ wasm = DEFAULT_WASM, out = DEFAULT_OUT } = {}) {
  if (await upToDate(out, { wasm: resolve(wasm) })) return { out, built: false };
  return { out: await buildPage({ wasm, out }), built: true };
}

const USAGE = "usage: node web/build.js [--wasm FILE] [--out FOLDER] [--if-changed]";

function readOptions(args) {
  const options = { wasm: { type: "string" }, out: { type: "string" }, "if-changed": { type: "boolean" } };
  try {
    return parseArgs({ args, options, strict: true }).values;
  } catch (error) {
    console.error(`${error.message.split("\n")[0]}\n${USAGE}`);
    process.exit(2);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const values = readOptions(process.argv.slice(2));
  const choices = { wasm: resolve(values.wasm ?? DEFAULT_WASM), out: resolve(values.out ?? DEFAULT_OUT) };
  const { out, built } = values["if-changed"] ? await buildPageIfChanged(choices) : { out: await buildPage(choices), built: true };
  console.log(built ? `Built the page into ${out}` : "The page is up to date; not rebuilt.");
}
