// The built page's stamp: what one build of the page read and wrote, each
// file with its size and modification time, kept beside the page. A later
// build asked to build only if something changed compares the stamp with
// the files as they are now, and builds again if any input or output was
// changed or removed since, or if it is asked for other options.
//
// The inputs are what the build itself reports, never a list kept by hand:
// the modules esbuild bundled, the files build.js read or copied (it takes
// its readFile and copyFile from readsRecorded), and the builder's own
// modules.
import { copyFile, readFile, stat, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";

export const STAMP_FILE = ".page-stamp.json";

// A copyFile and a readFile that note every file they read.
export function readsRecorded() {
  const files = new Set();
  return {
    files,
    copyFile: (from, to, mode) => {
      files.add(resolve(String(from)));
      return copyFile(from, to, mode);
    },
    readFile: (path, options) => {
      files.add(resolve(String(path)));
      return readFile(path, options);
    },
  };
}

// The files of an esbuild metafile's inputs, as absolute paths. A module of
// a plugin's own namespace ("wasm-bytes:/…") is left out: the plugin read
// its file through readsRecorded.
export function metafileInputs(metafile, workingDir = process.cwd()) {
  return Object.keys(metafile.inputs)
    .filter((path) => !/^[a-z][a-z0-9-]*:/i.test(path))
    .map((path) => resolve(workingDir, path));
}

async function mark(file) {
  const { size, mtimeMs } = await stat(file);
  return [size, mtimeMs];
}

async function marks(files) {
  const sorted = [...new Set(files)].sort();
  return Object.fromEntries(await Promise.all(sorted.map(async (file) => [file, await mark(file)])));
}

// Writes the stamp of a build that started at `started` (ms since the
// epoch). An input changed while the build ran may have been read before
// its change, so then no stamp is written and the next build runs anew.
// A build that fails halfway leaves the last stamp, which no longer
// matches the outputs it rewrote.
export async function writeStamp(out, { options, inputs, outputs, started }) {
  const stamp = { options, inputs: await marks(inputs), outputs: await marks(outputs) };
  if (Object.values(stamp.inputs).some(([, mtimeMs]) => mtimeMs >= started)) return false;
  await writeFile(join(out, STAMP_FILE), `${JSON.stringify(stamp, null, 1)}\n`);
  return true;
}

async function unchanged(recorded) {
  for (const [file, [size, mtimeMs]] of Object.entries(recorded ?? {})) {
    const now = await mark(file).catch(() => null);
    if (!now || now[0] !== size || now[1] !== mtimeMs) return false;
  }
  return true;
}

// Whether the page in `out` was built with `options` from the inputs as
// they are now, and its files are as that build left them.
export async function upToDate(out, options) {
  let stamp;
  try {
    stamp = JSON.parse(await readFile(join(out, STAMP_FILE), "utf8"));
  } catch {
    return false;
  }
  if (JSON.stringify(stamp.options) !== JSON.stringify(options)) return false;
  if (!Object.keys(stamp.inputs ?? {}).length || !Object.keys(stamp.outputs ?? {}).length) return false;
  return (await unchanged(stamp.inputs)) && (await unchanged(stamp.outputs));
}
