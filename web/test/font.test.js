// The text font the build takes out of Verovio's drawing: the face read
// from its SVG, the WOFF2's tables and cmap read, and the checks that fail
// the build, on small fonts made here and on Verovio's own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync } from "node:zlib";
import { checkedTextFont, cmapCharacters, embeddedFace, TEXT_FONT, woff2Tables, writeTextFont } from "../font.js";

// A cmap of one subtable (Windows, Unicode) mapping ranges [start, end].
function cmapOf(format, ranges) {
  const u16 = (n) => [n >> 8, n & 0xff];
  const u32 = (n) => [n >>> 24, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
  let table;
  if (format === 4) {
    const segments = [...ranges, [0xffff, 0xffff]];
    const n = segments.length;
    table = [...u16(4), ...u16(16 + n * 8), ...u16(0), ...u16(n * 2), ...u16(0), ...u16(0), ...u16(0),
      ...segments.flatMap(([, end]) => u16(end)), ...u16(0), ...segments.flatMap(([start]) => u16(start)),
      ...segments.flatMap(() => u16(1)), ...segments.flatMap(() => u16(0))];
  } else {
    table = [...u16(12), ...u16(0), ...u32(16 + ranges.length * 12), ...u32(0), ...u32(ranges.length), ...ranges.flatMap(([start, end]) => [...u32(start), ...u32(end), ...u32(1)])];
  }
  return Buffer.from([...u16(0), ...u16(1), ...u16(3), ...u16(format === 4 ? 1 : 10), ...u32(12), ...table]);
}

// A WOFF2 of the given tables [{ tag, bytes }], untransformed.
function woff2Of(tables) {
  const known = { cmap: 0, head: 1, name: 5 };
  const base128 = (n) => {
    const bytes = [n & 0x7f];
    for (let v = Math.floor(n / 128); v > 0; v = Math.floor(v / 128)) bytes.unshift((v & 0x7f) | 0x80);
    return bytes;
  };
  const directory = tables.flatMap(({ tag, bytes }) => (tag in known ? [known[tag]] : [63, ...Buffer.from(tag, "latin1")]).concat(base128(bytes.length)));
  const data = brotliCompressSync(Buffer.concat(tables.map((t) => t.bytes)));
  const header = Buffer.alloc(48);
  header.write("wOF2", 0, "latin1");
  header.writeUInt16BE(tables.length, 12);
  header.writeUInt32BE(data.length, 20);
  return Buffer.concat([header, Buffer.from(directory), data]);
}

// Verovio's @font-face, as its drawing writes it.
const faceOf = (family, bytes) => `<svg><style>@font-face{font-family:'${family}';src:url(data:application/font-woff2;charset=utf-8;base64,${bytes.toString("base64")}) format('woff2');}</style></svg>`;

test("a WOFF2's cmap, read", () => {
  const rows = [
    { name: "format 4, the metronome notes among others", font: woff2Of([{ tag: "head", bytes: Buffer.alloc(54) }, { tag: "cmap", bytes: cmapOf(4, [[0x20, 0x22], [0xeca0, 0xecb7]]) }]), has: [0x20, 0x22, 0xeca0, 0xeca5, 0xecb7], lacks: [0x23, 0xec9f, 0xecb8, 0xffff] },
    { name: "format 12", font: woff2Of([{ tag: "cmap", bytes: cmapOf(12, [[0xe050, 0xe050], [0x1d100, 0x1d101]]) }]), has: [0xe050, 0x1d100, 0x1d101], lacks: [0xeca5, 0xe051] },
    { name: "a table of an unknown tag before it", font: woff2Of([{ tag: "FFTM", bytes: Buffer.alloc(28) }, { tag: "cmap", bytes: cmapOf(4, [[0xeca5, 0xeca5]]) }]), has: [0xeca5], lacks: [0xeca4] },
  ];
  for (const row of rows) {
    const characters = cmapCharacters(woff2Tables(row.font).cmap);
    for (const c of row.has) assert.ok(characters.has(c), `${row.name}: maps ${c.toString(16)}`);
    for (const c of row.lacks) assert.ok(!characters.has(c), `${row.name}: does not map ${c.toString(16)}`);
  }
});

test("the text font is checked before it goes beside the page", () => {
  const good = woff2Of([{ tag: "cmap", bytes: cmapOf(4, [[0xeca0, 0xecb7]]) }]);
  const rows = [
    { name: "Leipzig with the quarter note", svg: faceOf("Leipzig", good), want: good },
    { name: "another family than the drawings name", svg: faceOf("Bravura", good), refused: /Bravura, not Leipzig/ },
    { name: "a font without the quarter note", svg: faceOf("Leipzig", woff2Of([{ tag: "cmap", bytes: cmapOf(4, [[0xeca0, 0xeca4], [0xeca6, 0xecb7]]) }])), refused: /lacks U\+ECA5/ },
    { name: "a font without a cmap", svg: faceOf("Leipzig", woff2Of([{ tag: "head", bytes: Buffer.alloc(54) }])), refused: /no cmap/ },
    { name: "a file that is no WOFF2", svg: faceOf("Leipzig", Buffer.from("OTTO and some more bytes of a font of another kind, long enough")), refused: /not a WOFF2/ },
    { name: "a directory cut short", svg: faceOf("Leipzig", good.subarray(0, 49)), refused: /directory is cut short/ },
    { name: "its compressed tables cut short", svg: faceOf("Leipzig", good.subarray(0, good.length - 2)), refused: /compressed tables are cut short/ },
    { name: "no embedded face", svg: "<svg><style>g { fill: red }</style></svg>", refused: /embedded no text font/ },
  ];
  for (const row of rows) {
    const check = () => checkedTextFont(embeddedFace(row.svg));
    if (row.refused) assert.throws(check, row.refused, row.name);
    else assert.deepEqual(check(), row.want, row.name);
  }
});

test("the build writes Verovio's own Leipzig, with the notes of a metronome mark", async () => {
  const out = await mkdtemp(join(tmpdir(), "ostrel-tempo-font-"));
  const path = await writeTextFont(out, join(import.meta.dirname, "..", "package.json"));
  assert.equal(path, join(out, TEXT_FONT.file));
  const characters = cmapCharacters(woff2Tables(await readFile(path)).cmap);
  for (let c = 0xeca0; c <= 0xecb7; c += 1) assert.ok(characters.has(c), `maps U+${c.toString(16).toUpperCase()}`);
});
