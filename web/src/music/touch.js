// The region chosen on the music by touch. A tap starts it, as a click
// does; a long press extends it to where it is pressed, as a shift-click
// does, and a drag after it goes on extending; a handle at the region's end
// extends it too: tapped, then a tap where the region is to end, or dragged
// there. A finger that moves before its long press is a scroll, and stays
// the browser's, so the music scrolls as any page does.

// How long a finger rests before its press is long, and how far it may
// wander meanwhile (CSS pixels).
export const LONG_PRESS_MS = 500;
const SLOP = 10;
// A finger dragging within EDGE pixels of the music's side scrolls it that
// way, STEP pixels a frame, while it stays there.
const EDGE = 32;
const STEP = 8;

// The words that say how to choose, for a mouse and for a finger: the
// status line's, and the music's own label for a screen reader.
export const HINTS = {
  mouse: {
    status: "Click a measure or a note to start the region, shift-click to end it.",
    label: "The score. Click a measure or a note to start the region, shift-click to end it, drag across measures; the arrow keys move by measure, shift with an arrow extends the region.",
  },
  touch: {
    status: "Tap a measure or a note to start the region. To end it, long-press a measure, or tap the handle at the region's end and then the measure, or drag the handle.",
    label: "The score. Tap a measure or a note to start the region; to end it, long-press a measure, or tap the handle at the region's end and then the measure, or drag the handle; the arrow keys move by measure, shift with an arrow extends the region.",
  },
};

// The hint for the screen's main pointer: a finger's on a touch screen.
const COARSE = "(pointer: coarse)";
export function hintFor(win) {
  return win?.matchMedia?.(COARSE).matches ? HINTS.touch : HINTS.mouse;
}

// use(hint) now, and again whenever the main pointer changes.
export function followHint(win, use) {
  use(hintFor(win));
  win?.matchMedia?.(COARSE).addEventListener?.("change", () => use(hintFor(win)));
}

