// The score drawn on the page, window by window, and the region chosen on
// it. Verovio draws in a worker (render-worker.js); this file asks for the
// windows of measures as they scroll into view, one at a time, the visible
// ones first, lays the region's shading over their pages, and turns clicks,
// drags and keys into a selection (./selection.js).
import { measureMap, noteTicks, windowPlan } from "./music-map.js";
import { describeSelection, extend, select, shadedParts, step, wholeMeasure } from "./selection.js";
import { stavesExtent } from "./staves.js";
import { followHint, hintFor, touchChoosing } from "./touch.js";

const SVG = "http://www.w3.org/2000/svg";

// parts: { pages, status, live }, the elements of the drawing, its status
// line and its aria-live line. observer: the page's watcher, handed the
// drawing's state (`view`) as it starts. onSelect(selection) hears every
// choice made on the music; onDrawn(holder) hears of each page drawn.
export function createMusicView(doc, parts, observer, onSelect, onDrawn = () => {}) {
  const state = {
    worker: null,
    serial: 0,
    measures: [], // the adapter's, with number, duration and beatTicks
    ids: null, // Verovio's measure id of each index, as its window's map comes in
    indexOf: new Map(),
    windows: [], // [{ window, from, to }], the windows the score is drawn in
    fileOf: null, // a window's MusicXML file, a Blob
    asked: null, // the window the worker is drawing
    visible: new Map(), // the windows in view → how much of each shows, asked for first
    near: new Set(), // the windows near the view
    pending: new Map(), // a page's holder → its SVG, kept while its window is out of view
    inserting: null, // the task that will put the next page in
    first: null, // the window asked for before any other: the sounding one's
    selection: null,
    waiting: new Map(), // note id → its click, while the worker answers
    observers: [],
    drag: null,
  };
  // What the drawing has done: its windows and pages, its measure map, the
  // choice on it; for each window drawn, when it was asked for and when its
  // first page was in (performance.now()).
  const view = { windows: 0, windowsDrawn: 0, pagesDrawn: 0, pages: 0, map: null, refusal: null, firstPage: null, selection: null, drawn: {} };
  observer.notice("music", view);

  function say(text) {
    parts.status.textContent = text;
  }

  function startWorker() {
    if (state.worker) return state.worker;
    // A browser starts no worker for a page opened as a file.
    if (location.protocol === "file:") return null;
    state.worker = new Worker("render-worker.js");
    state.worker.onmessage = ({ data }) => answer(data);
    state.worker.onerror = (event) => {
      event.preventDefault();
      say(`The score could not be drawn: ${event.message}`);
    };
    return state.worker;
  }

  function post(message) {
    state.worker.postMessage({ ...message, serial: state.serial });
  }

  // measures: the adapter's; size: the bytes of its MusicXML file, drawn
  // whole up to `whole` bytes, else in windows of about `target` bytes;
  // fileOf({ from, to }): the MusicXML file of a window, a Blob.
  function open(measures, { size, whole, target }, fileOf) {
    const windows = windowPlan(measures.length, size, { whole, target });
    state.serial += 1;
    Object.assign(state, { measures, windows, fileOf, ids: new Array(measures.length).fill(null), indexOf: new Map(), selection: null, asked: null, first: null });
    state.visible.clear();
    state.near.clear();
    state.pending.clear();
    clearTimeout(state.inserting);
    state.inserting = null;
    for (const watcher of state.observers) watcher.disconnect();
    parts.pages.replaceChildren();
    Object.assign(view, { windows: windows.length, windowsDrawn: 0, pagesDrawn: 0, pages: 0, map: null, refusal: null, firstPage: null, selection: null, drawn: {}, began: performance.now() });
    if (!startWorker()) {
      say("The drawing of the score needs the page served: run scripts/web and open the address it prints.");
      return;
    }
    say("Drawing the score…");
    placeWindows();
  }

  function answer(data) {
    if (data.serial !== state.serial) return;
    if (data.type === "error") windowFailed(data.window, data.message);
    else if (data.type === "window") placePages(data.window, data.pages, data.measures);
    else if (data.type === "page") takePage(data.window, data.page, data.svg);
    else if (data.type === "note") noteAnswered(data.id, data.note);
  }

  // A placeholder per window, as tall as its measures are likely to be;
  // a window is asked for as it comes into view (or near it). A window that
  // only touches the view's edge shows nothing of itself.
  function placeWindows() {
    const watch = (take, options) => new IntersectionObserver((entries) => {
      for (const entry of entries) take(Number(entry.target.dataset.window), entry);
      askNext();
      insertSoon();
    }, { root: parts.pages, ...options });
    const inView = (window, entry) => (entry.intersectionRect.height > 0 ? state.visible.set(window, entry.intersectionRect.height) : state.visible.delete(window));
    const nearView = (window, entry) => (entry.isIntersecting ? state.near.add(window) : state.near.delete(window));
    state.observers = [watch(inView, { threshold: [0, 0.1, 0.25, 0.5, 0.75, 1] }), watch(nearView, { rootMargin: "400px 0px" })];
    for (const { window, from, to } of state.windows) {
      const holder = doc.createElement("div");
      holder.className = "music-window";
      holder.dataset.window = String(window);
      holder.dataset.from = String(from);
      holder.dataset.to = String(to);
      holder.style.setProperty("--measures", String(to - from + 1));
      parts.pages.append(holder);
      for (const watcher of state.observers) watcher.observe(holder);
    }
    state.near.add(1);
    askNext();
  }

  const windowHolder = (window) => parts.pages.querySelector(`.music-window[data-window="${window}"]`);

  // The windows by how soon they are wanted: the sounding measure's, then
  // those in view, the most shown first, then those near it in score order.
  function wanted() {
    const shown = [...state.visible].sort((a, b) => b[1] - a[1] || a[0] - b[0]).map(([window]) => window);
    return [state.first, ...shown, ...[...state.near].sort((a, b) => a - b)].filter((window) => window !== null);
  }

  // One window at a time, the most wanted first.
  function askNext() {
    if (state.asked !== null) return;
    const next = wanted().find((window) => !windowHolder(window)?.dataset.asked);
    if (next !== undefined) ask(state.windows[next - 1]);
  }

  function ask({ window, from, to }) {
    const holder = windowHolder(window);
    holder.dataset.asked = "true";
    state.asked = window;
    view.drawn[window] = { from, to, asked: performance.now(), firstPage: null };
    post({ type: "window", window, file: state.fileOf({ window, from, to }) });
  }

  // The window's pages to come, and its measure map.
  function placePages(window, count, drawn) {
    const holder = windowHolder(window);
    holder.dataset.pages = String(count);
    holder.replaceChildren(...Array.from({ length: count }, (_, i) => {
      const page = doc.createElement("div");
      page.className = "music-page";
      page.dataset.window = String(window);
      page.dataset.page = String(i + 1);
      return page;
    }));
    view.pages += count;
    takeMap(state.windows[window - 1], drawn);
    if (count === 0) {
      state.asked = null;
      windowDone(window);
      askNext();
    }
  }

  // A page of the window asked for: kept, and put in as its window is
  // wanted; its last frees the worker for the next window.
  function takePage(window, page, svg) {
    const windowAt = windowHolder(window);
    state.pending.set(windowAt.querySelector(`.music-page[data-page="${page}"]`), svg);
    if (page === Number(windowAt.dataset.pages)) {
      windowAt.dataset.received = "true";
      if (state.asked === window) state.asked = null;
      askNext();
    }
    insertSoon();
  }

  // The pages kept go in one a task, so that the page stays responsive
  // however many come at once: those of the windows in view first, those
  // of windows far from the view only once they near it.
  function insertSoon() {
    if (state.inserting !== null || !state.pending.size) return;
    state.inserting = setTimeout(() => {
      state.inserting = null;
      const order = wanted();
      let best = null;
      for (const holder of state.pending.keys()) {
        const rank = order.indexOf(Number(holder.dataset.window));
        if (rank >= 0 && (best === null || rank < best.rank)) best = { holder, rank };
      }
      if (!best) return;
      const svg = state.pending.get(best.holder);
      state.pending.delete(best.holder);
      drawPage(Number(best.holder.dataset.window), Number(best.holder.dataset.page), svg);
      insertSoon();
    }, 0);
  }

  function drawPage(window, page, svg) {
    const windowAt = windowHolder(window);
    const holder = windowAt.querySelector(`.music-page[data-page="${page}"]`);
    holder.innerHTML = svg;
    holder.dataset.drawn = "true";
    addHitAreas(holder);
    view.pagesDrawn += 1;
    if (page === 1) {
      view.drawn[window].firstPage = performance.now();
      if (view.firstPage === null) {
        view.firstPage = performance.now() - view.began;
        say(`${state.windows.length === 1 ? `${windowAt.dataset.pages} page${windowAt.dataset.pages === "1" ? "" : "s"}` : `Measures ${state.measures.length === 1 ? "1" : `1 to ${state.measures.length}`}, drawn as they come into view`}. ${hintFor(doc.defaultView).status}`);
      }
    }
    shade(holder);
    onDrawn(holder);
    windowAt.dataset.shown = String(Number(windowAt.dataset.shown ?? 0) + 1);
    if (windowAt.dataset.shown === windowAt.dataset.pages) windowDone(window);
    // A page put in above the sounding measure moves it: it is kept in view.
    else if (view.sounding) keepSounding();
  }

  // A window drawn whole. The first one drawn sets the height of the
  // placeholders left, by the height its measures took; only the first, as
  // a placeholder that changes its height moves what is in view, which the
  // browser's scroll anchoring does not make up for then.
  function windowDone(window) {
    const holder = windowHolder(window);
    const { from, to } = state.windows[window - 1];
    holder.dataset.drawn = "true";
    view.windowsDrawn += 1;
    if (view.windowsDrawn === 1 && state.windows.length > 1) {
      // Set on the placeholders alone: on the drawing, it would restyle
      // every page drawn.
      const height = `${holder.offsetHeight / (to - from + 1)}px`;
      for (const waiting of parts.pages.querySelectorAll(".music-window:not([data-drawn])")) waiting.style.setProperty("--measure-height", height);
    }
    if (view.sounding >= from && view.sounding <= to) sound(view.sounding);
    else if (view.sounding) keepSounding();
    else if (state.revealing >= from && state.revealing <= to) bringIntoView(state.revealing);
  }

  function windowFailed(window, message) {
    say(`The score could not be drawn: ${message}`);
    if (window === undefined || window === null) return;
    windowHolder(window).dataset.failed = "true";
    if (state.asked === window) state.asked = null;
    askNext();
  }

  // drawn: the measures of a window's drawing, in order, paired with the
  // score's measures `from` to `to`.
  function takeMap({ from, to }, drawn) {
    const map = measureMap(drawn, state.measures.slice(from - 1, to).map((measure) => measure.number), from);
    if (map.refusal) {
      view.refusal = map.refusal;
      say(`The drawing's measures do not match the score's (${map.refusal}): choose the region with the form.`);
      return;
    }
    map.ids.forEach((id, i) => {
      state.ids[from - 1 + i] = id;
      state.indexOf.set(id, from + i);
    });
    view.map = state.ids;
  }

  // The measure index and, for a note, its id, of the thing under a pointer.
  function hit(target) {
    const measure = target.closest?.("g.measure");
    const index = measure ? state.indexOf.get(measure.id) : undefined;
    if (!index) return null;
    const note = target.closest("g.note, g.rest");
    return { index, note: note && measure.contains(note) ? note.id : null };
  }

  function choose(found, extending) {
    if (found.note) {
      state.waiting.set(found.note, { index: found.index, extending });
      // The note's times come from its window's own timemap.
      const window = windowOf(found.index);
      post({ type: "note", id: found.note, window: window.window, file: state.fileOf(window) });
      return;
    }
    apply(wholeMeasure(found.index), extending);
  }

  function noteAnswered(id, note) {
    const click = state.waiting.get(id);
    state.waiting.delete(id);
    if (!click) return;
    if (!note) {
      apply(wholeMeasure(click.index), click.extending);
      return;
    }
    const { on, last } = noteTicks(note);
    const duration = state.measures[click.index - 1].duration;
    const start = Math.min(on, Math.max(0, duration - 1));
    // A click starts the region at the note; shift ends it at the note's
    // last tick.
    const end = click.extending && last !== null && last < duration ? last : null;
    apply({ measure: click.index, start, end }, click.extending);
  }

  function apply(target, extending) {
    state.selection = extending && state.selection ? extend(state.selection, target) : select(target);
    announce();
    onSelect(state.selection);
    showAll();
  }

  function announce() {
    view.selection = state.selection;
    view.choices = (view.choices ?? 0) + 1;
    parts.live.textContent = describeSelection(state.selection, state.measures);
  }

  parts.pages.addEventListener("pointerdown", (event) => {
    // A finger's taps and presses are ./touch.js's.
    if (event.pointerType === "touch" || event.button !== 0) return;
    const found = hit(event.target);
    if (!found) return;
    event.preventDefault();
    parts.pages.focus({ preventScroll: true });
    choose(found, event.shiftKey);
    state.drag = { from: found.index, moved: false };
  });
  parts.pages.addEventListener("pointerover", (event) => {
    if (!state.drag || !(event.buttons & 1)) return;
    const found = hit(event.target);
    if (!found || found.index === state.drag.last) return;
    state.drag.last = found.index;
    if (found.index === state.drag.from && !state.drag.moved) return;
    state.drag.moved = true;
    apply(wholeMeasure(found.index), true);
  });
  doc.addEventListener("pointerup", () => {
    state.drag = null;
  });
  parts.pages.addEventListener("keydown", (event) => {
    const by = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (!by || !state.ids) return;
    event.preventDefault();
    state.selection = step(state.selection, by, state.measures.length, event.shiftKey);
    announce();
    onSelect(state.selection);
    showAll();
    bringIntoView(state.selection.cursor);
  });

  // A finger chooses by taps, long presses and the region's handle; the
  // music's label says how, for the screen's main pointer.
  const touch = touchChoosing(doc, parts.pages, { hit, choose, extendTo: (index) => apply(wholeMeasure(index), true) });
  followHint(doc.defaultView, (hint) => parts.pages.setAttribute("aria-label", hint.label));

  // The fields changed: the shading follows them (selection may be null
  // while they are no region).
  function show(selection) {
    // The fields echo a choice made here: it stays, with its anchor.
    const same = selection && state.selection && sameRegion(selection, state.selection);
    if (!same) state.selection = selection;
    view.selection = state.selection;
    showAll();
  }

  function showAll() {
    for (const holder of parts.pages.querySelectorAll("[data-drawn]")) shade(holder);
  }

  // A click anywhere in a measure's box chooses it, not only on its ink.
  // A measure's area: the width of its own staves (its bounding box holds
  // the slurs and ties it starts, which run on into the next measures), and
  // the height of its system, so that every measure of a system is hit
  // alike, whatever its notes reach. Its staves: from the top line of the
  // first to the bottom line of the last, what the shading covers. A
  // system's box is measured once for all its measures (`bands`): each
  // measurement of a system of twenty staves walks all it draws.
  function measureArea(measure, bands) {
    const staves = staffArea(measure);
    const system = measure.closest("g.system");
    if (system && !bands.has(system)) bands.set(system, system.getBBox());
    const band = system ? bands.get(system) : staves;
    return { x: staves.x, y: band.y, width: staves.width, height: band.height };
  }

  const staffArea = (measure) => stavesExtent(measure) ?? measure.getBBox();

  // Every area is measured before any rectangle goes in: a rectangle put in
  // between would make the next measurement lay the page out again.
  function addHitAreas(holder) {
    const bands = new Map();
    const areas = [...holder.querySelectorAll("g.measure")].map((measure) => [measure, measureArea(measure, bands)]);
    for (const [measure, box] of areas) {
      const rect = doc.createElementNS(SVG, "rect");
      rect.setAttribute("class", "hit");
      for (const [name, value] of Object.entries({ x: box.x, y: box.y, width: box.width, height: box.height })) rect.setAttribute(name, String(value));
      measure.prepend(rect);
    }
  }

  // A rectangle per selected measure drawn on this page, over its own
  // staves, cut by time at a start or an end inside it.
  function shade(holder) {
    for (const old of holder.querySelectorAll("rect.selected")) old.remove();
    if (!state.ids || !state.selection) return;
    for (const part of shadedParts(state.selection, state.measures)) {
      const measure = holder.querySelector(`g.measure[id="${state.ids[part.measure - 1]}"]`);
      if (!measure) continue;
      const box = staffArea(measure);
      const rect = doc.createElementNS(SVG, "rect");
      rect.setAttribute("class", "selected");
      rect.dataset.measure = String(part.measure);
      rect.setAttribute("x", String(box.x + box.width * part.left));
      rect.setAttribute("y", String(box.y));
      rect.setAttribute("width", String(box.width * (part.right - part.left)));
      rect.setAttribute("height", String(box.height));
      measure.querySelector("rect.hit").after(rect);
    }
    touch.place();
  }

  // The window that holds measure `index`.
  const windowOf = (index) => state.windows.find((window) => window.from <= index && index <= window.to);

  // The measure that sounds while "listen" plays, marked on the drawing and
  // scrolled into the drawing's view; null marks none. A measure whose
  // window is not drawn yet has its window asked for before any other, and
  // is marked once it is in.
  function sound(measure) {
    const drawn = measure && state.ids?.[measure - 1] ? parts.pages.querySelector(`g.measure[id="${state.ids[measure - 1]}"]`) : null;
    if (drawn && drawn.classList.contains("sounding")) return;
    for (const old of parts.pages.querySelectorAll("g.measure.sounding")) old.classList.remove("sounding");
    view.sounding = measure;
    if (measure) bringIntoView(measure)?.classList.add("sounding");
  }

  // Brings measure `index` into the drawing's view: its staves when it is
  // drawn, else its window's place, that window asked for before any
  // other. Gives the drawn measure, or null.
  function bringIntoView(index) {
    if (!state.windows.length) return null;
    const drawn = state.ids?.[index - 1] ? parts.pages.querySelector(`g.measure[id="${state.ids[index - 1]}"]`) : null;
    if (drawn) {
      scrollWithin(drawn.querySelector("rect.hit") ?? drawn);
      return drawn;
    }
    const window = windowOf(index);
    if (!window) return null;
    const holder = windowHolder(window.window);
    if (holder.dataset.drawn) return null; // drawn, but its map refused
    state.first = window.window;
    scrollWithin(holder);
    askNext();
    return null;
  }

  function keepSounding() {
    const drawn = parts.pages.querySelector("g.measure.sounding");
    if (drawn) scrollWithin(drawn.querySelector("rect.hit") ?? drawn);
  }

  // Scrolls the drawing, and nothing around it, as far as brings `element`
  // into its view: one read of the two boxes, one write.
  function scrollWithin(element) {
    const box = element.getBoundingClientRect();
    const frame = parts.pages.getBoundingClientRect();
    if (box.top < frame.top) parts.pages.scrollTop += box.top - frame.top;
    else if (box.bottom > frame.bottom) parts.pages.scrollTop += Math.min(box.bottom - frame.bottom, box.top - frame.top);
  }

  // A measure chosen elsewhere (the form, the list of the written tempo)
  // comes into the drawing's view, drawn first if it is not yet.
  // The measure is kept in mind until its window is drawn.
  const reveal = (measure) => {
    state.revealing = bringIntoView(measure) ? null : measure;
  };

  // The adapter's index of a drawn measure, by its id.
  const measureIndex = (id) => state.indexOf.get(id);

  return { open, show, sound, reveal, measureIndex };
}

function sameRegion(a, b) {
  return a.from.measure === b.from.measure && a.from.ticks === b.from.ticks && a.to.measure === b.to.measure && a.to.ticks === b.to.ticks;
}
