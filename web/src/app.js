// The page: wires the form, the plot, the drawn music, the steps and
// "listen" to the engine's front. Everything the ramp decides comes from
// the engine through ./engine/engine.js.
import { loadEngine } from "./engine/engine.js";
import { addAfterButtons, addNoteButtons, addShapeButtons, clearErrors, setTempoRange, fillMeasureLists, keptChoices, loadKept, readChoices, restoreChoices, saveKept, showRefusal } from "./form/form.js";
import { NARROW_BELOW, drawPlot } from "./plot/plot.js";
import { startPlayer } from "./sound/player.js";
import { clickSchedule, listenedMeasures, noteSchedule } from "./sound/schedule.js";
import { createSynth } from "./sound/synth.js";
import { SOUND_FONT_FILE } from "./sound/files.js";
import { instrumentPlayback, instrumentStore, loadingWords } from "./sound/instrument-sound.js";
import { fillMeasureTable, fillMarkTable } from "./form/score-view.js";
import { fillWrittenList, writtenSummary } from "./form/written-list.js";
import { addStep, canRedo, canUndo, currentScore, downloadName, midiName, redo, startHistory, stepText, stepsOf, undo } from "./edit/steps.js";
import { createMusicView } from "./music/music-view.js";
import { fieldsOf, selectionOfFields } from "./music/selection.js";
import { drawLanes, laneCurve } from "./plot/tempo-lane.js";
import { markWritten } from "./music/written-marks.js";
import { pageObserver, setting } from "./observer.js";
import { END_OF_MEASURE } from "ostrel-tempo/constants";

const page = {
  engine: null,
  score: null, // the open score as the steps leave it: the engine's view
  history: null, // the steps done on it (./edit/steps.js)
  written: null, // the instructions the score writes in words
  fileName: "",
  stopSound: null,
  listenButton: null, // the Listen button that started what plays
  // The tempi are the user's own (typed, or kept from an earlier visit):
  // until then, each new region is offered the tempo in force at its start.
  tempiOwn: false,
};
// Whoever watches the page (a test, a benchmark), or nobody.
const observer = pageObserver(window);

const $ = (id) => document.getElementById(id);

// The plot's width as last laid out. A ResizeObserver tells it after each
// layout, so that drawing the plot never forces one (with the tables of a
// long score just filled, a forced layout costs a tenth of a second); the
// plot is drawn again when the width crosses NARROW_BELOW.
function watchPlotWidth() {
  new ResizeObserver(([entry]) => {
    // Hidden, before a score is open, the plot has no width to tell.
    if (entry.contentRect.width === 0) return;
    const wasNarrow = isNarrowPlot();
    page.plotWidth = entry.contentRect.width;
    if (page.score && isNarrowPlot() !== wasNarrow) scheduleRedraw();
  }).observe($("plot"));
}

function isNarrowPlot() {
  return (page.plotWidth ?? window.innerWidth) < NARROW_BELOW;
}

