#!/usr/bin/env node
// Plays a MusicXML file through MuseScore's own library in WebAssembly and
// writes the MIDI it exports: `3` is webmscore 0.21.0 (MuseScore 3.6), `4`
// webmscore 1.2.1 (MuseScore 4.0), both npm dev packages of this folder.
//   node test/webmscore-midi.js 3|4 IN.musicxml OUT.mid
// One file a process: MuseScore 4.0's library fails on a second load after
// its score is destroyed.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const PACKAGES = { 3: 'webmscore3', 4: 'webmscore4' };

async function main([generation, input, output, ...rest]) {
  if (!(generation in PACKAGES) || !input || !output || rest.length) {
    process.stderr.write('usage: node webmscore-midi.js 3|4 IN.musicxml OUT.mid\n');
    return 2;
  }
  // The library's loader reads its own files with fetch() whenever fetch
  // exists, and Node's fetch takes no file path; without it the loader
  // reads them from the disk.
  delete globalThis.fetch;
  const { default: WebMscore } = await import(PACKAGES[generation]);
  await WebMscore.ready;
  const score = await WebMscore.load('musicxml', new Uint8Array(readFileSync(input)), [], false);
  writeFileSync(output, await score.saveMidi(true, true));
  return 0;
}

// Run as a script; imported (for PACKAGES), nothing runs.
if (process.argv[1] === fileURLToPath(import.meta.url)) process.exitCode = await main(process.argv.slice(2));
