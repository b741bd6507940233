// The text font of the drawn score, a file of the page. Verovio writes a
// metronome mark's note as a character of its music font (U+ECA5, a quarter
// note) in a <tspan font-family="Leipzig">, and would embed that font in
// every page's SVG as a data: URL inside a <style>, which the page's policy
// refuses. So the build takes the font out of Verovio's own output, for the
// same version the worker draws with, and writes it beside the page; the
// page's style sheet names it in an @font-face, and its policy lets it load
// the page's own fonts alone (font-src 'self').
import { writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { join } from "node:path";
import { brotliDecompressSync } from "node:zlib";

// The font the worker's drawings name, its file beside the page, and the
// characters of it that the page draws: the notes of a metronome mark.
export const TEXT_FONT = { family: "Leipzig", file: "Leipzig.woff2", characters: [0xeca5] };

// One measure with a tempo mark "quarter = 84", so that Verovio writes its
// text font.
const TEMPO_MARK_SCORE = `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>P</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
<direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>84</per-minute></metronome></direction-type><sound tempo="84"/></direction>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>`;

// Verovio's toolkit in Node, from the package the page copies its worker's
// Verovio from. resolveFrom: a file to resolve the package from.
async function verovioToolkit(resolveFrom) {
  const verovio = createRequire(resolveFrom)("verovio");
  await new Promise((done) => {
    if (verovio.module.calledRun) done();
    else verovio.module.onRuntimeInitialized = done;
  });
  verovio.enableLog(verovio.LOG_OFF, verovio.module);
  return new verovio.toolkit();
}

// The @font-face Verovio embeds in an SVG: { family, bytes } of its
// base64 data: URL, or null when it embeds none.
export function embeddedFace(svg) {
  const face = /@font-face\s*\{[^}]*font-family:\s*['"]?([^'";]+)['"]?[^}]*url\(data:[^;,]+(?:;charset=[^;,]+)?;base64,([A-Za-z0-9+/=]+)\)/.exec(svg);
  return face ? { family: face[1].trim(), bytes: Buffer.from(face[2], "base64") } : null;
}

// The tags of WOFF2's known tables, by the index its table directory uses
// (the WOFF2 format, section 4.2); 63 means the tag follows in four bytes.
const KNOWN_TAGS = ["cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep", "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE", "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt", "avar", "bdat", "bloc", "bsln", "cvar", "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar", "mort", "morx", "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill"];

// A WOFF2 font's tables, decompressed: { tag: bytes }. Throws on a file
// that is no WOFF2.
export function woff2Tables(bytes) {
  const font = Buffer.from(bytes);
  if (font.length < 48 || font.toString("latin1", 0, 4) !== "wOF2") throw new Error("not a WOFF2 font");
  // 12 - numTables; 20 - totalCompressedSize; the directory follows the
  // 48-byte header.
  const count = font.readUInt16BE(12);
  let at = 48;
  const base128 = () => {
    let value = 0;
    for (let i = 0; i < 5; i += 1) {
      const byte = font[at++];
      if (byte === undefined) throw new Error("the WOFF2 table directory is cut short");
      value = value * 128 + (byte & 0x7f);
      if (!(byte & 0x80)) return value;
    }
    throw new Error("the WOFF2 table directory holds a length of more than 5 bytes");
  };
  const tables = [];
  for (let i = 0; i < count; i += 1) {
    const flags = font[at++];
    let tag = KNOWN_TAGS[flags & 0x3f];
    if ((flags & 0x3f) === 63) {
      tag = font.toString("latin1", at, at + 4);
      at += 4;
    }
    const transform = flags >> 6;
    const length = base128();
    // glyf and loca are transformed unless their version is 3; every other
    // table unless its version is 0. A transformed table gives its length.
    const plain = tag === "glyf" || tag === "loca" ? transform === 3 : transform === 0;
    tables.push({ tag, length: plain ? length : base128() });
  }
  const compressed = font.readUInt32BE(20);
  if (at + compressed > font.length) throw new Error("the WOFF2's compressed tables are cut short");
  const data = brotliDecompressSync(font.subarray(at, at + compressed));
  const byTag = {};
  let offset = 0;
  for (const { tag, length } of tables) {
    byTag[tag] = data.subarray(offset, offset + length);
    offset += length;
  }
  if (offset > data.length) throw new Error("the WOFF2 tables run past their data");
  return byTag;
}

// The characters a cmap table maps (its subtables of formats 4 and 12,
// which every Unicode font has one of).
export function cmapCharacters(cmap) {
  const characters = new Set();
  // 2 - numTables; then per subtable 8 bytes: platform, encoding, offset.
  const count = cmap.readUInt16BE(2);
  for (let i = 0; i < count; i += 1) {
    const table = cmap.readUInt32BE(4 + i * 8 + 4);
    const format = cmap.readUInt16BE(table);
    if (format === 4) {
      // 6 - segCountX2; then endCode[], a reserved pad, startCode[].
      const segments = cmap.readUInt16BE(table + 6) / 2;
      for (let s = 0; s < segments; s += 1) {
        const end = cmap.readUInt16BE(table + 14 + s * 2);
        const start = cmap.readUInt16BE(table + 16 + segments * 2 + s * 2);
        for (let c = start; c <= end && c !== 0xffff; c += 1) characters.add(c);
      }
    } else if (format === 12) {
      // 12 - numGroups; then per group 12 bytes: start, end, first glyph.
      const groups = cmap.readUInt32BE(table + 12);
      for (let g = 0; g < groups; g += 1) {
        const start = cmap.readUInt32BE(table + 16 + g * 12);
        const end = cmap.readUInt32BE(table + 20 + g * 12);
        for (let c = start; c <= end; c += 1) characters.add(c);
      }
    }
  }
  return characters;
}

const hex = (character) => `U+${character.toString(16).toUpperCase().padStart(4, "0")}`;

// The face Verovio embedded, checked: the family the worker's drawings name,
// holding every character the page draws with it. Throws, saying what is
// wrong, else gives the font's bytes.
export function checkedTextFont(face, wanted = TEXT_FONT) {
  if (!face) throw new Error("Verovio embedded no text font in its drawing");
  if (face.family !== wanted.family) throw new Error(`Verovio's text font is ${face.family}, not ${wanted.family}`);
  const tables = woff2Tables(face.bytes);
  if (!tables.cmap) throw new Error(`the ${face.family} font has no cmap table`);
  const characters = cmapCharacters(tables.cmap);
  const missing = wanted.characters.filter((character) => !characters.has(character));
  if (missing.length) throw new Error(`the ${face.family} font lacks ${missing.map(hex).join(", ")}, the note of a metronome mark`);
  return face.bytes;
}

// Writes the text font into the page's folder `out`; resolveFrom: a file
// to resolve Verovio's package from. Gives the file's path.
export async function writeTextFont(out, resolveFrom) {
  const toolkit = await verovioToolkit(resolveFrom);
  toolkit.setOptions({ smuflTextFont: "embedded", header: "none", footer: "none", svgViewBox: true, adjustPageHeight: true });
  if (!toolkit.loadData(TEMPO_MARK_SCORE)) throw new Error("Verovio could not read the score its text font is taken from");
  const bytes = checkedTextFont(embeddedFace(toolkit.renderToSVG(1)));
  const path = join(out, TEXT_FONT.file);
  await writeFile(path, bytes);
  return path;
}
