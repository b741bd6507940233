// Serves the built page on 127.0.0.1 and prints its address. Only the files
// of the page's folder are served; nothing else on the machine is reachable.
// A request the server cannot read as a path in that folder is answered
// 400 and the server goes on: no request, however it is written, stops it.
//
// As a command (scripts/web runs it) it first builds the page, when one of
// its sources changed, and a busy port moves it on to the next free one;
// USAGE below says how it is run.
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { readFile, realpath, stat } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".sf3": "application/octet-stream",
};
// The SoundFont is large and the same from one build to the next: the
// browser keeps it and asks only whether it changed, by a tag of its size
// and time. Nothing else is kept.
const KEPT = new Set([".sf3"]);
const METHODS = ["GET", "HEAD"];

// The path a request names, decoded, or null when it names none: a target
// that is no URL, an escape that is no UTF-8, or, once decoded, a NUL, a
// backslash or a "." or ".." segment, none of which is in any file's name
// of the page.
export function requestPath(target) {
  let path;
  try {
    path = decodeURIComponent(new URL(target, "http://127.0.0.1").pathname);
  } catch {
    return null;
  }
  if (/[\0\\]/.test(path) || path.split("/").some((segment) => segment === "." || segment === "..")) return null;
  return path === "/" ? "/index.html" : path;
}

// The file a path names inside `root` (a real path), or null outside it:
// a symbolic link out of the folder is outside it too.
async function fileIn(root, path) {
  const file = resolve(join(root, path));
  if (!file.startsWith(root + sep) || !TYPES[extname(file)]) return null;
  try {
    const real = await realpath(file);
    return real.startsWith(root + sep) ? real : null;
  } catch {
    return null;
  }
}

async function entityTag(file) {
  const found = await stat(file).catch(() => null);
  return found && `"${found.size.toString(16)}-${Math.floor(found.mtimeMs).toString(16)}"`;
}

async function answer(root, request, response) {
  if (!METHODS.includes(request.method)) {
    response.writeHead(405, { Allow: METHODS.join(", ") }).end();
    return;
  }
  const path = requestPath(request.url);
  if (path === null) {
    response.writeHead(400).end();
    return;
  }
  const file = await fileIn(root, path);
  const tag = file && KEPT.has(extname(file)) ? await entityTag(file) : null;
  const caching = tag ? { "Cache-Control": "no-cache", ETag: tag } : { "Cache-Control": "no-store" };
  if (tag && request.headers["if-none-match"] === tag) {
    response.writeHead(304, caching).end();
    return;
  }
  const body = file && (await readFile(file).catch(() => null));
  if (!body) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": TYPES[extname(file)], "Content-Length": body.length, ...caching });
  response.end(request.method === "HEAD" ? undefined : body);
}

const HOST = "127.0.0.1";

// The ports tried in turn from `port`: it and the `further` ones after it,
// up to the last there is; 0 alone, as it takes any free port.
export function portsFrom(port, further = 0) {
  const last = port === 0 ? 0 : Math.min(65535, port + further);
  return Array.from({ length: last - port + 1 }, (_, index) => port + index);
}

function listenOn(server, port) {
  return new Promise((done, fail) => {
    const failed = (error) => {
      server.off("listening", listening);
      fail(error);
    };
    const listening = () => {
      server.off("error", failed);
      done(server.address().port);
    };
    server.once("error", failed).once("listening", listening);
    server.listen(port, HOST);
  });
}

// Listens on the first of the ports from `port` that is free, and gives
// the port it took; when every one is busy, fails as the last one did.
async function listenFrom(server, port, further) {
  const ports = portsFrom(port, further);
  for (const at of ports) {
    try {
      return await listenOn(server, at);
    } catch (error) {
      if (error.code !== "EADDRINUSE" || at === ports.at(-1)) throw error;
    }
  }
}

// Serves `folder` on 127.0.0.1 at `port` (0: any free port) or, while that
// one is busy, at the next of the `further` ports after it.
export async function servePage(folder, port = 0, { further = 0 } = {}) {
  const root = await realpath(resolve(folder));
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      // A fault of the server's own: this request fails, the next is served.
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });
  const taken = await listenFrom(server, port, further);
  return { server, url: `http://${HOST}:${taken}/`, port: taken };
}

const REPO = resolve(fileURLToPath(import.meta.url), "..", "..");
const BUILT = join(REPO, "build", "web");
export const DEFAULT_PORT = 8014;
// How many ports after a busy one are tried before the server gives up.
export const FURTHER_PORTS = 20;

