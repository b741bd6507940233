// Checks what the benchmarked commands gave, so that a fast run is also a
// right one. The written file's well-formedness is xmllint's to check
// (scripts/bench-musicxml); this checks the rest.
//
// node check-output.js show SHOWN INPUT MEASURES PARTS
//   SHOWN is what `ostrel-tempo show INPUT` printed: the score's measures and
//   parts, and one row for each tempo mark that INPUT holds.
// node check-output.js ramp SAID SHOWN INPUT WRITTEN MEASURES PARTS
//   SAID is what `ostrel-tempo ramp INPUT WRITTEN --from 1 --to MEASURES
//   --start quarter=60 --stop quarter=120` printed, SHOWN what `show WRITTEN`
//   printed: as many new marks as it said, rising from 60 to at most 120, the
//   old marks' tempo gone, and the score's measures, parts and notes kept.
import { readFileSync } from 'node:fs';

const fail = (message) => {
  console.error(`check-output: ${message}`);
  process.exit(1);
};
const read = (path) => readFileSync(path, 'utf8');
const count = (text, pattern) => (text.match(pattern) ?? []).length;
const TEMPO_MARK = /<sound\b[^>]*\btempo="/g;

// The rows of a tempo map as `show` prints it, checked against the score's
// measures and parts.
function shownMarks(path, measures, parts) {
  const lines = read(path).trimEnd().split('\n');
  const head = /^".*", (\d+) measures, (\d+) parts, (\d+) tempo marks?$/.exec(lines[0]);
  if (!head) fail(`${path}: no score line: ${lines[0]}`);
  if (Number(head[1]) !== measures || Number(head[2]) !== parts)
    fail(`${path}: ${head[1]} measures and ${head[2]} parts, not ${measures} and ${parts}`);
  const marks = Number(head[3]);
  const rows = marks === 0 ? [] : lines.slice(2);
  if (rows.length !== marks) fail(`${path}: ${rows.length} rows for ${marks} tempo marks`);
  return rows.map((line) => {
    const fields = line.trim().split(/\s+/);
    // The columns: measure, beat, quarter bpm (as the file writes it), position, part, text.
    const [measure, beat, bpm, position, part] = fields;
    const row = { measure: Number(measure), beat: Number(beat), position: Number(position), bpm: Number(bpm), part };
    if (!(row.measure >= 1 && row.measure <= measures) || !(row.position >= 0) || !(row.beat >= 1) || !(row.bpm > 0)
        || !/^P\d+$/.test(part) || Number(part.slice(1)) > parts)
      fail(`${path}: not a tempo mark of this score: ${line}`);
    return row;
  });
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'show') {
  const [shown, input, measures, parts] = args;
  const rows = shownMarks(shown, Number(measures), Number(parts));
  const inFile = count(read(input), TEMPO_MARK);
  if (rows.length !== inFile) fail(`show listed ${rows.length} tempo marks, the file holds ${inFile}`);
} else if (mode === 'ramp') {
  const [said, shown, input, written, measuresText, parts] = args;
  const measures = Number(measuresText);
  const message = read(said).trim();
  const result = new RegExp(`^(\\d+) tempo changes from measure 1, position 0 to the end of measure ${measures}, `
    + 'quarter = 60 to quarter = 120, .*, written to (.*); the tempo of (\\d+) old marks? in the region was removed$').exec(message);
  if (!result) fail(`the ramp said: ${message}`);
  if (!written.endsWith(result[2])) fail(`the ramp wrote ${result[2]}, not ${written}`);
  const changes = Number(result[1]);
  const rows = shownMarks(shown, measures, Number(parts));
  const [before, after] = [read(input), read(written)];
  if (Number(result[3]) !== count(before, TEMPO_MARK))
    fail(`the ramp removed the tempo of ${result[3]} old marks, the file held ${count(before, TEMPO_MARK)}`);
  if (rows.length !== changes || count(after, TEMPO_MARK) !== changes)
    fail(`the ramp said ${changes} tempo changes; show lists ${rows.length}, the file holds ${count(after, TEMPO_MARK)}`);
  if (rows[0].measure !== 1 || rows[0].position !== 0 || rows[0].bpm !== 60)
    fail(`the first new mark is not quarter = 60 at the start: ${JSON.stringify(rows[0])}`);
  for (let i = 1; i < rows.length; i += 1) {
    const [a, b] = [rows[i - 1], rows[i]];
    if (b.measure < a.measure || (b.measure === a.measure && b.position <= a.position) || b.bpm < a.bpm || b.bpm > 120)
      fail(`the new marks do not rise in order from 60 to 120: ${JSON.stringify(a)}, then ${JSON.stringify(b)}`);
  }
  // Every measure, part and note is kept; the new marks are directions of
  // their own, one each.
  for (const [name, pattern, added] of [['measures', /<measure[\s>]/g, 0], ['parts', /<part[\s>]/g, 0],
    ['notes', /<note[\s>]/g, 0], ['directions', /<direction[\s>]/g, changes]]) {
    const [was, is] = [count(before, pattern), count(after, pattern)];
    if (is !== was + added) fail(`the score had ${was} ${name}, the written file has ${is}, not ${was + added}`);
  }
} else {
  fail('usage: node check-output.js show SHOWN INPUT MEASURES PARTS | ramp SAID SHOWN INPUT WRITTEN MEASURES PARTS');
}
