// What each written tempo instruction asks for, as the engine can lay it:
// the region a change takes and what ends it, its start and stop tempi and
// why, what comes after it and the shape; the one new tempo of a sudden
// change or a return; or why an instruction asks for nothing to be written.
//
// A slower or faster change ends at the first of: the end of its dashes;
// the next tempo mark or instruction; a fermata (the change reaches its
// target as the fermata's note begins, and no mark stands on the note, as
// MuseScore 4 stretches a fermata by the tempo in force there); a double
// or final barline; the end of the score (on the last note, not after it);
// or DEFAULT_LENGTH after it
// begins, as MuseScore 4.4 stops an unbounded change. Its target is its
// own tempo, when its direction carries one (a user's step, as MuseScore
// writes "poco rit." with ♩ = 114), which it then ramps to; else the tempo
// of the mark it leads into, when it ends at one that is no return's and
// lies the way it goes (slower for a slowing); else the tempo in force
// times the word's factor. A return restores
// the tempo before the change ("a tempo") or the movement's first tempo
// ("Tempo I").
//
// The instructions are read in time order, each from the tempo its
// predecessors leave: a change takes the tempo marks of its region out, as
// the engine clears them, and leaves its stop tempo (or its start tempo,
// when a return follows at once) in force after it.
import * as rules from '../rules.js';
import { sameGridTick } from '../score/grid.js';
import { lastAtOrBefore } from '../search.js';
import { END_OF_MEASURE, TICKS_PER_QUARTER, bpmFromHostTempo, hostTempoFromBpm, noteTicks } from '../ticks.js';
import { measureTicks, writtenInstructions } from './instructions.js';

/** How long a change with nothing to end it lasts: 24 quarters, as MuseScore 4.4 stops one. */
export const DEFAULT_LENGTH = 24 * TICKS_PER_QUARTER;
/** A score with no tempo mark plays at MusicXML's default, quarter = 120. */
export const DEFAULT_BPM = 120;

// What ends a change, in the order that wins a tie.
const ENDS = ['dashes', 'tempo mark', 'instruction', 'fermata', 'final barline', 'double barline', 'end', 'default length'];
const DOUBLE = new Set(['light-light', 'heavy-heavy', 'heavy-light']);
const FINAL = new Set(['light-heavy']);

/**
 * The nearest tempo the engine lays to `bpm` quarter notes per minute: a
 * beat note (dotted or not) and a whole number of its beats a minute from
 * 20 to 600. Gives { tempo, value (host), bpm (quarter, as laid) }.
 */
export function nearestTempo(engine, bpm) {
  const target = hostTempoFromBpm(bpm);
  let best = null;
  // The quarter first, so that a tie keeps the plain beat.
  for (const noteValue of [2, 0, 1, 3, 4])
    for (const dotted of [false, true]) {
      const beats = Math.round((bpm * TICKS_PER_QUARTER) / noteTicks(noteValue, dotted));
      const tempo = { noteValue, dotted, bpm: Math.min(600, Math.max(20, beats)) };
      const value = rules.hostTempo(engine, tempo);
      if (!best || Math.abs(value - target) < Math.abs(best.value - target)) best = { tempo, value, bpm: bpmFromHostTempo(value) };
    }
  return best;
}

// The score's tempo in time, as the plan changes it: its marks, and what
// the planned changes leave.
function timeline(score, starts) {
  const events = score.tempoMarks.map((mark, order) => ({ tick: starts[mark.measure - 1] + mark.position, value: mark.tempoValue, mark, order, planned: false, removed: false }));
  events.sort((a, b) => a.tick - b.tick || a.order - b.order);
  const first = events[0] ?? null;
  return {
    firstValue: first ? first.value : hostTempoFromBpm(DEFAULT_BPM),
    // The tempo in force at `tick`, and where it comes from; the score's
    // own mark wins over what a plan leaves on the same tick.
    at(tick, except = null) {
      let found = null;
      for (const event of events) {
        if (event.tick > tick) break;
        const excepted = except !== null && event.mark === except;
        if (!event.removed && !excepted && (!found || !(found.tick === event.tick && !found.planned && event.planned))) found = event;
      }
      return found ? { value: found.value, source: found.planned ? { kind: 'planned', tick: found.tick, row: found.row } : { kind: 'mark', tick: found.tick, mark: found.mark } } : { value: hostTempoFromBpm(DEFAULT_BPM), source: { kind: 'default' } };
    },
    // The score's next tempo mark after `tick`.
    next(tick, except = null) {
      return events.find((event) => event.tick > tick && !event.planned && !event.removed && (except === null || event.mark !== except)) ?? null;
    },
    // A mark of the score's own at `tick`, on one grid tick, but `except`.
    standing(tick, measure, position, except = null) {
      return events.find((event) => !event.planned && !event.removed && (except === null || event.mark !== except) && event.mark.measure === measure && sameGridTick(event.mark.position, position)) ?? null;
    },
    clear(from, to) {
      for (const event of events) if (!event.planned && event.tick >= from && event.tick <= to) event.removed = true;
    },
    leave(tick, value, row) {
      const event = { tick, value, planned: true, removed: false, mark: null, row, order: -1 };
      const at = events.findIndex((other) => other.tick > tick || (other.tick === tick && !other.planned));
      events.splice(at < 0 ? events.length : at, 0, event);
    },
  };
}

