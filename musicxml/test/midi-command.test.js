// `ostrel-tempo midi` as a user meets it: a table of runs, each with its
// arguments, the files it starts from, the exit status, the stream that
// carries its message and the message; a refused run leaves its folder as
// it was, and a run that is done writes the MIDI file scoreMidi gives.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { openScore, scoreMidi } from '../src/index.js';
import { attributes, command, commandProcess, note, removeFolder, scoreXml, tempo, temporaryFolder } from './helpers.js';

const folder = temporaryFolder();
after(() => removeFolder(folder));

const GOOD = scoreXml([[`${attributes(1)}${tempo(100, 'Moderato')}${note(4, { type: 'whole' })}`, note(4, { type: 'whole', step: 'D' }), `${tempo(80)}${note(4, { type: 'whole', step: 'E' })}`]]);
const usage = (message) => new RegExp(`${message.source}[^]*\\n\\(ostrel-tempo --help lists every option\\)\\n$`);

const RUNS = [
  { name: 'the whole score', args: ['midi', '@good.musicxml', '@out.mid'], status: 0, stream: 'stdout', message: /^measures 1 to 3 of 1 part, with 2 tempo marks, written to \S*out\.mid as MIDI\n$/, range: {} },
  { name: 'a range, quietly, to a .midi', args: ['midi', '@good.musicxml', '@out.midi', '--from', '2', '--to', '3', '--quiet'], status: 0, stream: 'stdout', message: /^measures 2 to 3 of 1 part, with 1 tempo mark, written to \S*out\.midi as MIDI\n$/, range: { from: 2, to: 3 } },
  { name: 'one measure, named by its place', args: ['midi', '@good.musicxml', '@OUT.MID', '--from', '#2', '--to', '#2'], status: 0, stream: 'stdout', message: /^measure 2 of 1 part, with 0 tempo marks, written to/, range: { from: 2, to: 2 } },
  { name: 'from a measure to the end', args: ['midi', '@good.musicxml', '@out.mid', '--from', '3'], status: 0, stream: 'stdout', message: /^measure 3 of 1 part/, range: { from: 3 } },
  { name: 'OUT of no MIDI name', args: ['midi', '@good.musicxml', '@out.musicxml'], status: 2, stream: 'stderr', message: /OUT "\S*out\.musicxml" names no MIDI file: its name must end in \.mid or \.midi\n$/ },
  { name: 'OUT named only ".mid"', args: ['midi', '@good.musicxml', '.mid'], status: 2, stream: 'stderr', message: /OUT "\.mid" names no MIDI file/ },
  { name: 'a position in --from', args: ['midi', '@good.musicxml', '@out.mid', '--from', '2:beat2'], status: 2, stream: 'stderr', message: usage(/midi --from "2:beat2" names a position; midi plays whole measures: --from M/) },
  { name: 'a position in --to', args: ['midi', '@good.musicxml', '@out.mid', '--to', '2:end'], status: 2, stream: 'stderr', message: usage(/midi --to "2:end" names a position/) },
  { name: 'an option of another command', args: ['midi', '@good.musicxml', '@out.mid', '--json'], status: 2, stream: 'stderr', message: usage(/--json does not go with midi; midi takes --from, --to, --quiet/) },
  { name: 'no OUT', args: ['midi', '@good.musicxml'], status: 2, stream: 'stderr', message: usage(/midi takes IN and OUT, but 1 file name was given/) },
  { name: 'a measure not in the score', args: ['midi', '@good.musicxml', '@out.mid', '--to', '9'], status: 1, stream: 'stderr', message: /measure "9" is not in the score; it has measures 1 to 3/ },
  { name: 'a range that ends before it starts', args: ['midi', '@good.musicxml', '@out.mid', '--from', '3', '--to', '2'], status: 1, stream: 'stderr', message: /the region starts after it ends/ },
  { name: 'IN that is no score', args: ['midi', '@bad.musicxml', '@out.mid'], files: { 'bad.musicxml': 'no score\n' }, status: 1, stream: 'stderr', message: /bad\.musicxml is not well-formed XML/ },
  { name: 'IN missing', args: ['midi', '@nowhere.musicxml', '@out.mid'], files: {}, status: 1, stream: 'stderr', message: /cannot read \S*nowhere\.musicxml: no such file/ },
  { name: 'OUT is IN', args: ['midi', '@good.mid', '@good.mid'], files: { 'good.mid': GOOD }, status: 2, stream: 'stderr', message: /OUT is IN/ },
];

const withPath = (rowFolder) => (arg) => (arg.startsWith('@') ? join(rowFolder, arg.slice(1)) : arg);

function snapshot(path) {
  const files = {};
  for (const name of readdirSync(path).sort()) files[name] = statSync(join(path, name)).isDirectory() ? 'folder' : readFileSync(join(path, name)).toString('base64');
  return files;
}

RUNS.forEach((row, index) => {
  test(`the midi command: ${row.name}`, async () => {
    const rowFolder = join(folder, `run-${index}`);
    mkdirSync(rowFolder);
    for (const [name, content] of Object.entries(row.files ?? { 'good.musicxml': GOOD })) writeFileSync(join(rowFolder, name), content);
    const before = snapshot(rowFolder);
    const result = await command(row.args.map(withPath(rowFolder)));
    assert.equal(result.status, row.status, result.stderr);
    assert.match(result[row.stream], row.message);
    if (row.status === 0) {
      const out = withPath(rowFolder)(row.args[2]);
      assert.deepEqual(readFileSync(out), Buffer.from(scoreMidi(openScore(new TextEncoder().encode(GOOD), 'good.musicxml'), row.range)));
      assert.deepEqual(Object.keys(snapshot(rowFolder)).sort(), ['good.musicxml', row.args[2].slice(1)].sort(), 'nothing else is left in the folder');
      return;
    }
    assert.equal(result.stdout, '');
    assert.deepEqual(snapshot(rowFolder), before, 'the folder is as it was');
  });
});

test('the midi command as its own process, a new OUT taking IN\'s permissions', () => {
  const input = join(folder, 'own.musicxml');
  writeFileSync(input, GOOD, { mode: 0o640 });
  const result = commandProcess(['midi', input, join(folder, 'own.mid')]);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(statSync(join(folder, 'own.mid')).mode & 0o777, 0o640);
  assert.equal(readFileSync(join(folder, 'own.mid')).subarray(0, 4).toString('latin1'), 'MThd');
});
