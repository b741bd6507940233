// Acting on the drawn score in chromium as a person would: clicking a
// measure or a note where it shows, dragging, and waiting for the drawing.
// The expected onsets come from the MusicXML file itself, read here.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const { DOMParser } = createRequire(join(repo, "musicxml", "package.json"))("@xmldom/xmldom");

// The first page drawn and the measure map in.
export function waitForDrawing(page, timeout = 60000) {
  return page.waitForFunction(() => {
    const music = window.ostrelTempo.music;
    return music && music.pagesDrawn > 0 && (music.map || music.refusal);
  }, { timeout });
}

// Every window of measures drawn, each brought into view in turn as a
// reader scrolls, and every page of each.
export async function drawEveryPage(page, timeout = 60000) {
  const windows = await page.evaluate(() => window.ostrelTempo.music.windows);
  for (let n = 1; n <= windows; n += 1) {
    await page.evaluate((at) => document.querySelector(`.music-window[data-window="${at}"]`).scrollIntoView(), n);
    await page.waitForFunction((at) => document.querySelector(`.music-window[data-window="${at}"]`).dataset.drawn, { timeout }, n);
  }
}

// A point on the screen where `selector` itself is what a click meets: for
// a measure, a point of its box off every note and rest.
async function pointOf(page, selector, { measureOnly = false } = {}) {
  const point = await page.evaluate((wanted, offNotes) => {
    const element = document.querySelector(wanted);
    element.scrollIntoView({ block: "center" });
    const box = element.getBoundingClientRect();
    for (let i = 1; i < 20; i += 1) {
      for (let j = 1; j < 20; j += 1) {
        const x = box.left + (box.width * i) / 20;
        const y = box.top + (box.height * j) / 20;
        const at = document.elementFromPoint(x, y);
        if (!at || !(at === element || element.contains(at))) continue;
        if (offNotes && at.closest("g.note, g.rest, g.chord, g.mRest")) continue;
        return { x, y };
      }
    }
    return null;
  }, selector, measureOnly);
  if (!point) throw new Error(`nowhere to click ${selector}`);
  return point;
}

// The drawn id of measure `index` (1 to N), by the page's map.
export function measureId(page, index) {
  return page.evaluate((at) => window.ostrelTempo.music.map[at - 1], index);
}

// Clicks measure `index` off its notes; shift: a shift-click.
export async function clickMeasure(page, index, { shift = false } = {}) {
  const id = await measureId(page, index);
  const { x, y } = await pointOf(page, `g.measure[id="${id}"]`, { measureOnly: true });
  await clickAt(page, x, y, shift);
}

export async function clickElement(page, id, { shift = false } = {}) {
  const { x, y } = await pointOf(page, `[id="${id}"]`);
  await clickAt(page, x, y, shift);
}

async function clickAt(page, x, y, shift) {
  const before = await choicesMade(page);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.click(x, y);
  if (shift) await page.keyboard.up("Shift");
  await waitForChoice(page, before);
}

const choicesMade = (page) => page.evaluate(() => window.ostrelTempo.music.choices ?? 0);

// A click on a note waits for the worker's answer; the fields then follow.
export async function waitForChoice(page, before) {
  await page.waitForFunction((count) => (window.ostrelTempo.music.choices ?? 0) > count, {}, before);
  await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

export async function dragAcross(page, fromIndex, toIndex) {
  const from = await pointOf(page, `g.measure[id="${await measureId(page, fromIndex)}"]`, { measureOnly: true });
  const before = await choicesMade(page);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let m = fromIndex + 1; m <= toIndex; m += 1) {
    const id = await measureId(page, m);
    const box = await page.evaluate((wanted) => {
      const r = document.querySelector(wanted).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + 2 };
    }, `g.measure[id="${id}"] rect.hit`);
    await page.mouse.move(box.x, box.y, { steps: 4 });
  }
  await page.mouse.up();
  await waitForChoice(page, before);
}

// What the fields show: [fromMeasure, fromBeat, toMeasure, toBeat | "end"].
export function fields(page) {
  return page.evaluate(() => {
    const value = (id) => document.getElementById(id).value;
    return [Number(value("from-measure")), value("from-beat"), Number(value("to-measure")), document.getElementById("to-end").checked ? "end" : value("to-beat")];
  });
}

// The shaded boxes: [{ measure, x, width, hit: { x, width, y, height }, y, height }].
export function shadedBoxes(page) {
  return page.$$eval("rect.selected", (rects) =>
    rects.map((rect) => {
      const hit = rect.parentNode.querySelector("rect.hit");
      const box = (element) => ({ x: Number(element.getAttribute("x")), y: Number(element.getAttribute("y")), width: Number(element.getAttribute("width")), height: Number(element.getAttribute("height")) });
      return { measure: Number(rect.dataset.measure), measureId: rect.parentNode.id, ...box(rect), hit: box(hit) };
    }),
  );
}

// The ids of the events of the first layer of the first staff of a drawn
// measure, in order: notes (a chord by its first note) and rests.
export function layerEvents(page, index) {
  return page.evaluate((at) => {
    const measure = document.querySelector(`g.measure[id="${window.ostrelTempo.music.map[at - 1]}"]`);
    const layer = measure.querySelector("g.staff g.layer");
    return [...layer.querySelectorAll("g.note, g.rest")].filter((event) => !event.parentNode.closest("g.chord") || event === event.parentNode.closest("g.chord").querySelector("g.note")).map((event) => event.id);
  }, index);
}

// The onsets in ticks (a quarter being 1024) of voice 1's notes and rests in
// measure `index` of the file's first part, chords by their first note,
// grace notes left out: the test's own reading of the MusicXML.
export async function voiceOnsets(file, index) {
  const doc = new DOMParser().parseFromString(await readFile(file, "utf8"), "application/xml");
  const part = doc.getElementsByTagName("part")[0];
  const measures = [...part.childNodes].filter((node) => node.nodeName === "measure");
  let divisions = 1;
  for (const measure of measures.slice(0, index)) {
    for (const node of [...measure.getElementsByTagName("divisions")]) divisions = Number(node.textContent);
  }
  const onsets = [];
  let at = 0;
  for (const note of [...measures[index - 1].getElementsByTagName("note")]) {
    const child = (name) => note.getElementsByTagName(name)[0];
    if ((child("voice")?.textContent ?? "1") !== "1" || child("chord") || child("grace")) continue;
    onsets.push((at * 1024) / divisions);
    at += Number(child("duration").textContent);
  }
  return onsets;
}
