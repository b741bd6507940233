// The page's words for the adapter's refusals, from their codes and facts:
// a musician's words, measures by their numbers and beats counted from 1,
// never ticks or the command's option forms. Where the plug-in's dialog has
// its own text (a tempo out of range, two tempi of the same speed), the page
// shows that text, as the dialog does.
import { dialogTexts } from "ostrel-tempo";
import { beatText } from "../music/selection.js";

const side = (field) => (field === "stop" ? "stop" : "start");
const endName = (field) => (field === "startMeasure" || field === "startPosition" ? "starts" : "ends");

// A beat of a refusal's measure, as the form writes it.
const beatOf = (measure, ticks) => beatText(ticks, measure.beatTicks);

// The beats a measure has, for a musician: "4 beats (3/4)", "2.5 beats".
function beatsOf(measure) {
  const beats = Math.round((measure.duration / measure.beatTicks) * 1000) / 1000;
  return `${beats} beat${beats === 1 ? "" : "s"}${measure.time ? ` (${measure.time})` : ""}`;
}

// The beat asked for: as it was given, or the beat of the tick asked for.
const askedBeat = (d) => (d.asked.beat !== undefined ? String(d.asked.beat) : beatOf(d.measure, d.asked.ticks));

const POSITION_PROBLEMS = {
  "not-a-position": (d, f) => `Give the beat where the region ${endName(f)} in measure ${d.measure.number} as a number, such as 1 or 2.5.`,
  "past-end": (d) =>
    d.measure.duration <= 0
      ? `Measure ${d.measure.number} lasts no time: only its start, beat 1, can be chosen.`
      : `Beat ${askedBeat(d)} is past the end of measure ${d.measure.number}, which has ${beatsOf(d.measure)}.`,
  "before-first-beat": () => "Beats count from 1, the start of the measure.",
  "too-many-decimals": (d) => `Beat ${askedBeat(d)} has more decimals than a beat can have: give it with at most ${d.mostDecimals}.`,
  "off-grid": (d) =>
    `Beat ${askedBeat(d)} falls between two places the score can hold in measure ${d.measure.number}: choose beat ${beatOf(d.measure, d.between[0])} or beat ${beatOf(d.measure, d.between[1])}.`,
};

const ARCHIVE_PROBLEMS = {
  damaged: (d) => `it is not a readable .mxl archive: the file is damaged (${d.reason}).`,
  "no-container": () => "the .mxl archive does not say which score it holds (it has no META-INF/container.xml).",
  "not-utf8": () => "the .mxl archive does not say which score it holds (its META-INF/container.xml is not text).",
  "no-rootfile": () => "the .mxl archive does not say which score it holds.",
  "root-missing": (d) => `the .mxl archive does not hold the score it names (${d.root}).`,
};

// What a file held past the reader's limits.
const HELD_THINGS = {
  "attribute-value": "an attribute's value of millions of characters",
  name: "a name of tens of thousands of characters",
  "entity-name": "an entity's name of tens of thousands of characters",
  attributes: "a tag of tens of thousands of attributes",
};

const SIZE_PROBLEMS = {
  entries: (d) => `the .mxl archive holds ${d.count} files, more than the ${d.limit} a score's archive may hold.`,
  bytes: (d) => `${d.what === undefined ? "the score" : d.what} is too large to open: it would unpack to ${d.sizeText}, past the ${d.limitText} the page takes.`,
  ratio: (d) => `${d.what} would unpack to more than ${d.ratio} times its packed size, which no score does.`,
};

