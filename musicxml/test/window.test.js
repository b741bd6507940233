// A window of a score, measures from..to as a file of their own: read back
// by the adapter, it has the score's measures, numbers and sounding notes
// there, and its first measure opens with the attributes in force, whatever
// changed before it. One row for each thing a window must carry.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openScore, scoreBytes } from '../src/index.js';
import { DOM, attributes, note, scoreFile, scoreXml } from './helpers.js';

const utf8 = (xml) => new TextEncoder().encode(xml);
const open = (bytes) => openScore(bytes, 'fixture.musicxml', { notes: true });
const windowOf = (score, from, to) => scoreFile(score, { as: 'window', from, to });

// A UTF-16 file of the same text, little-endian with its byte-order mark.
function utf16(xml) {
  const bytes = new Uint8Array(2 + xml.length * 2);
  bytes.set([0xff, 0xfe]);
  for (let i = 0; i < xml.length; i += 1) {
    bytes[2 + 2 * i] = xml.charCodeAt(i) & 0xff;
    bytes[3 + 2 * i] = xml.charCodeAt(i) >> 8;
  }
  return bytes;
}

const whole = (n) => note(4 * n, { type: 'whole' });
const key = (fifths, number = null) => `<key${number ? ` number="${number}"` : ''}><fifths>${fifths}</fifths></key>`;
const clef = (sign, line, number = null) => `<clef${number ? ` number="${number}"` : ''}><sign>${sign}</sign><line>${line}</line></clef>`;
const onStaff = (staff, n, step) => note(4 * n, { type: 'whole', step, extra: `<staff>${staff}</staff>` });

// The score's measures from..to as the window's would be: renumbered from 1.
function expectedMeasures(score, from, to) {
  return score.measures.slice(from - 1, to).map((m) => ({ index: m.index - from + 1, number: m.number, implicit: m.implicit, time: m.time, duration: m.duration, beatTicks: m.beatTicks }));
}

function expectedNotes(score, from, to) {
  return score.notes
    .filter((n) => n.measure >= from && n.measure <= to)
    .map(({ part, measure, onset, duration, pitch, voice, staff }) => ({ part, measure: measure - from + 1, onset, duration, pitch, voice, staff }));
}

const measuresOf = (score) => score.measures.map(({ index, number, implicit, time, duration, beatTicks }) => ({ index, number, implicit, time, duration, beatTicks }));
const notesOf = (score) => score.notes.map(({ part, measure, onset, duration, pitch, voice, staff }) => ({ part, measure, onset, duration, pitch, voice, staff }));

// The children of each part's first <attributes> in the window's first
// measure, as text without blanks between tags.
function carried(bytes, encoding) {
  const text = new TextDecoder(encoding).decode(bytes);
  const doc = new DOM.DOMParser().parseFromString(text, 'application/xml');
  const serializer = new DOM.XMLSerializer();
  return [...doc.getElementsByTagName('part')].map((part) => {
    const first = part.getElementsByTagName('measure')[0];
    const element = [...first.childNodes].find((child) => child.nodeName === 'attributes');
    return element ? [...element.childNodes].filter((c) => c.nodeType === 1).map((c) => serializer.serializeToString(c)) : [];
  });
}

