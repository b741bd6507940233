// The page's server, run as a user runs it (node web/serve.js), over a real
// socket: a table of requests that are malformed or reach for a file
// outside the page's folder, each with the status it gets, and after each
// one the page is still served, by the same process.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm, symlink, writeFile } from "node:fs/promises";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const SERVER = fileURLToPath(new URL("../serve.js", import.meta.url));
const INDEX = "<!doctype html><title>the page</title>\n";

// The bytes of one request with its target, a Host and nothing else.
const request = (line, headers = "") => `${line}\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`;
const get = (target) => request(`GET ${target} HTTP/1.1`);

const ROWS = [
  { name: "an escape cut short", bytes: get("/%E0%A4%A"), status: 400 },
  { name: "a lone percent sign", bytes: get("/%"), status: 400 },
  { name: "an escape that is no UTF-8", bytes: get("/%FF.html"), status: 400 },
  { name: "a NUL once decoded", bytes: get("/index.html%00.js"), status: 400 },
  { name: "a '..' once decoded", bytes: get("/..%2Fsecret.html"), status: 400 },
  { name: "a '..' once decoded, below a folder", bytes: get("/sub/..%2F..%2Fsecret.html"), status: 400 },
  { name: "a backslash once decoded", bytes: get("/..%5Csecret.html"), status: 400 },
  { name: "a target that is no URL", bytes: get("http://[::1/index.html"), status: 400 },
  { name: "a '..' that the URL itself resolves stays in the folder", bytes: get("/../secret.html"), status: 404 },
  { name: "a symbolic link out of the folder", bytes: get("/outside.html"), status: 404 },
  { name: "a file of a type the page has none of", bytes: get("/notes.txt"), status: 404 },
  { name: "a folder", bytes: get("/sub/"), status: 404 },
  { name: "a method other than GET and HEAD", bytes: request("DELETE /index.html HTTP/1.1"), status: 405 },
  { name: "a NUL in the request line", bytes: get("/index\0.html"), status: 400 },
  // The server answers 431 and closes with the rest of the header unread,
  // which resets the connection: the answer may be lost with it.
  { name: "a header of 64 KB", bytes: request("GET / HTTP/1.1", `X-Padding: ${"a".repeat(64 * 1024)}\r\n`), status: 431, orReset: true },
  { name: "a request line that is no HTTP", bytes: "HELLO\r\n\r\n", status: 400 },
];

// Sends `bytes` and gives the status and body of the answer; with
// `orReset`, status "reset" for a connection reset before any answer.
async function send(port, bytes, { orReset = false } = {}) {
  const socket = connect(port, "127.0.0.1");
  socket.setTimeout(10000, () => socket.destroy(new Error("no answer")));
  const chunks = [];
  socket.on("data", (chunk) => chunks.push(chunk));
  // The server may close the connection before it has read every byte.
  let reset = false;
  socket.on("error", (error) => { reset ||= error.code === "ECONNRESET"; });
  // Not ended: a server hearing the end of a request's stream drops the
  // request unanswered. It closes the connection once it has answered.
  socket.write(bytes);
  await new Promise((resolve) => socket.on("close", resolve));
  const text = Buffer.concat(chunks).toString("latin1");
  const status = /^HTTP\/1\.1 (\d{3}) /.exec(text);
  if (!status && reset && orReset) return { status: "reset", body: "" };
  assert.ok(status, `no HTTP answer: ${JSON.stringify(text.slice(0, 80))}`);
  return { status: Number(status[1]), body: text.slice(text.indexOf("\r\n\r\n") + 4) };
}

const server = { child: null, port: 0, folder: null };

before(async () => {
  server.folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-serve-"));
  const page = join(server.folder, "page");
  await mkdir(join(page, "sub"), { recursive: true });
  await writeFile(join(page, "index.html"), INDEX);
  await writeFile(join(page, "notes.txt"), "not the page's\n");
  await writeFile(join(server.folder, "secret.html"), "outside the page\n");
  await symlink(join(server.folder, "secret.html"), join(page, "outside.html"));
  server.child = spawn(process.execPath, [SERVER, "--port", "0", page], { stdio: ["ignore", "pipe", "inherit"] });
  let printed = "";
  for await (const chunk of server.child.stdout) {
    printed += chunk;
    const address = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(printed);
    if (address) {
      server.port = Number(address[1]);
      break;
    }
  }
  assert.ok(server.port, `the server printed no address: ${printed}`);
});

after(async () => {
  server.child?.kill();
  if (server.folder) await rm(server.folder, { recursive: true, force: true });
});

for (const row of ROWS)
  test(`serve: ${row.name}: ${row.status}, and the page is still served`, async () => {
    const { status } = await send(server.port, row.bytes, row);
    if (!(row.orReset && status === "reset")) assert.equal(status, row.status);
    assert.equal(server.child.exitCode, null, "the server is still running");
    assert.deepEqual(await send(server.port, get("/")), { status: 200, body: INDEX });
  });