async function start() {
  page.engine = await loadEngine();
  watchPlotWidth();
  const form = $("choices");
  addNoteButtons(document, form, page.engine.notes, 2);
  addAfterButtons(document, form, page.engine.afterNames, page.engine.defaultAfter);
  setTempoRange(form, page.engine.tempoRange);
  addShapeButtons(document, form, page.engine.shapes, page.engine.shapeCurve);
  page.tempiOwn = restoreChoices(form, loadKept(localStorageOrNull()));
  for (const type of ["input", "change"])
    form.addEventListener(type, (event) => {
      if (TEMPO_FIELDS.has(event.target.name)) page.tempiOwn = true;
      saveKept(localStorageOrNull(), keptChoices(form));
    });
  for (const name of ["fromMeasure", "fromBeat"]) form.elements[name].addEventListener("change", () => offerTempi());
  window.addEventListener("resize", () => scheduleRedraw());
  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    if (file) openFile(file);
  });
  wireDrop($("drop"));
  form.addEventListener("input", () => scheduleRedraw());
  form.addEventListener("change", () => scheduleRedraw());
  $("to-end").addEventListener("change", () => {
    $("to-beat").disabled = $("to-end").checked;
    fillToBeat();
  });
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    apply();
  });
  $("remove").addEventListener("click", () => remove());
  $("undo").addEventListener("click", () => moveInHistory(undo));
  $("redo").addEventListener("click", () => moveInHistory(redo));
  $("download").addEventListener("click", () => download());
  $("download-midi").addEventListener("click", () => downloadMidi());
  $("realize").addEventListener("click", () => realizeAll());
  document.addEventListener("keydown", undoKeys);
  $("listen-before").addEventListener("click", () => listen("before"));
  $("listen-after").addEventListener("click", () => listen("after"));
  $("stop-listening").addEventListener("click", () => stopListening("Stopped listening."));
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
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const read = performance.now() - began;
    observer.notice("timing", { read });
    const score = page.engine.open(bytes, file.name);
    observer.notice("timing", { parse: performance.now() - began - read });
    page.score = score;
    page.history = startHistory(score);
    page.fileName = file.name;
    page.file = file;
  } catch (failure) {
    // The score that was open, if any, stays open, and the chooser names
    // no file rather than the one that failed.
    const still = page.score ? ` ${openScoreText()} is still open.` : "";
    error.textContent = `${file.name} could not be opened: ${page.engine.words(failure)}${still}`;
    error.hidden = false;
    $("file").value = "";
    $("file").focus();
    return;
  }
  showScore();
  observer.notice("timing", { shown: performance.now() - began });
  drawMusic();
  observer.notice("timing", { open: performance.now() - began });
}

function showScore() {
  const { score } = page;
  $("title").textContent = score.title || "(untitled)";
  $("measure-count").textContent = `${score.measures.length} measures`;
  $("open-name").textContent = openScoreText();
  fillMeasureTable(document, $("measures").tBodies[0], score.measures);
  fillMeasureLists(document, $("choices"), score.measures);
  for (const id of ["score", "choices", "preview", "actions", "edits", "history", "tables", "written"]) $(id).hidden = false;
  $("status").textContent = "";
  page.chosenWritten = null;
  page.musicSelection = null;
  offerTempi();
  showState();
}

// What the page shows of the score as the steps leave it: the tempo marks,
// the written instructions, the steps, the curve.
function showState() {
  fillMarkTable(document, $("marks").tBodies[0], page.score, page.engine);
  showWritten();
  showSteps();
  redraw();
}

const TEMPO_FIELDS = new Set(["startNote", "startDotted", "startBpm", "stopNote", "stopDotted", "stopBpm"]);

function openScoreText() {
  return `${page.fileName} (${page.score.title || "untitled"})`;
}

// Until the tempi are the user's own, the form offers a ramp the rules
// accept: from the tempo in force at the region's start, in the score as
// the steps leave it, to a slower one.
function offerTempi() {
  if (page.tempiOwn || !page.score) return;
  const form = $("choices");
  const choices = choicesOf(form);
  // The offer needs only the region's start: a To still before it (the
  // From just moved past it) is read as the From measure's end.
  if (choices.to.measure < choices.from.measure) choices.to = { measure: choices.from.measure, beat: null };
  const proposal = page.engine.proposeTempi(page.score, choices);
  if (!proposal) return;
  const { start } = choices;
  form.querySelector(`input[name="stopNote"][value="${start.noteValue}"]`).checked = true;
  $("stop-dotted").checked = start.dotted;
  $("start-bpm").value = String(proposal.start);
  $("stop-bpm").value = String(proposal.stop);
}

// A To beat that "to its end" leaves empty gets the measure's last beat.
function fillToBeat() {
  if ($("to-end").checked || $("to-beat").value.trim() !== "" || !page.score) return;
  $("to-beat").value = String(page.engine.lastBeat(page.score, Number($("to-measure").value)));
}