// pages: the element the music is drawn in. hit(element): the measure and
// note under an element, or null; choose(found, extending): starts the
// region there, or extends it; extendTo(index): extends it over a whole
// measure. Gives { place }, which puts the handle at the region's end as
// drawn, after each shading.
export function touchChoosing(doc, pages, { hit, choose, extendTo }) {
  const state = { press: null, armed: false, active: false, drag: null };
  const handle = doc.createElement("div");
  handle.className = "region-handle";
  handle.setAttribute("aria-hidden", "true");
  handle.hidden = true;

  const far = (from, event) => Math.hypot(event.clientX - from.x, event.clientY - from.y) > SLOP;

  // The measure under a point, whatever lies over it (the handle itself).
  function measureAt(event) {
    for (const element of doc.elementsFromPoint(event.clientX, event.clientY)) {
      const found = hit(element);
      if (found) return found.index;
    }
    return null;
  }

  function arm(on) {
    state.armed = on;
    handle.classList.toggle("armed", on);
  }

  // Extends the region while a finger drags, measure by measure, and
  // scrolls the music while the finger is at its edge.
  function dragOver(drag, event) {
    drag.at = { clientX: event.clientX, clientY: event.clientY };
    const index = measureAt(drag.at);
    if (index && index !== drag.last) {
      drag.last = index;
      extendTo(index);
    }
    if (!drag.scrolling) scrollAtEdge(drag);
  }

  // The way the music scrolls for a finger at its edge: -1, 0 or 1 a side.
  function edgeWay({ clientX, clientY }) {
    const box = pages.getBoundingClientRect();
    const way = (at, low, high) => (at > high - EDGE ? 1 : at < low + EDGE ? -1 : 0);
    return { x: way(clientX, box.left, box.right), y: way(clientY, box.top, box.bottom) };
  }

  function scrollAtEdge(drag) {
    const way = edgeWay(drag.at);
    const live = state.drag === drag || state.press === drag;
    if (!live || (!way.x && !way.y)) {
      drag.scrolling = false;
      return;
    }
    drag.scrolling = true;
    doc.defaultView.requestAnimationFrame(() => {
      if (state.drag !== drag && state.press !== drag) return;
      pages.scrollBy(way.x * STEP, way.y * STEP);
      drag.scrolling = false;
      dragOver(drag, drag.at);
    });
  }

  function longPress() {
    const press = state.press;
    press.long = true;
    state.active = true;
    press.last = press.found.index;
    arm(false);
    choose(press.found, true);
  }

  function pressed(event) {
    if (event.pointerType !== "touch") {
      // A mouse or a pen chooses as it always has, and the handle goes.
      state.active = false;
      arm(false);
      place();
      return;
    }
    const found = hit(event.target);
    if (!found) return;
    state.press = { id: event.pointerId, x: event.clientX, y: event.clientY, found, long: false, timer: setTimeout(longPress, LONG_PRESS_MS) };
  }

  function moved(event) {
    const press = state.press;
    if (!press || event.pointerId !== press.id) return;
    if (press.long) dragOver(press, event);
    else if (far(press, event)) dropPress();
  }

  function released(event) {
    const press = state.press;
    if (!press || event.pointerId !== press.id) return;
    dropPress();
    if (press.long) return;
    state.active = true;
    choose(press.found, state.armed);
    arm(false);
  }

  function dropPress() {
    clearTimeout(state.press?.timer);
    state.press = null;
  }

  pages.addEventListener("pointerdown", pressed);
  pages.addEventListener("pointermove", moved);
  pages.addEventListener("pointerup", released);
  pages.addEventListener("pointercancel", dropPress);
  // Once a press is long, or the handle is held, the finger's moves are
  // the region's, not a scroll; and a long press opens no menu.
  pages.addEventListener("touchmove", (event) => {
    if (state.press?.long || state.drag) event.preventDefault();
  }, { passive: false });
  pages.addEventListener("contextmenu", (event) => {
    if (state.press || state.drag) event.preventDefault();
  });

  handle.addEventListener("pointerdown", (event) => {
    event.stopPropagation();
    event.preventDefault();
    handle.setPointerCapture?.(event.pointerId);
    state.drag = { id: event.pointerId, x: event.clientX, y: event.clientY, moved: false, last: null };
  });
  handle.addEventListener("pointermove", (event) => {
    const drag = state.drag;
    if (!drag || event.pointerId !== drag.id) return;
    if (!drag.moved && !far(drag, event)) return;
    drag.moved = true;
    arm(false);
    dragOver(drag, event);
  });
  handle.addEventListener("pointerup", (event) => {
    const drag = state.drag;
    if (!drag || event.pointerId !== drag.id) return;
    state.drag = null;
    // A tap on the handle: the next tap on the music ends the region there.
    if (!drag.moved) arm(!state.armed);
  });
  handle.addEventListener("pointercancel", () => {
    state.drag = null;
  });

  // The handle at the middle of the right edge of the region's last shaded
  // box, in fractions of its page, so it stays there as the page scales.
  function place() {
    const boxes = [...pages.querySelectorAll("rect.selected")];
    const last = boxes.reduce((end, box) => (!end || Number(box.dataset.measure) > Number(end.dataset.measure) ? box : end), null);
    const holder = last?.closest(".music-page");
    if (!state.active || !holder) {
      handle.hidden = true;
      arm(false);
      return;
    }
    if (handle.parentNode !== holder) holder.append(handle);
    const box = last.getBoundingClientRect();
    const page = holder.getBoundingClientRect();
    if (!page.width || !page.height) return;
    handle.style.left = `${(100 * (box.right - page.left)) / page.width}%`;
    handle.style.top = `${(100 * (box.top + box.height / 2 - page.top)) / page.height}%`;
    handle.hidden = false;
  }

  return { place };
}
