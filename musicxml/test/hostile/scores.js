// Hostile inputs: scores. Rows as run.js describes them: a score of as many
// measures as the engine takes, ramped over all of them; a measure of tens of
// thousands of hidden marks and moves to remove; texts and comments longer
// than a string can be; elements nested without end. Each must be read (or
// refused) within the row's bounds of time and address space.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createWriteStream, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { attributes, note, scoreXml, tempo } from '../helpers.js';
import { MAX_DEPTH } from '../../src/score/reader.js';
import { HELD_LIMITS } from '../../src/score/held-text.js';
import { CHUNK_BYTES } from '../../src/score/source-bytes.js';
import { GIB, MIB } from './run.js';

// The most measures a score can have for the engine.
const MOST_MEASURES = 32766;
// Longer than the longest string Node holds (2^29 - 24 characters).
const LONGER_THAN_A_STRING = 520 * MIB;
// The address space for reading a file of that size: Node's own gigabyte
// and four times the file.
const LONG_TEXT_MEMORY = GIB + 4 * LONGER_THAN_A_STRING;

function manyMeasures() {
  const measures = Array.from({ length: MOST_MEASURES }, (_, i) => `${i === 0 ? attributes(1) : ''}${note(4, { rest: true, type: 'whole' })}`);
  return scoreXml([measures]);
}

// One measure of `count` hidden marks, each followed by a forward of one
// division, all after a backup to the measure's start: what a dense ramp
// leaves.
function hiddenMarks(count) {
  const divisions = 64;
  const marks = Array.from({ length: count }, (_, i) => `${tempo(60 + (i % 60), ' ')}<forward><duration>1</duration></forward>`).join('');
  const first = `${attributes(divisions, count / divisions, 4)}${note(count, { rest: true })}<backup><duration>${count}</duration></backup>${marks}`;
  return scoreXml([[first, note(4 * divisions, { rest: true, type: 'whole' })]]);
}

// Writes a score into a named pipe while the command reads it, so that a
// text of half a gigabyte needs no disk: `middle` is repeated `times` times
// between `head` and `tail`.
function pipedScore(folder, name, head, middle, times, tail) {
  const path = join(folder, name);
  execFileSync('mkfifo', [path]);
  return async () => {
    const stream = createWriteStream(path);
    const write = (text) => new Promise((resolve) => { if (stream.write(text)) resolve(); else stream.once('drain', resolve); });
    await write(head);
    for (let i = 0; i < times; i += 1) await write(middle);
    await new Promise((resolve) => stream.end(tail, resolve));
  };
}

// A score whose first measure holds `wrap(text)`, with a text of
// LONGER_THAN_A_STRING characters, piped to `show`.
function longText(folder, wrap) {
  const [head, tail] = scoreXml([[`${attributes(1)}${wrap('@@')}${note(4, { type: 'whole' })}`]]).split('@@');
  const write = pipedScore(folder, 'in.musicxml', head, 'w'.repeat(MIB), LONGER_THAN_A_STRING / MIB, tail);
  return { args: ['show', 'in.musicxml'], during: write };
}

// A score whose first measure holds `wrap(text)`, `text` being `unit`
// repeated to `length` characters, piped to `show`.
function heldText(folder, wrap, unit, length) {
  const [head, tail] = scoreXml([[`${attributes(1)}${wrap('@@')}${note(4, { type: 'whole' })}`]]).split('@@');
  const piece = unit.repeat(Math.ceil(MIB / unit.length));
  const write = pipedScore(folder, 'in.musicxml', head, piece, Math.ceil(length / piece.length), tail);
  return { args: ['show', 'in.musicxml'], during: write };
}

const RAMP_ALL = ['--from', '1', '--to', String(MOST_MEASURES), '--start', 'quarter=60', '--stop', 'quarter=120', '--quiet'];

