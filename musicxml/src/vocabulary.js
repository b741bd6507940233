// The words a score writes for its tempo, in one table: each term, its
// kind and how far it changes the tempo.
//   slower   a gradual slowing (rit., rall., allarg., ...), to the tempo in
//            force times its factor;
//   faster   a gradual quickening (accel., string., ...), likewise;
//   sudden   a new tempo at once (più mosso, meno mosso, riten.), the tempo
//            in force times its factor;
//   return   back to a tempo: the one before the change (a tempo), or the
//            movement's first (Tempo I).
// The factors of the slower and faster words are MuseScore 4.4's defaults
// where it has them (rit., rall., allarg. and lentando 0.75; accel. 1.33;
// string. 1.5; precipitando 1.15; calando, morendo and smorzando 0.5), and
// the nearest of them for the words it does not know. A text is read
// without regard to case, accents and a trailing period; "poco" (or "un
// poco") halves a change, "molto" (or "più") makes it half as much again,
// "poco a poco" and "sempre" keep it. A compound text ("rit. e dim.")
// takes its tempo word; a negation ("senza rit.", "non rit.") is no change.

/** The kinds of a written tempo instruction. */
export const KINDS = Object.freeze(['slower', 'faster', 'sudden', 'return']);

// [term, kind, factor, what a return returns to]; each term as its words
// are read (lower case, no accents, no trailing period).
const TERMS = [
  ['rit', 'slower', 0.75], ['ritard', 'slower', 0.75], ['ritardando', 'slower', 0.75],
  ['rall', 'slower', 0.75], ['rallentando', 'slower', 0.75],
  ['allarg', 'slower', 0.75], ['allargando', 'slower', 0.75],
  ['lentando', 'slower', 0.75], ['slentando', 'slower', 0.75],
  ['calando', 'slower', 0.5], ['morendo', 'slower', 0.5], ['smorz', 'slower', 0.5], ['smorzando', 'slower', 0.5],
  ['slower', 'slower', 0.75], ['slowing', 'slower', 0.75], ['broaden', 'slower', 0.75], ['broadening', 'slower', 0.75],
  ['langsamer', 'slower', 0.75], ['zuruckhalten', 'slower', 0.75], ['cedez', 'slower', 0.75], ['en retenant', 'slower', 0.75],
  ['accel', 'faster', 1.33], ['accelerando', 'faster', 1.33],
  ['string', 'faster', 1.5], ['stringendo', 'faster', 1.5],
  ['affrettando', 'faster', 1.33], ['incalzando', 'faster', 1.33], ['precipitando', 'faster', 1.15],
  ['faster', 'faster', 1.33], ['schneller', 'faster', 1.33], ['pressez', 'faster', 1.33], ['en pressant', 'faster', 1.33], ['serrez', 'faster', 1.33],
  ['piu mosso', 'sudden', 1.15], ['piu moto', 'sudden', 1.15], ['meno mosso', 'sudden', 0.85], ['meno moto', 'sudden', 0.85], ['piu lento', 'sudden', 0.85],
  ['riten', 'sudden', 0.8], ['ritenuto', 'sudden', 0.8],
  ['a tempo', 'return', 1, 'before'], ['in tempo', 'return', 1, 'before'],
  ['tempo i', 'return', 1, 'first'], ['tempo primo', 'return', 1, 'first'], ['tempo 1', 'return', 1, 'first'], ['come prima', 'return', 1, 'first'],
];

/** Every term: { term, kind, factor, returnsTo }. */
export const VOCABULARY = Object.freeze(TERMS.map(([term, kind, factor, returnsTo = null]) => Object.freeze({ term, kind, factor, returnsTo })));

// How a modifier scales a change: the change (factor − 1) times this.
const MODIFIERS = [
  ['poco a poco', 1], ['un poco', 0.5], ['poco', 0.5], ['molto', 1.5], ['piu', 1.5], ['sempre', 1], ['assai', 1.5],
];
const NEGATIONS = ['senza', 'non'];
// Words that may stand beside a tempo word in a compound text: what joins
// them, and the other instructions that share a text with one.
const COMPANIONS = new Set([
  'e', 'ed', 'and', 'und', 'et', '&', '-', 'al fine', 'fino al fine', 'subito',
  'dim', 'dimin', 'diminuendo', 'decresc', 'decrescendo', 'cresc', 'crescendo', 'espress', 'espressivo', 'dolce',
  'pp', 'p', 'mp', 'mf', 'f', 'ff', 'sf', 'sfz',
]);

/** A text as the table reads it: lower case, without accents, a trailing period or punctuation, in words. */
export function wordsOf(text) {
  return String(text)
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[()[\]"“”«»]/g, ' ')
    .split(/[\s,;:/]+/)
    .map((word) => word.replace(/\.+$/, ''))
    .filter(Boolean);
}

// Entries as lists of their words, the longest first, for longestAt.
const byLength = (names) => names.map((name) => ({ name, parts: name.split(' ') })).sort((a, b) => b.parts.length - a.parts.length);

// The longest of `entries` (from byLength) whose words `words` hold at `at`.
function longestAt(words, at, entries) {
  const found = entries.find(({ parts }) => parts.every((part, i) => words[at + i] === part));
  return found ? found.name : null;
}

const TERM_NAMES = byLength(VOCABULARY.map((entry) => entry.term));
const MODIFIER_NAMES = byLength(MODIFIERS.map(([name]) => name));
const COMPANION_NAMES = byLength([...COMPANIONS]);

/**
 * What a text says of the tempo: null when it holds no tempo word at all;
 * else { kind, term, factor (the term's, changed by its modifier),
 * modifier, returnsTo } for an instruction, or { ignored: reason } for
 * words that look like tempo but are not read as such: a negation, two
 * tempo words, or a word unknown beside a tempo word (with the kind and
 * term of the tempo word it holds). `factors` ({ term or kind: factor })
 * overrides the table's.
 */
export function readTempoWords(text, factors = {}) {
  const words = wordsOf(text);
  const found = [];
  const unknown = [];
  let modifier = null;
  let negation = null;
  for (let at = 0; at < words.length;) {
    const term = longestAt(words, at, TERM_NAMES);
    const mod = term ? null : longestAt(words, at, MODIFIER_NAMES);
    const companion = term || mod ? null : longestAt(words, at, COMPANION_NAMES);
    const taken = term ?? mod ?? companion;
    if (term) found.push(term);
    else if (mod) modifier ??= mod;
    else if (!companion && NEGATIONS.includes(words[at])) negation = words[at];
    else if (!companion) unknown.push(words[at]);
    at += taken ? taken.split(' ').length : 1;
  }
  if (!found.length) return null;
  const entry = VOCABULARY.find((e) => e.term === found[0]);
  const ignored = (reason) => ({ kind: entry.kind, term: entry.term, ignored: reason });
  if (negation) return ignored(`"${negation}" takes the tempo word back`);
  if (found.length > 1) return ignored(`it holds two tempo words, ${found.map((t) => `"${t}"`).join(' and ')}`);
  if (unknown.length) return ignored(`"${unknown.join(' ')}" beside "${found[0]}" is no word of the table`);
  const base = factors[entry.term] ?? factors[entry.kind] ?? entry.factor;
  const scale = modifier ? MODIFIERS.find(([name]) => name === modifier)[1] : 1;
  const factor = entry.kind === 'return' ? 1 : 1 + (base - 1) * scale;
  return { kind: entry.kind, term: entry.term, factor, modifier, returnsTo: entry.returnsTo };
}
