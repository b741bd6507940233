// What words and realize print: each written tempo instruction in a line,
// where it stands, what it says and how it is laid, or why it is not; and
// the same as data for --json. Measures as the score numbers them, beats
// from 1, quarter notes per minute as the file writes them.
import { END_OF_MEASURE, tempoText } from '../ticks.js';

const AFTER_WORDS = { none: 'nothing after', stop: 'the stop tempo after', start: 'the start tempo after' };

const round = (number, places = 3) => String(Math.round(number * 10 ** places) / 10 ** places);
const beatOf = (score, measure, position) => 1 + position / score.measures[measure - 1].beatTicks;
const at = (score, measure, position) => `measure ${score.measures[measure - 1].number}, beat ${round(beatOf(score, measure, position))}`;
const bpmOf = (tempo) => tempoText(tempo.value);
const quoted = (text) => (text ? ` "${text}"` : '');

function markWords(score, mark, withBpm = true) {
  return `the tempo mark${quoted(mark.text)} at ${at(score, mark.measure, mark.position)}${withBpm ? ` (quarter = ${mark.bpmText})` : ''}`;
}

function sourceWords(score, source) {
  if (source.kind === 'mark') return markWords(score, source, false);
  if (source.kind === 'planned') return `as "${source.text}" at ${at(score, source.measure, source.position)} leaves it`;
  return 'MusicXML\'s default';
}

function endWords(score, end) {
  const where = at(score, end.measure, end.position);
  switch (end.kind) {
    case 'dashes': return `the end of its dashes, at ${where}`;
    case 'tempo mark': return markWords(score, end.mark);
    case 'instruction': return `the next instruction, "${end.text}" at ${where}`;
    case 'fermata': return `the fermata at ${where}`;
    case 'final barline': return `the final barline after measure ${score.measures[end.measure - 1].number}`;
    case 'double barline': return `the double barline at ${where}`;
    case 'end': return `the last note, at ${where}`;
    default: return 'its default length, 24 quarters';
  }
}

function whyWords(row, why, start) {
  if (why.kind === 'own mark') return 'its own tempo mark';
  if (why.kind === 'leads into') return 'the tempo mark it leads into';
  if (why.kind === 'before') return 'the tempo before the change';
  if (why.kind === 'first') return 'the movement\'s first tempo';
  return `${start} × ${round(why.factor, 4)}, ${row.modifier ? `${row.modifier} ` : ''}${why.term}`;
}

// The region: to the end of a measure, to the tick its target falls on (a
// fermata's note, the last note), or up to where what ends it stands.
function regionWords(score, row) {
  const { region, endsAt } = row;
  const from = `from ${at(score, region.startMeasure, region.startPosition)}`;
  if (region.endPosition === END_OF_MEASURE) return `${from} to the end of measure ${score.measures[region.endMeasure - 1].number}`;
  if (endsAt.kind === 'end') return `${from} to ${at(score, region.endMeasure, region.endPosition)}`;
  return `${from} up to ${at(score, endsAt.measure, endsAt.position)}`;
}

/** What the repeats around a region mean for its tempo, in a line; none when there are none. */
export function describeRepeats(repeats) {
  if (!repeats.length) return '';
  const what = repeats.map((r) => (r.kind === 'ending' ? `ending ${r.ending} at measure ${r.number}` : `a ${r.kind} at measure ${r.number}`)).join(', ');
  return `the region holds or ends at ${what}: on the repeat, MuseScore 3.2 and 3.6 play on from the tempo before the first ending and MuseScore 4.0 from the last tempo it played; a tempo mark at the first beat of the repeated section (and of each ending) plays alike in all three\n`;
}

// What a row asks for, or why nothing: the words after its place and text.
function detailWords(score, row) {
  switch (row.status) {
    case 'ignored': return `ignored: ${row.reason}`;
    case 'contradicted': return `not laid: "${row.with.join('", "')}" at the same place says otherwise`;
    case 'not chosen': return 'not chosen by --only';
    case 'played': return `already plays: ${playedWords(score, row)}`;
    case 'no room': return `no room: it ends where it begins, at ${endWords(score, row.endsAt)}`;
    default: break;
  }
  const verb = row.status === 'unchanged' ? 'changes nothing: ' : '';
  if (!row.region && !row.tempo) return `${verb}${row.reason}`;
  if (!row.region) {
    const from = `quarter = ${tempoText(row.tempo.fromValue)}`;
    return `${verb}quarter = ${bpmOf(row.tempo)} at ${at(score, row.at.measure, row.at.position)} (${whyWords(row, row.tempo.why, from)}), from ${from} (${sourceWords(score, row.tempo.from)})`;
  }
  const start = `quarter = ${bpmOf(row.start)}`;
  const parts = [
    `${verb}${regionWords(score, row)}, where it ends at ${endWords(score, row.endsAt)}`,
    `${start} (${sourceWords(score, row.start.source)}) to quarter = ${bpmOf(row.stop)} (${whyWords(row, row.stop.why, start)})`,
  ];
  if (row.status === 'realize') parts.push(`${AFTER_WORDS[row.after]}, shape ${row.shape}`);
  if (row.dashesRunOn) parts.push(`its dashes run on to ${at(score, row.dashesRunOn.measure, row.dashesRunOn.position)}`);
  return parts.join('; ');
}

