// The page's server, run as a user runs it (node web/serve.js), over a real
// socket: a table of requests that are malformed or reach for a file
// outside the page's folder, each with the status it gets, and after each
// one the page is still served, by the same process. Then the command
// itself: a table of the ways it is started, each with what it must say
// and its exit status, or the port it serves on.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmod, copyFile, mkdir, mkdtemp, rm, symlink, writeFile } from "node:fs/promises";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { FURTHER_PORTS, USAGE, portsFrom } from "../serve.js";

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
  // Readable by all, for the row that runs the server as an ordinary user.
  await chmod(server.folder, 0o755);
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

// Holds `count` ports from a free one up, for a row that needs them busy;
// a port of them that another program already holds is busy all the same.
async function occupy(count) {
  const listen = (port) =>
    new Promise((done) => {
      const holder = createServer();
      holder.once("error", () => done(null)).listen(port, "127.0.0.1", () => done(holder));
    });
  const first = await listen(0);
  const port = first.address().port;
  const holders = [first];
  for (let next = port + 1; next < port + count; next++) holders.push(await listen(next));
  return { port, release: () => holders.forEach((holder) => holder?.close()) };
}

// The program and arguments that run the server: as this user, or, for a
// row that needs a user without the right to a port below 1024, as
// "nobody" when this user is root. "nobody" runs a copy of the server (it
// imports only Node's own modules) from a folder that anyone may read: the
// clone itself may lie where only its owner can.
const copies = [];
after(() => Promise.all(copies.map((folder) => rm(folder, { recursive: true, force: true }))));

async function command(args, { unprivileged = false } = {}) {
  if (!unprivileged || process.getuid?.() !== 0) return [process.execPath, [SERVER, ...args]];
  const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-serve-"));
  copies.push(folder);
  await chmod(folder, 0o755);
  // .mjs: an ES module without the package.json that says so beside it.
  const copy = join(folder, "serve.mjs");
  await copyFile(SERVER, copy);
  await chmod(copy, 0o644);
  return ["setpriv", ["--reuid=65534", "--regid=65534", "--clear-groups", process.execPath, copy, ...args]];
}

// Starts the server and gives what it printed and its status once it ends,
// or, once it prints its address, that address's port while it serves.
async function start(args, options) {
  const [program, programArgs] = await command(args, options);
  const child = spawn(program, programArgs, { stdio: ["ignore", "pipe", "pipe"] });
  const printed = { stdout: "", stderr: "" };
  child.stderr.on("data", (chunk) => (printed.stderr += chunk));
  const ended = new Promise((done) => child.on("close", (status) => done(status)));
  for await (const chunk of child.stdout) {
    printed.stdout += chunk;
    const address = /The page is at http:\/\/127\.0\.0\.1:(\d+)\/.*\n/.exec(printed.stdout);
    if (address) return { ...printed, child, servedOn: Number(address[1]) };
  }
  return { ...printed, status: await ended };
}

const page = () => join(server.folder, "page");
const nothing = () => join(server.folder, "nothing");

// Each row: the arguments, given the first port the row holds busy if it
// holds any; then what the server prints on stdout and the port it serves
// on, or its status and what it prints on stderr: the usage after the
// mistake, or a message of its own.
const COMMAND_ROWS = [
  {
    name: "a busy port moves on to the next free one, and says so",
    busy: 1,
    args: (port) => ["--port", String(port), page()],
    says: (port, servedOn) => `Port ${port} is busy; serving on ${servedOn} instead.\n`,
  },
  {
    name: "every port it may move on to is busy",
    busy: FURTHER_PORTS + 1,
    args: (port) => ["--port", String(port), page()],
    status: 1,
    stderr: (port) => `Ports ${port} to ${port + FURTHER_PORTS} are all busy; choose another with --port N (0 takes any free one).\n`,
  },
  { name: "a port that is no number", args: () => ["--port", "abc", page()], status: 2, usage: '--port takes a whole number from 0 to 65535, not "abc".' },
  { name: "a port past the last", args: () => ["--port", "65536", page()], status: 2, usage: '--port takes a whole number from 0 to 65535, not "65536".' },
  { name: "a negative port", args: () => ["--port", "-1", page()], status: 2, usage: "--port takes a number: --port N." },
  { name: "--port with no number", args: () => [page(), "--port"], status: 2, usage: "--port takes a number: --port N." },
  { name: "an unknown option", args: () => ["--prot", "9000", page()], status: 2, usage: "There is no option --prot." },
  { name: "two folders", args: () => ["--port", "0", page(), page()], status: 2, usage: "One folder is served at a time, not 2." },
  { name: "--build-only with a folder", args: () => ["--build-only", page()], status: 2, usage: "--build-only serves nothing: it takes neither a port nor a folder." },
  {
    name: "a folder that holds no page",
    args: () => ["--port", "0", nothing()],
    status: 1,
    stderr: () => `${nothing()} holds no page (no index.html); scripts/web --build-only builds one into build/web/.\n`,
  },
  {
    name: "a port below 1024 without the right to it",
    args: () => ["--port", "80", page()],
    unprivileged: true,
    status: 1,
    stderr: () => "Port 80 is closed to this user (ports below 1024 need root); choose another with --port N.\n",
  },
];

for (const row of COMMAND_ROWS)
  test(`the command: ${row.name}`, async (t) => {
    const held = row.busy ? await occupy(row.busy) : null;
    t.after(() => held?.release());
    const run = await start(row.args(held?.port), row);
    t.after(() => run.child?.kill());
    if (row.says) {
      assert.ok(run.servedOn > held.port && run.servedOn <= held.port + FURTHER_PORTS, `served on ${run.servedOn}`);
      assert.equal(run.stdout, `${row.says(held.port, run.servedOn)}The page is at http://127.0.0.1:${run.servedOn}/ (Ctrl+C stops the server)\n`);
      assert.deepEqual(await send(run.servedOn, get("/")), { status: 200, body: INDEX });
      return;
    }
    assert.equal(run.status, row.status, run.stderr);
    assert.equal(run.stdout, "");
    assert.equal(run.stderr, row.usage ? `${row.usage}\n\n${USAGE}\n` : row.stderr(held?.port));
  });

test("the command: --help prints the usage and succeeds", async () => {
  const run = await start(["--help"]);
  assert.deepEqual({ status: run.status, stdout: run.stdout, stderr: run.stderr }, { status: 0, stdout: `${USAGE}\n`, stderr: "" });
});

// The ports tried from a busy one: the further ones after it, never past
// the last port there is, and 0 alone.
const PORT_ROWS = [
  { port: 8014, further: 20, first: 8014, last: 8034, count: 21 },
  { port: 65530, further: 20, first: 65530, last: 65535, count: 6 },
  { port: 65535, further: 20, first: 65535, last: 65535, count: 1 },
  { port: 0, further: 20, first: 0, last: 0, count: 1 },
  { port: 9000, further: 0, first: 9000, last: 9000, count: 1 },
];

for (const row of PORT_ROWS)
  test(`portsFrom(${row.port}, ${row.further}): ${row.first} to ${row.last}`, () => {
    const ports = portsFrom(row.port, row.further);
    assert.deepEqual([ports[0], ports.at(-1), ports.length], [row.first, row.last, row.count]);
  });
