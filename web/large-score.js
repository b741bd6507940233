// Builds the benchmark's large score: a MuseScore demo score's measures
// repeated to MEASURES measures and its parts copied to PARTS parts. It works
// on the text, element by element, so that it stays small and quick for a
// file of tens of megabytes.
//
//   node web/large-score.js SOURCE.musicxml OUT.musicxml [MEASURES] [PARTS]
import { readFile, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";

const PART = /<part id="([^"]+)">([\s\S]*?)<\/part>/g;
const SCORE_PART = /<score-part id="[^"]+">[\s\S]*?<\/score-part>/g;
const MEASURE = /<measure\b([^>]*)>([\s\S]*?)<\/measure>/g;

export function largeScore(text, measureCount, partCount) {
  const entries = text.match(SCORE_PART);
  const parts = [...text.matchAll(PART)].map((match) => [...match[2].matchAll(MEASURE)].map((m) => m[2]));
  const head = text.slice(0, text.indexOf("<part-list>") + "<part-list>".length);
  const copies = [];
  const list = [];
  for (let p = 0; p < partCount; p += 1) {
    const id = `P${p + 1}`;
    // Every id inside the entry (the part's and its instruments') becomes the copy's own.
    list.push(entries[p % entries.length].replace(/ id="([^"]+)"/g, (_, old) => ` id="${id}${old.replace(/^P\d+/, "")}"`));
    const source = parts[p % parts.length];
    const measures = [];
    for (let m = 0; m < measureCount; m += 1) {
      let body = source[m % source.length];
      // Only the first pass keeps the source's tempo marks.
      if (m >= source.length) body = body.replace(/(<sound\b[^>]*?) tempo="[^"]*"/g, "$1");
      // The instruments' ids inside the notes follow the part's.
      body = body.replace(/(<instrument id=")P\d+/g, `$1${id}`);
      measures.push(`<measure number="${m + 1}">${body}</measure>`);
    }
    copies.push(`<part id="${id}">\n${measures.join("\n")}\n</part>`);
  }
  return `${head}\n${list.join("\n")}\n</part-list>\n${copies.join("\n")}\n</score-partwise>\n`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [source, out, measures = "2000", parts = "20"] = process.argv.slice(2);
  if (!source || !out) {
    console.error("usage: node web/large-score.js SOURCE.musicxml OUT.musicxml [MEASURES] [PARTS]");
    process.exit(2);
  }
  await writeFile(out, largeScore(await readFile(source, "utf8"), Number(measures), Number(parts)));
  console.log(`Wrote ${out}: ${measures} measures, ${parts} parts`);
}