const ROWS = [
  {
    name: 'mid-score, after a key and a clef change: the new key and clef, the divisions and time of measure 1',
    parts: [[
      `<attributes><divisions>2</divisions>${key(0)}<time><beats>4</beats><beat-type>4</beat-type></time>${clef('G', 2)}</attributes>${note(8, { type: 'whole' })}`,
      note(8, { type: 'whole', step: 'D' }),
      `<attributes>${key(-2)}${clef('F', 4)}</attributes>${note(8, { type: 'whole', step: 'E' })}`,
      note(8, { type: 'whole', step: 'F' }),
      note(4, { type: 'half', step: 'G' }) + note(4, { type: 'half', step: 'A' }),
    ]],
    from: 4,
    to: 5,
    attributes: [['<divisions>2</divisions>', key(-2), '<time><beats>4</beats><beat-type>4</beat-type></time>', clef('F', 4)]],
  },
  {
    name: 'a part of two staves: the staves, and each staff\'s own clef as it last changed',
    parts: [[
      `<attributes><divisions>1</divisions>${key(1)}<time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>${clef('G', 2, 1)}${clef('F', 4, 2)}</attributes>${onStaff(1, 1, 'C')}<backup><duration>4</duration></backup>${onStaff(2, 1, 'E')}`,
      `<attributes>${clef('C', 3, 2)}</attributes>${onStaff(1, 1, 'D')}<backup><duration>4</duration></backup>${onStaff(2, 1, 'F')}`,
      `${onStaff(1, 1, 'E')}<backup><duration>4</duration></backup>${onStaff(2, 1, 'G')}`,
    ]],
    from: 3,
    to: 3,
    attributes: [['<divisions>1</divisions>', key(1), '<time><beats>4</beats><beat-type>4</beat-type></time>', '<staves>2</staves>', clef('G', 2, 1), clef('C', 3, 2)]],
  },
  {
    name: 'a transposing part beside a concert one: each part its own key and transposition, so the notes sound as in the score',
    parts: [
      [`<attributes><divisions>1</divisions>${key(-3)}<time><beats>4</beats><beat-type>4</beat-type></time></attributes>${whole(1)}`, whole(1), whole(1)],
      [`<attributes><divisions>1</divisions>${key(-1)}<time><beats>4</beats><beat-type>4</beat-type></time><transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>${whole(1)}`, whole(1), whole(1)],
    ],
    from: 2,
    to: 3,
    attributes: [
      ['<divisions>1</divisions>', key(-3), '<time><beats>4</beats><beat-type>4</beat-type></time>'],
      ['<divisions>1</divisions>', key(-1), '<time><beats>4</beats><beat-type>4</beat-type></time>', '<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>'],
    ],
  },
  {
    name: 'a pickup: a window from the start keeps it, numbered 0 and implicit',
    parts: [[`${attributes(1, 3, 4)}${note(1)}`, note(3, { type: 'half' }), note(3, { type: 'half' }), note(3, { type: 'half' })]],
    numbers: ['0', '1', '2', '3'],
    implicit: true,
    from: 1,
    to: 2,
    attributes: [['<divisions>1</divisions>', '<time><beats>3</beats><beat-type>4</beat-type></time>']],
  },
  {
    name: 'after a pickup: full measures, numbered as written',
    parts: [[`${attributes(1, 3, 4)}${note(1)}`, note(3, { type: 'half' }), note(3, { type: 'half' }), note(3, { type: 'half' })]],
    numbers: ['0', '1', '2', '3'],
    implicit: true,
    from: 2,
    to: 4,
    attributes: [['<divisions>1</divisions>', '<time><beats>3</beats><beat-type>4</beat-type></time>']],
  },
  {
    name: 'the first measure\'s own attributes come after those carried, so its new time and divisions hold',
    parts: [[attributes(1) + whole(1), whole(1), `<attributes><divisions>4</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>${note(12, { type: 'half' })}`, note(12, { type: 'half' })]],
    from: 3,
    to: 4,
    attributes: [['<divisions>1</divisions>', '<time><beats>4</beats><beat-type>4</beat-type></time>']],
  },
  {
    name: 'words beyond ASCII before a change: the change is read from its own bytes',
    parts: [[
      `${attributes(1)}<direction><direction-type><words>${'più mosso, ♩ = 𝅘𝅥 ça '.repeat(8)}</words></direction-type></direction>${whole(1)}`,
      `<attributes>${key(3)}</attributes>${whole(1)}`,
      whole(1),
    ]],
    from: 3,
    to: 3,
    attributes: [['<divisions>1</divisions>', key(3), '<time><beats>4</beats><beat-type>4</beat-type></time>']],
  },
  {
    name: 'a whole score as its window: nothing carried into measure 1',
    parts: [[attributes(1) + whole(1), whole(1)]],
    from: 1,
    to: 2,
    attributes: [['<divisions>1</divisions>', '<time><beats>4</beats><beat-type>4</beat-type></time>']],
  },
];

for (const row of ROWS) {
  for (const [encoding, encode] of [['utf-8', utf8], ['utf-16le', utf16]]) {
    test(`a window (${encoding}): ${row.name}`, () => {
      let xml = scoreXml(row.parts, { numbers: row.numbers ?? null });
      if (row.implicit) xml = xml.replaceAll('<measure number="0">', '<measure number="0" implicit="yes">');
      const score = open(encode(xml));
      const bytes = windowOf(score, row.from, row.to);
      const cut = open(bytes);
      assert.deepEqual(measuresOf(cut), expectedMeasures(score, row.from, row.to), 'its measures: numbers, times, durations');
      assert.deepEqual(notesOf(cut), expectedNotes(score, row.from, row.to), 'its notes, sounding as in the score');
      assert.deepEqual(cut.parts.map((p) => p.id), score.parts.map((p) => p.id), 'every part');
      assert.deepEqual(carried(bytes, encoding), row.attributes, 'the attributes that open its first measure');
    });
  }
}

test('windows asked in any order are cut alike, each as from a score opened afresh', () => {
  const parts = [0, 1].map((p) => Array.from({ length: 9 }, (_, m) => `${m === 0 ? attributes(1) : ''}${m % 3 === 1 ? `<attributes>${key(m - p)}${clef(m % 2 ? 'F' : 'G', m % 2 ? 4 : 2)}</attributes>` : ''}${whole(1)}`));
  const bytes = utf8(scoreXml(parts));
  const score = open(bytes);
  for (const [from, to] of [[7, 9], [3, 4], [9, 9], [1, 1], [5, 8], [2, 2], [8, 9]])
    assert.deepEqual(windowOf(score, from, to), windowOf(open(bytes), from, to), `${from} to ${to}`);
});

test('a window outside the score is refused as the caller\'s fault, naming the score\'s measures', () => {
  const score = open(utf8(scoreXml([[attributes(1) + whole(1), whole(1), whole(1)]])));
  for (const [from, to] of [[0, 2], [2, 4], [3, 2], [4, 4], [1.5, 2], [NaN, 2]])
    assert.throws(() => scoreBytes(score, { as: 'window', from, to }), (error) => error instanceof RangeError && /measures 1 to 3/.test(error.message), `${from} to ${to}`);
});
