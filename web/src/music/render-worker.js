// Draws the score with Verovio in a worker of its own, so the form and the
// plot stay usable while it works. Verovio is its own file beside the page
// (verovio-toolkit-wasm.js, copied from its package by build.js), loaded
// here, never bundled, so it can be replaced alone.
//
// Messages in: { type: "load", serial, file, opening } | { type: "page",
// serial, page } | { type: "map", serial } | { type: "note", serial, id };
// each is answered with the same type and serial, or { type: "error",
// serial, message }. The file is always a plain MusicXML file, never an
// archive: the page hands over the score it read, and Verovio inflates
// nothing the page's reader has not bounded.
import { meiMeasures, noteTimes, withoutStyles } from "./music-map.js";

/* global importScripts */
importScripts("verovio-toolkit-wasm.js");

// Drawn to fit the page's width: 1/10 mm units, scaled down.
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
};

const ready = new Promise((done) => {
  const { module } = self.verovio;
  if (module.calledRun) done();
  else module.onRuntimeInitialized = done;
});
let toolkit = null;
let notes = null;

// The text of a MusicXML file, in the encoding its byte-order mark names.
function textOf(bytes) {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder("utf-16le").decode(bytes);
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder("utf-16be").decode(bytes);
  return new TextDecoder().decode(bytes);
}

// A Blob's bytes, read at once.
const bytesOf = (blob) => new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob));

const handlers = {
  // file: the score's MusicXML file, a Blob, read here at once (a read
  // that waited would let a later "load" run first). opening: the score's
  // first measures alone, a Blob too, when the score is long: its first page is drawn
  // and sent ("opening") before the whole score, which Verovio lays out
  // whole before it can draw any page, is loaded.
  load({ file, opening, serial }) {
    toolkit ??= new self.verovio.toolkit();
    self.verovio.enableLog(self.verovio.LOG_OFF, self.verovio.module);
    toolkit.setOptions(OPTIONS);
    notes = null;
    if (opening && toolkit.loadData(textOf(bytesOf(opening))))
      self.postMessage({ type: "opening", serial, svg: withoutStyles(toolkit.renderToSVG(1)), measures: meiMeasures(toolkit.getMEI({ pageNo: 0 })) });
    if (!toolkit.loadData(textOf(bytesOf(file)))) throw new Error("Verovio could not read the score");
    return { pages: toolkit.getPageCount() };
  },
  page({ page }) {
    return { page, svg: withoutStyles(toolkit.renderToSVG(page)) };
  },
  map() {
    return { measures: meiMeasures(toolkit.getMEI({ pageNo: 0 })) };
  },
  note({ id }) {
    notes ??= noteTimes(toolkit.renderToTimemap({ includeMeasures: true, includeRests: true }));
    return { id, note: notes.get(id) ?? null };
  },
};

self.onmessage = async ({ data }) => {
  await ready;
  try {
    self.postMessage({ type: data.type, serial: data.serial, ...handlers[data.type](data) });
  } catch (failure) {
    self.postMessage({ type: "error", serial: data.serial, message: failure.message ?? String(failure) });
  }
};
