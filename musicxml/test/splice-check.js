// "Only the tempo changed", checked on the bytes: the written file must be
// the input with the score's edits spliced in, and every edit must be tempo
// data: a tempo mark, its tempo attribute or its metronome taken out, a
// backup or forward that led to one, a divisions or duration number
// scaled, new marks put in. Take the edited spans out of output and input,
// and the rest must be byte for byte equal.
import { encodeText } from '../src/score/source-bytes.js';

const BLANK = String.raw`\s*`;
const MOVE = String.raw`<(backup|forward)>\s*<duration>\s*\d+\s*</duration>\s*</(backup|forward)>`;
const NUMBER = /^\s*[+-]?\d+(\.\d+)?\s*$/;

// What an edit may take out of the input, as text.
const REMOVABLE = [
  { name: 'a tempo mark', pattern: new RegExp(`^${BLANK}<direction\\b[\\s\\S]*</direction>$`), holds: /<sound\b[^>]*\btempo\s*=|<metronome\b/ },
  { name: 'a sound with a tempo', pattern: new RegExp(`^${BLANK}<sound\\b[^>]*\\btempo\\s*=[^>]*(/>|>[\\s\\S]*</sound>)$`) },
  { name: 'a tempo attribute', pattern: /^\s+tempo\s*=\s*("[^"]*"|'[^']*')$/ },
  { name: 'a move', pattern: new RegExp(`^${BLANK}${MOVE}$`) },
  { name: 'a metronome mark', pattern: /^<metronome\b[\s\S]*<\/metronome>$/, into: /^<words\b[^>]*>[^<]*<\/words>$/ },
  { name: 'a number', pattern: NUMBER, into: NUMBER },
];

// What an edit may put in where it takes nothing out: new marks and moves.
const NEW_MARKS = new RegExp(`^(${BLANK}(<direction( placement="above")?>${BLANK}<direction-type>${BLANK}<words>[^<]*</words>${BLANK}</direction-type>${BLANK}<sound tempo="\\d+(\\.\\d+)?"/>${BLANK}</direction>|${MOVE}))+${BLANK}$`);

/**
 * The faults of `output` (bytes) against `input` (bytes) and the `edits`
 * that were made ({ start, end, text } of the input's bytes), in the
 * file's `encoding`: one line each, none when only tempo data changed.
 */
export function spliceFaults(input, output, edits, encoding) {
  const faults = [];
  const decode = (bytes) => new TextDecoder(encoding === 'utf-8' ? 'utf-8' : encoding).decode(bytes);
  const ordered = [...edits].sort((a, b) => a.start - b.start || a.end - b.end);
  let inAt = 0;
  let outAt = 0;
  const same = (length) => {
    for (let i = 0; i < length; i += 1) if (input[inAt + i] !== output[outAt + i]) return false;
    return true;
  };
  for (const edit of ordered) {
    if (edit.start < inAt) continue; // inside a span already taken out
    const kept = edit.start - inAt;
    if (!same(kept)) {
      faults.push(`bytes ${inAt} to ${edit.start} of the input changed`);
      return faults;
    }
    inAt += kept;
    outAt += kept;
    const removed = decode(input.subarray(edit.start, edit.end));
    const fault = editFault(removed, edit.text);
    if (fault) faults.push(`bytes ${edit.start} to ${edit.end}: ${fault}`);
    const inserted = encodeText(edit.text, encoding);
    for (let i = 0; i < inserted.length; i += 1)
      if (output[outAt + i] !== inserted[i]) {
        faults.push(`the text put in at byte ${edit.start} is not in the output`);
        return faults;
      }
    outAt += inserted.length;
    inAt = edit.end;
  }
  if (input.length - inAt !== output.length - outAt || !same(input.length - inAt)) faults.push(`bytes from ${inAt} of the input changed`);
  return faults;
}

function editFault(removed, text) {
  if (removed === '') return NEW_MARKS.test(text) ? null : `put in what is no tempo mark: ${JSON.stringify(text.slice(0, 200))}`;
  const kind = REMOVABLE.find((k) => k.pattern.test(removed) && (!k.holds || k.holds.test(removed)));
  if (!kind) return `took out what is no tempo data: ${JSON.stringify(removed.slice(0, 200))}`;
  if (kind.into ? !kind.into.test(text) : text !== '') return `put ${JSON.stringify(text.slice(0, 200))} in place of ${kind.name}`;
  return null;
}