function localStorageOrNull() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// The region and the tempo map after the ramp as the choices stand, or the
// rules' refusal.
function currentPreview() {
  const choices = choicesOf($("choices"));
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
  const choices = choicesOf(form);
  // While the region is unreadable the plot shows the score's tempo alone,
  // and the note says why at once.
  const regionRefusal = page.engine.regionRefusal(page.score, choices);
  const region = regionRefusal ? null : page.engine.region(page.score, choices);
  if (region) $("remove").hidden = !page.engine.hasTempo(page.score, region);
  const refusal = regionRefusal ?? page.engine.refusal(page.score, choices);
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
    narrow: isNarrowPlot(),
  };
  $("plot").replaceChildren(drawPlot(document, plot));
  page.curve = laneCurve(plot);
  for (const holder of $("music-pages").querySelectorAll("[data-drawn]")) drawPageLanes(holder);
  observer.notice("preview", { region, before: plot.before, after, beat, refusal });
}

function apply() {
  const form = $("choices");
  clearErrors(form);
  const began = performance.now();
  const choices = choicesOf(form);
  const refusal = page.engine.refusal(page.score, choices);
  if (refusal) {
    showRefusal(form, refusal);
    return;
  }
  const written = page.engine.apply(page.score, choices);
  observer.notice("timing", { apply: performance.now() - began });
  const { from, to } = regionNumbers(written.region);
  const lost = written.removed ? ` The tempo of ${written.removed} tempo mark${written.removed === 1 ? "" : "s"} already in the region was taken out.` : "";
  const kept = written.yielded.map((mark) => ` Nothing was written after the region: the score's own tempo mark at measure ${mark.measure}, beat ${mark.beat}${mark.text ? ` ("${mark.text}")` : ""} plays there.`).join("");
  takeStep(written.score, { kind: "ramp", slower: written.slower, from, to }, `Ramp written: ${written.count} tempo changes.${lost}${kept} Download saves the score as it now stands.`);
}

function remove() {
  const form = $("choices");
  clearErrors(form);
  const choices = choicesOf(form);
  const refusal = page.engine.regionRefusal(page.score, choices);
  if (refusal) {
    showRefusal(form, refusal);
    return;
  }
  if (!window.confirm(page.engine.messages.confirmRemove)) return;
  const region = page.engine.region(page.score, choices);
  const removed = page.engine.remove(page.score, region);
  const after = removed.after ? `, and the hidden tempo mark a ramp wrote right after the region` : "";
  takeStep(removed.score, { kind: "removal", ...regionNumbers(region) }, `${page.engine.messages.removedCount(removed.count)}${after}`);
  $("apply").focus();
}

// "Make every written change play": what the command's realize does, as
// one step.
function realizeAll() {
  const realized = page.engine.realize(page.score);
  if (realized.count === 0) {
    $("status").textContent = "Every written change plays already: nothing was written.";
    return;
  }
  takeStep(realized.score, { kind: "realize", count: realized.count }, `Every written change made to play: ${realized.laid} instructions, ${realized.count} tempo changes.`);
}

// The region's first and last measures by their written numbers.
function regionNumbers(region) {
  const label = (index) => page.score.measures[index - 1].label;
  return { from: label(region.startMeasure), to: label(region.endMeasure) };
}

// The page goes on with the score as the step leaves it; the file on the
// disk is never changed, and Download saves it.
function takeStep(score, what, said) {
  page.history = addStep(page.history, score, what);
  page.score = score;
  page.tempiOwn = false;
  showState();
  $("status").textContent = said;
}

function moveInHistory(move) {
  const moved = move(page.history);
  if (moved === page.history) return;
  const wasAt = page.history.at;
  page.history = moved;
  page.score = currentScore(moved);
  showState();
  // The step undone or redone: the later of the two places.
  const { what } = moved.states[Math.max(wasAt, moved.at)];
  $("status").textContent = `${moved.at < wasAt ? "Undone" : "Redone"}: ${stepText(what)}.`;
}

// Ctrl+Z undoes, Ctrl+Shift+Z (and Ctrl+Y) redoes, except while a field
// takes the keys for its own text.
function undoKeys(event) {
  if (!page.history || !(event.ctrlKey || event.metaKey) || event.altKey) return;
  if (event.target.closest?.("input[type=number], input[type=text], textarea")) return;
  const key = event.key.toLowerCase();
  const move = key === "z" ? (event.shiftKey ? redo : undo) : key === "y" ? redo : null;
  if (!move) return;
  event.preventDefault();
  moveInHistory(move);
}