// A tick of the score as { measure (index), position }.
function placeOf(starts, measures, tick) {
  const low = lastAtOrBefore(starts.length, (i) => starts[i] <= tick);
  return { measure: low + 1, position: Math.min(tick - starts[low], Math.max(0, measures[low].duration - 1)) };
}

/**
 * The plan of every written instruction of `score`, in time order: a row
 * each (see writtenTempo in the facade for its fields). `options`: { shape
 * (every change's, else each one's own), factors ({ term or kind: factor }),
 * only (a Set of measure numbers: the instructions planned; the others are
 * listed, `status` 'not chosen') }.
 */
export function planWrittenTempo(score, engine, { shape = null, factors = {}, only = null } = {}) {
  const { starts, end } = measureTicks(score.measures);
  const instructions = writtenInstructions(score, factors);
  const tempo = timeline(score, starts);
  // The tempo marks that returns carry (as "a tempo" with its ♩ =): a
  // change that ends at one does not lead into it.
  const returnMarks = new Set(instructions.filter((i) => i.read.kind === 'return' && i.ownMark).map((i) => i.ownMark));
  const context = { score, engine, starts, end, instructions, tempo, shape, returnMarks, lastChange: null, satisfied: new Set() };
  const contested = contradictions(instructions);
  return instructions.map((instruction) => {
    const row = baseRow(instruction);
    if (instruction.read.ignored) return { ...row, factor: null, status: 'ignored', reason: instruction.read.ignored };
    if (contested.has(instruction)) return { ...row, status: 'contradicted', with: contested.get(instruction) };
    if (only && !only.has(instruction.number)) return { ...row, status: 'not chosen' };
    if (context.satisfied.has(instruction)) return { ...row, status: 'played', playedBy: { kind: 'change before' } };
    const standing = tempo.standing(instruction.tick, instruction.measure, instruction.position, instruction.ownMark);
    if (standing) return { ...row, status: 'played', playedBy: { kind: 'mark', ...markFacts(standing.mark) } };
    if (instruction.read.kind === 'slower' || instruction.read.kind === 'faster') return planChange(context, instruction, row);
    if (instruction.read.kind === 'sudden') return planSudden(context, instruction, row);
    return planReturn(context, instruction, row);
  });
}

function baseRow(instruction) {
  const { measure, number, position, text, part, parts, read } = instruction;
  return { measure, number, position, text, part, parts: [...new Set(parts)], kind: read.kind ?? null, term: read.term ?? null, modifier: read.modifier ?? null, factor: read.factor ?? null };
}

const markFacts = (mark) => ({ measure: mark.measure, number: mark.number, position: mark.position, bpm: mark.bpm, bpmText: mark.bpmText, text: mark.text });

// Instructions at one tick that say different things: none is laid, and
// each names the others.
function contradictions(instructions) {
  const byTick = new Map();
  for (const instruction of instructions) {
    if (instruction.read.ignored) continue;
    if (!byTick.has(instruction.tick)) byTick.set(instruction.tick, []);
    byTick.get(instruction.tick).push(instruction);
  }
  const contested = new Map();
  for (const group of byTick.values()) {
    if (new Set(group.map((i) => `${i.read.kind}:${i.read.term}`)).size < 2) continue;
    for (const instruction of group) contested.set(instruction, group.filter((other) => other !== instruction).map((other) => other.text));
  }
  return contested;
}

