// The tempo under each system of the drawn score: a lane with the tempo
// before (dashed grey) and after (blue) the ramp, in beats per minute of the
// start tempo's beat, over the system's own measures, each measure's stretch
// of the lane under that measure's staves, the region shaded as on
// the staves. Within a measure the lane's x is linear in the adapter's
// ticks.
//
// The room: each system is moved down, whole, by the room of the lanes above
// it, and the page's SVG grows by all of them; nothing inside a system moves
// against anything else, so Verovio's own layout of a system stays as drawn
// and a lane lies in the same coordinates as its system's measures.
import { tempoSeries } from "./plot.js";
import { shadedParts } from "../music/selection.js";
import { stavesExtent } from "../music/staves.js";
import { measureStarts } from "./timeline.js";

const SVG = "http://www.w3.org/2000/svg";

// In the units of Verovio's page (a tenth of its staff space's tenth): the
// room each lane takes, the gap above its frame and the frame's height.
export const LANE = { room: 1700, gap: 250, height: 1150, label: 60 };

// The curve every lane draws from, once per redraw. plot: what the plot is
// given (measures, before, after, initialValue, region, bpmOf, beatName).
export function laneCurve(plot) {
  const { starts } = measureStarts(plot.measures);
  const { series, scale } = tempoSeries(plot, starts);
  const region = new Map();
  if (plot.region) for (const part of shadedParts(regionSelection(plot.region, plot.measures), plot.measures)) region.set(part.measure, part);
  return { measures: plot.measures, starts, series, scale, region, beatName: plot.beatName };
}

// The engine's region as a selection (an end at or past the measure's
// length being its end), so the lane is shaded as the staves are.
export function regionSelection(region, measures) {
  const endLength = measures[region.endMeasure - 1].duration;
  return {
    from: { measure: region.startMeasure, ticks: region.startPosition },
    to: { measure: region.endMeasure, ticks: region.endPosition >= endLength ? null : region.endPosition },
  };
}

// The lane's markup. layout: { top, stretches: [{ measure, x, width }] },
// the measures of one system by index with their drawn x extents.
export function laneMarkup(layout, curve) {
  const { top, stretches } = layout;
  if (stretches.length === 0) return "";
  const bottom = top + LANE.height;
  const { low, high } = curve.scale;
  const y = (bpm) => (top + (LANE.height * (high - bpm)) / (high - low)).toFixed(1);
  const left = stretches[0].x;
  const right = Math.max(...stretches.map((s) => s.x + s.width));
  const first = stretches[0].measure;
  const last = stretches[stretches.length - 1].measure;
  const label = (m) => curve.measures[m - 1].label;
  const parts = [
    `<title>${escape(`Tempo in ${curve.beatName} beats per minute, measures ${label(first)} to ${label(last)}, before and after the ramp`)}</title>`,
    `<rect class="lane-frame" x="${left}" y="${top}" width="${right - left}" height="${LANE.height}"/>`,
  ];
  for (const s of stretches) {
    const part = curve.region.get(s.measure);
    if (!part) continue;
    const x = s.x + s.width * part.left;
    parts.push(`<rect class="lane-region" data-measure="${s.measure}" x="${x.toFixed(1)}" y="${top}" width="${(s.width * (part.right - part.left)).toFixed(1)}" height="${LANE.height}"/>`);
  }
  for (const s of stretches) {
    parts.push(`<rect class="lane-measure" data-measure="${s.measure}" x="${s.x}" y="${top}" width="${s.width}" height="${LANE.height}"/>`);
  }
  parts.push(
    `<text class="lane-scale" x="${left - LANE.label}" y="${top}" text-anchor="end" dominant-baseline="hanging">${high}</text>`,
    `<text class="lane-scale" x="${left - LANE.label}" y="${bottom}" text-anchor="end">${low}</text>`,
  );
  for (const line of curve.series) parts.push(laneSeries(line, stretches, curve, y));
  return parts.join("");
}

