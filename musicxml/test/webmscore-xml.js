#!/usr/bin/env node
// Exports a MuseScore score as MusicXML through MuseScore's own library in
// WebAssembly, as that generation writes it: `3` is webmscore 0.21.0
// (MuseScore 3.6), `4` webmscore 1.2.1 (MuseScore 4.0).
//   node test/webmscore-xml.js 3|4 IN.mscz|IN.mscx OUT.musicxml
// The score is laid out first: without its layout, the library writes empty
// parts. One file a process, as webmscore-midi.js.
import { readFileSync, writeFileSync } from 'node:fs';
import { extname } from 'node:path';

import { PACKAGES } from './webmscore-midi.js';

async function main([generation, input, output, ...rest]) {
  if (!(generation in PACKAGES) || !input || !output || rest.length) {
    process.stderr.write('usage: node webmscore-xml.js 3|4 IN.mscz|IN.mscx OUT.musicxml\n');
    return 2;
  }
  delete globalThis.fetch;
  const { default: WebMscore } = await import(PACKAGES[generation]);
  await WebMscore.ready;
  const score = await WebMscore.load(extname(input).slice(1), new Uint8Array(readFileSync(input)), [], true);
  writeFileSync(output, await score.saveXml());
  return 0;
}

process.exitCode = await main(process.argv.slice(2));
