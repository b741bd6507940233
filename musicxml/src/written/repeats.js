// Repeats and endings around a region. A tempo laid through a repeat plays
// differently in each MuseScore: on the repeat, 3.2 and 3.6 play on from
// the tempo in force before the first ending (they write it again on its
// last tick), and 4.0 from the last tempo it played; a tempo mark at the
// first beat of the repeated section, and of each ending after it, plays
// the same in all three. So a front says when a region holds one.

/**
 * The repeat barlines and endings that `region` holds or ends at: the
 * repeats of its measures, the endings it overlaps, and a repeat or ending
 * that begins right after it. Gives [{ kind ('forward repeat', 'backward
 * repeat', 'ending'), measure (index), number (as written), ending (its
 * number, for an ending) }].
 */
export function repeatsOf(score, region) {
  const { startMeasure: first, endMeasure: last } = region;
  const found = [];
  const open = new Map();
  for (const barline of score.written.barlines) {
    const m = barline.measure;
    const number = score.measures[m - 1].number;
    const near = (m >= first && m <= last) || (m === last + 1 && barline.location === 'left');
    if (barline.repeat && near) found.push({ kind: `${barline.repeat} repeat`, measure: m, number });
    for (const ending of barline.endings) {
      if (ending.type === 'start') open.set(ending.number, m);
      else if (open.has(ending.number)) {
        const from = open.get(ending.number);
        open.delete(ending.number);
        if (from <= last + 1 && m >= first) found.push({ kind: 'ending', measure: from, number: score.measures[from - 1].number, ending: ending.number });
      }
    }
  }
  for (const [ending, from] of open) if (from <= last + 1) found.push({ kind: 'ending', measure: from, number: score.measures[from - 1].number, ending });
  return found.sort((a, b) => a.measure - b.measure);
}