// A series' steps over the lane's measures, a dot per change among them.
function laneSeries(line, stretches, curve, y) {
  let path = "";
  const dots = [];
  for (const s of stretches) {
    const start = curve.starts[s.measure - 1];
    const duration = curve.measures[s.measure - 1].duration;
    const x = (tick) => (s.x + (duration > 0 ? (s.width * (tick - start)) / duration : 0)).toFixed(1);
    const inside = line.points.filter((point) => point.tick >= start && point.tick < start + duration);
    let bpm = bpmBefore(line.points, start);
    path += `${path ? "L" : "M"}${s.x},${y(bpm)}`;
    for (const point of inside) {
      path += `H${x(point.tick)}V${y(point.bpm)}`;
      bpm = point.bpm;
      if (point.change) dots.push(`<circle class="change" cx="${x(point.tick)}" cy="${y(point.bpm)}" data-tick="${point.tick}" data-bpm="${point.bpm.toFixed(4)}"/>`);
    }
    path += `H${s.x + s.width}`;
  }
  return `<g class="lane-series ${line.key}" data-series="${line.key}"><path d="${path}"/>${dots.join("")}</g>`;
}

// The bpm in force just before a tick: the last point before it, else the
// first (the initial tempo).
function bpmBefore(points, tick) {
  let bpm = points[0]?.bpm ?? 0;
  for (const point of points) {
    if (point.tick >= tick) break;
    bpm = point.bpm;
  }
  return bpm;
}

// The systems' measures and the lanes' places, taken once per drawn page.
const layouts = new WeakMap();

// Makes the room under each system of a drawn page and puts an empty
// g.tempo-lane after each g.system; a page already made room for is left.
function makeRoom(doc, holder) {
  const svg = holder.querySelector("svg");
  if (!svg || svg.dataset.lanes) return;
  svg.dataset.lanes = "true";
  const systems = [...svg.querySelectorAll("g.system")];
  // Every system measured before any moves: a measurement after a move
  // would lay the page out again.
  const boxes = systems.map((system) => system.getBBox());
  systems.forEach((system, k) => {
    const box = boxes[k];
    // A measure's stretch is its staves' width: its box also holds the
    // slurs and ties it starts, which run on over the next measures.
    const measures = [...system.querySelectorAll("g.measure")].map((measure) => {
      const b = stavesExtent(measure) ?? measure.getBBox();
      return { id: measure.id, x: b.x, width: b.width };
    });
    const own = system.getAttribute("transform");
    const moved = `translate(0 ${k * LANE.room})${own ? ` ${own}` : ""}`;
    if (k > 0) system.setAttribute("transform", moved);
    const lane = doc.createElementNS(SVG, "g");
    lane.setAttribute("class", "tempo-lane");
    lane.dataset.system = String(k + 1);
    if (k > 0 || own) lane.setAttribute("transform", moved);
    system.after(lane);
    layouts.set(lane, { top: box.y + box.height + LANE.gap, measures });
  });
  grow(svg, systems.length * LANE.room);
}

// The page's SVG and Verovio's scaled one inside it grow by `extra` of the
// inner units, in proportion, so the drawing's scale stays.
function grow(svg, extra) {
  const inner = svg.querySelector("svg.definition-scale");
  const box = (element) => element.getAttribute("viewBox")?.trim().split(/[\s,]+/).map(Number);
  const outer = box(svg);
  const scaled = inner ? box(inner) : outer;
  if (!outer || !scaled) return;
  const ratio = inner ? outer[2] / scaled[2] : 1;
  svg.setAttribute("viewBox", [outer[0], outer[1], outer[2], outer[3] + extra * ratio].join(" "));
  if (inner) {
    inner.setAttribute("viewBox", [scaled[0], scaled[1], scaled[2], scaled[3] + extra].join(" "));
    const height = parseFloat(inner.getAttribute("height"));
    if (Number.isFinite(height)) inner.setAttribute("height", `${height + extra * ratio}px`);
  }
}

// Draws the lanes of a drawn page anew. measureIndex(id): the adapter's
// index of a drawn measure, or undefined while the map is not in.
export function drawLanes(doc, holder, curve, measureIndex) {
  makeRoom(doc, holder);
  for (const lane of holder.querySelectorAll("g.tempo-lane")) {
    const layout = layouts.get(lane);
    if (!layout || !curve) {
      lane.replaceChildren();
      continue;
    }
    const stretches = layout.measures.map((m) => ({ measure: measureIndex(m.id), x: m.x, width: m.width })).filter((s) => s.measure && s.measure <= curve.measures.length);
    lane.dataset.low = String(curve.scale.low);
    lane.dataset.high = String(curve.scale.high);
    lane.innerHTML = laneMarkup({ top: layout.top, stretches }, curve);
  }
}

function escape(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
