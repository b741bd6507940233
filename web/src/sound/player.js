// Plays a schedule with a look-ahead loop: a timer every INTERVAL_MS
// schedules the sounds of the next LOOK_AHEAD seconds on the audio clock,
// so the timing is the audio clock's while only the sounds about to play,
// and those still sounding, exist as nodes. ("A Tale of Two Clocks".)

export const INTERVAL_MS = 25;
export const LOOK_AHEAD = 0.1;
// The first sound comes this long after the start, so it is scheduled in time.
export const LEAD_IN = 0.1;
// At most this many sounds that make nodes at once; a sound beyond them is
// left out.
const MOST_VOICES = 64;

// options: {
//   clock: () => the audio clock's seconds,
//   events: [{ time, duration, ... }] in time order, seconds from the start,
//   measures: [{ measure, time }]: when each measure starts,
//   sound(event, when): schedules one sound, gives { nodes, end, oscillator },
//   timers: { set(callback, ms), clear(id) } (setInterval's pair),
//   onMeasure(measure): hears each measure as it starts sounding,
//   onEnd(): hears that the last sound has ended,
// }. Gives { stop(), stats() }.
export function startPlayer({ clock, events, measures = [], sound, timers, onMeasure = () => {}, onEnd = () => {}, mostVoices = MOST_VOICES }) {
  const begin = clock() + LEAD_IN;
  const live = [];
  const stats = { scheduled: 0, dropped: 0, liveNodes: 0, mostLiveNodes: 0, playing: true };
  let next = 0;
  let nextMeasure = 0;
  let lastEnd = begin;

  function tick() {
    const now = clock();
    for (let i = live.length - 1; i >= 0; i -= 1) if (live[i].end <= now) live.splice(i, 1);
    while (next < events.length && begin + events[next].time < now + LOOK_AHEAD) {
      const event = events[next];
      next += 1;
      if (live.length >= mostVoices) {
        stats.dropped += 1;
        continue;
      }
      const made = sound(event, begin + event.time);
      // A sound that makes no nodes (the SoundFont synth's voices) is the
      // synth's to keep, and counts toward no limit here.
      if (made.nodes > 0) live.push(made);
      stats.scheduled += 1;
      lastEnd = Math.max(lastEnd, made.end);
    }
    stats.liveNodes = live.reduce((sum, made) => sum + made.nodes, 0);
    stats.mostLiveNodes = Math.max(stats.mostLiveNodes, stats.liveNodes);
    let sounding = null;
    while (nextMeasure < measures.length && begin + measures[nextMeasure].time <= now) {
      sounding = measures[nextMeasure].measure;
      nextMeasure += 1;
    }
    if (sounding !== null) onMeasure(sounding);
    if (next >= events.length && live.length === 0 && nextMeasure >= measures.length && now >= lastEnd) {
      finish();
      onEnd();
    }
  }

  function finish() {
    if (!stats.playing) return;
    stats.playing = false;
    timers.clear(timer);
    for (const made of live) {
      try {
        made.oscillator?.stop();
      } catch {
        // already stopped
      }
    }
    live.length = 0;
    stats.liveNodes = 0;
  }

  const timer = timers.set(tick, INTERVAL_MS);
  tick();
  return {
    stop: finish,
    stats: () => ({ ...stats, events: events.length }),
  };
}