export const USAGE = `usage: scripts/web [--port N]
       scripts/web --build-only
       node web/serve.js [--port N] [FOLDER]

Builds the page into build/web/, only when one of its sources changed since
the last build, and serves it on ${HOST}, printing its address (Ctrl+C stops
the server). Given a FOLDER, it serves that folder as it is and builds nothing.

  --port N      the port, 0 to 65535 (default ${DEFAULT_PORT}; 0 takes any free one).
                When port N is busy, the first free one of the ${FURTHER_PORTS} after
                it is taken instead, and the server says so.
  --build-only  builds the page and serves nothing
  --help        prints this`;

class UsageError extends Error {}

const OPTIONS = { port: { type: "string" }, "build-only": { type: "boolean" }, help: { type: "boolean" } };

// parseArgs's objection to the arguments, in this command's words.
function mistake(error) {
  const option = /'(-[^' ]*)/.exec(error.message)?.[1];
  if (error.code === "ERR_PARSE_ARGS_UNKNOWN_OPTION") return `There is no option ${option}.`;
  if (error.code === "ERR_PARSE_ARGS_INVALID_OPTION_VALUE") return option === "--port" ? "--port takes a number: --port N." : `${option} takes no value.`;
  return error.message.split("\n")[0];
}

function parsed(args) {
  try {
    return parseArgs({ args, options: OPTIONS, allowPositionals: true, strict: true });
  } catch (error) {
    if (!error.code?.startsWith("ERR_PARSE_ARGS_")) throw error;
    throw new UsageError(mistake(error));
  }
}

// The port --port names: a whole number from 0 to 65535, in digits.
export function portNumber(text) {
  if (!/^\d{1,5}$/.test(text) || Number(text) > 65535) throw new UsageError(`--port takes a whole number from 0 to 65535, not "${text}".`);
  return Number(text);
}

// What the command is asked to do, or a UsageError saying what is wrong.
export function readOptions(args) {
  const { values, positionals } = parsed(args);
  if (values.help) return { help: true };
  if (positionals.length > 1) throw new UsageError(`One folder is served at a time, not ${positionals.length}.`);
  const port = values.port === undefined ? DEFAULT_PORT : portNumber(values.port);
  const [folder] = positionals;
  if (values["build-only"] && (folder !== undefined || values.port !== undefined))
    throw new UsageError("--build-only serves nothing: it takes neither a port nor a folder.");
  return { port, folder: folder === undefined ? BUILT : resolve(folder), build: folder === undefined, serve: !values["build-only"] };
}

// Builds the page into build/web/ when a source of it changed; scripts/
// build-web says which it did, and why it failed if it did.
function buildIfChanged() {
  const { status, error } = spawnSync(join(REPO, "scripts", "build-web"), { stdio: "inherit" });
  if (error) console.error(`The page could not be built: ${error.message}`);
  return status ?? 1;
}

// Why nothing could listen at the ports from `port`.
function listenFailure(error, port) {
  if (error.code === "EADDRINUSE") {
    const last = portsFrom(port, FURTHER_PORTS).at(-1);
    return `${last === port ? `Port ${port} is` : `Ports ${port} to ${last} are all`} busy; choose another with --port N (0 takes any free one).`;
  }
  if (error.code === "EACCES")
    return `Port ${error.port ?? port} is closed to this user${port < 1024 ? " (ports below 1024 need root)" : ""}; choose another with --port N.`;
  return `Nothing can be served on ${HOST}:${error.port ?? port}: ${error.message}`;
}

async function holdsPage(folder) {
  const index = await stat(join(folder, "index.html")).catch(() => null);
  return index?.isFile() ?? false;
}

// Serves the page and says where; a status when it cannot.
async function serve(folder, port) {
  if (!(await holdsPage(folder))) {
    console.error(`${folder} holds no page (no index.html); scripts/web --build-only builds one into build/web/.`);
    return 1;
  }
  try {
    const served = await servePage(folder, port, { further: FURTHER_PORTS });
    if (port !== 0 && served.port !== port) console.log(`Port ${port} is busy; serving on ${served.port} instead.`);
    console.log(`The page is at ${served.url} (Ctrl+C stops the server)`);
    return undefined;
  } catch (error) {
    if (error.syscall !== "listen") throw error;
    console.error(listenFailure(error, port));
    return 1;
  }
}

// The command's exit status, or undefined while it serves.
async function main(args) {
  let options;
  try {
    options = readOptions(args);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    console.error(`${error.message}\n\n${USAGE}`);
    return 2;
  }
  if (options.help) {
    console.log(USAGE);
    return 0;
  }
  if (options.build) {
    const status = buildIfChanged();
    if (status !== 0 || !options.serve) return status;
  }
  return serve(options.folder, options.port);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = await main(process.argv.slice(2));
