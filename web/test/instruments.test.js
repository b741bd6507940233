// The score's instruments in Node: which channel and setup each part gets,
// the velocity each note plays at, the notes' schedule carrying both, the
// SoundFont's bytes read with their progress, and the SoundFont voice and
// its fallback driven through a synth and a store of the test's own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { DEFAULT_VELOCITY, PERCUSSION_CHANNEL, channelPlan, velocityOf } from "../src/sound/instruments.js";
import { noteSchedule } from "../src/sound/schedule.js";
import { readWithProgress, soundFontVoice } from "../src/sound/soundfont.js";
import { instrumentPlayback } from "../src/sound/instrument-sound.js";
import { INTERVAL_MS, startPlayer } from "../src/sound/player.js";

const part = (index, fields) => ({ part: index, name: `part ${index + 1}`, program: 0, channel: 0, volume: 100, pan: 64, percussion: false, ...fields });
const strings = [part(0, { program: 40, channel: 0 }), part(1, { program: 40, channel: 3 }), part(2, { program: 41, channel: 6 }), part(3, { program: 42, channel: 10 })];

test("each part's channel and setup", async (t) => {
  const rows = [
    {
      name: "a string quartet keeps the channels its score gives",
      instruments: strings,
      channelOf: { 0: 0, 1: 3, 2: 6, 3: 10 },
      programs: { 0: 40, 3: 40, 6: 41, 10: 42 },
    },
    {
      name: "two parts on one channel with one setup share it",
      instruments: [part(0, { program: 57, channel: 2 }), part(1, { program: 57, channel: 2 })],
      channelOf: { 0: 2, 1: 2 },
      programs: { 2: 57 },
    },
    {
      name: "a part on a channel another part holds with another program moves to the first free one",
      instruments: [part(0, { program: 56, channel: 0 }), part(1, { program: 57, channel: 0 }), part(2, { program: 58, channel: 1 })],
      channelOf: { 0: 0, 1: 1, 2: 2 },
      programs: { 0: 56, 1: 57, 2: 58 },
    },
    {
      name: "the same program at another volume or pan is another setup",
      instruments: [part(0, { channel: 4 }), part(1, { channel: 4, volume: 60 }), part(2, { channel: 4, pan: 0 })],
      channelOf: { 0: 4, 1: 0, 2: 1 },
      programs: { 0: 0, 1: 0, 4: 0 },
    },
    {
      name: "percussion plays on channel 10 whatever channel the score gives",
      instruments: [part(0, { program: 40 }), part(1, { percussion: true, channel: 3 })],
      channelOf: { 0: 0, 1: PERCUSSION_CHANNEL },
      programs: { 0: 40, 9: 0 },
      drums: [PERCUSSION_CHANNEL],
    },
    {
      name: "a second drum kit gets a free channel, played as drums",
      instruments: [part(0, { percussion: true, channel: 9 }), part(1, { percussion: true, channel: 9, program: 25 })],
      channelOf: { 0: 9, 1: 0 },
      programs: { 0: 25, 9: 0 },
      drums: [0, 9],
    },
    {
      name: "a pitched part never plays on the percussion channel",
      instruments: [part(0, { program: 73, channel: PERCUSSION_CHANNEL })],
      channelOf: { 0: 0 },
      programs: { 0: 73 },
    },
    {
      name: "twenty parts of their own setups go past the sixteen MIDI channels, leaving 10 to percussion",
      instruments: Array.from({ length: 20 }, (_, i) => part(i, { program: i, channel: 0 })),
      channelOf: Object.fromEntries(Array.from({ length: 20 }, (_, i) => [i, i < 9 ? i : i + 1])),
      programs: Object.fromEntries(Array.from({ length: 20 }, (_, i) => [i < 9 ? i : i + 1, i])),
    },
    {
      name: "values out of MIDI's range fall back to a piano's",
      instruments: [part(0, { program: 128, volume: -1, pan: 1.5, channel: 16 })],
      channelOf: { 0: 0 },
      programs: { 0: 0 },
      setup: { program: 0, volume: 100, pan: 64 },
    },
    {
      name: "no instruments: each part with notes plays on a piano of its own",
      instruments: undefined,
      parts: [0, 1],
      channelOf: { 0: 0, 1: 1 },
      programs: { 0: 0, 1: 0 },
    },
    {
      name: "a part with notes that the list lacks plays on a piano",
      instruments: [part(0, { program: 40 })],
      parts: [0, 1],
      channelOf: { 0: 0, 1: 1 },
      programs: { 0: 40, 1: 0 },
    },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      const plan = channelPlan(row.instruments, row.parts);
      assert.deepEqual(plan.channelOf, row.channelOf);
      assert.deepEqual(Object.fromEntries(plan.channels.map((entry) => [entry.channel, entry.program])), row.programs);
      assert.deepEqual(plan.channels.filter((entry) => entry.percussion).map((entry) => entry.channel), row.drums ?? []);
      if (row.setup) assert.deepEqual({ ...plan.channels[0], channel: undefined, percussion: undefined }, { ...row.setup, channel: undefined, percussion: undefined });
    });
  }
});

