// The order the measures play in: the score's repeat barlines, endings
// and jumps played out, as the first part writes the barlines (every part
// writes the same) and any part the jumps.
//   - A backward repeat goes back to the forward repeat before it, or to
//     the start of its section, `times` plays in all (twice unless it
//     says); an ending plays on the passes its numbers name and is skipped
//     on the others.
//   - Da capo goes back to the start, dal segno to the measure of its
//     segno, after the measure that says it, once. After that jump the
//     repeats are not taken again and only the last ending of each chain
//     plays; "to coda" goes on to the measure of its coda, and fine ends
//     the score after its measure.

// However a score's repeats nest, it plays at most this many times its
// measures: past that, no repeat goes back.
const MOST_PASSES = 16;

// The passes an ending's number names: "1", "1, 2", "1.2", "3-4".
function passesOf(number) {
  const passes = new Set();
  for (const piece of String(number).split(/[,.\s]+/).filter(Boolean)) {
    const range = /^(\d+)-(\d+)$/.exec(piece);
    if (range) for (let p = Number(range[1]); p <= Number(range[2]) && p - Number(range[1]) < 100; p += 1) passes.add(p);
    else if (/^\d+$/.test(piece)) passes.add(Number(piece));
  }
  return passes;
}

// Each measure's repeats and the ending it lies in, by index (from 1).
function barlinesByMeasure(barlines, count) {
  const at = Array.from({ length: count + 1 }, () => ({ forward: false, backward: 0, ending: null, back: undefined, coda: undefined, fine: false }));
  const open = new Map();
  for (const barline of barlines) {
    const m = barline.measure;
    if (barline.repeat === 'forward') at[m].forward = true;
    if (barline.repeat === 'backward') at[m].backward = Math.max(2, Number.parseInt(barline.times ?? '2', 10) || 2);
    for (const ending of barline.endings) {
      if (ending.type === 'start') open.set(ending.number, m);
      else if (open.has(ending.number)) {
        const from = open.get(ending.number);
        open.delete(ending.number);
        const passes = passesOf(ending.number);
        for (let i = from; i <= m; i += 1) at[i].ending = { passes, last: m };
      }
    }
  }
  for (const [number, from] of open) at[from].ending = { passes: passesOf(number), last: from };
  return at;
}

// Where each segno and coda stands, by its name, and each measure's
// jumps; the first of each kind wins.
function jumpsByMeasure(jumps, at) {
  const signs = { segno: new Map(), coda: new Map() };
  for (const jump of jumps) {
    const here = at[jump.measure];
    if (!here) continue;
    for (const sign of ['segno', 'coda']) if (jump[sign] !== undefined && !signs[sign].has(jump[sign])) signs[sign].set(jump[sign], jump.measure);
    if (jump.dacapo === 'yes') here.back ??= 1;
    if (jump.dalsegno !== undefined) here.backTo ??= jump.dalsegno;
    if (jump.tocoda !== undefined) here.toCoda ??= jump.tocoda;
    if (jump.fine !== undefined) here.fine = true;
  }
  for (const here of at) {
    if (here.backTo !== undefined) here.back ??= signs.segno.get(here.backTo);
    if (here.toCoda !== undefined) here.coda = signs.coda.get(here.toCoda);
  }
}

/**
 * The measures' indexes (from 1) in the order they play, over `count`
 * measures with the first part's `barlines` (as the reader gathers them:
 * { measure, repeat, times, endings }) and the score's `jumps` ({ measure,
 * segno, coda, tocoda, dacapo, dalsegno, fine }, as the sounds write them).
 */
export function playOrder(barlines, count, jumps = []) {
  const at = barlinesByMeasure(barlines, count);
  jumpsByMeasure(jumps, at);
  let jumped = false;
  const order = [];
  const taken = new Map();
  let sectionStart = 1;
  let pass = 1;
  // A section ends at a backward repeat played for the last time, and
  // after the last of its endings.
  let sectionDone = false;
  let back = false;
  for (let i = 1; i <= count;) {
    const here = at[i];
    const afterEndings = !here.ending && !back && i > 1 && at[i - 1].ending !== null;
    if ((here.forward && !back) || ((sectionDone || afterEndings) && !here.ending)) {
      sectionStart = i;
      pass = 1;
      sectionDone = false;
    }
    back = false;
    const skipped = jumped ? here.ending && at[here.ending.last + 1]?.ending : here.ending && !here.ending.passes.has(pass) && here.ending.passes.size;
    if (skipped) {
      i = here.ending.last + 1;
      continue;
    }
    order.push(i);
    if (jumped) {
      if (here.fine) break;
      i = here.coda ?? i + 1;
      continue;
    }
    if (here.backward) {
      const played = taken.get(i) ?? 0;
      if (played + 1 < here.backward && order.length < MOST_PASSES * count) {
        taken.set(i, played + 1);
        pass += 1;
        back = true;
        i = sectionStart;
        continue;
      }
      taken.delete(i);
      sectionDone = true;
    }
    // A jump after the measure's repeats.
    if (here.back !== undefined) {
      jumped = true;
      i = here.back;
      continue;
    }
    i += 1;
  }
  return order;
}
