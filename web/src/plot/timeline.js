import { HOST_TEMPO_ONE } from "ostrel-tempo/constants";

// Where every measure of a score starts, in ticks from the start of the
// score, and the seconds at which a tick sounds under a tempo map. The tempo
// values are the engine's (ticks per millisecond in 16.16 fixed point); the
// page only adds the time up between them, as a player does.

// measures: [{ duration }] in score order; gives their start ticks and the
// total length.
export function measureStarts(measures) {
  const starts = new Array(measures.length);
  let tick = 0;
  for (let i = 0; i < measures.length; i += 1) {
    starts[i] = tick;
    tick += measures[i].duration;
  }
  return { starts, length: tick };
}

// The tempo changes as [{ tick, value }] in the order they take effect.
// changes: [{ measure, position, value }], measure counted from 1 as the
// engine counts them. Marks at the same tick keep their order, so the last
// one of them wins, as it does when the score is played.
export function placeChanges(starts, changes) {
  return changes
    .map((change, order) => ({
      tick: starts[change.measure - 1] + change.position,
      value: change.value,
      order,
    }))
    .filter((change) => Number.isFinite(change.tick))
    .sort((a, b) => a.tick - b.tick || a.order - b.order)
    .map(({ tick, value }) => ({ tick, value }));
}

// A function from a tick to the seconds since tick 0. Before the first
// change the score plays at initialValue.
export function secondsAt(placed, initialValue) {
  const points = [{ tick: 0, value: initialValue, seconds: 0 }];
  for (const change of placed) {
    const last = points[points.length - 1];
    const tick = Math.max(change.tick, 0);
    const seconds = last.seconds + msFor(tick - last.tick, last.value) / 1000;
    if (tick === last.tick) {
      last.value = change.value;
    } else {
      points.push({ tick, value: change.value, seconds });
    }
  }
  return (tick) => {
    let low = 0;
    let high = points.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (points[middle].tick <= tick) low = middle;
      else high = middle - 1;
    }
    const point = points[low];
    return point.seconds + msFor(tick - point.tick, point.value) / 1000;
  };
}

function msFor(ticks, value) {
  return (ticks * HOST_TEMPO_ONE) / value;
}

// The tempo in force at a tick: the value of the last change at or before it.
export function valueAt(placed, initialValue, tick) {
  let value = initialValue;
  for (const change of placed) {
    if (change.tick > tick) break;
    value = change.value;
  }
  return value;
}
