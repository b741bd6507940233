// The page: wires the form, the plot and "listen" to the engine's front.
// Everything the ramp decides comes from the engine through ./engine.js.
import { loadEngine } from "./engine.js";
import { addNoteButtons, clearErrors, fillMeasureLists, readChoices, showRefusal } from "./form.js";
import { drawPlot } from "./plot.js";
import { clickSchedule, playSchedule } from "./schedule.js";
import { fillMeasureTable, fillMarkTable, downloadName } from "./score-view.js";
import { createMusicView } from "./music-view.js";
import { fieldsOf, selectionOfFields } from "./selection.js";

const page = {
  engine: null,
  score: null, // the open score: the engine's view of the file
  fileName: "",
  stopSound: null,
};
// The last things the page did, for the browser tests to read.
window.ostrelTempo = { page, lastClicks: null, lastPreview: null, downloads: [], lastFile: null, timings: {} };

const $ = (id) => document.getElementById(id);

async function start() {
  page.engine = await loadEngine();
  const form = $("choices");
  addNoteButtons(document, form, page.engine.notes, 2);
  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    if (file) openFile(file);
  });
  wireDrop($("drop"));
  form.addEventListener("input", () => scheduleRedraw());
  form.addEventListener("change", () => scheduleRedraw());
  $("to-end").addEventListener("change", () => {
    $("to-beat").disabled = $("to-end").checked;
  });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    apply();
  });
  $("remove").addEventListener("click", () => remove());
  $("listen-before").addEventListener("click", () => listen("before"));
  $("listen-after").addEventListener("click", () => listen("after"));
  $("stop-listening").addEventListener("click", () => stopListening());
  $("reopen").addEventListener("click", () => openFile(page.file));
  startMusic(form);
  document.body.dataset.ready = "true";
}

// A file dropped anywhere on the page opens; without this the browser would
// leave the page to show the file.
function wireDrop(zone) {
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) zone.classList.remove("over");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    const file = event.dataTransfer?.files[0];
    if (file) openFile(file);
  });
}

async function openFile(file) {
  const error = $("file-error");
  error.hidden = true;
  const began = performance.now();
  window.ostrelTempo.lastFile = file;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    window.ostrelTempo.timings.read = performance.now() - began;
    const score = page.engine.open(bytes, file.name);
    window.ostrelTempo.timings.parse = performance.now() - began - window.ostrelTempo.timings.read;
    page.score = score;
    page.fileName = file.name;
    page.file = file;
    page.bytes = bytes;
  } catch (failure) {
    // The score that was open, if any, stays open.
    error.textContent = `${file.name} could not be opened: ${failure.message}`;
    error.hidden = false;
    $("file").focus();
    return;
  }
  showScore();
  drawMusic();
  window.ostrelTempo.timings.open = performance.now() - began;
}

function showScore() {
  const { score } = page;
  $("title").textContent = score.title || "(untitled)";
  $("measure-count").textContent = `${score.measures.length} measures`;
  fillMeasureTable(document, $("measures").tBodies[0], score.measures);
  fillMarkTable(document, $("marks").tBodies[0], score, page.engine);
  fillMeasureLists(document, $("choices"), score.measures);
  $("score").hidden = false;
  $("choices").hidden = false;
  $("preview").hidden = false;
  $("status").textContent = "";
  $("reopen").hidden = true;
  redraw();
}

// The region and the tempo map after the ramp as the choices stand, or the
// rules' refusal.
function currentPreview() {
  const choices = readChoices($("choices"));
  const refusal = page.engine.refusal(page.score, choices);
  if (refusal) return { choices, refusal };
  const region = page.engine.region(page.score, choices);
  return { choices, region, after: page.engine.preview(page.score, choices) };
}

// Typing fires an event per key; the plot is drawn once per frame, with the
// choices as they stand then.
let redrawPending = false;
function scheduleRedraw() {
  if (redrawPending) return;
  redrawPending = true;
  requestAnimationFrame(() => {
    redrawPending = false;
    redraw();
  });
}

function redraw() {
  if (!page.score) return;
  const form = $("choices");
  const choices = readChoices(form);
  // While the region is unreadable the plot keeps the last good one.
  const regionRefusal = page.engine.regionRefusal(page.score, choices);
  if (regionRefusal) return;
  const region = page.engine.region(page.score, choices);
  $("remove").hidden = !page.engine.hasTempo(page.score, region);
  const refusal = page.engine.refusal(page.score, choices);
  const after = refusal ? page.score.tempo : page.engine.preview(page.score, choices);
  $("preview-note").textContent = refusal ? `No ramp to preview: ${refusal.message}` : "";
  const beat = choices.start;
  const plot = {
    measures: page.score.measures,
    before: page.score.tempo,
    after,
    initialValue: page.engine.initialValue,
    region,
    bpmOf: (value) => page.engine.bpmOf(value, beat.noteValue, beat.dotted),
    beatName: page.engine.beatName(beat.noteValue, beat.dotted),
  };
  $("plot").replaceChildren(drawPlot(document, plot));
  window.ostrelTempo.lastPreview = { region, before: plot.before, after, beat };
}

