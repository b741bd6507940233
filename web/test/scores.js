// The scores the browser scenarios open, and what the adapter itself, run
// in Node, says about them: the checks never take the page's word.
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { loadEngine, openScore, previewRamp, rampRegion, rules, scoreBytes, shapeCurve, units } from "ostrel-tempo";
import { PICTURE } from "../src/form/shapes.js";
import { DEFAULT_WASM } from "../build.js";
import { demoScores as adapterDemoScores, schemaErrors } from "../../musicxml/test/helpers.js";
import assert from "node:assert/strict";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..", "..");
export const PAGE_FOLDER = process.env.OSTREL_TEMPO_PAGE ?? join(repo, "build", "web");
// The picture of the page; scripts/screenshot-page puts it into docs/.
export const SCREENSHOT = process.env.OSTREL_TEMPO_SCREENSHOT ?? join(repo, "build", "web-test", "page.png");
export const WASM = process.env.OSTREL_TEMPO_WASM ?? DEFAULT_WASM;


// Ticks of a beat note, a quarter being 1024: the test's own model.
export const beatTicks = ({ noteValue, dotted }) => (256 << noteValue) * (dotted ? 1.5 : 1);

export function fixture(name) {
  return join(here, "fixtures", name);
}

// The same score as a compressed .mxl, made with Debian's zip.
export async function makeMxl(file) {
  const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-mxl-"));
  const name = basename(file);
  await writeFile(join(folder, name), await readFile(file));
  await writeFile(join(folder, "mimetype"), "application/vnd.recordare.musicxml");
  execFileSync("mkdir", ["-p", join(folder, "META-INF")]);
  await writeFile(
    join(folder, "META-INF", "container.xml"),
    `<?xml version="1.0" encoding="UTF-8"?>\n<container><rootfiles><rootfile full-path="${name}" media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>\n`,
  );
  const mxl = join(folder, name.replace(/\.[^.]+$/, ".mxl"));
  execFileSync("zip", ["-q", "-X", "-0", mxl, "mimetype"], { cwd: folder });
  execFileSync("zip", ["-q", "-X", "-r", mxl, "META-INF", name], { cwd: folder });
  return mxl;
}

// The MuseScore demo scores, converted to MusicXML by Debian's MuseScore 3
// at test time, with the adapter tests' own conversion.
export async function demoScores() {
  return Object.values(adapterDemoScores());
}

let enginePromise;
const engine = () => (enginePromise ??= readFile(WASM).then((bytes) => loadEngine(bytes)));

/** The engine's curve of a shape as the page pictures it, from the adapter in Node. */
export async function pictureCurve(name) {
  return shapeCurve(await engine(), name, PICTURE.startValue, PICTURE.stopValue, PICTURE.steps);
}

const asMap = (marks) => marks.map((mark) => ({ measure: mark.measure, position: mark.position, value: mark.tempoValue }));

// The form's choices as the adapter's options, through its rules.
function adapterOptions(measures, choices) {
  const [fromMeasure, fromBeat] = choices.from;
  const [toMeasure, toBeat] = choices.to;
  const region = rules.region(measures, { index: fromMeasure, beat: fromBeat }, toBeat === "end" ? { index: toMeasure, end: true } : { index: toMeasure, beat: toBeat });
  const tempo = ([noteValue, dotted, bpm], which) => rules.tempo({ noteValue, dotted, bpm }, which);
  return { region, start: tempo(choices.start, "start"), stop: tempo(choices.stop, "stop"), afterAction: choices.after, shape: choices.shape };
}

