// The page's one door to the MusicXML adapter and the tempo engine in
// WebAssembly. Every rule (the ranges, the refusals, the region's positions,
// the scan, the ramp's records, the removal, the tempo conversion, the
// writing) is the adapter's or the engine's; this file only hands the form's
// choices to the adapter's rules as values, and turns its answers into what
// the page shows: a refusal by its code, worded in the page's own terms
// (./messages.js).
import wasmBytes from "ostrel-tempo-wasm";
import { measureStarts, placeChanges, valueAt } from "../plot/timeline.js";
import { AFTER_ACTION_NAMES, AFTER_INSERT_STOP_TEMPO, NOTE_VALUES, RAMP_SHAPE_NAMES, TEMPO_MAX_BPM, TEMPO_MIN_BPM, TICKS_PER_QUARTER } from "ostrel-tempo/constants";
import {
  copyScore,
  dialogTexts,
  isRefusal,
  loadEngine as loadWasm,
  openScore,
  previewRamp,
  rampRegion,
  realizeWrittenTempo,
  removeRegion,
  rules,
  scanRegion,
  scoreMidi,
  scoreBytes,
  scoreInstruments,
  scoreNotes,
  shapeCurve,
  units,
  writtenTempo,
} from "ostrel-tempo";
import { PICTURE } from "../form/shapes.js";
import { pageMessage } from "./messages.js";
import { beatText } from "../music/selection.js";

// A score with no tempo mark plays at MusicXML's default, quarter = 120.
const DEFAULT_QUARTER_BPM = 120;
// A first open proposes a ramp from the tempo in force at the region's
// start to one this much slower.
const PROPOSED_SLOWING = 0.75;
const TYPES = { musicxml: "application/vnd.recordare.musicxml+xml", mxl: "application/vnd.recordare.musicxml" };

// The form's field (form.js's FIELD_CONTROLS) for each option that an
// adapter's refusal names in its `field`.
const FORM_FIELDS = {
  start: "start",
  stop: "stop",
  startMeasure: "fromMeasure",
  startPosition: "fromBeat",
  endMeasure: "toMeasure",
  endPosition: "toBeat",
};

const NOTE_NAMES = NOTE_VALUES.map((note) => note.name);

// The refusal for the form, or what `check` gives: { field (the form's),
// message (the page's words) } for a refusal of the adapter.
function attempt(check) {
  try {
    return { value: check() };
  } catch (error) {
    if (!isRefusal(error)) throw error;
    return { refusal: { field: FORM_FIELDS[error.field] ?? null, message: pageMessage(error), code: error.code } };
  }
}

// The after-actions as the written tempo's plan names them, in the engine's
// order.
const PLANNED_AFTER = ["none", "stop", "start"];

// A written instruction as the page lists it: where it stands (its measure's
// label and its beat from 1), what it says, what `realize` does with it,
// and, for a change, the form's choices that lay it.
function writtenRow(score, row, index) {
  const beatOf = (measure, position) => beatText(position, score.measures[measure - 1].beatTicks);
  const place = (at) => ({ measure: at.measure, number: at.number, beat: beatOf(at.measure, at.position) });
  const listed = { index, kind: row.kind, term: row.term, text: row.text, status: row.status, parts: row.parts.length, ...place(row), position: row.position };
  if (row.reason) listed.reason = row.reason;
  if (row.with) listed.with = row.with;
  if (row.playedBy?.measure) listed.playedBy = { ...place(row.playedBy), bpm: row.playedBy.bpm, text: row.playedBy.text };
  if (row.region) {
    listed.region = row.region;
    listed.endsAt = { kind: row.endsAt.kind, ...place(row.endsAt) };
    listed.start = row.start.tempo;
    listed.stop = row.stop.tempo;
    if (row.after) listed.afterAction = PLANNED_AFTER.indexOf(row.after);
    if (row.shape) listed.shape = row.shape;
  }
  if (row.tempo) listed.tempo = row.tempo.tempo;
  return listed;
}