function apply() {
  const form = $("choices");
  clearErrors(form);
  const began = performance.now();
  const choices = readChoices(form);
  const refusal = page.engine.refusal(page.score, choices);
  if (refusal) {
    showRefusal(form, refusal);
    return;
  }
  const written = page.engine.apply(page.score, choices);
  const name = downloadName(page.fileName, "ramped");
  offerDownload(written.pieces, name, written.type);
  window.ostrelTempo.timings.apply = performance.now() - began;
  // The page goes on with the ramped score, as the host does after OK; the
  // file on the disk is never changed.
  page.score = written.score;
  fillMarkTable(document, $("marks").tBodies[0], page.score, page.engine);
  redraw();
  $("reopen").hidden = false;
  $("status").textContent = `Ramp written: ${written.count} tempo changes. Downloaded as ${name}. The page now shows the ramped score.`;
}

function remove() {
  const form = $("choices");
  clearErrors(form);
  const choices = readChoices(form);
  const refusal = page.engine.regionRefusal(page.score, choices);
  if (refusal) {
    showRefusal(form, refusal);
    return;
  }
  if (!window.confirm(page.engine.messages.confirmRemove)) return;
  const region = page.engine.region(page.score, choices);
  const removed = page.engine.remove(page.score, region);
  page.score = removed.score;
  $("reopen").hidden = false;
  offerDownload(removed.pieces, downloadName(page.fileName, "removed"), removed.type);
  fillMarkTable(document, $("marks").tBodies[0], page.score, page.engine);
  $("remove").hidden = true;
  redraw();
  $("remove").hidden = true;
  $("status").textContent = page.engine.messages.removedCount(removed.count);
  $("apply").focus();
}

// The file goes to the browser in the pieces the writer gives: the input's
// own bytes and the edits between them, never copied into one array.
function offerDownload(pieces, name, type) {
  const url = URL.createObjectURL(new Blob(pieces, { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  window.ostrelTempo.downloads.push(name);
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function listen(which) {
  const form = $("choices");
  const preview = currentPreview();
  if (which === "after" && preview.refusal) {
    showRefusal(form, preview.refusal);
    return;
  }
  const region = preview.region ?? page.engine.region(page.score, preview.choices);
  const map = which === "after" ? preview.after : page.score.tempo;
  const beatTicks = page.engine.noteTicks(preview.choices.start.noteValue, preview.choices.start.dotted);
  const clicks = clickSchedule(page.score, map, page.engine.initialValue, region, beatTicks);
  window.ostrelTempo.lastClicks = { which, clicks };
  stopListening();
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) {
    $("status").textContent = "This browser cannot play sound.";
    return;
  }
  const context = new AudioContextClass();
  const stopClicks = playSchedule(context, clicks);
  page.stopSound = () => {
    stopClicks();
    context.close();
  };
  $("stop-listening").hidden = false;
  const seconds = clicks.length ? clicks[clicks.length - 1].time + 0.2 : 0;
  $("status").textContent = `Playing ${clicks.length} clicks ${which} the change, ${seconds.toFixed(1)} s.`;
}

function stopListening() {
  if (page.stopSound) page.stopSound();
  page.stopSound = null;
  $("stop-listening").hidden = true;
}

// The score drawn, and the region chosen on it: the fields follow a choice
// made on the music, and the shading follows the fields.
function startMusic(form) {
  const parts = { pages: $("music-pages"), status: $("music-status"), live: $("music-selected") };
  page.music = createMusicView(document, parts, (selection) => {
    page.musicSelection = selection;
    const fields = fieldsOf(selection, page.score.source.measures);
    form.elements.fromMeasure.value = fields.fromMeasure;
    form.elements.fromBeat.value = fields.fromBeat;
    form.elements.toMeasure.value = fields.toMeasure;
    $("to-end").checked = fields.toBeat === null;
    $("to-beat").disabled = fields.toBeat === null;
    if (fields.toBeat !== null) form.elements.toBeat.value = fields.toBeat;
    form.dispatchEvent(new Event("input"));
  });
  const follow = () => {
    if (!page.score) return;
    const value = (name) => form.elements[name].value;
    const fields = { fromMeasure: value("fromMeasure"), fromBeat: value("fromBeat"), toMeasure: value("toMeasure"), toBeat: $("to-end").checked ? null : value("toBeat") };
    page.music.show(selectionOfFields(fields, page.score.source.measures, page.musicSelection));
  };
  form.addEventListener("input", follow);
  form.addEventListener("change", follow);
}

function drawMusic() {
  page.musicSelection = null;
  $("music").hidden = false;
  page.music.open(page.bytes, page.score.source.measures);
  page.music.show(null);
}

start().catch((failure) => {
  const error = $("file-error");
  error.textContent = `The page could not start: ${failure.message}`;
  error.hidden = false;
});
