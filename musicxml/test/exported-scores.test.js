// realize on scores as notation programs export them: MuseScore's demo
// scores as three MuseScore generations write them (Reunion and
// Dynamic_Strings write rit., rall., più mosso and tempo primo), and small
// scores written as other programs write their lines: words and dashes in
// one direction or in two, the same words in every part, a line that
// crosses a system or a repeat, a line that goes on with type "continue",
// an .mxl. realize never fails on them, changes nothing but tempo data
// (the splice check), writes valid MusicXML, and realizes its own output
// to the same bytes.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { strToU8, zipSync } from 'fflate';

import { openScore, realizeWrittenTempo, scoreBytes } from '../src/index.js';
import { attributes, engine, exportedDemoScores, note, removeFolder, schemaErrors, scoreXml, temporaryFolder } from './helpers.js';
import { spliceFaults } from './splice-check.js';

const Q = 8;
const bar = (middle = '') => `${note(2 * Q, { type: 'half' })}${middle}${note(2 * Q, { type: 'half' })}`;
const direction = (...types) => `<direction placement="above">${types.map((t) => `<direction-type>${t}</direction-type>`).join('')}</direction>`;
const words = (text) => `<words font-style="italic">${text}</words>`;
const dashes = (type, extra = '') => `<dashes type="${type}" number="1"${extra}/>`;
const metronome = '<direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>96</per-minute></metronome></direction-type><sound tempo="96"/></direction>';
const system = '<print new-system="yes"/>';

function part(count, at, first) {
  return Array.from({ length: count }, (_, i) => {
    const content = at[i + 1] ?? bar();
    return i === 0 ? `${attributes(Q)}${first ? metronome : ''}${content}` : content;
  });
}
const score = (at, parts = 1) => scoreXml(Array.from({ length: parts }, (_, i) => part(10, at, i === 0)));

// How other programs write their lines, each a small score.
const FIXTURES = [
  ['words and dashes in one direction, the line crossing a system', score({ 3: `${direction(words('rit.'), dashes('start', ' dash-length="7.5" space-length="7.5"'))}${bar()}`, 4: `${system}${bar()}`, 5: bar(direction(dashes('stop'))), 6: `${direction(words('a tempo'))}${bar()}` })],
  ['words and dashes in two directions at one place', score({ 3: `${direction(words('rall.'))}${direction(dashes('start'))}${bar()}`, 5: `${bar()}${direction(dashes('stop'))}`, 7: `${direction(words('a tempo'))}${bar()}` })],
  ['the same words in every part', score({ 2: `${direction(words('poco a poco accel.'), dashes('start'))}${bar()}`, 4: bar(direction(dashes('stop'))), 6: `${direction(words('Tempo I'))}${bar()}` }, 4)],
  ['a line that crosses a repeat', score({
    2: `<barline location="left"><bar-style>heavy-light</bar-style><repeat direction="forward"/></barline>${bar()}`,
    3: `${direction(words('rit.'), dashes('start'))}${bar()}<barline location="right"><bar-style>light-heavy</bar-style><repeat direction="backward"/></barline>`,
    4: bar(direction(dashes('stop'))), 5: `${direction(words('a tempo'))}${bar()}`,
  })],
  ['a line that goes on, type "continue"', score({ 3: `${direction(words('accel.'), dashes('start'))}${bar()}`, 4: `${direction(dashes('continue'))}${bar()}`, 5: `${bar()}${direction(dashes('stop'))}`, 6: `${metronome}${bar()}` })],
  ['a compound, a negation and a word it does not know', score({ 2: `${direction(words('rit. e dim.'))}${bar()}`, 4: `${direction(words('senza rit.'))}${bar()}`, 6: `${direction(words('a tempo'))}${bar()}`, 8: `${direction(words('rit. quasi niente'))}${bar()}` })],
];

let folder;
let scores;
before(async () => {
  folder = temporaryFolder('ostrel-tempo-exported-');
  scores = await exportedDemoScores();
  for (const [i, [name, xml]] of FIXTURES.entries()) {
    const path = join(folder, `fixture-${i}.musicxml`);
    writeFileSync(path, xml);
    scores.push({ name, path });
  }
  const mxl = join(folder, 'fixture.mxl');
  writeFileSync(mxl, zipSync({ mimetype: [strToU8('application/vnd.recordare.musicxml'), { level: 0 }], 'META-INF/container.xml': strToU8('<container><rootfiles><rootfile full-path="score.xml"/></rootfiles></container>'), 'score.xml': strToU8(FIXTURES[0][1]) }));
  scores.push({ name: 'an .mxl of the first', path: mxl });
});
after(() => removeFolder(folder));

describe('realize on exported scores', () => {
  test('realize never fails, changes only tempo data, writes valid MusicXML, and realizes its own output to the same bytes', async () => {
    const e = await engine();
    const { readFileSync } = await import('node:fs');
    const realizedSomething = [];
    for (const { name, path } of scores) {
      const input = readFileSync(path);
      const opened = openScore(input, name);
      const { rows, count } = realizeWrittenTempo(opened, e);
      if (count) realizedSomething.push(name);
      const output = Buffer.concat(scoreBytes(opened));
      if (opened.format === 'musicxml') {
        assert.deepEqual(count ? spliceFaults(input, output, opened.edits, opened.encoding) : [], [], `${name}: only tempo data changed`);
        const written = join(folder, 'written.musicxml');
        writeFileSync(written, output);
        assert.equal(schemaErrors(written), '', `${name}: valid MusicXML`);
      }
      const again = openScore(output, name);
      const second = realizeWrittenTempo(again, e);
      assert.equal(second.count, 0, `${name}: nothing left to realize (${second.rows.filter((r) => r.status === 'realize').map((r) => r.text)})`);
      assert.ok(Buffer.concat(scoreBytes(again)).equals(output), `${name}: realized to the same bytes`);
      assert.ok(rows.every((row) => row.status !== 'realize' || row.region || row.at), name);
    }
    // Every MuseScore's Reunion, and every fixture with a line, has something to lay.
    for (const version of ['3.2', '3.6', '4.0']) assert.ok(realizedSomething.includes(`Reunion (MuseScore ${version})`), `Reunion (MuseScore ${version})`);
    for (const [name] of FIXTURES) assert.ok(realizedSomething.includes(name), name);
  });
});
