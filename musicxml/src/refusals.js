// Refusals: a bad input or a bad option gives an error that carries
//   code    what is refused, from the registry below: a code is permanent,
//           and a caller acts on it, never on a message's words;
//   field   the option it is about, for a caller that shows it at its own
//           control: 'start' or 'stop' (a tempo), 'after', 'shape', 'text',
//           'startMeasure', 'startPosition', 'endMeasure' or 'endPosition'
//           (the region), or null when it is about the file;
//   detail  the facts a message is made from, as data: the values refused,
//           the measure they were looked for in, the limit passed.
// Its message is the registry's wording of the detail, in plain English for
// whoever calls the adapter; the command and the page word the codes their
// users meet in their own terms (command/messages.js, the page's
// engine/messages.js). Everything else that is thrown is a fault.
import { SAME_TEMPO, rangeText } from './dialog-texts.js';

const REFUSAL = 'OstrelTempoRefusal';

const TEMPO_FIELDS = ['start', 'stop'];
const MEASURE_FIELDS = ['startMeasure', 'endMeasure'];
// A measure named by --only, of the written tempo to realize.
const ONLY_FIELDS = ['only'];
const POSITION_FIELDS = ['startPosition', 'endPosition'];
const END_FIELDS = ['endMeasure', 'endPosition'];
const FILE = [null];

const which = (field) => (field === 'stop' ? 'stop' : 'start');
const measureName = (asked) => (asked.number !== undefined ? `measure "${asked.number}"` : `measure #${asked.index}`);

// Why a position is not one of its measure's, as the detail's `problem` says.
const POSITION_PROBLEMS = {
  'not-a-position': () => 'it is neither a tick nor a beat',
  'past-end': () => 'it is past the measure\'s end',
  'before-first-beat': () => 'beats count from beat 1, the measure\'s start',
  'too-many-decimals': (d) => `it has too many decimals (${d.decimals}; a beat has at most ${d.mostDecimals})`,
  'off-grid': (d) => `it is off the tick grid: it falls between ticks ${d.between[0]} and ${d.between[1]}`,
};

// What is wrong with a factor given for a word of the tempo table.
const FACTOR_PROBLEMS = {
  'not-a-number': 'is no number above 0',
  'not-slower': 'does not slow: a slowing\'s factor lies below 1',
  'not-faster': 'does not quicken: a quickening\'s factor lies above 1',
};

// What is wrong with an .mxl archive: the zip itself is damaged (the zip
// reader says why), or its container names no score that is in it.
const ARCHIVE_PROBLEMS = {
  damaged: (d) => `the file is not a readable .mxl (zip) archive: ${d.reason}`,
  'no-container': (d) => `the .mxl archive has no ${d.path}, which names the score inside it`,
  'not-utf8': (d) => `${d.path} is not text in UTF-8`,
  'no-rootfile': (d) => `${d.path} names no root file (<rootfile full-path="...">)`,
  'root-missing': (d) => `the .mxl archive has no ${d.root}, the root file that ${d.path} names`,
};

const SIZE_PROBLEMS = {
  entries: (d) => `the .mxl archive holds ${d.count} entries, past ${d.limit}, the limit`,
  bytes: (d) => `${d.what} inflates past ${d.limitText}, the limit (its header says ${d.sizeText})`,
  ratio: (d) => `${d.what} inflates to more than ${d.ratio} times its compressed size, the limit (${d.sizeText} from ${d.compressedText})`,
};

// What the parser had to hold whole past its limit.
const HELD_PROBLEMS = {
  'attribute-value': (d) => `an attribute's value longer than ${d.most} characters`,
  name: (d) => `a name longer than ${d.most} characters`,
  'entity-name': (d) => `an entity's name longer than ${d.most} characters`,
  attributes: (d) => `a start tag of more than ${d.most} attributes`,
};

const DURATION_PROBLEMS = {
  'not-a-number': (d) => `${d.where}: <${d.element}> has no whole-number <duration> (found "${d.text}")`,
  'too-long': (d) => `${d.where}: a duration of ${d.value} is too long`,
  'measure-too-long': (d) => `${d.where} is too long`,
};

const DIVISIONS_PROBLEMS = {
  'out-of-range': (d) => `${d.where}: divisions "${d.text}" must be a whole number from 1 to ${d.most}`,
  'no-common-unit': (d) => `part ${d.part}: its divisions values (${d.divisions} among them) have no common unit below ${d.most}`,
};

/**
 * Every refusal the adapter gives, by its code: the fields it can be about,
 * and its message from its detail. A closed list: a code is added here, and
 * then worded by each front that meets it.
 */
