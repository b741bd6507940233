// The page's one door to the MusicXML adapter and the tempo engine in
// WebAssembly. Every rule (the ranges, the refusals and their messages, the
// region's positions, the scan, the ramp's records, the removal, the tempo
// conversion, the writing) is the adapter's or the engine's; this file only
// turns the form's choices into the adapter's options and its answers into
// what the page shows.
import wasmBytes from "ostrel-tempo-wasm";
import { measureStarts, placeChanges, valueAt } from "../plot/timeline.js";
import {
  AFTER_ACTION_NAMES,
  CONFIRM_REMOVE_MESSAGE,
  NOTE_NAMES,
  RAMP_SHAPE_NAMES,
  TEMPO_MAX_BPM,
  TEMPO_MIN_BPM,
  TICKS_PER_QUARTER,
  bpmFromHostTempo,
  checkTempi,
  hostTempoFromBpm,
  isRefusal,
  lastWholeBeat,
  loadEngine as loadWasm,
  noteTempoToHostTempo,
  noteTicks,
  openScore,
  parsePosition,
  parseRegion,
  parseTempo,
  previewRamp,
  rampRegion,
  removeRegion,
  removedCountMessage,
  rootFilePieces,
  scanRegion,
  scoreNotes,
  scoreOpening,
  scorePieces,
  shapeCurve,
} from "../../../musicxml/src/index.js";
import { PICTURE } from "../form/shapes.js";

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

export async function loadEngine() {
  const wasm = await loadWasm(wasmBytes);
  // The number goes to the adapter as the field holds it, so 90.5 gets the
  // adapter's refusal of a number that is not whole, not a range's.
  const tempoOf = (side, which) =>
    parseTempo(`${side.dotted ? "dotted-" : ""}${NOTE_NAMES[side.noteValue]}=${numberText(side.bpm)}`, which);

  // The form's region as the engine's, or the refusal about the field it
  // names.
  function regionOf(score, choices) {
    const start = score.measures[choices.from.measure - 1];
    const end = score.measures[choices.to.measure - 1];
    // A position chosen on the music comes as its exact ticks.
    const position = (field, beat, measure, ticks) => {
      try {
        if (Number.isInteger(ticks)) return { ticks: parsePosition(String(ticks), measure, field) };
        return { ticks: parsePosition(`beat${numberText(beat)}`, measure, field) };
      } catch (error) {
        if (!isRefusal(error)) throw error;
        return { refusal: { field: FORM_FIELDS[error.field], message: `Beat ${Number.isNaN(beat) ? "(empty)" : beat} is not in measure ${measure.number}: ${error.message.split(": ").slice(1).join(": ")}` } };
      }
    };
    const from = position("startPosition", choices.from.beat, start, choices.from.ticks);
    if (from.refusal) return from;
    const to = choices.to.beat === null ? null : position("endPosition", choices.to.beat, end, choices.to.ticks);
    if (to && to.refusal) return to;
    try {
      const region = parseRegion(score.measures, `#${start.index}:${from.ticks}`, `#${end.index}:${to ? to.ticks : "end"}`);
      return { region };
    } catch (error) {
      if (!isRefusal(error)) throw error;
      return { refusal: { field: FORM_FIELDS[error.field] ?? null, message: capitalise(error.message) } };
    }
  }

  function tempiOf(choices) {
    try {
      const start = tempoOf(choices.start, "start");
      const stop = tempoOf(choices.stop, "stop");
      checkTempi(start, stop, (n, b, m) => noteTempoToHostTempo(wasm, n, b, m));
      return { start, stop };
    } catch (error) {
      if (!isRefusal(error)) throw error;
      // The dialog names the start first, then the stop; the adapter names
      // the same speed at the stop tempo, the one a user changes to mend it.
      return { refusal: { field: FORM_FIELDS[error.field] ?? null, message: error.message } };
    }
  }

  const asMap = (records) => records.map((record) => ({ measure: record.measure, position: record.position, value: record.tempoValue }));

  return {
    notes: NOTE_NAMES.map((name, value) => ({ value, label: name[0].toUpperCase() + name.slice(1) })),
    afterNames: AFTER_ACTION_NAMES,
    // The ramp's shapes in the engine's order: the first, the engine's 0,
    // is the plug-in's straight line.
    shapes: RAMP_SHAPE_NAMES,
    // A shape's curve for its picture, as the engine lays it.
    shapeCurve: (name) => shapeCurve(wasm, name, PICTURE.startValue, PICTURE.stopValue, PICTURE.steps),
    initialValue: hostTempoFromBpm(DEFAULT_QUARTER_BPM),
    messages: {
      confirmRemove: CONFIRM_REMOVE_MESSAGE,
      removedCount: removedCountMessage,
    },

    // The score as the page shows it; a bad file throws the adapter's
    // refusal, whose message is for the user.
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

    // Writes the ramp into the open score and gives the file's bytes.
    apply(score, choices) {
      const { start, stop } = tempiOf(choices);
      const region = regionOf(score.source, choices).region;
      const result = rampRegion(score.source, wasm, { region, start, stop, afterAction: choices.afterAction, shape: choices.shape });
      return { pieces: scorePieces(score.source), type: TYPES[score.source.format], count: result.count, score: view(score.source) };
    },

    remove(score, region) {
      const count = removeRegion(score.source, wasm, region);
      return { count, pieces: scorePieces(score.source), type: TYPES[score.source.format], score: view(score.source) };
    },

    // The score's MusicXML file itself, for the drawing: an .mxl's root
    // file as the adapter took it out of the archive, within the adapter's
    // bounds. So the drawing never opens an archive of its own, nor reads
    // another file of it than the one the page edits.
    scoreFile(score) {
      return new Blob(rootFilePieces(score.source), { type: TYPES.musicxml });
    },

    // The score's first `count` measures alone, as a MusicXML file.
    opening(score, count) {
      return scoreOpening(score.source, count);
    },

    bpmOf(value, noteValue, dotted) {
      return (bpmFromHostTempo(value) * TICKS_PER_QUARTER) / noteTicks(noteValue, dotted);
    },
    beatName(noteValue, dotted) {
      return `${dotted ? "dotted " : ""}${NOTE_NAMES[noteValue]}`;
    },
    noteTicks,

    // The last whole beat of a measure (counted from 1), for a To beat
    // that the page fills in.
    lastBeat(score, measure) {
      return lastWholeBeat(score.source.measures[measure - 1]);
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
    };
  }
}

// A number of the form as the adapter's options write it: "2.5", "90";
// an empty field gives "", which the adapter refuses as no number.
function numberText(number) {
  return Number.isFinite(number) ? String(number) : "";
}

function capitalise(text) {
  return text[0].toUpperCase() + text.slice(1);
}