test("a note's velocity: the score's, or mezzo-forte", () => {
  const rows = [
    [{ velocity: 1 }, 1],
    [{ velocity: 112 }, 112],
    [{ velocity: 127 }, 127],
    [{}, DEFAULT_VELOCITY],
    [{ velocity: 0 }, DEFAULT_VELOCITY],
    [{ velocity: 128 }, DEFAULT_VELOCITY],
    [{ velocity: 64.5 }, DEFAULT_VELOCITY],
  ];
  for (const [event, velocity] of rows) assert.equal(velocityOf(event), velocity, JSON.stringify(event));
});

test("the notes' schedule carries each note's part and velocity", () => {
  const measures = [{ duration: 4096 }];
  const notes = [
    { start: 1024, duration: 1024, pitch: 60, measure: 1, part: 1, velocity: 49 },
    { start: 0, duration: 1024, pitch: 67, measure: 1, part: 0, velocity: 96 },
  ];
  const { events } = noteSchedule({ measures, notes }, [], (1024 * 65536) / 500, { startMeasure: 1, endMeasure: 1 });
  assert.deepEqual(events.map((event) => [event.pitch, event.part, event.velocity]), [[67, 0, 96], [60, 1, 49]]);
});

test("the SoundFont's bytes, read with their progress", async (t) => {
  const chunks = [new Uint8Array([1, 2, 3]), new Uint8Array([4, 5]), new Uint8Array([6])];
  const answer = (length) =>
    new Response(new ReadableStream({ start: (c) => (chunks.forEach((chunk) => c.enqueue(chunk)), c.close()) }), { headers: length === null ? {} : { "Content-Length": String(length) } });
  const rows = [
    { name: "as long as the server says", length: 6, progress: [[3, 6], [5, 6], [6, 6]] },
    { name: "the server says nothing of the length", length: null, progress: [[3, 0], [5, 0], [6, 0]] },
    { name: "longer than the server says", length: 4, progress: [[3, 4], [5, 4], [6, 4]] },
    { name: "shorter than the server says", length: 9, progress: [[3, 9], [5, 9], [6, 9]] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const heard = [];
      const bytes = await readWithProgress(answer(row.length), (loaded, total) => heard.push([loaded, total]));
      assert.deepEqual([...new Uint8Array(bytes)], [1, 2, 3, 4, 5, 6]);
      assert.deepEqual(heard, row.progress);
    });
  }
});

// A synth that records what it is sent, with the context's and the
// output's sides of the voice.
function fakeVoice({ offset = 0 } = {}) {
  const sent = [];
  const synth = {
    channelCount: 16,
    midiChannels: Array.from({ length: 40 }, (_, channel) => ({ setDrums: (drums) => sent.push(["drums", channel, drums]) })),
    addNewChannel() {
      sent.push(["add"]);
    },
    noteOn: (...args) => sent.push(["on", ...args]),
    noteOff: (...args) => sent.push(["off", ...args]),
    programChange: (...args) => sent.push(["program", ...args]),
    controllerChange: (...args) => sent.push(["cc", ...args]),
    stopAll: (force) => sent.push(["stopAll", force]),
  };
  const context = { currentTime: 10, sampleRate: 44100 };
  const gains = [];
  const output = { gain: { cancelScheduledValues() {}, setValueAtTime: (value, at) => gains.push([value, at]) } };
  const clock = { offset: () => offset, nextReading: () => Promise.resolve() };
  return { voice: soundFontVoice(synth, context, output, clock), sent, gains };
}

