// The look-ahead player and the notes' schedule in Node: a clock and a
// timer that the test moves by hand, so the whole of a long passage plays
// in no time and every sound's scheduling can be checked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { INTERVAL_MS, LEAD_IN, LOOK_AHEAD, startPlayer } from "../src/sound/player.js";
import { noteSchedule } from "../src/sound/schedule.js";

const quarterIn = (ms) => (1024 * 65536) / ms;
const close = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} ≠ ${expected}`);

// A clock and a timer moved by `advance(seconds)`: the timer's callback runs
// every INTERVAL_MS of it. Sounds are recorded with the clock's time when
// they were scheduled.
function bench(events, measures = []) {
  let now = 5;
  let callback = null;
  const made = [];
  const heard = [];
  let ended = 0;
  const player = startPlayer({
    clock: () => now,
    events,
    measures,
    sound: (event, when) => {
      made.push({ event, when, at: now });
      return { nodes: 2, end: when + event.duration + 0.2, oscillator: { stop() {} } };
    },
    timers: { set: (run) => ((callback = run), 1), clear: () => (callback = null) },
    onMeasure: (measure) => heard.push({ measure, at: now }),
    onEnd: () => (ended += 1),
  });
  return {
    player,
    made,
    heard,
    ended: () => ended,
    running: () => callback !== null,
    advance(seconds) {
      const until = now + seconds;
      while (callback && now < until) {
        now += INTERVAL_MS / 1000;
        callback();
      }
    },
    begin: 5 + LEAD_IN,
  };
}

// A long passage: 40 minutes of eight-note chords at 8 chords a second.
const longPassage = Array.from({ length: 8 * 60 * 40 * 8 }, (_, i) => ({ time: Math.floor(i / 8) / 8, duration: 0.5, pitch: 48 + (i % 8) }));

test("the player schedules each sound once, ahead of its time and never far ahead, and keeps few nodes", async (t) => {
  const rows = [
    { name: "a few notes", events: [{ time: 0, duration: 1 }, { time: 0.5, duration: 0.25 }, { time: 2, duration: 1 }], mostNodes: 6 },
    { name: "a long passage", events: longPassage, mostNodes: 300 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const run = bench(row.events);
      run.advance(row.events.at(-1).time + 2);
      assert.equal(run.made.length, row.events.length);
      run.made.forEach(({ event, when, at }, i) => {
        assert.equal(event, row.events[i], `sound ${i} in order`);
        close(when, run.begin + event.time, `sound ${i}'s time`);
        assert.ok(when >= at && when - at <= LOOK_AHEAD + INTERVAL_MS / 1000, `sound ${i} scheduled ${when - at} s ahead`);
      });
      const stats = run.player.stats();
      assert.ok(stats.mostLiveNodes <= row.mostNodes, `${stats.mostLiveNodes} nodes at once`);
      assert.ok(stats.mostLiveNodes > 0);
      assert.equal(run.ended(), 1);
      assert.equal(run.running(), false, "the timer stops at the end");
    });
  }
});

test("the player reports each measure as it starts sounding, and stop stops", () => {
  const events = [0, 1, 2, 3].map((time) => ({ time, duration: 0.5 }));
  const run = bench(events, [{ measure: 4, time: 0 }, { measure: 5, time: 2 }]);
  run.advance(2.5);
  assert.deepEqual(run.heard.map((heard) => heard.measure), [4, 5]);
  run.heard.forEach((heard, i) => assert.ok(heard.at >= run.begin + [0, 2][i]));
  run.player.stop();
  assert.equal(run.running(), false);
  const made = run.made.length;
  assert.ok(made < events.length);
  assert.equal(run.player.stats().liveNodes, 0);
  assert.equal(run.player.stats().playing, false);
  assert.equal(run.ended(), 0, "a stop is no end");
});

test("the notes' schedule takes the listened measures' notes, timed by the tempo map", () => {
  // Six measures of 4/4 at a quarter a second, then four a second from
  // measure 4; the region is measure 4 alone, so measures 2 to 6 play.
  const measures = Array.from({ length: 6 }, () => ({ duration: 4096 }));
  const notes = [
    { start: 0, duration: 8192, pitch: 60, measure: 1 }, // before the first listened measure
    { start: 4096, duration: 1024, pitch: 64, measure: 2 },
    { start: 4096, duration: 1024, pitch: 62, measure: 2 },
    { start: 12288, duration: 2048, pitch: 67, measure: 4 },
    { start: 20480 + 3072, duration: 4096, pitch: 72, measure: 6 }, // cut at the score's end
  ];
  const changes = [{ measure: 4, position: 0, value: quarterIn(250) }];
  const { events, measures: starts } = noteSchedule({ measures, notes }, changes, quarterIn(1000), { startMeasure: 4, endMeasure: 4 });
  assert.deepEqual(events.map((event) => [event.pitch, event.measure]), [[62, 2], [64, 2], [67, 4], [72, 6]]);
  const expected = [[0, 1], [0, 1], [8, 0.5], [10.75, 0.25]];
  events.forEach((event, i) => {
    close(event.time, expected[i][0], `note ${i}'s time`);
    close(event.duration, expected[i][1], `note ${i}'s length`);
  });
  assert.deepEqual(starts.map((start) => start.measure), [2, 3, 4, 5, 6]);
  [0, 4, 8, 9, 10].forEach((time, i) => close(starts[i].time, time, `measure ${i + 2}'s start`));
});