// Where a change that begins at `instruction` ends: the first of its ends,
// as { kind, tick (the first tick no longer in it), last (its last tick) }.
function endOf(context, instruction) {
  const { score, starts, end, instructions, tempo } = context;
  const S = instruction.tick;
  const candidates = [];
  const add = (kind, tick, facts = {}) => {
    if (tick > S) candidates.push({ kind, tick, ...facts });
  };
  if (instruction.dashes?.stop !== null && instruction.dashes?.stop !== undefined) add('dashes', instruction.dashes.stop);
  const next = tempo.next(S, instruction.ownMark);
  if (next) add('tempo mark', next.tick, { mark: next.mark });
  const following = instructions.find((other) => other.tick > S && !other.read.ignored);
  if (following) add('instruction', following.tick, { instruction: following });
  const fermata = score.written.fermatas.map((f) => starts[f.measure - 1] + f.position).filter((tick) => tick > S).sort((a, b) => a - b)[0];
  if (fermata !== undefined) add('fermata', fermata);
  for (const barline of score.written.barlines) {
    const style = barline.style ?? '';
    if (!DOUBLE.has(style) && !FINAL.has(style)) continue;
    const at = barline.location === 'left' ? starts[barline.measure - 1] : starts[barline.measure - 1] + score.measures[barline.measure - 1].duration;
    add(FINAL.has(style) ? 'final barline' : 'double barline', at, { measure: barline.measure });
  }
  const last = score.written.lastNote;
  const lastTick = last ? starts[last.measure - 1] + last.position : end - 1;
  add('end', lastTick >= S ? lastTick + 1 : end);
  add('default length', S + DEFAULT_LENGTH);
  candidates.sort((a, b) => a.tick - b.tick || ENDS.indexOf(a.kind) - ENDS.indexOf(b.kind));
  const found = candidates[0];
  return { ...found, last: Math.min(found.tick, end) - 1 };
}

// A region of the engine's from tick `from` to tick `to`, both in it.
function regionOf(context, from, to) {
  const { starts, score } = context;
  const start = placeOf(starts, score.measures, from);
  const stop = placeOf(starts, score.measures, to);
  const measure = score.measures[stop.measure - 1];
  const endPosition = stop.position >= measure.duration - 1 ? END_OF_MEASURE : stop.position;
  return { startMeasure: start.measure, startPosition: start.position, endMeasure: stop.measure, endPosition };
}

// The change's after-action, by what stands where it ends: nothing after
// the score's end, on a fermata, or where a mark or another instruction
// sets the tempo; the start tempo again where a return to it follows at
// once, which then needs no mark of its own; else the stop tempo.
function afterOf(context, ends, startValue) {
  if (ends.kind === 'end' || ends.kind === 'fermata') return 'none';
  const next = context.instructions.find((other) => other.tick === ends.tick && !other.read.ignored);
  if (next && next.read.kind === 'return' && !next.ownMark) {
    const back = next.read.returnsTo === 'first' ? context.tempo.firstValue : startValue;
    if (back === startValue) {
      context.satisfied.add(next);
      return 'start';
    }
    return 'none';
  }
  if (next || context.tempo.next(ends.tick - 1)?.tick === ends.tick) return 'none';
  return 'stop';
}

function planChange(context, instruction, row) {
  const { engine, tempo } = context;
  const ends = endOf(context, instruction);
  if (ends.last <= instruction.tick) return { ...row, status: 'no room', endsAt: endFacts(context, ends) };
  const before = tempo.at(instruction.tick - 1, instruction.ownMark);
  const start = nearestTempo(engine, bpmFromHostTempo(before.value));
  const { value: stopValue, ...why } = stopReason(context, ends, instruction, before.value);
  const stop = nearestTempo(engine, why.kind === 'factor' ? start.bpm * row.factor : bpmFromHostTempo(stopValue));
  const region = regionOf(context, instruction.tick, ends.last);
  const facts = { region, endsAt: endFacts(context, ends), start: { ...start, source: sourceFacts(context, before.source) }, stop: { ...stop, why }, dashesRunOn: runOn(context, instruction, ends) };
  if (start.value === stop.value) return { ...row, status: 'unchanged', ...facts };
  const after = afterOf(context, ends, start.value);
  const shape = context.shape ?? defaultShape(row.kind, ends, context);
  tempo.clear(instruction.tick, ends.last);
  tempo.leave(ends.last, stop.value, row);
  if (after === 'start') tempo.leave(ends.last + 1, start.value, row);
  context.lastChange = { startValue: start.value };
  return { ...row, status: 'realize', ...facts, after, shape, settings: rules.rampSettings(start.tempo, stop.tempo, ['none', 'stop', 'start'].indexOf(after)) };
}