test("the SoundFont voice", async (t) => {
  const plan = channelPlan(strings);
  const events = [
    { part: 0, pitch: 67, velocity: 64, duration: 0.5 },
    { part: 0, pitch: 67, velocity: 64, duration: 0.5 },
    { part: 3, pitch: 36, velocity: 96, duration: 1 },
  ];
  await t.test("prepare sets up each channel, and sounds each note once on a spare channel held silent", async () => {
    const { voice, sent } = fakeVoice();
    await voice.prepare(plan, events);
    for (const { channel, program } of plan.channels) assert.ok(sent.some((m) => m[0] === "program" && m[1] === channel && m[2] === program), `channel ${channel}'s program`);
    const spare = 16;
    assert.ok(sent.some((m) => m[0] === "cc" && m[1] === spare && m[2] === 7 && m[3] === 0), "the spare channel is silent");
    assert.ok(!sent.some((m) => m[0] === "cc" && m[1] !== spare && m[2] === 7 && m[3] === 0), "no part's channel is silenced");
    const warmed = sent.filter((m) => m[0] === "on" && m[3] > 1).map((m) => m.slice(1, 4));
    assert.deepEqual(warmed, [[spare, 67, 64], [spare, 36, 96]], "each pitch and velocity once, on the spare channel");
    assert.ok(sent.every((m) => m[0] !== "on" || m[1] === spare), "nothing sounds on a part's channel");
  });
  await t.test("a note goes to its part's channel at its time on the synth's clock", () => {
    const { voice, sent } = fakeVoice({ offset: -0.2 });
    voice.prepare(plan, events);
    sent.length = 0;
    const made = voice.note({ part: 3, pitch: 36, velocity: 96, duration: 1 }, 12);
    assert.deepEqual(sent, [["on", 10, 36, 96, { time: 11.8 }], ["off", 10, 36, { time: 12.8 }]]);
    assert.equal(made.nodes, 0);
    assert.ok(made.end > 13, "it still sounds a little after its end");
  });
  await t.test("stop mutes at once, stops what sounds, and cuts each channel again just after the last note sent", async () => {
    const { voice, sent, gains } = fakeVoice({ offset: 0.1 });
    voice.prepare(plan, events);
    voice.note(events[0], 10.05);
    voice.note(events[2], 10.08);
    sent.length = 0;
    gains.length = 0;
    voice.stop();
    assert.deepEqual(gains, [[0, 10]]);
    assert.deepEqual(sent[0], ["stopAll", true]);
    const cuts = sent.filter((m) => m[0] === "cc" && m[2] === 120);
    assert.deepEqual(cuts.map((m) => m[1]), plan.channels.map((entry) => entry.channel));
    for (const cut of cuts) assert.ok(cut[4].time > 10.18 && cut[4].time < 10.181, `cut at ${cut[4].time}`);
    // The next playback opens the output once the cut has passed.
    await voice.prepare(plan, events);
    assert.ok(gains.at(-1)[0] === 1 && gains.at(-1)[1] > 10.08, `opened at ${gains.at(-1)[1]}`);
  });
});

// A store of the SoundFont that loads when the test says.
function fakeStore() {
  let settle;
  const store = {
    voice: null,
    failure: null,
    listeners: new Set(),
    load: () => new Promise((done, fail) => (settle = { done, fail })),
    arrive(voice) {
      store.voice = voice;
      settle.done(voice);
    },
    fail(error) {
      store.failure = error;
      settle.fail(error);
    },
  };
  return store;
}
const voiceOf = (heard, prepared = Promise.resolve()) => ({ prepare: () => prepared, note: (event) => (heard.push(["soundfont", event.pitch]), { nodes: 0, end: 0 }), stop: () => heard.push(["stopped"]) });
const settled = () => new Promise((done) => setTimeout(done, 0));