export const REFUSALS = Object.freeze({
  // The options of a ramp or a removal, checked as values (rules.js).
  'no-note-value': { fields: TEMPO_FIELDS, message: (d, f) => `the ${which(f)} tempo names no beat note value (${d.noteValue})` },
  'not-a-number': { fields: TEMPO_FIELDS, message: (d, f) => `the ${which(f)} tempo has no whole number of beats per minute (${d.bpm})` },
  'out-of-range': { fields: TEMPO_FIELDS, message: (d, f) => rangeText(which(f)) },
  'same-tempo': { fields: ['stop'], message: () => SAME_TEMPO },
  'no-such-after-action': { fields: ['after'], message: (d) => `"${d.afterAction}" is no after-action (0 none, 1 the stop tempo, 2 the start tempo)` },
  'no-such-shape': { fields: ['shape'], message: (d) => `"${d.shape}" is no shape of a ramp` },
  'forbidden-character': {
    fields: ['text'],
    message: (d) => `the text "${d.text}" holds ${d.characterName}, a character that no MusicXML file can hold; give the text without it`,
  },
  missing: { fields: MEASURE_FIELDS, message: (d) => `the region's ${d.end} is not given` },
  'no-such-measure': {
    fields: [...MEASURE_FIELDS, ...ONLY_FIELDS],
    message: (d) => `${measureName(d.asked)} is not in the score; it has ${d.count === 1 ? `measure ${d.first}` : `measures ${d.first} to ${d.last}`} (${d.count} in all)`,
  },
  'no-such-position': {
    fields: POSITION_FIELDS,
    message: (d) => `${d.asked.beat !== undefined ? `beat ${d.asked.beat}` : `tick ${d.asked.ticks}`} is no position in measure ${d.measure.number}: ${POSITION_PROBLEMS[d.problem](d)}`,
  },
  'start-after-end': { fields: END_FIELDS, message: () => 'the region starts after it ends; the start comes first' },
  'no-such-term': { fields: ['factor'], message: (d) => `"${d.term}" names no word of the tempo table, nor slower or faster` },
  'bad-factor': { fields: ['factor'], message: (d) => `the factor of "${d.term}" (${d.factor}) ${FACTOR_PROBLEMS[d.problem]}` },

  // The file.
  'not-text': { fields: FILE, message: () => 'the file is not text in UTF-8 or UTF-16, so it is no MusicXML file' },
  malformed: {
    fields: FILE,
    message: (d) => `${d.file} is not well-formed XML: line ${d.line}, column ${d.column}: ${d.problem}${d.characterName ? ` ${d.characterName}` : ''}`,
  },
  'too-deep': { fields: FILE, message: (d) => `elements nest more than ${d.most} deep at line ${d.line}, the limit (MusicXML nests a few tens deep)` },
  'too-long': { fields: FILE, message: (d) => `${d.file} holds ${HELD_PROBLEMS[d.problem](d)} at line ${d.line}, the limit (MusicXML's are a few words)` },
  timewise: { fields: FILE, message: () => 'the score is timewise (<score-timewise>); only partwise MusicXML (<score-partwise>) can be read, as notation programs write it' },
  'not-a-score': { fields: FILE, message: (d) => `the file is no MusicXML score: its root element is <${d.root}>, not <score-partwise>` },
  'no-parts': { fields: FILE, message: () => 'the score has no parts (<part>)' },
  'no-measures': { fields: FILE, message: (d) => `the score has no measures: part ${d.part} holds no <measure>` },
  'uneven-parts': {
    fields: FILE,
    message: (d) => `part ${d.part} has ${d.measures} measures, but part ${d.firstPart} has ${d.firstMeasures}; every part must have the same measures`,
  },
  'no-number': { fields: FILE, message: (d) => `measure ${d.index} of part ${d.part} (the ${d.ordinal} <measure>) has no number; every measure needs number="..."` },
  'too-many-measures': { fields: FILE, message: (d) => `the score has ${d.count} measures; at most ${d.most} can be worked on` },
  'measure-too-long': { fields: FILE, message: (d) => `measure ${d.measure} lasts ${d.quarters} quarters; a measure of at most ${d.most} quarters can be worked on` },
  'bad-divisions': { fields: FILE, message: (d) => DIVISIONS_PROBLEMS[d.problem](d) },
  'bad-duration': { fields: FILE, message: (d) => DURATION_PROBLEMS[d.problem](d) },
  'no-divisions': {
    fields: FILE,
    message: (d) => (d.measure === undefined
      ? `${d.where}: a duration comes before any <divisions>`
      : `part ${d.part} has no <divisions> before measure ${d.measure}, so no tempo mark can be placed there`),
  },
  'divisions-too-fine': { fields: FILE, message: (d) => `part ${d.part}: its divisions (${d.divisions}) cannot be made fine enough for the tempo marks' positions` },
  'divisions-unscalable': {
    fields: FILE,
    message: (d) => `part ${d.part}: the number "${d.text}" at byte ${d.byte} stands among other markup, so its divisions cannot be scaled for the tempo marks' positions`,
  },

  // An .mxl archive.
  'bad-archive': { fields: FILE, message: (d) => ARCHIVE_PROBLEMS[d.problem](d) },
  'too-large': { fields: FILE, message: (d) => SIZE_PROBLEMS[d.problem](d) },
});

/** Throws the refusal `code` about `field`, with `detail`. */
export function refuse(code, { field = null, detail = {} } = {}) {
  const entry = REFUSALS[code];
  if (!entry) throw new Error(`no refusal is registered as "${code}"`);
  if (!entry.fields.includes(field)) throw new Error(`the refusal "${code}" is not about ${field === null ? 'the file' : `"${field}"`}`);
  const error = new Error(entry.message(detail, field));
  error.name = REFUSAL;
  error.code = code;
  error.field = field;
  error.detail = detail;
  throw error;
}

/** True for the errors that `refuse` throws. */
export function isRefusal(error) {
  return error instanceof Error && error.name === REFUSAL;
}

