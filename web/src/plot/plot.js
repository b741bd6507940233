// The live plot: beats per minute of the chosen beat over the score's
// measures, before and after the ramp, the region shaded, a dot per tempo
// change and a legend. Hand-drawn SVG (see web/README.md for why), built as
// markup: a ramp over a long score has tens of thousands of dots, which one
// parse of the markup makes far faster than an element call per dot.
import { measureStarts, placeChanges } from "./timeline.js";

// Two drawings of the same plot: a wide one, and a narrow one for a small
// window, whose fewer units per pixel keep its labels readable (the class
// sets the font size in style.css). The narrow one puts its legend on a
// line of its own under the beat's name.
const LAYOUTS = {
  wide: { width: 960, height: 360, top: 40, legendY: 16, legendX: 320, measureLabels: 12 },
  narrow: { width: 440, height: 300, top: 60, legendY: 38, legendX: 424, measureLabels: 6 },
};
// Below this width in pixels the page draws the narrow plot.
export const NARROW_BELOW = 760;
const LEFT = 56;
const RIGHT = 16;
const BOTTOM = 44;
const MOST_GRID_LINES = 8;
const REGION_FILL = "#f5d76e";

const SERIES = [
  { key: "before", label: "Before", colour: "#777", dash: "6 4" },
  { key: "after", label: "After", colour: "#1f5fbf", dash: "" },
];

// plot: { measures: [{ duration, label }], before, after (tempo maps as
// [{ measure, position, value }]), initialValue, region, bpmOf (value to
// bpm of the chosen beat), beatName, narrow }. region may be null: no band.
// Gives the SVG's markup.
function plotMarkup(plot) {
  const layout = plot.narrow ? LAYOUTS.narrow : LAYOUTS.wide;
  const { width: WIDTH, height: HEIGHT, top: TOP } = layout;
  const { starts, length } = measureStarts(plot.measures);
  const { series, scale } = tempoSeries(plot, starts);
  const x = (tick) => (LEFT + ((WIDTH - LEFT - RIGHT) * tick) / Math.max(length, 1)).toFixed(2);
  const y = (bpm) => (TOP + ((HEIGHT - TOP - BOTTOM) * (scale.high - bpm)) / (scale.high - scale.low)).toFixed(2);
  return [
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${WIDTH} ${HEIGHT}" role="img" aria-labelledby="plot-title" class="plot${plot.narrow ? " narrow" : ""}">`,
    `<title id="plot-title">${escape(`Tempo in ${plot.beatName} beats per minute over the measures, before and after the ramp`)}</title>`,
    plot.region ? regionBand(plot.region, starts, length, x, layout) : "",
    grid(scale, y, plot.beatName, layout),
    measureAxis(plot.measures, starts, x, layout),
    ...series.map((line) => curve(line, length, x, y)),
    legend(layout),
    "</svg>",
  ].join("\n");
}

export function drawPlot(doc, plot) {
  const holder = doc.createElement("div");
  holder.innerHTML = plotMarkup(plot);
  return holder.firstElementChild;
}