function showSteps() {
  const steps = stepsOf(page.history);
  $("steps").replaceChildren(
    ...steps.map((step) => {
      const item = document.createElement("li");
      item.textContent = stepText(step.what);
      if (!step.done) item.className = "undone";
      return item;
    }),
  );
  $("no-steps").hidden = steps.length > 0;
  $("undo").disabled = !canUndo(page.history);
  $("redo").disabled = !canRedo(page.history);
}

// The score as the steps leave it; with no step done, the opened file's
// own bytes, under its own name.
function download() {
  const name = downloadName(page.fileName, page.history);
  if (name === null) offerDownload([page.file], page.fileName, page.file.type);
  else {
    const file = page.engine.file(page.score);
    offerDownload(file.pieces, name, file.type);
  }
  $("status").textContent = `Downloaded as ${name ?? page.fileName}.`;
}

// A MIDI file of the score as the steps leave it, to practise with or to
// take into a sequencer.
function downloadMidi() {
  const name = midiName(page.fileName, page.history);
  let file;
  try {
    file = page.engine.midi(page.score);
  } catch (failure) {
    $("status").textContent = `No MIDI file was made: ${page.engine.words(failure)}`;
    return;
  }
  offerDownload(file.pieces, name, file.type);
  $("status").textContent = `Downloaded the MIDI file as ${name}.`;
}

function showWritten() {
  page.written = page.engine.written(page.score);
  $("written-note").textContent = writtenSummary(page.written);
  $("realize").hidden = page.written.realizable === 0;
  fillWrittenList(document, $("written-list"), page.written.rows, {
    noteName: page.engine.beatName,
    onChoose: chooseWritten,
    chosen: page.chosenWritten,
  });
}

// A written instruction chosen from the list: its region selected on the
// music and, for a change, the form filled as realize would lay it; for a
// new tempo or a return, its measure.
function chooseWritten(row) {
  page.chosenWritten = row.index;
  for (const item of $("written-list").children) item.toggleAttribute("aria-current", Number(item.dataset.index) === row.index);
  const region = row.region ?? { startMeasure: row.measure, startPosition: row.position, endMeasure: row.measure, endPosition: END_OF_MEASURE };
  const end = region.endPosition === END_OF_MEASURE ? null : region.endPosition;
  const at = (measure, ticks) => ({ measure, start: ticks, end: null });
  takeSelection({ anchor: at(region.startMeasure, region.startPosition), cursor: region.endMeasure, from: { measure: region.startMeasure, ticks: region.startPosition }, to: { measure: region.endMeasure, ticks: end } });
  if (row.region && row.start && row.stop) {
    const form = $("choices");
    setTempo(form, "start", row.start);
    setTempo(form, "stop", row.stop);
    if (row.shape) form.querySelector(`input[name="shape"][value="${CSS.escape(row.shape)}"]`).checked = true;
    if (row.afterAction !== undefined) form.querySelector(`input[name="after"][value="${row.afterAction}"]`).checked = true;
    form.dispatchEvent(new Event("input"));
  }
  page.music.reveal(region.startMeasure);
  $("status").textContent = `Chosen: "${row.text}" at measure ${row.number}, beat ${row.beat}.`;
}

