// A drawn measure's own extent: its staves' lines, never what it draws
// beyond them. Verovio draws a slur, a tie, a pedal line, a measure number
// or a tempo mark as a child of the measure where it starts, so a measure's
// bounding box reaches into the measures after it; its staff lines end at
// its barlines, and neighbours in a system meet exactly.

// The extent of staff lines, each given by its path's `d`
// ("M1510 806 L6901 806"): { x, y, width, height }, or null when no line
// has a point.
export function linesExtent(paths) {
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const d of paths) {
    const numbers = (d ?? "").match(/-?\d*\.?\d+(?:e-?\d+)?/gi)?.map(Number) ?? [];
    for (let i = 0; i + 1 < numbers.length; i += 2) {
      left = Math.min(left, numbers[i]);
      right = Math.max(right, numbers[i]);
      top = Math.min(top, numbers[i + 1]);
      bottom = Math.max(bottom, numbers[i + 1]);
    }
  }
  if (left === Infinity) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

// A g.measure's staves, in its own coordinates: the direct <path> children
// of its g.staff groups are their lines (a staff's clef, notes and ledger
// lines are in groups of their own). Null for a measure drawn without a
// staff line.
export function stavesExtent(measure) {
  return linesExtent([...measure.querySelectorAll(":scope > g.staff > path")].map((line) => line.getAttribute("d")));
}
