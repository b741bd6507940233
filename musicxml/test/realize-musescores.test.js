// Three generations of MuseScore play what realize writes: Debian's mscore3
// (3.2), and 3.6 and 4.0 as npm's webmscore. None of them plays a written
// rit. or accel. of its own; each row is a score that writes its tempo in
// words as notation programs export it, realized by the command, and each
// client must play every tempo change realize wrote, where and as written,
// no other tempo inside the changes, the tempo map outside them and the
// notes as it plays the original.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openScore } from '../src/index.js';
import { gridTick } from '../src/score/grid.js';
import { CLIENTS, attributes, command, demoScores, note, playThrough, removeFolder, scoreXml, temporaryFolder } from './helpers.js';
import { measureStarts, straightThroughXml, strayTempos, tempoMapOutside, unplayedChanges, writtenChanges } from './playback.js';

const Q = 4;
const bar = (middle = '') => `${note(Q, { step: 'E' })}${note(Q, { step: 'G' })}${middle}${note(Q, { step: 'C', octave: 5 })}${note(Q, { step: 'G' })}`;
const words = (text, extra = '') => `<direction placement="above"><direction-type><words font-style="italic">${text}</words></direction-type>${extra}</direction>`;
const dashes = (type) => `<direction><direction-type><dashes type="${type}" number="1"/></direction-type></direction>`;
const metronome = (bpm) => `<direction placement="above"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>${bpm}</per-minute></metronome></direction-type><sound tempo="${bpm}"/></direction>`;
const final = '<barline location="right"><bar-style>light-heavy</bar-style></barline>';

// A part of `count` bars at quarter = 100 (in the first part), `at` the
// bars written otherwise.
function part(count, at = {}, first = true) {
  return Array.from({ length: count }, (_, i) => {
    const content = at[i + 1] ?? bar();
    return i === 0 ? `${attributes(Q)}${first ? metronome(100) : ''}${content}` : content;
  });
}

const ROWS = [
  { name: 'a rit. with its dashes into "a tempo"', xml: () => scoreXml([part(8, { 3: `${words('rit.')}${dashes('start')}${bar()}`, 4: `${bar()}${dashes('stop')}`, 5: `${words('a tempo')}${bar()}` })]) },
  { name: 'an accel. into a metronome mark', xml: () => scoreXml([part(8, { 3: `${words('accel.')}${bar()}`, 6: `${metronome(132)}${bar()}` })]) },
  // The fermata's whole note is quarters 28 to 32: MuseScore 4.0 halves the
  // tempo in force over a fermata and restores it after, so there it plays
  // half the stop tempo, where it played half the score's.
  { name: 'a final rall. onto a fermata', fermata: [28, 32], xml: () => scoreXml([part(8, { 6: `${words('rall.')}${bar()}`, 8: `${note(4 * Q, { type: 'whole', extra: '<notations><fermata/></notations>' })}${final}` })]) },
  { name: 'a rit. written only in a lower part', xml: () => scoreXml([part(8), part(8, { 3: `${words('rit.')}${bar()}`, 5: `${words('a tempo')}${bar()}` }, false)]) },
  { name: 'a poco rall. repeated in every part', xml: () => scoreXml([0, 1, 2].map((i) => part(8, { 3: `${words('poco rall.')}${bar()}`, 5: `${words('a tempo')}${bar()}` }, i === 0))) },
  // MuseScore's own export writes each rit. and rall. as a step, with its
  // tempo: realize ramps to each. Its copy plays straight through (no
  // arpeggio, whose time follows the tempo). The last rall. ends on a
  // fermata, which MuseScore 4.0 stretches.
  { name: 'Reunion, as MuseScore 3.2 exports it', demo: 'Reunion', fermata: [76, 84] },
];

let folder;
before(() => {
  folder = temporaryFolder('ostrel-tempo-realize-musescores-');
});
after(() => removeFolder(folder));

const slug = (client) => client.replace(/\W+/g, '-');

// The row's score, what realize wrote, and the span of its changes in quarters.
const realized = new Map();
function written(index) {
  if (realized.has(index)) return realized.get(index);
  const work = (async () => {
    const input = join(folder, `row-${index}.musicxml`);
    const output = join(folder, `row-${index}-realized.musicxml`);
    if (ROWS[index].demo) writeFileSync(input, straightThroughXml(readFileSync(demoScores()[ROWS[index].demo], 'utf8')));
    else writeFileSync(input, ROWS[index].xml());
    const result = await command(['realize', input, output, '--json']);
    assert.equal(result.status, 0, result.stderr);
    const rows = JSON.parse(result.stdout).filter((row) => row.status === 'realize' && row.from);
    assert.ok(rows.length >= 1, 'a change realized');
    const score = openScore(readFileSync(input), 'row.musicxml');
    const starts = measureStarts(score);
    const quarters = ({ measure, position }) => starts[score.measures.findIndex((m) => m.number === measure)] + position / 1024;
    const span = [quarters(rows[0].from), quarters(rows.at(-1).to) + 1 / 1024];
    return { input, output, span, expected: writtenChanges(readFileSync(output), 'row', span) };
  })();
  realized.set(index, work);
  return work;
}

const played = new Map();
function play(client, path) {
  const key = `${client}:${path}`;
  if (!played.has(key)) played.set(key, playThrough(client, path, `${path}.${slug(client)}.mid`));
  return played.get(key);
}

describe('three MuseScores play what realize writes', { concurrency: 6 }, () => {
  ROWS.forEach((row, index) => {
    for (const client of Object.keys(CLIENTS)) {
      test(`${client} plays it: ${row.name}`, async () => {
        const { input, output, span, expected } = await written(index);
        assert.ok(expected.length >= 3, `only ${expected.length} tempo changes written`);
        const marks = openScore(readFileSync(output), 'realized').tempoMarks;
        const ticks = marks.map((mark) => `${mark.measure}:${gridTick(mark.position)}`);
        assert.equal(new Set(ticks).size, ticks.length, 'one tempo mark on a tick');
        const [original, heard] = await Promise.all([play(client, input), play(client, output)]);
        assert.deepEqual(unplayedChanges(expected, heard.tempos), [], 'every tempo change written plays where and as it was written');
        assert.deepEqual(strayTempos(expected, heard.tempos, span), [], 'no other tempo plays inside the changes');
        const [from, to] = row.fermata ?? [Infinity, Infinity];
        const beside = (tempos) => tempos.filter(([q]) => q < from - 1e-9 || q > to + 1e-9);
        assert.deepEqual(tempoMapOutside(expected, beside(heard.tempos), span), tempoMapOutside(expected, beside(original.tempos), span), 'outside them the tempo map is the original\'s');
        const stretched = (tempos) => tempos.filter(([q]) => Math.abs(q - from) < 1e-9).map(([, bpm]) => bpm);
        if (row.fermata && stretched(original.tempos).length) assert.ok(Math.abs(stretched(heard.tempos)[0] - expected.at(-1)[1] / 2) < 0.01, 'the fermata stretches the stop tempo');
        assert.deepEqual(heard.notes, original.notes, 'the notes are the original\'s');
      });
    }
  });
});