test("the simple sound plays until the SoundFont is ready, and when it cannot be", async (t) => {
  const events = [{ part: 0, pitch: 60 }, { part: 0, pitch: 62 }, { part: 0, pitch: 64 }];
  const rows = [
    { name: "ready later: simple, then the SoundFont", after: "arrive", heard: [["simple", 60], ["soundfont", 62], ["soundfont", 64]], ready: 1 },
    { name: "it fails: simple throughout, and the failure told", after: "fail", heard: [["simple", 60], ["simple", 62], ["simple", 64]], failures: 1 },
    { name: "stopped before it arrives: it never plays", after: "stop-arrive", heard: [["simple", 60]], ready: 0 },
    { name: "stopped while it decodes the notes' sounds: it never plays", after: "stop-while-preparing", heard: [["simple", 60]], ready: 0 },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const heard = [];
      const told = { ready: 0, failures: 0 };
      const store = fakeStore();
      const playback = instrumentPlayback(store, {
        events,
        instruments: [],
        simpleNote: (event) => (heard.push(["simple", event.pitch]), { nodes: 2, end: 0 }),
        onReady: () => (told.ready += 1),
        onFailure: () => (told.failures += 1),
      });
      playback.sound(events[0], 0);
      const stops = row.after.startsWith("stop");
      if (row.after === "stop-arrive") playback.stop();
      let prepared = () => {};
      if (row.after === "fail") store.fail(new Error("HTTP 404"));
      else store.arrive(voiceOf(heard, new Promise((done) => (prepared = done))));
      await settled();
      if (row.after === "stop-while-preparing") playback.stop();
      prepared();
      await settled();
      if (!stops) for (const event of events.slice(1)) playback.sound(event, 0);
      assert.deepEqual(heard, row.heard);
      assert.equal(told.ready, row.ready ?? 0);
      assert.equal(told.failures, row.failures ?? 0);
      assert.equal(store.listeners.size, 0, "no playback listens to the loading once it is over");
    });
  }
  await t.test("already loaded: the SoundFont from the first note", () => {
    const heard = [];
    const store = fakeStore();
    store.voice = voiceOf(heard);
    const playback = instrumentPlayback(store, { events, instruments: [], simpleNote: () => heard.push(["simple"]) });
    playback.sound(events[0], 0);
    playback.stop();
    assert.deepEqual(heard, [["soundfont", 60], ["stopped"]]);
  });
});

test("the player leaves out no SoundFont note, however many sound at once; the simple synth's beyond its voices", async (t) => {
  // Twenty parts of long notes, each part a note every tenth of a second.
  const events = Array.from({ length: 2000 }, (_, i) => ({ time: Math.floor(i / 20) / 10, duration: 2, pitch: 40 + (i % 20) }));
  const rows = [
    { name: "the SoundFont synth's notes make no nodes", nodes: 0, dropped: 0 },
    { name: "the simple synth's notes make two nodes each", nodes: 2, dropped: (count) => count > 0 },
  ];
  for (const row of rows) {
    await t.test(row.name, () => {
      let now = 0;
      let tick = null;
      const player = startPlayer({
        clock: () => now,
        events,
        sound: (event, when) => ({ nodes: row.nodes, end: when + event.duration }),
        timers: { set: (run) => ((tick = run), 1), clear: () => (tick = null) },
        mostVoices: 64,
      });
      while (tick && now < 15) {
        now += INTERVAL_MS / 1000;
        tick();
      }
      const { dropped, scheduled } = player.stats();
      if (typeof row.dropped === "function") assert.ok(row.dropped(dropped), `${dropped} left out`);
      else assert.equal(dropped, row.dropped);
      assert.equal(scheduled + dropped, events.length);
      assert.equal(tick, null, "the playing ends");
    });
  }
});