function playedWords(score, row) {
  const by = row.playedBy;
  if (by.kind === 'own mark') return `its own tempo mark, quarter = ${by.bpmText}`;
  if (by.kind === 'change before') return 'the change before it returns to its tempo here';
  // A mark that shows nothing is one a ramp (or realize) wrote.
  if (!by.text) return `the hidden tempo marks written from ${at(score, by.measure, by.position)}`;
  return markWords(score, by);
}

function rowLine(score, row) {
  const parts = row.parts.length > 1 ? ` (${row.parts.join(', ')})` : ` (${row.part})`;
  const kind = row.kind ?? 'tempo';
  const line = `${at(score, row.measure, row.position)}${parts}: "${row.text}", ${kind}: ${detailWords(score, row)}\n`;
  return line + (row.repeats && row.status === 'realize' ? describeRepeats(row.repeats).replace(/^the region/, '  its region') : '');
}

/** The instructions as words lists them: a line each, under a line on the score. */
export function formatWrittenTempo(score, rows) {
  const title = score.title ? `"${score.title}", ` : '';
  const laid = rows.filter((row) => row.status === 'realize').length;
  const head = `${title}${rows.length} written tempo instruction${rows.length === 1 ? '' : 's'}, ${laid} to realize\n`;
  return head + rows.map((row) => rowLine(score, row)).join('');
}

/** What realize did: the instructions, a line each, and what it wrote. */
export function describeRealized(score, rows, count, output) {
  const laid = rows.filter((row) => row.status === 'realize').length;
  const lines = rows.map((row) => rowLine(score, row)).join('');
  const end = laid ? `${laid} instruction${laid === 1 ? '' : 's'} realized: ${count} tempo change${count === 1 ? '' : 's'} written to ${output}\n` : `nothing to realize: ${output} written unchanged\n`;
  return lines + end;
}

// A place as data: the measure as the score numbers it, and its tick.
const placeJson = (score, measure, position) => ({ measure: score.measures[measure - 1].number, position });

// Facts that name a measure by its index (a mark, a source, a reason) as
// data: the measure as the score numbers it, every other fact as it is.
function factsJson(facts) {
  if (!facts) return facts;
  const { measure, number, mark, ...rest } = facts;
  const json = { ...rest };
  if (number !== undefined) Object.assign(json, { measure: number });
  if (mark) json.mark = factsJson(mark);
  return json;
}

/**
 * The instructions as --json gives them: a row each, { measure (as the
 * score numbers it), position (ticks), beat, text, part, parts, kind,
 * term, modifier, status }; a change adds { from, to (its last tick),
 * startBpm, stopBpm (quarter notes per minute), endsAt (what ends it),
 * end (where), startFrom, stopWhy, after, shape, factor, repeats,
 * dashesRunOn }, a sudden change or a return { at, bpm, why, startFrom }, and an
 * instruction not laid its reason (`reason`, `with`, `playedBy`).
 */
export function writtenTempoJson(score, rows) {
  return rows.map((row) => {
    const json = {
      measure: row.number,
      position: row.position,
      beat: Number(round(beatOf(score, row.measure, row.position), 6)),
      text: row.text,
      part: row.part,
      parts: row.parts,
      kind: row.kind,
      term: row.term,
      modifier: row.modifier,
      status: row.status,
    };
    if (row.reason) json.reason = row.reason;
    if (row.with) json.with = row.with;
    if (row.playedBy) json.playedBy = factsJson(row.playedBy);
    if (row.region) {
      const { region } = row;
      const lastTick = region.endPosition === END_OF_MEASURE ? score.measures[region.endMeasure - 1].duration - 1 : region.endPosition;
      Object.assign(json, {
        from: placeJson(score, region.startMeasure, region.startPosition),
        to: placeJson(score, region.endMeasure, lastTick),
        startBpm: Number(bpmOf(row.start)),
        stopBpm: Number(bpmOf(row.stop)),
        endsAt: row.endsAt.kind,
        end: { ...placeJson(score, row.endsAt.measure, row.endsAt.position), ...(row.endsAt.text ? { text: row.endsAt.text } : {}) },
        startFrom: factsJson(row.start.source),
        stopWhy: factsJson(row.stop.why),
        factor: row.factor,
        repeats: row.repeats ?? [],
        dashesRunOn: row.dashesRunOn ? placeJson(score, row.dashesRunOn.measure, row.dashesRunOn.position) : null,
      });
      if (row.after) Object.assign(json, { after: row.after, shape: row.shape });
    } else if (row.at) {
      Object.assign(json, { at: placeJson(score, row.at.measure, row.at.position), bpm: Number(bpmOf(row.tempo)), why: factsJson(row.tempo.why), startFrom: factsJson(row.tempo.from) });
    }
    return json;
  });
}
