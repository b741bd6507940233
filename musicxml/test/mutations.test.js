// Odd input, seeded: thousands of random mutations of excerpts of the
// MuseScore demo scores (dropped and duplicated elements, odd divisions and
// durations, overlapping voices, tempo marks at odd places and with odd
// values, measures without numbers, cut or broken text). For each, the
// command either writes a file in which everything but the tempo marks
// equals the input, or refuses with a message; it never fails by a fault
// of its own and never shows a stack trace.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { readAfterAction, readRegion, readTempo } from '../src/command/grammar.js';
import { openScore, rampRegion, removeRegion } from '../src/index.js';
import { metronomeText } from '../src/score/tempo-marks.js';
import { DOM, command, demoScores, engine, parse, removeFolder, temporaryFolder } from './helpers.js';
import { spliceFaults } from './splice-check.js';

const SEED = Number(process.env.OSTREL_SEED || 20261218);
const MUTATIONS = Number(process.env.OSTREL_MUTATIONS || 2000);
const EXCERPT_MEASURES = 3;

const folder = temporaryFolder('ostrel-tempo-mutations-');
after(() => removeFolder(folder));

// A small seeded generator (mulberry32): the same seed, the same mutations.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const between = (low, high) => low + Math.floor(next() * (high - low + 1));
  return { next, between, pick: (list) => list[between(0, list.length - 1)] };
}

function excerpt(path) {
  const doc = parse(readFileSync(path, 'utf8'));
  for (const part of [...doc.getElementsByTagName('part')]) {
    const measures = [...part.childNodes].filter((n) => n.nodeName === 'measure');
    for (const measure of measures.slice(EXCERPT_MEASURES)) part.removeChild(measure);
  }
  return doc;
}

const elementsIn = (doc, name) => [...doc.getElementsByTagName(name)];
const insideParts = (doc) => elementsIn(doc, 'part').flatMap((part) => [...part.getElementsByTagName('*')]);

const ODD_DIVISIONS = ['0', '-4', '3', '7', '480', '1000000', '16777217', '99999999999', 'x', '', '2.5'];
const ODD_DURATIONS = ['0', '-1', '1', '5', '999999', 'half', '', '3.5'];
const ODD_TEMPI = ['0', '-5', 'abc', '1e9', '60.123456789', '600', '19', '84', ''];

const MUTATORS = [
  function dropElement(doc, random) {
    const node = random.pick(insideParts(doc));
    node.parentNode.removeChild(node);
  },
  function duplicateElement(doc, random) {
    const node = random.pick(insideParts(doc));
    node.parentNode.insertBefore(node.cloneNode(true), node.nextSibling);
  },
  function oddDivisions(doc, random) {
    const all = elementsIn(doc, 'divisions');
    if (all.length) random.pick(all).textContent = random.pick(ODD_DIVISIONS);
  },
  function oddDuration(doc, random) {
    random.pick(elementsIn(doc, 'duration')).textContent = random.pick(ODD_DURATIONS);
  },
  function overlappingVoices(doc, random) {
    const measure = random.pick(elementsIn(doc, 'measure'));
    const backup = doc.createElement('backup');
    const duration = doc.createElement('duration');
    duration.textContent = String(random.between(1, 40));
    backup.appendChild(duration);
    const notes = elementsIn(measure, 'note');
    measure.appendChild(backup);
    if (notes.length) measure.appendChild(random.pick(notes).cloneNode(true));
  },
  function tempoAtAnOddPlace(doc, random) {
    const places = insideParts(doc);
    const target = random.pick(places);
    const sound = doc.createElement('sound');
    sound.setAttribute('tempo', random.pick(ODD_TEMPI));
    if (random.next() < 0.5) {
      const direction = doc.createElement('direction');
      direction.appendChild(doc.createElement('direction-type')).appendChild(doc.createElement('words'));
      direction.appendChild(sound);
      target.parentNode.insertBefore(direction, target);
    } else {
      (random.next() < 0.5 ? target : target.parentNode).appendChild(sound);
    }
  },
  function measureWithoutNumber(doc, random) {
    random.pick(elementsIn(doc, 'measure')).removeAttribute('number');
  },
  function duplicateMeasureNumber(doc, random) {
    const measures = elementsIn(doc, 'measure');
    random.pick(measures).setAttribute('number', random.pick(measures).getAttribute('number') || '1');
  },
];

// Text-level damage: cut short, or one character gone.
function damageText(text, random) {
  if (random.next() < 0.5) return text.slice(0, random.between(0, text.length));
  const at = random.between(0, text.length - 1);
  return text.slice(0, at) + text.slice(at + 1);
}