// Why the change stops at its tempo: { kind: 'own mark', 'leads into' (a
// mark that is no return's, the way the change goes from `startValue`) or
// 'factor', value (for a mark) }.
function stopReason(context, ends, instruction, startValue) {
  if (instruction.ownMark) return { kind: 'own mark', value: instruction.ownMark.tempoValue, mark: markFacts(instruction.ownMark) };
  const mark = ends.kind === 'tempo mark' ? ends.mark : null;
  const onItsWay = mark && (instruction.read.kind === 'slower' ? mark.tempoValue < startValue : mark.tempoValue > startValue);
  if (onItsWay && !context.returnMarks.has(mark)) return { kind: 'leads into', value: mark.tempoValue, mark: markFacts(mark) };
  return { kind: 'factor', factor: instruction.read.factor, term: instruction.read.term };
}

function endFacts(context, ends) {
  const place = placeOf(context.starts, context.score.measures, Math.min(ends.tick, context.end) - (ends.kind === 'end' ? 1 : 0));
  const facts = { kind: ends.kind, measure: place.measure, number: context.score.measures[place.measure - 1].number, position: place.position };
  if (ends.mark) Object.assign(facts, { mark: markFacts(ends.mark) });
  if (ends.instruction) Object.assign(facts, { text: ends.instruction.text });
  return facts;
}

function sourceFacts(context, source) {
  if (source.kind === 'mark') return { kind: 'mark', ...markFacts(source.mark) };
  if (source.kind === 'planned') return { kind: 'planned', text: source.row.text, measure: source.row.measure, number: source.row.number, position: source.row.position };
  return { kind: 'default', bpm: DEFAULT_BPM };
}

// The dashes that run on past where the change ends, reported.
function runOn(context, instruction, ends) {
  const stop = instruction.dashes?.stop;
  if (stop === null || stop === undefined || stop <= ends.tick || ends.kind === 'dashes') return null;
  return instruction.dashes.stopAt;
}

// A slowing that ends the piece (on its last note, at its final barline,
// on a fermata of its last two measures) follows a runner's curve; every
// other change an even one (equal ratios over equal distances).
function defaultShape(kind, ends, context) {
  const { measures } = context.score;
  const lastMeasures = context.starts[Math.max(0, measures.length - 2)];
  const final = ends.kind === 'end' || ends.kind === 'final barline' || (ends.kind === 'fermata' && ends.last >= lastMeasures);
  return kind === 'slower' && final ? 'runner2' : 'exponential';
}

function planSudden(context, instruction, row) {
  const { engine, tempo } = context;
  if (instruction.ownMark) return { ...row, status: 'played', playedBy: { kind: 'own mark', ...markFacts(instruction.ownMark) } };
  const before = tempo.at(instruction.tick - 1);
  const target = nearestTempo(engine, bpmFromHostTempo(before.value) * row.factor);
  return single(context, instruction, row, before, target, { kind: 'factor', factor: row.factor, term: row.term });
}

function planReturn(context, instruction, row) {
  const { engine, tempo } = context;
  if (instruction.ownMark) return { ...row, status: 'played', playedBy: { kind: 'own mark', ...markFacts(instruction.ownMark) } };
  const first = instruction.read.returnsTo === 'first';
  const back = first ? tempo.firstValue : context.lastChange?.startValue;
  if (back === undefined) return { ...row, status: 'unchanged', reason: 'nothing before it to return to' };
  const before = tempo.at(instruction.tick - 1);
  const target = nearestTempo(engine, bpmFromHostTempo(back));
  return single(context, instruction, row, before, target, { kind: first ? 'first' : 'before' });
}

// One new tempo at the instruction: written when it changes the tempo.
function single(context, instruction, row, before, target, why) {
  const facts = { at: { measure: instruction.measure, number: instruction.number, position: instruction.position }, tempo: { ...target, why, from: sourceFacts(context, before.source), fromValue: before.value } };
  if (target.value === before.value) return { ...row, status: 'unchanged', ...facts };
  context.tempo.leave(instruction.tick, target.value, row);
  if (row.kind === 'sudden') context.lastChange = { startValue: before.value };
  return { ...row, status: 'realize', ...facts };
}