function setTempo(form, side, tempo) {
  form.querySelector(`input[name="${side}Note"][value="${tempo.noteValue}"]`).checked = true;
  $(`${side}-dotted`).checked = tempo.dotted;
  $(`${side}-bpm`).value = String(tempo.bpm);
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
  observer.notice("download", { name });
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// "Listen": the notes (or a click per beat) from two measures before the
// region to two after, timed by the score's tempo map or the ramp's, played
// by the look-ahead player. The sounding measure goes out as it starts, as
// an "ostrel-sounding" event on the document, detail { measure } (the
// measure's index, from 1), which the drawing follows.
function listen(which) {
  const form = $("choices");
  const preview = currentPreview();
  const regionRefusal = page.engine.regionRefusal(page.score, preview.choices);
  if (regionRefusal || (which === "after" && preview.refusal)) {
    showRefusal(form, regionRefusal ?? preview.refusal);
    return;
  }
  const region = page.engine.region(page.score, preview.choices);
  const map = which === "after" ? preview.after : page.score.tempo;
  // The score's instruments, the simple sound, or clicks.
  const voice = form.elements.listenSound.value;
  const sound = voice === "clicks" ? "clicks" : "notes";
  const played = sound === "clicks" ? clickTrack(which, region, map, preview.choices.start) : noteSchedule(page.score, map, page.engine.initialValue, region);
  observer.notice("playback", { which, sound, voice, events: played.events, measures: played.measures });
  stopListening(null);
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass) {
    $("status").textContent = "This browser cannot play sound.";
    return;
  }
  // The instruments' context is the page's, kept with the SoundFont in it.
  const store = voice === "instruments" ? (page.instrumentStore ??= instrumentStore(AudioContextClass, { soundFont: setting(observer, "soundFont", SOUND_FONT_FILE) })) : null;
  const context = store ? store.context() : new AudioContextClass();
  const synth = createSynth(context);
  let said = "";
  const tell = (more) => {
    if (page.stopSound === stopSound) $("status").textContent = more ? `${said} ${more}` : said;
  };
  const instruments =
    store &&
    instrumentPlayback(store, {
      events: played.events,
      instruments: page.score.instruments,
      simpleNote: synth.note,
      onProgress: ({ loaded, total }) => tell(loadingWords.progress(loaded, total)),
      onReady: () => tell(""),
      onFailure: (error) => tell(loadingWords.failed(error)),
    });
  observer.notice("instruments", instruments);
  const player = startPlayer({
    clock: () => context.currentTime,
    events: played.events,
    measures: played.measures,
    sound: sound === "clicks" ? synth.click : (instruments?.sound ?? synth.note),
    timers: { set: (callback, ms) => setInterval(callback, ms), clear: (id) => clearInterval(id) },
    onMeasure: (measure) => document.dispatchEvent(new CustomEvent("ostrel-sounding", { detail: { measure } })),
    onEnd: () => stopListening("Finished listening."),
  });
  observer.notice("player", player);
  page.listenButton = $(`listen-${which}`);
  const stopSound = () => {
    player.stop();
    instruments?.stop();
    synth.close();
    if (!store) context.close();
  };
  page.stopSound = stopSound;
  // Nothing to play ends at once.
  if (!player.stats().playing) {
    page.stopSound();
    page.stopSound = null;
    $("status").textContent = `Nothing to play ${which} the change.`;
    return;
  }
  $("stop-listening").hidden = false;
  const { first, last } = listenedMeasures(page.score.measures.length, region);
  const what = sound === "clicks" ? `${played.events.length} clicks` : `${played.events.length} notes`;
  const seconds = played.events.reduce((end, event) => Math.max(end, event.time + event.duration), 0);
  said = `Playing ${what} ${which} the change, measures ${page.score.measures[first - 1].label} to ${page.score.measures[last - 1].label}, ${seconds.toFixed(1)} s.`;
  $("status").textContent = said;
}

// The click track: a click on every beat of the start tempo's note.
function clickTrack(which, region, map, beat) {
  const beatTicks = page.engine.noteTicks(beat.noteValue, beat.dotted);
  const clicks = clickSchedule(page.score, map, page.engine.initialValue, region, beatTicks);
  observer.notice("clicks", { which, clicks });
  const events = clicks.map((click) => ({ ...click, duration: 0.05 }));
  const measures = clicks.filter((click) => click.beat === 1).map((click) => ({ measure: click.measure, time: click.time }));
  return { events, measures };
}

// Stops what plays; `said` goes into the status, and the focus, if it was
// on the Stop button, goes back to the Listen button that started it.
function stopListening(said) {
  const wasPlaying = page.stopSound !== null;
  page.music?.sound(null);
  if (page.stopSound) page.stopSound();
  page.stopSound = null;
  const stopButton = $("stop-listening");
  const focusWasOnStop = document.activeElement === stopButton;
  stopButton.hidden = true;
  if (!wasPlaying || said === null) return;
  $("status").textContent = said;
  if (focusWasOnStop || document.activeElement === document.body) page.listenButton?.focus();
}

