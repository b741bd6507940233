// How loud each note plays: its MIDI velocity from the part's dynamics in
// force where it starts. MusicXML says a loudness as a percentage of forte,
// a forte being velocity 90 (so <sound dynamics="100"/> is 90 and
// MuseScore's mf, written 88.89, is 80); a dynamics mark without a <sound
// dynamics> plays at the velocity of the table below, MuseScore's levels.
// A note's own dynamics attribute wins over the part's. A part plays at mf
// until its first dynamics. Accents such as sfz and fp set the level they
// name and it stays, as a mark does; wedges (crescendo, diminuendo) change
// nothing.

import { lastAtOrBefore } from '../search.js';

// The velocity of forte, which a percentage counts from.
const FORTE = 90;
/** The velocity of a note before any dynamics: mf. */
export const DEFAULT_VELOCITY = 80;

/** Each dynamics mark's velocity, for a mark that says no percentage. */
export const MARK_VELOCITIES = {
  pppppp: 1, ppppp: 5, pppp: 10, ppp: 16, pp: 33, p: 49, mp: 64, mf: 80, f: 96, ff: 112, fff: 126,
  ffff: 127, fffff: 127, ffffff: 127, fp: 96, sf: 112, sfz: 112, sff: 126, sffz: 126, sfp: 112,
  sfpp: 112, rfz: 112, rf: 112, fz: 112,
};

const clampVelocity = (v) => Math.min(127, Math.max(1, Math.round(v)));

/** The velocity of a loudness written as a percentage of forte, or null when it is no number. */
export function velocityOfPercent(text) {
  if (text === null || text === undefined || !/^\s*\d+(\.\d+)?\s*$/.test(text)) return null;
  return clampVelocity((Number(text) * FORTE) / 100);
}

// The velocity a dynamics event (as the reader gathers it) sets, or null:
// its sound's percentage, else its first mark the table knows.
function eventVelocity(event) {
  const percent = velocityOfPercent(event.percent);
  if (percent !== null) return percent;
  const mark = event.marks.find((name) => Object.hasOwn(MARK_VELOCITIES, name));
  return mark ? MARK_VELOCITIES[mark] : null;
}

/**
 * For each part (by index), its dynamics as [{ start (ticks from the
 * score's start), velocity }] in time order; `starts` are the measures'
 * starts in ticks.
 */
export function dynamicsByPart(events, starts) {
  const byPart = new Map();
  for (const event of events) {
    const velocity = eventVelocity(event);
    if (velocity === null) continue;
    if (!byPart.has(event.part)) byPart.set(event.part, []);
    byPart.get(event.part).push({ start: starts[event.measure - 1] + event.position, velocity });
  }
  // Stable: of two on one tick, the later written wins.
  for (const list of byPart.values()) list.sort((a, b) => a.start - b.start);
  return byPart;
}

/**
 * The velocity of a note that starts at `start` in a part whose dynamics
 * are `list` (as dynamicsByPart gives them), its own `dynamics` percentage
 * winning.
 */
export function noteVelocity(list, start, dynamics) {
  const own = velocityOfPercent(dynamics);
  if (own !== null) return own;
  if (!list || !list.length || list[0].start > start) return DEFAULT_VELOCITY;
  return list[lastAtOrBefore(list.length, (i) => list[i].start <= start)].velocity;
}
