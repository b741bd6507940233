// The ramp's shapes as the page pictures them. Which shapes there are, their
// names and their words are the engine's (RAMP_SHAPE_NAMES and
// RAMP_SHAPE_WORDS, generated from its header), and so is each picture's
// curve: the tempo values the engine lays along the shape (the adapter's
// shapeCurve).
import { RAMP_SHAPE_NAMES, RAMP_SHAPE_WORDS } from "ostrel-tempo/constants";
import { units } from "ostrel-tempo";

// What each shape does, for the person choosing it, by its name.
export const SHAPE_WORDS = Object.fromEntries(RAMP_SHAPE_NAMES.map((name, i) => [name, RAMP_SHAPE_WORDS[i]]));

// Each picture is a ritardando to half the start tempo, the change that
// most shapes are chosen for: the runner's curves show their hold only
// slowing down, and the ratio matters to them and to the exponential. The
// values are host tempo values of a quarter at 120 and at 60; `steps`
// intervals.
export const PICTURE = { width: 32, height: 20, steps: 16, startValue: units.hostTempoFromBpm(120), stopValue: units.hostTempoFromBpm(60) };

// The picture's polyline as [x, y] in its own units, y downwards as SVG
// draws it, from `values` (the engine's curve, PICTURE.steps + 1 values from
// the start to the stop value): from the top-left corner (the start tempo)
// to the bottom-right (the stop tempo).
export function shapePoints(values) {
  const { width, height, startValue, stopValue } = PICTURE;
  const last = values.length - 1;
  return values.map((value, i) => [round((width * i) / last), round((height * (startValue - value)) / (startValue - stopValue))]);
}

// Two decimals are finer than a pixel; adding 0 writes a -0 as 0.
const round = (number) => Math.round(number * 100) / 100 + 0;

const SVG = "http://www.w3.org/2000/svg";

// The picture as an SVG element; it only illustrates the name beside it, so
// assistive technology skips it.
export function shapePicture(doc, values) {
  const { width, height } = PICTURE;
  const svg = doc.createElementNS(SVG, "svg");
  svg.setAttribute("class", "shape-picture");
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.setAttribute("width", String(width));
  svg.setAttribute("height", String(height));
  svg.setAttribute("aria-hidden", "true");
  svg.setAttribute("focusable", "false");
  const line = doc.createElementNS(SVG, "polyline");
  line.setAttribute("points", shapePoints(values).map((point) => point.join(",")).join(" "));
  svg.append(line);
  return svg;
}