// The form's choices. Where a region field still shows what a choice made
// on the music wrote there, that choice's exact ticks go with it: a note's
// last tick can need more decimals than a typed beat may have.
function choicesOf(form) {
  const choices = readChoices(form);
  const known = page.musicSelection;
  if (!known || !page.score) return choices;
  const written = fieldsOf(known, page.score.source.measures);
  const value = (name) => form.elements[name].value.trim();
  if (written.fromMeasure === value("fromMeasure") && written.fromBeat === value("fromBeat")) choices.from.ticks = known.from.ticks;
  if (choices.to.beat !== null && written.toBeat !== null && written.toMeasure === value("toMeasure") && written.toBeat === value("toBeat"))
    choices.to.ticks = known.to.ticks;
  return choices;
}

// A region chosen on the music or from the written list: the fields show
// it, and a new region is offered the tempo in force at its start.
function takeSelection(selection) {
  const form = $("choices");
  page.musicSelection = selection;
  const fields = fieldsOf(selection, page.score.source.measures);
  form.elements.fromMeasure.value = fields.fromMeasure;
  form.elements.fromBeat.value = fields.fromBeat;
  form.elements.toMeasure.value = fields.toMeasure;
  $("to-end").checked = fields.toBeat === null;
  $("to-beat").disabled = fields.toBeat === null;
  if (fields.toBeat !== null) form.elements.toBeat.value = fields.toBeat;
  offerTempi();
  form.dispatchEvent(new Event("input"));
}

// The score drawn, and the region chosen on it: the fields follow a choice
// made on the music, and the shading follows the fields.
function startMusic(form) {
  const parts = { pages: $("music-pages"), status: $("music-status"), live: $("music-selected") };
  page.music = createMusicView(document, parts, observer, takeSelection, drawPageLanes);
  const follow = () => {
    if (!page.score) return;
    const value = (name) => form.elements[name].value;
    const fields = { fromMeasure: value("fromMeasure"), fromBeat: value("fromBeat"), toMeasure: value("toMeasure"), toBeat: $("to-end").checked ? null : value("toBeat") };
    page.music.show(selectionOfFields(fields, page.score.source.measures, page.musicSelection));
  };
  form.addEventListener("input", follow);
  form.addEventListener("change", follow);
  // A From measure chosen in the form is brought into the drawing's view.
  form.elements.fromMeasure.addEventListener("change", () => page.music.reveal(Number(form.elements.fromMeasure.value)));
  // The measure that sounds is marked on the drawing, until the playing stops.
  document.addEventListener("ostrel-sounding", (event) => page.music.sound(event.detail.measure));
}

// The tempo lanes under a drawn page's systems, from the last preview, and
// the written instructions marked where they stand.
function drawPageLanes(holder) {
  drawLanes(document, holder, page.curve, page.music.measureIndex);
  if (page.written) markWritten(document, holder, page.written.rows, page.score.source.measures, page.music.measureIndex);
}

// Verovio lays out all it is handed before it can draw a page of it: a
// score of up to WHOLE_SCORE_BYTES is handed over whole, a longer one in
// windows of about WINDOW_BYTES of its MusicXML, cut from its own text, each
// drawn in a second or two wherever it lies (docs/benchmarks.md, "Drawing
// the score").
const WHOLE_SCORE_BYTES = 1.5 * 1024 * 1024;
const WINDOW_BYTES = 512 * 1024;

function drawMusic() {
  page.musicSelection = null;
  $("music").hidden = false;
  // A watcher may set smaller figures, to draw a small score in windows.
  const whole = setting(observer, "wholeScoreBytes", WHOLE_SCORE_BYTES);
  const target = setting(observer, "windowBytes", WINDOW_BYTES);
  const drawn = page.engine.scoreFile(page.score);
  const { measures } = page.score.source;
  const fileOf = ({ from, to }) => (from === 1 && to === measures.length ? drawn : page.engine.window(page.score, from, to));
  page.music.open(measures, { size: drawn.size, whole, target }, fileOf);
  page.music.show(null);
}

start().catch((failure) => {
  const error = $("file-error");
  error.textContent = `The page could not start: ${failure.message}`;
  error.hidden = false;
});