function randomArguments(random, input, output) {
  const measure = () => `#${random.between(1, EXCERPT_MEASURES + 1)}`;
  const where = () => random.pick(['', '', ':0', ':256', ':beat2', ':1000', ':end']);
  const from = measure() + where().replace(':end', '');
  const to = measure() + where();
  if (random.next() < 0.25) return ['remove', input, output, '--from', from, '--to', to];
  const tempo = () => `${random.pick(['', 'dotted-'])}${random.pick(['16th', '8th', 'quarter', 'half', 'whole'])}=${random.between(15, 610)}`;
  return ['ramp', input, output, '--from', from, '--to', to, '--start', tempo(), '--stop', tempo(), '--after', random.pick(['none', 'stop', 'start'])];
}

// ---- Everything but the tempo marks -----------------------------------------

function fraction(numerator, denominator) {
  let a = BigInt(numerator);
  let b = BigInt(denominator);
  const gcd = (x, y) => (y ? gcd(y, x % y) : x < 0n ? -x : x);
  const g = gcd(a, b) || 1n;
  a /= g;
  b /= g;
  return `${a}/${b}`;
}

function stripWhitespace(node) {
  for (const child of [...node.childNodes]) {
    if (child.nodeType === 3 && !child.nodeValue.trim()) node.removeChild(child);
    else if (child.nodeType === 1) stripWhitespace(child);
  }
  return node;
}

function showsNothing(direction) {
  return [...direction.getElementsByTagName('direction-type')].every((type) =>
    [...type.childNodes].filter((n) => n.nodeType === 1).every((c) => (c.nodeName === 'words' && !c.textContent.trim()) || c.getAttribute('print-object') === 'no'));
}

// A part's measures as text: times as fractions of a quarter (so that scaled
// divisions compare equal), note onsets from an independent walk, tempo
// attributes and the marks that only carry a tempo left out, and the plain
// backups and forwards (whose effect the onsets show) left out.
// A removed mark's metronome stays on the page as words with its text, and
// words keep only some of its attributes; so metronome marks and words
// compare by their text alone.
function wordsForMetronomes(copy) {
  for (const metronome of [...copy.getElementsByTagName('metronome')]) {
    const words = metronome.ownerDocument.createElement('words');
    const parts = [...metronome.childNodes].filter((n) => n.nodeType === 1).map((n) => ({ name: n.nodeName, text: n.textContent.trim() }));
    const hidden = metronome.getAttribute('print-object') === 'no';
    words.textContent = hidden ? '' : metronomeText({ parts, attributes: { parentheses: metronome.getAttribute('parentheses') ?? undefined }, text: metronome.textContent });
    metronome.parentNode.replaceChild(words, metronome);
  }
  for (const words of [...copy.getElementsByTagName('words')])
    for (const name of [...words.attributes].map((a) => a.name)) words.removeAttribute(name);
}

function canonicalPart(part) {
  const out = [];
  let divisions = 1n;
  const serializer = new DOM.XMLSerializer();
  for (const measure of [...part.childNodes].filter((n) => n.nodeName === 'measure')) {
    let position = 0n;
    let chordStart = 0n;
    let unit = 1n;
    const lines = [`measure ${measure.getAttribute('number')}`];
    const time = (text) => (/^-?\d+$/.test(text.trim()) ? BigInt(text.trim()) : null);
    for (const child of [...measure.childNodes].filter((n) => n.nodeType === 1)) {
      const copy = stripWhitespace(child.cloneNode(true));
      wordsForMetronomes(copy);
      for (const d of [...copy.getElementsByTagName('divisions')]) {
        divisions = time(d.textContent) ?? divisions;
        d.textContent = 'D';
      }
      unit = divisions > 0n ? divisions : 1n;
      for (const name of ['duration', 'offset'])
        for (const d of [...copy.getElementsByTagName(name)]) {
          const value = time(d.textContent);
          if (value !== null) d.textContent = fraction(value, unit);
        }
      const sounds = copy.nodeName === 'sound' ? [copy] : [...copy.getElementsByTagName('sound')];
      for (const sound of sounds) {
        sound.removeAttribute('tempo');
        if (!sound.attributes.length && !sound.childNodes.length && sound !== copy) sound.parentNode.removeChild(sound);
      }
      const duration = time(child.getElementsByTagName('duration')[0]?.textContent ?? '') ?? 0n;
      if (child.nodeName === 'backup' || child.nodeName === 'forward') {
        position += child.nodeName === 'forward' ? duration * 1n : -duration;
        if (position < 0n) position = 0n;
        chordStart = position;
        if (child.childNodes.length && [...child.childNodes].filter((n) => n.nodeType === 1).length === 1) continue;
      }
      if (child.nodeName === 'note') {
        const grace = child.getElementsByTagName('grace').length > 0;
        const chord = child.getElementsByTagName('chord').length > 0;
        const onset = chord ? chordStart : position;
        if (!chord && !grace) {
          chordStart = position;
          position += duration;
        }
        copy.setAttribute('onset', fraction(onset, unit));
      }
      if (copy.nodeName === 'sound' && !copy.attributes.length && !copy.childNodes.length) continue;
      if (copy.nodeName === 'direction' && !copy.getElementsByTagName('sound').length && showsNothing(copy)) continue;
      lines.push(serializer.serializeToString(copy));
    }
    out.push(lines.join('\n'));
  }
  return out.join('\n');
}

