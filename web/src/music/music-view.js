// The score drawn on the page, page by page, and the region chosen on it.
// Verovio draws in a worker (render-worker.js); this file asks for the
// pages as they scroll into view, lays the region's shading over them, and
// turns clicks, drags and keys into a selection (./selection.js).
import { measureMap, noteTicks } from "./music-map.js";
import { describeSelection, extend, select, shadedParts, step, wholeMeasure } from "./selection.js";
import { stavesExtent } from "./staves.js";
import { followHint, hintFor, touchChoosing } from "./touch.js";

const SVG = "http://www.w3.org/2000/svg";

// parts: { pages, status, live }, the elements of the drawing, its status
// line and its aria-live line. observer: the page's watcher, handed the
// drawing's state (`view`) as it starts. onSelect(selection) hears every
// choice made on the music; onDrawn(holder) hears of each page drawn, and
// of every drawn page again once the measure map is in.
export function createMusicView(doc, parts, observer, onSelect, onDrawn = () => {}) {
  const state = {
    worker: null,
    serial: 0,
    measures: [], // the adapter's, with number, duration and beatTicks
    ids: null, // Verovio's measure id of each index, once the map is in
    indexOf: new Map(),
    selection: null,
    waiting: new Map(), // note id → its click, while the worker answers
    observer: null,
    drag: null,
  };
  // What the drawing has done: its pages, its measure map, the choice on it.
  const view = { pagesDrawn: 0, pages: 0, map: null, refusal: null, firstPage: null, selection: null };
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

  // file: the score's MusicXML file, a Blob; measures: the adapter's;
  // opening, for a long score, its first measures alone, to show its first
  // page soon.
  function open(file, measures, opening = null) {
    state.serial += 1;
    state.measures = measures;
    state.ids = null;
    state.indexOf = new Map();
    state.selection = null;
    state.observer?.disconnect();
    parts.pages.replaceChildren();
    Object.assign(view, { pagesDrawn: 0, pages: 0, map: null, refusal: null, firstPage: null, opening: false, openingMeasures: null, selection: null, began: performance.now() });
    if (!startWorker()) {
      say("The drawing of the score needs the page served: run scripts/web and open the address it prints.");
      return;
    }
    say("Drawing the score…");
    post({ type: "load", file, opening });
  }

  function answer(data) {
    if (data.serial !== state.serial) return;
    if (data.type === "error") {
      say(`The score could not be drawn: ${data.message}`);
      return;
    }
    if (data.type === "opening") drawOpening(data.svg, data.measures);
    else if (data.type === "load") placePages(data.pages);
    else if (data.type === "page") drawPage(data.page, data.svg);
    else if (data.type === "map") takeMap(data.measures);
    else if (data.type === "note") noteAnswered(data.id, data.note);
  }

  // The first page of a long score, drawn from its opening measures while
  // the whole is laid out: it can be chosen on at once, by its own map.
  function drawOpening(svg, drawn) {
    const holder = doc.createElement("div");
    holder.className = "music-page";
    holder.dataset.page = "1";
    holder.dataset.opening = "true";
    holder.dataset.drawn = "true";
    holder.innerHTML = svg;
    parts.pages.replaceChildren(holder);
    addHitAreas(holder);
    view.firstPage = performance.now() - view.began;
    view.opening = true;
    // Kept for whoever asks later: the opening's page and map give way to
    // the whole score's as soon as its layout is done.
    view.openingMeasures = drawn.length;
    takeMap(drawn);
    say("The first page; the rest of the score is being drawn.");
  }

  // A placeholder per page; a page is asked for as it nears the view.
  function placePages(count) {
    view.pages = count;
    // The opening's page gives way to the whole score's, and its map too.
    if (parts.pages.querySelector("[data-opening]")) {
      parts.pages.replaceChildren();
      state.ids = null;
      state.indexOf = new Map();
      view.map = null;
    }
    state.observer = new IntersectionObserver((entries) => {
      for (const entry of entries) if (entry.isIntersecting) ask(entry.target);
    }, { rootMargin: "400px 0px" });
    for (let page = 1; page <= count; page += 1) {
      const holder = doc.createElement("div");
      holder.className = "music-page";
      holder.dataset.page = String(page);
      parts.pages.append(holder);
      state.observer.observe(holder);
    }
    ask(parts.pages.firstElementChild);
    post({ type: "map" });
  }

  function ask(holder) {
    if (!holder || holder.dataset.asked) return;
    holder.dataset.asked = "true";
    post({ type: "page", page: Number(holder.dataset.page) });
  }

  function drawPage(page, svg) {
    const holder = parts.pages.querySelector(`[data-page="${page}"]`);
    holder.innerHTML = svg;
    holder.dataset.drawn = "true";
    state.observer.unobserve(holder);
    addHitAreas(holder);
    view.pagesDrawn += 1;
    if (page === 1) {
      view.firstPage ??= performance.now() - view.began;
      say(`${view.pages} page${view.pages === 1 ? "" : "s"}. ${hintFor(doc.defaultView).status}`);
    }
    shade(holder);
    onDrawn(holder);
  }

  // drawn: the measures of the drawing, in order; the opening's are the
  // score's first ones.
  function takeMap(drawn) {
    const map = measureMap(drawn, state.measures.slice(0, view.pages ? state.measures.length : drawn.length).map((measure) => measure.number));
    if (map.refusal) {
      view.refusal = map.refusal;
      say(`The drawing's measures do not match the score's (${map.refusal}): choose the region with the form.`);
      return;
    }
    state.ids = map.ids;
    map.ids.forEach((id, i) => state.indexOf.set(id, i + 1));
    view.map = map.ids;
    for (const holder of parts.pages.querySelectorAll("[data-drawn]")) {
      shade(holder);
      onDrawn(holder);
    }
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
      post({ type: "note", id: found.note });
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
    parts.pages.querySelector(`[id="${state.ids[state.selection.cursor - 1]}"]`)?.scrollIntoView({ block: "nearest" });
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
  // first to the bottom line of the last, what the shading covers.
  function measureArea(measure) {
    const staves = stavesExtent(measure) ?? measure.getBBox();
    const system = measure.closest("g.system");
    const band = system ? system.getBBox() : staves;
    return { x: staves.x, y: band.y, width: staves.width, height: band.height, staves };
  }

  function addHitAreas(holder) {
    for (const measure of holder.querySelectorAll("g.measure")) {
      const box = measureArea(measure);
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
      const box = measureArea(measure);
      const rect = doc.createElementNS(SVG, "rect");
      rect.setAttribute("class", "selected");
      rect.dataset.measure = String(part.measure);
      rect.setAttribute("x", String(box.x + box.width * part.left));
      rect.setAttribute("y", String(box.staves.y));
      rect.setAttribute("width", String(box.width * (part.right - part.left)));
      rect.setAttribute("height", String(box.staves.height));
      measure.querySelector("rect.hit").after(rect);
    }
    touch.place();
  }

  // The measure that sounds while "listen" plays, marked on the drawing;
  // null marks none.
  function sound(measure) {
    for (const old of parts.pages.querySelectorAll("g.measure.sounding")) old.classList.remove("sounding");
    view.sounding = measure;
    if (!state.ids || !measure) return;
    const drawn = parts.pages.querySelector(`g.measure[id="${state.ids[measure - 1]}"]`);
    if (drawn) drawn.classList.add("sounding");
  }

  // Brings a measure of the drawing into view, as far as it is drawn.
  function reveal(measure) {
    const drawn = state.ids && parts.pages.querySelector(`g.measure[id="${state.ids[measure - 1]}"]`);
    drawn?.scrollIntoView({ block: "nearest" });
  }

  // The adapter's index of a drawn measure, by its id.
  const measureIndex = (id) => state.indexOf.get(id);

  return { open, show, sound, reveal, measureIndex };
}

function sameRegion(a, b) {
  return a.from.measure === b.from.measure && a.from.ticks === b.from.ticks && a.to.measure === b.to.measure && a.to.ticks === b.to.ticks;
}
