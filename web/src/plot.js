// The live plot: beats per minute of the chosen beat over the score's
// measures, before and after the ramp, the region shaded, a dot per tempo
// change and a legend. Hand-drawn SVG (see web/README.md for why).
import { measureStarts, placeChanges } from "./timeline.js";

const SVG = "http://www.w3.org/2000/svg";
const WIDTH = 960;
const HEIGHT = 360;
const LEFT = 56;
const RIGHT = 16;
const TOP = 40;
const BOTTOM = 44;
const MOST_GRID_LINES = 8;
const MOST_MEASURE_LABELS = 12;

export const SERIES = [
  { key: "before", label: "Before", colour: "#777", dash: "6 4" },
  { key: "after", label: "After", colour: "#1f5fbf", dash: "" },
];

// plot: { measures: [{ duration, label }], before, after (tempo maps as
// [{ measure, position, value }]), initialValue, region, bpmOf (value to
// bpm of the chosen beat), beatName }. Gives an <svg> element.
export function drawPlot(doc, plot) {
  const { starts, length } = measureStarts(plot.measures);
  const series = SERIES.map((line) => ({
    ...line,
    points: stepPoints(placeChanges(starts, plot[line.key]), plot.initialValue, plot.bpmOf),
  }));
  const values = series.flatMap((line) => line.points.map((point) => point.bpm));
  const scale = chooseScale(Math.min(...values), Math.max(...values));
  const x = (tick) => LEFT + ((WIDTH - LEFT - RIGHT) * tick) / Math.max(length, 1);
  const y = (bpm) =>
    TOP + ((HEIGHT - TOP - BOTTOM) * (scale.high - bpm)) / (scale.high - scale.low);

  const svg = element(doc, "svg", {
    viewBox: `0 0 ${WIDTH} ${HEIGHT}`,
    role: "img",
    "aria-labelledby": "plot-title",
    class: "plot",
  });
  svg.append(element(doc, "title", { id: "plot-title" }, `Tempo in ${plot.beatName} beats per minute over the measures, before and after the ramp`));
  svg.append(regionBand(doc, plot.region, starts, length, x));
  svg.append(grid(doc, scale, y, plot.beatName));
  svg.append(measureAxis(doc, plot.measures, starts, x));
  for (const line of series) svg.append(curve(doc, line, length, x, y));
  svg.append(legend(doc));
  return svg;
}

// A step curve: each change holds until the next. Before the first change
// the score plays at its initial tempo, which a change at tick 0 replaces.
export function stepPoints(placed, initialValue, bpmOf) {
  const points = placed.length > 0 && placed[0].tick <= 0 ? [] : [{ tick: 0, bpm: bpmOf(initialValue), change: false }];
  for (const change of placed) {
    points.push({ tick: change.tick, bpm: bpmOf(change.value), change: true });
  }
  return points;
}

// Round grid steps (1, 2, 5, 10, 20, 50, ...) that span the values.
export function chooseScale(low, high) {
  for (let base = 1; ; base *= 10) {
    for (const factor of [1, 2, 5]) {
      const step = base * factor;
      const bottom = Math.floor(low / step) * step;
      let top = Math.ceil(high / step) * step;
      if (top === bottom) top += step;
      if ((top - bottom) / step <= MOST_GRID_LINES) return { low: bottom, high: top, step };
    }
  }
}

function regionBand(doc, region, starts, length, x) {
  const from = starts[region.startMeasure - 1] + region.startPosition;
  const endStart = starts[region.endMeasure - 1];
  const endLength = (region.endMeasure < starts.length ? starts[region.endMeasure] : length) - endStart;
  const to = endStart + (region.endPosition >= endLength ? endLength : region.endPosition + 1);
  return element(doc, "rect", {
    class: "region",
    x: x(from).toFixed(2),
    y: TOP,
    width: Math.max(x(to) - x(from), 1).toFixed(2),
    height: HEIGHT - TOP - BOTTOM,
    fill: "#f5d76e",
    "fill-opacity": "0.35",
  });
}

function grid(doc, scale, y, beatName) {
  const group = element(doc, "g", { class: "grid" });
  for (let bpm = scale.low; bpm <= scale.high + 1e-9; bpm += scale.step) {
    group.append(element(doc, "line", { x1: LEFT, x2: WIDTH - RIGHT, y1: y(bpm), y2: y(bpm), stroke: "#ddd" }));
    group.append(element(doc, "text", { x: LEFT - 6, y: y(bpm) + 4, "text-anchor": "end" }, String(bpm)));
  }
  group.append(element(doc, "text", { x: 8, y: 20 }, `${beatName} bpm`));
  return group;
}

function measureAxis(doc, measures, starts, x) {
  const group = element(doc, "g", { class: "measures" });
  const every = Math.max(1, Math.ceil(measures.length / MOST_MEASURE_LABELS));
  for (let i = 0; i < measures.length; i += every) {
    const at = x(starts[i]);
    group.append(element(doc, "line", { x1: at, x2: at, y1: HEIGHT - BOTTOM, y2: HEIGHT - BOTTOM + 6, stroke: "#333" }));
    group.append(element(doc, "text", { x: at, y: HEIGHT - BOTTOM + 20, "text-anchor": "middle" }, measures[i].label));
  }
  group.append(element(doc, "text", { x: WIDTH / 2, y: HEIGHT - 6, "text-anchor": "middle" }, "measure"));
  return group;
}

function curve(doc, line, length, x, y) {
  const group = element(doc, "g", { class: `series ${line.key}`, "data-series": line.key });
  let path = "";
  line.points.forEach((point, i) => {
    path += i === 0 ? `M${x(point.tick).toFixed(2)},${y(point.bpm).toFixed(2)}` : `H${x(point.tick).toFixed(2)}V${y(point.bpm).toFixed(2)}`;
  });
  path += `H${x(length).toFixed(2)}`;
  group.append(element(doc, "path", { d: path, fill: "none", stroke: line.colour, "stroke-width": 2, "stroke-dasharray": line.dash }));
  for (const point of line.points.filter((p) => p.change)) {
    group.append(element(doc, "circle", {
      class: "change",
      cx: x(point.tick).toFixed(2),
      cy: y(point.bpm).toFixed(2),
      r: 3,
      fill: line.colour,
      "data-tick": point.tick,
      "data-bpm": point.bpm.toFixed(4),
    }));
  }
  return group;
}

function legend(doc) {
  const group = element(doc, "g", { class: "legend" });
  let at = WIDTH - RIGHT - 320;
  for (const line of SERIES) {
    group.append(element(doc, "line", { x1: at, x2: at + 28, y1: 16, y2: 16, stroke: line.colour, "stroke-width": 2, "stroke-dasharray": line.dash }));
    group.append(element(doc, "circle", { cx: at + 14, cy: 16, r: 3, fill: line.colour }));
    group.append(element(doc, "text", { x: at + 34, y: 20 }, line.label));
    at += 100;
  }
  group.append(element(doc, "rect", { x: at, y: 9, width: 18, height: 14, fill: "#f5d76e", "fill-opacity": "0.35", stroke: "#d4b13c" }));
  group.append(element(doc, "text", { x: at + 24, y: 20 }, "Region"));
  return group;
}

function element(doc, name, attributes, text) {
  const node = doc.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) {
    if (value !== "") node.setAttribute(key, String(value));
  }
  if (text !== undefined) node.textContent = text;
  return node;
}
