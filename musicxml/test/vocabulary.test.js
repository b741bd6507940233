// The table of tempo words, as one table of texts: each row a text as a
// score writes it, and what it reads as (its kind, term and factor), or why
// it is ignored. Abbreviations, capitals, accents, modifiers, negations,
// compounds and the English, German and French words all have rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { VOCABULARY, readTempoWords, wordsOf } from '../src/vocabulary.js';

// [text, kind, term, factor] or [text, 'ignored', term, reason]; a null
// kind is no tempo word at all.
const ROWS = [
  // slower, with MuseScore 4.4's amounts
  ['rit.', 'slower', 'rit', 0.75],
  ['Rit', 'slower', 'rit', 0.75],
  ['RIT.', 'slower', 'rit', 0.75],
  ['ritard.', 'slower', 'ritard', 0.75],
  ['ritardando', 'slower', 'ritardando', 0.75],
  ['rall.', 'slower', 'rall', 0.75],
  ['Rallentando', 'slower', 'rallentando', 0.75],
  ['allarg.', 'slower', 'allarg', 0.75],
  ['allargando', 'slower', 'allargando', 0.75],
  ['lentando', 'slower', 'lentando', 0.75],
  ['slentando', 'slower', 'slentando', 0.75],
  ['calando', 'slower', 'calando', 0.5],
  ['morendo', 'slower', 'morendo', 0.5],
  ['smorz.', 'slower', 'smorz', 0.5],
  ['smorzando', 'slower', 'smorzando', 0.5],
  ['slower', 'slower', 'slower', 0.75],
  ['Slowing', 'slower', 'slowing', 0.75],
  ['broaden', 'slower', 'broaden', 0.75],
  ['langsamer', 'slower', 'langsamer', 0.75],
  ['zurückhalten', 'slower', 'zuruckhalten', 0.75],
  ['Cédez', 'slower', 'cedez', 0.75],
  ['en retenant', 'slower', 'en retenant', 0.75],
  // faster
  ['accel.', 'faster', 'accel', 1.33],
  ['Accelerando', 'faster', 'accelerando', 1.33],
  ['string.', 'faster', 'string', 1.5],
  ['stringendo', 'faster', 'stringendo', 1.5],
  ['affrettando', 'faster', 'affrettando', 1.33],
  ['incalzando', 'faster', 'incalzando', 1.33],
  ['precipitando', 'faster', 'precipitando', 1.15],
  ['faster', 'faster', 'faster', 1.33],
  ['schneller', 'faster', 'schneller', 1.33],
  ['pressez', 'faster', 'pressez', 1.33],
  ['En pressant', 'faster', 'en pressant', 1.33],
  ['serrez', 'faster', 'serrez', 1.33],
  // sudden, by the table's factors
  ['più mosso', 'sudden', 'piu mosso', 1.15],
  ['Piu mosso', 'sudden', 'piu mosso', 1.15],
  ['meno mosso', 'sudden', 'meno mosso', 0.85],
  ['più lento', 'sudden', 'piu lento', 0.85],
  ['riten.', 'sudden', 'riten', 0.8],
  ['ritenuto', 'sudden', 'ritenuto', 0.8],
  // returns
  ['a tempo', 'return', 'a tempo', 1],
  ['A Tempo', 'return', 'a tempo', 1],
  ['in tempo', 'return', 'in tempo', 1],
  ['Tempo I', 'return', 'tempo i', 1],
  ['tempo primo', 'return', 'tempo primo', 1],
  ['Tempo 1', 'return', 'tempo 1', 1],
  ['come prima', 'return', 'come prima', 1],
  // modifiers: poco halves the change, molto and più make it half as much again
  ['poco rit.', 'slower', 'rit', 0.875],
  ['un poco rall.', 'slower', 'rall', 0.875],
  ['molto rit.', 'slower', 'rit', 0.625],
  ['più rit.', 'slower', 'rit', 0.625],
  ['poco a poco accel.', 'faster', 'accel', 1.33],
  ['sempre rit.', 'slower', 'rit', 0.75],
  ['poco più mosso', 'sudden', 'piu mosso', 1.075],
  ['accel. molto', 'faster', 'accel', 1.495],
  // compounds take their tempo word
  ['rit. e dim.', 'slower', 'rit', 0.75],
  ['cresc. e accel.', 'faster', 'accel', 1.33],
  ['rall. al fine', 'slower', 'rall', 0.75],
  ['dim. and rit.', 'slower', 'rit', 0.75],
  ['(rit.)', 'slower', 'rit', 0.75],
  ['subito meno mosso', 'sudden', 'meno mosso', 0.85],
  // negations and words the table does not know, beside a tempo word
  ['senza rit.', 'ignored', 'rit', /"senza" takes the tempo word back/],
  ['non rit.', 'ignored', 'rit', /"non" takes the tempo word back/],
  ['rit. quasi niente', 'ignored', 'rit', /"quasi niente" beside "rit" is no word of the table/],
  ['rit. accel.', 'ignored', 'rit', /two tempo words, "rit" and "accel"/],
  // no tempo word at all
  ['cresc.', null],
  ['Andante con moto', null],
  ['dolce', null],
  ['Solo over form', null],
  ['', null],
];

for (const [text, kind, term, factorOrReason] of ROWS)
  test(`"${text}" reads as ${kind === null ? 'no tempo word' : `${kind} ${term}`}`, () => {
    const read = readTempoWords(text);
    if (kind === null) return assert.equal(read, null);
    if (kind === 'ignored') {
      assert.equal(read.term, term);
      return assert.match(read.ignored, factorOrReason);
    }
    assert.equal(read.ignored, undefined, read.ignored);
    assert.deepEqual([read.kind, read.term], [kind, term]);
    assert.ok(Math.abs(read.factor - factorOrReason) < 1e-12, `factor ${read.factor}`);
  });

test('every term of the table reads as itself, and its factor lies the way its kind goes', () => {
  for (const entry of VOCABULARY) {
    const read = readTempoWords(entry.term);
    assert.deepEqual([read.kind, read.term], [entry.kind, entry.term]);
    if (entry.kind === 'slower') assert.ok(entry.factor < 1, entry.term);
    if (entry.kind === 'faster') assert.ok(entry.factor > 1, entry.term);
    if (entry.kind === 'return') assert.equal(entry.factor, 1);
    assert.deepEqual(wordsOf(entry.term), entry.term.split(' '), 'a term is written as it is read');
  }
});

test('factors given replace the table\'s: by term, by kind, and poco halves a given one', () => {
  assert.equal(readTempoWords('rit.', { rit: 0.8 }).factor, 0.8);
  assert.equal(readTempoWords('rall.', { slower: 0.6 }).factor, 0.6);
  assert.equal(readTempoWords('rall.', { slower: 0.6, rall: 0.7 }).factor, 0.7);
  assert.ok(Math.abs(readTempoWords('poco accel.', { accel: 1.2 }).factor - 1.1) < 1e-12);
});
