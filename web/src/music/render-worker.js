// Draws the score with Verovio in a worker of its own, so the form and the
// plot stay usable while it works. Verovio is its own file beside the page
// (verovio-toolkit-wasm.js, copied from its package by build.js), loaded
// here, never bundled, so it can be replaced alone.
//
// The score comes in windows: each a stretch of its measures, cut by the
// page from the score's own text (the whole score, when it is short).
// Verovio lays out whatever it is handed whole before it can draw a page
// of it, so a window of a few hundred kilobytes is drawn in a second or two
// wherever it lies in a long score.
//
// Messages in: { type: "window", serial, window, file } | { type: "note",
// serial, window, file, id }. A window is answered by { type: "window",
// serial, window, pages, measures } and then one { type: "page", serial,
// window, page, svg } for each of its pages; a note by { type: "note",
// serial, id, note }; a failure by { type: "error", serial, window,
// message }. The file is always a plain MusicXML file, never an archive:
// the page hands over the score it read, and Verovio inflates nothing the
// page's reader has not bounded.
import { meiMeasures, noteTimes, withoutStyles, withPrefix } from "./music-map.js";

/* global importScripts */
importScripts("verovio-toolkit-wasm.js");

// Drawn to fit the page's width: 1/10 mm units, scaled down. The ids are
// made from the file's own checksum, so a window loaded again (for its
// notes' times) has the ids of the pages drawn from it before.
const OPTIONS = {
  breaks: "auto",
  pageWidth: 2100,
  pageHeight: 2970,
  scale: 40,
  adjustPageHeight: true,
  svgViewBox: true,
  header: "none",
  footer: "none",
  smuflTextFont: "none",
  xmlIdChecksum: true,
};

const ready = new Promise((done) => {
  const { module } = self.verovio;
  if (module.calledRun) done();
  else module.onRuntimeInitialized = done;
});
let toolkit = null;
// The window Verovio holds: its serial and number, and its notes' times
// once asked for.
let loaded = null;

// The text of a MusicXML file, in the encoding its byte-order mark names.
function textOf(bytes) {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes);
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes);
  return new TextDecoder().decode(bytes);
}

// A Blob's bytes, read at once (a read that waited would let a later
// message run first).
const bytesOf = (blob) => new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob));

// Each window's ids are its own load's, so they are prefixed with its
// number: no two windows' elements share an id on the page.
const prefixOf = (window) => `w${window}-`;

function load(serial, window, file) {
  if (loaded && loaded.serial === serial && loaded.window === window) return;
  toolkit ??= new self.verovio.toolkit();
  self.verovio.enableLog(self.verovio.LOG_OFF, self.verovio.module);
  toolkit.setOptions(OPTIONS);
  loaded = null;
  if (!toolkit.loadData(textOf(bytesOf(file)))) throw new Error("Verovio could not read the score");
  loaded = { serial, window, notes: null };
}

const handlers = {
  // The window's measures come first, so its pages can be chosen on as
  // each comes in.
  window({ serial, window, file }) {
    load(serial, window, file);
    const pages = toolkit.getPageCount();
    const prefix = prefixOf(window);
    const measures = meiMeasures(toolkit.getMEI({ pageNo: 0 })).map((measure) => ({ ...measure, id: prefix + measure.id }));
    self.postMessage({ type: "window", serial, window, pages, measures });
    for (let page = 1; page <= pages; page += 1)
      self.postMessage({ type: "page", serial, window, page, svg: withPrefix(withoutStyles(toolkit.renderToSVG(page)), prefix) });
  },
  note({ serial, window, file, id }) {
    load(serial, window, file);
    const prefix = prefixOf(window);
    loaded.notes ??= noteTimes(toolkit.renderToTimemap({ includeMeasures: true, includeRests: true }));
    const note = loaded.notes.get(id.startsWith(prefix) ? id.slice(prefix.length) : id) ?? null;
    self.postMessage({ type: "note", serial, id, note });
  },
};

self.onmessage = async ({ data }) => {
  await ready;
  try {
    handlers[data.type](data);
  } catch (failure) {
    self.postMessage({ type: "error", serial: data.serial, window: data.window, message: failure.message ?? String(failure) });
  }
};
