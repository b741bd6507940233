// Builds the page into a folder of static files: index.html, style.css and
// one classic script, app.js, that holds every module and the engine's wasm
// bytes. One classic script with the bytes inside is what also works when
// the files are opened directly (file://), where a browser loads neither ES
// modules nor a .wasm by fetch.
//
// The score is drawn by Verovio in a worker: render-worker.js, a bundle of
// its own, loads verovio-toolkit-wasm.js, copied as it is from Verovio's
// package (its wasm inside), so Verovio stays a file that can be replaced
// alone and is never part of app.js.
//
//   node web/build.js [--wasm FILE] [--out FOLDER]
import { build } from "esbuild";
import { copyFile, mkdir, readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..");

// The engine, as the adapter's package ships it.
const require = createRequire(join(here, "package.json"));
export const DEFAULT_WASM = require.resolve("ostrel-tempo/engine.wasm");
export const DEFAULT_OUT = join(repo, "build", "web");
// Verovio's toolkit with its wasm, one classic script.
export const VEROVIO_FILE = "verovio-toolkit-wasm.js";
// Every file of the built page; it loads nothing else.
export const PAGE_FILES = ["index.html", "style.css", "app.js", "render-worker.js", VEROVIO_FILE];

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
  await mkdir(out, { recursive: true });
  await build({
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
  await build({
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
  for (const file of ["index.html", "style.css"]) await copyFile(join(here, "src", file), join(out, file));
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 ? resolve(args[at + 1]) : fallback;
  };
  const out = await buildPage({ wasm: option("--wasm", DEFAULT_WASM), out: option("--out", DEFAULT_OUT) });
  console.log(`Built the page into ${out}`);
}
