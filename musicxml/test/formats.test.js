// MuseScore 3 reads every format the command writes, whatever format IN
// came in: a ramp of a demo score written as .mxl from plain MusicXML, and
// as plain MusicXML from MuseScore's own .mxl, plays exactly as the same
// ramp written plain from plain (its notes and its tempo map, in MIDI).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { looksLikeZip } from '../src/archive/container.js';
import { command, demoScores, midiEvents, musescore, removeFolder, schemaErrors, temporaryFolder } from './helpers.js';

const RAMP = ['--from', '3', '--to', '6', '--start', 'quarter=60', '--stop', 'quarter=120', '--after', 'stop'];

let folder;
let plain;
before(() => {
  folder = temporaryFolder('ostrel-tempo-formats-');
  plain = demoScores().Fugue_1;
});
after(() => removeFolder(folder));

async function ramp(input, name) {
  const output = join(folder, name);
  const result = await command(['ramp', input, output, ...RAMP]);
  assert.equal(result.status, 0, result.stderr);
  return output;
}

test('MuseScore plays a ramp the same in every format the command writes', async () => {
  const reference = midiEvents(musescore(await ramp(plain, 'plain.musicxml'), join(folder, 'plain.mid')));
  assert.ok(reference.notes.length > 100 && reference.tempos.length > 10, 'the reference plays the score and the ramp');

  const archive = await ramp(plain, 'from-plain.mxl');
  assert.ok(looksLikeZip(readFileSync(archive)));
  assert.deepEqual(midiEvents(musescore(archive, join(folder, 'from-plain.mid'))), reference, 'plain IN written as .mxl');

  const museScoreArchive = musescore(plain, join(folder, 'museScore.mxl'));
  assert.ok(looksLikeZip(readFileSync(museScoreArchive)));
  const unpacked = await ramp(museScoreArchive, 'from-archive.musicxml');
  assert.ok(!looksLikeZip(readFileSync(unpacked)));
  assert.equal(schemaErrors(unpacked), '');
  assert.deepEqual(midiEvents(musescore(unpacked, join(folder, 'from-archive.mid'))), reference, '.mxl IN written plain');
});