// Each series' step points over the measures starting at `starts`, and the
// scale that spans them all: for the plot and for the lanes alike.
export function tempoSeries(plot, starts) {
  const series = SERIES.map((line) => ({
    ...line,
    points: stepPoints(placeChanges(starts, plot[line.key]), plot.initialValue, plot.bpmOf),
  }));
  let low = Infinity;
  let high = -Infinity;
  for (const line of series) {
    for (const point of line.points) {
      low = Math.min(low, point.bpm);
      high = Math.max(high, point.bpm);
    }
  }
  return { series, scale: chooseScale(low, high) };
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

function regionBand(region, starts, length, x, { height: HEIGHT, top: TOP }) {
  const from = starts[region.startMeasure - 1] + region.startPosition;
  const endStart = starts[region.endMeasure - 1];
  const endLength = (region.endMeasure < starts.length ? starts[region.endMeasure] : length) - endStart;
  const to = endStart + (region.endPosition >= endLength ? endLength : region.endPosition + 1);
  const width = Math.max(Number(x(to)) - Number(x(from)), 1).toFixed(2);
  return `<rect class="region" x="${x(from)}" y="${TOP}" width="${width}" height="${HEIGHT - TOP - BOTTOM}" fill="${REGION_FILL}" fill-opacity="0.35"/>`;
}

function grid(scale, y, beatName, { width: WIDTH }) {
  const parts = ['<g class="grid">'];
  for (let bpm = scale.low; bpm <= scale.high + 1e-9; bpm += scale.step) {
    parts.push(`<line x1="${LEFT}" x2="${WIDTH - RIGHT}" y1="${y(bpm)}" y2="${y(bpm)}" stroke="#ddd"/>`);
    parts.push(`<text x="${LEFT - 6}" y="${Number(y(bpm)) + 4}" text-anchor="end">${bpm}</text>`);
  }
  parts.push(`<text x="8" y="20">${escape(beatName)} bpm</text>`, "</g>");
  return parts.join("");
}

function measureAxis(measures, starts, x, { width: WIDTH, height: HEIGHT, measureLabels }) {
  const parts = ['<g class="measures">'];
  const every = Math.max(1, Math.ceil(measures.length / measureLabels));
  for (let i = 0; i < measures.length; i += every) {
    const at = x(starts[i]);
    parts.push(`<line x1="${at}" x2="${at}" y1="${HEIGHT - BOTTOM}" y2="${HEIGHT - BOTTOM + 6}" stroke="#333"/>`);
    parts.push(`<text x="${at}" y="${HEIGHT - BOTTOM + 20}" text-anchor="middle">${escape(measures[i].label)}</text>`);
  }
  parts.push(`<text x="${WIDTH / 2}" y="${HEIGHT - 6}" text-anchor="middle">measure</text>`, "</g>");
  return parts.join("");
}

function curve(line, length, x, y) {
  let path = "";
  line.points.forEach((point, i) => {
    path += i === 0 ? `M${x(point.tick)},${y(point.bpm)}` : `H${x(point.tick)}V${y(point.bpm)}`;
  });
  path += `H${x(length)}`;
  const dash = line.dash ? ` stroke-dasharray="${line.dash}"` : "";
  const parts = [`<g class="series ${line.key}" data-series="${line.key}">`, `<path d="${path}" fill="none" stroke="${line.colour}" stroke-width="2"${dash}/>`];
  for (const point of line.points) {
    if (!point.change) continue;
    parts.push(`<circle class="change" cx="${x(point.tick)}" cy="${y(point.bpm)}" r="3" fill="${line.colour}" data-tick="${point.tick}" data-bpm="${point.bpm.toFixed(4)}"/>`);
  }
  parts.push("</g>");
  return parts.join("");
}

function legend({ width: WIDTH, legendX, legendY: at_y }) {
  const parts = ['<g class="legend">'];
  let at = WIDTH - RIGHT - legendX;
  for (const line of SERIES) {
    const dash = line.dash ? ` stroke-dasharray="${line.dash}"` : "";
    parts.push(`<line x1="${at}" x2="${at + 28}" y1="${at_y}" y2="${at_y}" stroke="${line.colour}" stroke-width="2"${dash}/>`);
    parts.push(`<circle cx="${at + 14}" cy="${at_y}" r="3" fill="${line.colour}"/>`, `<text x="${at + 34}" y="${at_y + 4}">${line.label}</text>`);
    at += 120;
  }
  parts.push(`<rect x="${at}" y="${at_y - 7}" width="18" height="14" fill="${REGION_FILL}" fill-opacity="0.35" stroke="#d4b13c"/>`, `<text x="${at + 24}" y="${at_y + 4}">Region</text>`, "</g>");
  return parts.join("");
}

function escape(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
