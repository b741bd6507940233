// The order the measures play in: the score's repeat barlines and endings
// played out, as the first part writes them (every part writes the same).
// A backward repeat goes back to the forward repeat before it, or to the
// start of its section, `times` plays in all (twice unless it says);
// an ending plays on the passes its numbers name and is skipped on the
// others. Jumps (da capo, dal segno, to coda, fine) are not played: the
// score plays on through them.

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
  const at = Array.from({ length: count + 1 }, () => ({ forward: false, backward: 0, ending: null }));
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

/**
 * The measures' indexes (from 1) in the order they play, over `count`
 * measures with the first part's `barlines` (as the reader gathers them:
 * { measure, repeat, times, endings }).
 */
export function playOrder(barlines, count) {
  const at = barlinesByMeasure(barlines, count);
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
    if (here.ending && !here.ending.passes.has(pass) && here.ending.passes.size) {
      i = here.ending.last + 1;
      continue;
    }
    order.push(i);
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
    i += 1;
  }
  return order;
}