function canonical(text) {
  const doc = parse(text);
  const root = doc.documentElement;
  const parts = [...root.childNodes].filter((n) => n.nodeName === 'part');
  const header = stripWhitespace(root.cloneNode(true));
  for (const part of [...header.childNodes].filter((n) => n.nodeName === 'part')) header.removeChild(part);
  return [new DOM.XMLSerializer().serializeToString(header), ...parts.map((p) => `part ${p.getAttribute('id')}\n${canonicalPart(p)}`)].join('\n');
}

// The edits that the command's arguments make in `input`, made again
// through the adapter.
async function adapterEdits(input, args) {
  const score = openScore(input, 'mutation.musicxml');
  const option = (name) => args[args.indexOf(name) + 1];
  const region = readRegion(score.measures, option('--from'), option('--to'));
  if (args[0] === 'remove') removeRegion(score, await engine(), region);
  else rampRegion(score, await engine(), { region, start: readTempo(option('--start'), 'start'), stop: readTempo(option('--stop'), 'stop'), afterAction: readAfterAction(option('--after')) });
  return { edits: score.edits, encoding: score.encoding };
}

test(`seeded mutations of the demo scores never crash the command (${MUTATIONS} from seed ${SEED})`, async () => {
  const sources = Object.entries(demoScores()).map(([name, path]) => ({ name, doc: excerpt(path) }));
  const random = generator(SEED);
  const tally = { written: 0, refused: 0 };
  const serializer = new DOM.XMLSerializer();
  for (let i = 0; i < MUTATIONS; i += 1) {
    const source = random.pick(sources);
    const doc = source.doc.cloneNode(true);
    const mutations = [];
    for (let n = random.between(1, 3); n > 0; n -= 1) {
      const mutator = random.pick(MUTATORS);
      mutations.push(mutator.name);
      mutator(doc, random);
    }
    let text = serializer.serializeToString(doc);
    if (random.next() < 0.08) {
      text = damageText(text, random);
      mutations.push('damageText');
    }
    const input = join(folder, `in-${i}.musicxml`);
    const output = join(folder, `out-${i}.musicxml`);
    writeFileSync(input, text);
    const args = randomArguments(random, input, output);
    const where = `mutation ${i} of ${source.name} (${mutations.join(', ')}; ${args.slice(3).join(' ')})`;
    const result = await command(args);
    assert.notEqual(result.status, 3, `${where}: a fault of the command: ${result.stderr}`);
    assert.doesNotMatch(result.stderr, /\n\s+at /, `${where}: a stack trace`);
    if (result.status === 0) {
      assert.equal(canonical(readFileSync(output, 'utf8')), canonical(text), `${where}: something else than tempo marks changed`);
      const { edits, encoding } = await adapterEdits(new TextEncoder().encode(text), args);
      assert.deepEqual(spliceFaults(new TextEncoder().encode(text), new Uint8Array(readFileSync(output)), edits, encoding), [], `${where}: bytes other than tempo data changed`);
      tally.written += 1;
    } else {
      assert.ok([1, 2].includes(result.status), `${where}: status ${result.status}`);
      assert.match(result.stderr, /^ostrel-tempo: \S/, `${where}: no message`);
      assert.ok(!existsSync(output), `${where}: a refusal wrote a file`);
      tally.refused += 1;
    }
    rmSync(input, { force: true });
    rmSync(output, { force: true });
  }
  assert.ok(tally.written > MUTATIONS / 10, `only ${tally.written} mutations were written`);
  assert.ok(tally.refused > MUTATIONS / 20, `only ${tally.refused} mutations were refused`);
});