// Each code, worded from its detail and field.
const WORDING = {
  "no-note-value": (d, f) => `Choose the ${side(f)} tempo's beat note.`,
  "not-a-number": (d, f) => `Give the ${side(f)} tempo as a whole number of beats per minute, such as 90.`,
  "out-of-range": (d, f) => dialogTexts.rangeText(side(f)),
  "same-tempo": () => dialogTexts.SAME_TEMPO,
  "no-such-after-action": () => "Choose what comes directly after the region.",
  "no-such-shape": () => "Choose the shape of the change.",
  "forbidden-character": (d) => `The text holds a character that no MusicXML file can hold (${d.characterName}); take it out.`,
  missing: (d, f) => `Choose the measure where the region ${endName(f)}.`,
  "no-such-measure": (d) =>
    `Measure ${d.asked.number ?? d.asked.index} is not in the score, which has ${d.count === 1 ? `only measure ${d.first}` : `measures ${d.first} to ${d.last}`}.`,
  "no-such-position": (d, f) => POSITION_PROBLEMS[d.problem](d, f),
  "no-such-term": (d) => `"${d.term}" is no word of the tempo table.`,
  "bad-factor": (d) => (d.problem === "not-a-number" ? `Give the amount for "${d.term}" as a number above 0.` : `The amount for "${d.term}" must be ${d.problem === "not-slower" ? "below 1: it slows the tempo" : "above 1: it quickens the tempo"}.`),
  "start-after-end": (d) =>
    `The region starts after it ends: it would run from measure ${d.startNumber} back to measure ${d.endNumber}. Choose an end after the start.`,

  "not-text": () => "it is not a text file, so it is no MusicXML score.",
  malformed: (d) => `it is not a well-formed MusicXML file: its XML breaks at line ${d.line}, column ${d.column} (${d.problem}${d.characterName ? ` ${d.characterName}` : ""}).`,
  "too-deep": (d) => `its elements nest more than ${d.most} deep, which no MusicXML score does.`,
  "too-long": (d) => `it holds ${HELD_THINGS[d.problem]} at line ${d.line}, which no MusicXML score does.`,
  timewise: () => "it is a timewise MusicXML score. Export the score again as (partwise) MusicXML, as notation programs write it.",
  "not-a-score": (d) => `it is no MusicXML score (it holds <${d.root}>).`,
  "no-parts": () => "the score has no parts.",
  "no-measures": (d) => `the score has no measures (part ${d.part} holds none).`,
  "uneven-parts": (d) => `its parts do not have the same measures: part ${d.part} has ${d.measures} and part ${d.firstPart} has ${d.firstMeasures}.`,
  "no-number": (d) => `measure ${d.index} of part ${d.part} has no number, and every measure needs one.`,
  "too-many-measures": (d) => `it has ${d.count} measures; at most ${d.most} can be worked on.`,
  "measure-too-long": (d) => `measure ${d.measure} lasts ${d.quarters} quarter notes; at most ${d.most} can be worked on.`,
  "bad-divisions": (d) => `its note lengths cannot be read (${d.where ?? `part ${d.part}`}: the divisions of a quarter note are out of range).`,
  "bad-duration": (d) => `a note's length cannot be read (${d.where}).`,
  "no-divisions": (d) =>
    d.measure === undefined
      ? `a note's length cannot be read (${d.where}: the score does not say how a quarter note is divided).`
      : `no tempo change can be placed in measure ${d.measure}: part ${d.part} does not say how a quarter note is divided before it.`,
  "divisions-too-fine": (d) => `the tempo changes cannot be placed in part ${d.part}: its note lengths cannot be divided finely enough.`,
  "divisions-unscalable": (d) => `the tempo changes cannot be placed in part ${d.part}: a note length in it is written among other markup.`,
  "bad-archive": (d) => ARCHIVE_PROBLEMS[d.problem](d),
  "too-large": (d) => SIZE_PROBLEMS[d.problem](d),
};

/** The page's words for a refusal of the adapter. */
export function pageMessage(refusal) {
  const words = WORDING[refusal.code];
  return words ? words(refusal.detail ?? {}, refusal.field) : refusal.message;
}

/** The codes the page words: every code of the adapter's registry. */
export const WORDED_CODES = Object.keys(WORDING);