export const ROWS = [
  {
    name: `a ramp over all ${MOST_MEASURES} measures is written in memory bounded by the files`,
    make(folder) {
      writeFileSync(join(folder, 'in.musicxml'), manyMeasures());
      return ['ramp', 'in.musicxml', 'out.musicxml', ...RAMP_ALL];
    },
    status: 0,
    stdout: ['tempo changes', `measure ${MOST_MEASURES}`],
    files: { 'in.musicxml': true, 'out.musicxml': true },
    seconds: 60,
    memory: 2 * GIB,
  },
  {
    name: 'removing 30,000 hidden marks and their moves from one measure is not quadratic',
    make(folder) {
      writeFileSync(join(folder, 'in.musicxml'), hiddenMarks(30000));
      return ['remove', 'in.musicxml', 'out.musicxml', '--from', '1', '--to', '1', '--quiet'];
    },
    status: 0,
    stdout: ['30000 tempo data items were removed'],
    files: { 'in.musicxml': true, 'out.musicxml': true },
    check(folder) {
      const out = readFileSync(join(folder, 'out.musicxml'), 'utf8');
      // The moves went with the marks; the rests stay.
      assert.doesNotMatch(out, /<forward>|<backup>|<sound/);
      assert.equal(out.match(/<rest\/>/g).length, 2);
    },
    seconds: 20,
  },
  {
    name: 'words longer than a string can be are read',
    make: (folder) => longText(folder, (text) => `<direction><direction-type><words>${text}</words></direction-type><sound tempo="80"/></direction>`),
    status: 0,
    stdout: ['1 tempo mark', 'wwww'],
    seconds: 60,
    memory: LONG_TEXT_MEMORY,
  },
  {
    name: 'a comment longer than a string can be is read',
    make: (folder) => longText(folder, (text) => `${tempo(80)}<!--${text}-->`),
    status: 0,
    stdout: ['1 tempo mark'],
    seconds: 60,
    memory: LONG_TEXT_MEMORY,
  },
  {
    name: 'a CDATA section longer than a string can be is read',
    make: (folder) => longText(folder, (text) => `<direction><direction-type><words><![CDATA[${text}]]></words></direction-type><sound tempo="80"/></direction>`),
    status: 0,
    stdout: ['1 tempo mark'],
    seconds: 60,
    memory: LONG_TEXT_MEMORY,
  },
  {
    name: 'an attribute\'s value longer than a string can be is refused, as no score holds one',
    make: (folder) => longText(folder, (text) => `<direction><direction-type><words font-family="${text}">Lento</words></direction-type><sound tempo="80"/></direction>`),
    status: 1,
    words: [`holds an attribute's value longer than ${HELD_LIMITS['attribute-value']} characters`, 'the limit'],
    seconds: 60,
    memory: LONG_TEXT_MEMORY,
  },
  {
    name: 'a name past the limit is refused',
    make: (folder) => heldText(folder, (text) => `<x${text}/>`, 'n', 4 * HELD_LIMITS.name),
    status: 1,
    words: [`holds a name longer than ${HELD_LIMITS.name} characters`],
  },
  {
    name: 'an entity\'s name past the limit is refused',
    // Longer than a chunk, so that it is still growing when one ends.
    make: (folder) => heldText(folder, (text) => `<direction><direction-type><words>&${text};</words></direction-type></direction>`, 'e', 2 * CHUNK_BYTES),
    status: 1,
    words: [`holds an entity's name longer than ${HELD_LIMITS['entity-name']} characters`],
  },
  {
    name: 'a start tag of millions of attributes is refused',
    make: (folder) => heldText(folder, (text) => `<x ${text}/>`, 'a="" ', 40 * MIB),
    status: 1,
    words: [`holds a start tag of more than ${HELD_LIMITS.attributes} attributes`],
    seconds: 60,
  },
  {
    name: 'a long comment in the first part stays in the written file',
    make(folder) {
      const comment = `<!--${'c'.repeat(12 * MIB)}-->`;
      writeFileSync(join(folder, 'in.musicxml'), scoreXml([[`${attributes(1)}${comment}${note(4, { type: 'whole' })}`, note(4, { type: 'whole' })]]));
      return ['ramp', 'in.musicxml', 'out.musicxml', '--from', '1', '--to', '2', '--start', 'quarter=60', '--stop', 'quarter=90', '--quiet'];
    },
    status: 0,
    files: { 'in.musicxml': true, 'out.musicxml': true },
    check(folder) {
      const out = readFileSync(join(folder, 'out.musicxml'), 'utf8');
      assert.ok(out.includes(`<!--${'c'.repeat(12 * MIB)}-->`), 'the comment is written as it was');
      assert.ok(out.includes('<sound tempo="60"/>'));
    },
  },
  {
    name: 'elements nested without end are refused at the depth limit',
    make(folder) {
      const depth = 1000000;
      writeFileSync(join(folder, 'in.musicxml'), scoreXml([[`${attributes(1)}${'<x>'.repeat(depth)}${'</x>'.repeat(depth)}${note(4, { type: 'whole' })}`]]));
      return ['ramp', 'in.musicxml', 'out.musicxml', '--from', '1', '--to', '1', '--start', 'quarter=60', '--stop', 'quarter=90'];
    },
    status: 1,
    words: [`more than ${MAX_DEPTH} deep`, 'the limit'],
    files: { 'in.musicxml': true },
    memory: 2 * GIB,
  },
];
