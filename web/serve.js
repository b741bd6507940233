// Serves the built page on 127.0.0.1 and prints its address. Only the files
// of the page's folder are served; nothing else on the machine is reachable.
// A request the server cannot read as a path in that folder is answered
// 400 and the server goes on: no request, however it is written, stops it.
//
//   node web/serve.js [--port N] [FOLDER]
import { createServer } from "node:http";
import { readFile, realpath } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};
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
  const body = file && (await readFile(file).catch(() => null));
  if (!body) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": TYPES[extname(file)], "Content-Length": body.length, "Cache-Control": "no-store" });
  response.end(request.method === "HEAD" ? undefined : body);
}

export async function servePage(folder, port = 0) {
  const root = await realpath(resolve(folder));
  const server = createServer((request, response) => {
    answer(root, request, response).catch(() => {
      // A fault of the server's own: this request fails, the next is served.
      if (!response.headersSent) response.writeHead(500);
      response.end();
    });
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const at = args.indexOf("--port");
  const port = at >= 0 ? Number(args.splice(at, 2)[1]) : 8014;
  const folder = args[0] ?? resolve(fileURLToPath(import.meta.url), "..", "..", "build", "web");
  const { url } = await servePage(folder, port);
  console.log(`The page is at ${url} (Ctrl+C stops the server)`);
}
