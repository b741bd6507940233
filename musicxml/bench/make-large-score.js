// Builds a large score from a MuseScore demo score exported to MusicXML: its
// measures repeated to MEASURES measures and its parts repeated to PARTS
// parts, numbered anew. Text operations only, so that building it costs
// little beside what the benchmark measures.
//
// node make-large-score.js IN OUT [MEASURES [PARTS]]
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output, measuresText = '2000', partsText = '20'] = process.argv.slice(2);
const measureCount = Number(measuresText);
const partCount = Number(partsText);
const text = readFileSync(input, 'utf8');

const partList = /<part-list>([\s\S]*?)<\/part-list>/.exec(text);
const scoreParts = [...partList[1].matchAll(/<score-part id="([^"]+)">[\s\S]*?<\/score-part>/g)];
const parts = [...text.matchAll(/<part id="([^"]+)">([\s\S]*?)<\/part>/g)].map((m) => ({
  id: m[1],
  measures: [...m[2].matchAll(/<measure [^>]*>[\s\S]*?<\/measure>/g)].map((x) => x[0]),
}));

const renamed = (source, from, to) => source.replaceAll(`"${from}"`, `"${to}"`).replaceAll(`"${from}-`, `"${to}-`);
const newList = [];
const newParts = [];
for (let p = 0; p < partCount; p += 1) {
  const source = parts[p % parts.length];
  const id = `P${p + 1}`;
  newList.push(renamed(scoreParts[p % scoreParts.length][0], source.id, id));
  const measures = [];
  for (let m = 0; m < measureCount; m += 1)
    measures.push(source.measures[m % source.measures.length].replace(/<measure number="[^"]*"/, `<measure number="${m + 1}"`));
  newParts.push(`<part id="${id}">\n    ${measures.join('\n    ')}\n  </part>`);
}

const head = text.slice(0, partList.index) + `<part-list>\n    ${newList.join('\n    ')}\n    </part-list>\n  `;
writeFileSync(output, `${head}${newParts.join('\n  ')}\n</score-partwise>\n`);