export async function adapterView(file) {
  const bytes = new Uint8Array(await readFile(file));
  const name = basename(file);
  const score = openScore(bytes, name);
  const starts = [];
  score.measures.reduce((tick, measure, i) => {
    starts[i] = tick;
    return tick + measure.duration;
  }, 0);
  const dot = name.lastIndexOf(".");
  return {
    title: score.title,
    measures: score.measures.map((measure) => ({ label: measure.number, time: measure.time ?? "", duration: measure.duration })),
    tempo: asMap(score.tempoMarks),
    starts,
    bpmOf: (value, beat) => (units.bpmFromHostTempo(value) * 1024) / beatTicks(beat),
    downloadName: (what) => `${name.slice(0, dot)}-${what}${name.slice(dot)}`,

    // The download's name after one step over the choices' region, as the
    // page names it: "NAME-rit-m5-7.ext", "NAME-accel-m5.ext" or
    // "NAME-no-tempo-m5-7.ext" for a removal.
    stepName(choices, kind = "ramp") {
      const label = (index) => score.measures[index - 1].number;
      const [from, to] = [label(choices.from[0]), label(choices.to[0])];
      const span = from === to ? `m${from}` : `m${from}-${to}`;
      const quarters = ([noteValue, dotted, bpm]) => bpm * beatTicks({ noteValue, dotted });
      const word = kind === "removal" ? "no-tempo" : quarters(choices.stop) < quarters(choices.start) ? "rit" : "accel";
      return `${name.slice(0, dot)}-${word}-${span}${name.slice(dot)}`;
    },

    // The ramp as the adapter writes it, from a fresh copy of the file: the
    // written file's tempo map, read back.
    async ramp(choices) {
      const copy = openScore(bytes, name);
      const options = adapterOptions(copy.measures, choices);
      const result = rampRegion(copy, await engine(), options);
      const written = Buffer.concat(scoreBytes(copy));
      const reread = openScore(written, name);
      return { tempo: asMap(reread.tempoMarks), records: result.records, region: options.region, format: copy.format, written };
    },

    // The tempo map the adapter previews for the choices, the file left
    // as it is.
    async preview(choices) {
      const copy = openScore(bytes, name);
      const rows = previewRamp(copy, await engine(), adapterOptions(copy.measures, choices));
      return rows.map((row) => ({ measure: row.measure, position: row.position, value: row.tempoValue }));
    },

    // A download holds what the adapter writes in Node from the same file
    // and choices, byte for byte, in the same format; a .musicxml is valid
    // against the MusicXML 4.0 schema, as the adapter's tests check.
    async checkWritten(downloaded, expected) {
      const reread = openScore(new Uint8Array(downloaded), name);
      assert.equal(reread.format, expected.format, "the download keeps the format");
      assert.deepEqual(asMap(reread.tempoMarks), expected.tempo, "the download's tempo map is the adapter's");
      assert.ok(Buffer.from(downloaded).equals(Buffer.from(expected.written)), "the download is what the adapter writes");
      if (expected.format === "musicxml") {
        const folder = await mkdtemp(join(tmpdir(), "ostrel-tempo-schema-"));
        await writeFile(join(folder, name), downloaded);
        assert.equal(schemaErrors(join(folder, name)), "");
      }
    },

    // When each click of "listen" sounds, by the test's own model: the
    // time of a tick is the sum, over the tempo map's spans before it, of
    // span ticks × 65536 / value milliseconds.
    clickTimes(map, choices) {
      const region = adapterOptions(score.measures, { ...choices, start: [2, false, 60], stop: [2, false, 61], after: 1 }).region;
      const beat = beatTicks({ noteValue: choices.start[0], dotted: choices.start[1] });
      const timeOf = timesOf(map, starts);
      const first = Math.max(1, region.startMeasure - 2);
      const last = Math.min(score.measures.length, region.endMeasure + 2);
      const clicks = [];
      for (let m = first; m <= last; m += 1) {
        for (let offset = 0, n = 1; offset < score.measures[m - 1].duration; offset += beat, n += 1) {
          clicks.push({ measure: m, beat: n, time: timeOf(starts[m - 1] + offset) });
        }
      }
      return clicks.map((click) => ({ ...click, time: click.time - clicks[0].time }));
    },

    // The notes "listen" plays, by the test's own model: the adapter's
    // notes that start from two measures before the region to the end of
    // two after, each timed as clickTimes times a tick, in seconds from
    // the first of those measures, cut at the last one's end; in time
    // order, then by pitch.
    noteTimes(map, choices) {
      const region = adapterOptions(score.measures, { ...choices, start: [2, false, 60], stop: [2, false, 61], after: 1 }).region;
      const timeOf = timesOf(map, starts);
      const first = Math.max(1, region.startMeasure - 2);
      const last = Math.min(score.measures.length, region.endMeasure + 2);
      const from = starts[first - 1];
      const to = starts[last - 1] + score.measures[last - 1].duration;
      return openScore(bytes, name, { notes: true }).notes
        .filter((note) => note.start >= from && note.start < to)
        .map((note) => ({
          time: timeOf(note.start) - timeOf(from),
          duration: timeOf(Math.min(note.start + note.duration, to)) - timeOf(note.start),
          pitch: note.pitch,
          measure: note.measure,
        }))
        .sort((a, b) => a.time - b.time || a.pitch - b.pitch);
    },

    // The last whole beat of a measure, by its time signature's beat.
    lastBeat: (index) => Math.ceil(score.measures[index - 1].duration / score.measures[index - 1].beatTicks),
    noteCount: () => openScore(bytes, name, { notes: true }).notes.length,
  };
}

// The seconds at which a tick sounds under a tempo map, by the test's own
// model: the sum, over the map's spans before it, of span ticks × 65536 /
// value milliseconds, quarter = 120 before the first change.
function timesOf(map, starts) {
  const changes = map
    .map((change, order) => ({ tick: starts[change.measure - 1] + change.position, value: change.value, order }))
    .sort((a, b) => a.tick - b.tick || a.order - b.order);
  const initial = Math.round((120 * 1024 * 65536) / 60000);
  return (tick) => {
    let ms = 0;
    let from = 0;
    let value = initial;
    for (const change of changes) {
      if (change.tick > tick) break;
      ms += ((change.tick - from) * 65536) / value;
      from = change.tick;
      value = change.value;
    }
    return (ms + ((tick - from) * 65536) / value) / 1000;
  };
}

export const { END_OF_MEASURE } = units;