export async function loadEngine() {
  const wasm = await loadWasm(wasmBytes);

  // The form's region as the engine's, or the refusal about the field it
  // names. A position chosen on the music comes as its exact ticks, a
  // typed one as its beat (a number, NaN when the field is empty).
  function regionOf(score, choices) {
    const end = (side) => {
      const at = choices[side];
      if (Number.isInteger(at.ticks)) return { index: at.measure, ticks: at.ticks };
      return at.beat === null ? { index: at.measure, end: true } : { index: at.measure, beat: at.beat };
    };
    const found = attempt(() => rules.region(score.measures, end("from"), end("to")));
    return found.refusal ? found : { region: found.value };
  }

  function tempiOf(choices) {
    const found = attempt(() => {
      const start = rules.tempo(choices.start, "start");
      const stop = rules.tempo(choices.stop, "stop");
      rules.tempi(wasm, start, stop);
      return { start, stop };
    });
    return found.refusal ? found : found.value;
  }

  // The score's tempo marks in time order (a ramp's marks are appended
  // after the score's own), with the text each shows.
  const asMap = (records) =>
    records
      .map((record) => ({ measure: record.measure, position: record.position, value: record.tempoValue, text: record.text ?? "" }))
      .sort((a, b) => a.measure - b.measure || a.position - b.position);

  return {
    notes: NOTE_NAMES.map((name, value) => ({ value, label: name[0].toUpperCase() + name.slice(1) })),
    afterNames: AFTER_ACTION_NAMES,
    // What the dialog offers first: the stop tempo again after the region.
    defaultAfter: AFTER_INSERT_STOP_TEMPO,
    tempoRange: { min: TEMPO_MIN_BPM, max: TEMPO_MAX_BPM },
    // The ramp's shapes in the engine's order: the first, the engine's 0,
    // is the plug-in's straight line.
    shapes: RAMP_SHAPE_NAMES,
    // A shape's curve for its picture, as the engine lays it.
    shapeCurve: (name) => shapeCurve(wasm, name, PICTURE.startValue, PICTURE.stopValue, PICTURE.steps),
    initialValue: units.hostTempoFromBpm(DEFAULT_QUARTER_BPM),
    messages: {
      confirmRemove: dialogTexts.CONFIRM_REMOVE,
      removedCount: dialogTexts.removedCountText,
    },

    // What went wrong, for the user: a refusal of the adapter in the
    // page's words; any other failure by its own message.
    words(failure) {
      return isRefusal(failure) ? pageMessage(failure) : failure.message;
    },

    // The score as the page shows it; a bad file throws the adapter's
    // refusal (words() tells it).
    open(bytes, fileName) {
      // The notes are read when "listen" first asks for them: reading them
      // would make every opening of a long score take half as long again.
      const score = openScore(bytes, fileName);
      return view(score);
    },

    regionRefusal(score, choices) {
      return regionOf(score.source, choices).refusal ?? null;
    },
    refusal(score, choices) {
      return regionOf(score.source, choices).refusal ?? tempiOf(choices).refusal ?? null;
    },
    region(score, choices) {
      return regionOf(score.source, choices).region;
    },
    hasTempo(score, region) {
      return scanRegion(score.source, wasm, region);
    },

    // The tempo map after the ramp, in the chosen shape, the document left
    // as it is: the adapter's preview, made as its ramp is. The plot, the
    // lanes and "listen after" all take it.
    preview(score, choices) {
      const { start, stop } = tempiOf(choices);
      const region = regionOf(score.source, choices).region;
      return previewRamp(score.source, wasm, { region, start, stop, afterAction: choices.afterAction, shape: choices.shape })
        .map((row) => ({ measure: row.measure, position: row.position, value: row.tempoValue }));
    },

    // The ramp laid into a copy of the score: the score it was laid on
    // stays as it was, one step back for an undo.
    apply(score, choices) {
      const { start, stop } = tempiOf(choices);
      const region = regionOf(score.source, choices).region;
      const copy = copyScore(score.source);
      const result = rampRegion(copy, wasm, { region, start, stop, afterAction: choices.afterAction, shape: choices.shape });
      // The score's own marks that the after-action's record gave way to.
      const yielded = result.yielded.map((mark) => ({ measure: mark.number, beat: beatText(mark.position, copy.measures[mark.measure - 1].beatTicks), text: mark.text }));
      const quarters = (tempo) => tempo.bpm * units.noteTicks(tempo.noteValue, tempo.dotted);
      return { count: result.count, removed: result.removed, yielded, region, slower: quarters(stop) < quarters(start), score: view(copy) };
    },

    remove(score, region) {
      const copy = copyScore(score.source);
      const { count, after } = removeRegion(copy, wasm, region);
      return { count, after: after.length, region, score: view(copy) };
    },

    // Every instruction that the score writes in words, as `realize` reads
    // it: { rows, realizable (how many rows it would lay) }, each row with
    // the region and the form's choices that lay it when it is a change.
    written(score) {
      const rows = writtenTempo(score.source, wasm).map((row, i) => writtenRow(score.source, row, i));
      return { rows, realizable: rows.filter((row) => row.status === "realize").length };
    },

    // Every written change laid at once, as the command's `realize` lays
    // them, into a copy of the score.
    realize(score) {
      const copy = copyScore(score.source);
      const { count, rows } = realizeWrittenTempo(copy, wasm);
      return { count, laid: rows.filter((row) => row.status === "realize").length, score: view(copy) };
    },

    // The file as the score stands: its pieces and its type.
    file(score) {
      return { pieces: scoreBytes(score.source), type: TYPES[score.source.format] };
    },

    // The score as it stands as a Standard MIDI File: each part on its
    // instrument, the tempo map exactly as its marks say.
    midi(score) {
      return { pieces: [scoreMidi(score.source)], type: "audio/midi" };
    },

    // The score's MusicXML file itself, for the drawing: an .mxl's root
    // file as the adapter took it out of the archive, within the adapter's
    // bounds. So the drawing never opens an archive of its own, nor reads
    // another file of it than the one the page edits.
    scoreFile(score) {
      return new Blob(scoreBytes(score.source, { as: "musicxml" }), { type: TYPES.musicxml });
    },

    // The score's measures `from` to `to` alone, as a MusicXML file: a
    // window of it to draw.
    window(score, from, to) {
      return new Blob(scoreBytes(score.source, { as: "window", from, to }), { type: TYPES.musicxml });
    },

    bpmOf(value, noteValue, dotted) {
      return (units.bpmFromHostTempo(value) * TICKS_PER_QUARTER) / units.noteTicks(noteValue, dotted);
    },
    beatName(noteValue, dotted) {
      return `${dotted ? "dotted " : ""}${NOTE_NAMES[noteValue]}`;
    },
    noteTicks: units.noteTicks,

    // The last whole beat of a measure (counted from 1), for a To beat
    // that the page fills in.
    lastBeat(score, measure) {
      return rules.lastWholeBeat(score.source.measures[measure - 1]);
    },

    // The ramp a first open proposes: from the tempo in force at the
    // region's start, in the start's beat, to one slower, both whole
    // numbers in the engine's range; never the same speed.
    proposeTempi(score, choices) {
      const region = regionOf(score.source, choices).region;
      if (!region) return null;
      const { starts } = measureStarts(score.measures);
      const value = valueAt(placeChanges(starts, score.tempo), this.initialValue, starts[region.startMeasure - 1] + region.startPosition);
      const clamp = (bpm) => Math.min(TEMPO_MAX_BPM, Math.max(TEMPO_MIN_BPM, Math.round(bpm)));
      const start = clamp(this.bpmOf(value, choices.start.noteValue, choices.start.dotted));
      for (const factor of [PROPOSED_SLOWING, 1 / PROPOSED_SLOWING]) {
        const stop = clamp(start * factor);
        const proposed = { ...choices, start: { ...choices.start, bpm: start }, stop: { ...choices.start, bpm: stop } };
        if (!this.refusal(score, proposed)) return { start, stop };
      }
      return null;
    },
  };

  function view(score) {
    return {
      source: score,
      title: score.title,
      format: score.format,
      measures: score.measures.map((measure) => ({ label: measure.number, time: measure.time ?? "", duration: measure.duration })),
      tempo: asMap(score.tempoMarks),
      // The notes it sounds: [{ part, measure, start, duration, pitch, ... }]
      // in ticks, as the adapter reads them, when first asked for.
      get notes() {
        return scoreNotes(score);
      },
      // The instrument each part plays: [{ part, name, program, channel,
      // volume, pan, percussion }], read with the notes.
      get instruments() {
        return scoreInstruments(score);
      },
    };
  }
}
