// The SoundFont synth: spessasynth's WorkletSynthesizer, which plays an
// SF2/SF3 SoundFont in an AudioWorklet, started in a context with the
// SoundFont's bytes, and made a voice for the look-ahead player.
import { WorkletSynthesizer } from "spessasynth_lib";
import { SYNTH_PROCESSOR_FILE } from "./files.js";
import { MIDI_CHANNELS, velocityOf } from "./instruments.js";

// A note sounds on this long after its end, for the player's count of
// what still sounds: most instruments' release is shorter.
const RELEASE_TAIL = 0.3;
// MIDI controllers.
const VOLUME = 7;
const PAN = 10;
const ALL_SOUND_OFF = 120;
// How many recent readings of the synth's clock count.
const KEPT_READINGS = 8;
// A reading that takes longer than this is taken as lost.
const READING_WAIT_MS = 5000;

// Reads the whole response, telling onProgress(loaded, total) as the bytes
// come; total is 0 when the server does not say.
export async function readWithProgress(response, onProgress = () => {}) {
  const total = Number(response.headers.get("Content-Length")) || 0;
  if (!response.body) return response.arrayBuffer();
  const reader = response.body.getReader();
  let bytes = new Uint8Array(total || 1 << 20);
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (loaded + value.length > bytes.length) bytes = grown(bytes, loaded + value.length);
    bytes.set(value, loaded);
    loaded += value.length;
    onProgress(loaded, total);
  }
  return loaded === bytes.length ? bytes.buffer : bytes.slice(0, loaded).buffer;
}

function grown(bytes, least) {
  const larger = new Uint8Array(Math.max(least, bytes.length * 2));
  larger.set(bytes);
  return larger;
}

// Fetches the SoundFont at `url` (a file of the page). A failed answer
// throws, naming the file and the HTTP status.
export async function fetchSoundFont(url, onProgress) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return readWithProgress(response, onProgress);
}

// Starts the synth in `context` with the SoundFont's bytes (which go to the
// synth's thread: the buffer is empty afterwards), or a promise of them:
// the synth starts while they come. processor: the processor's file beside
// the page. Gives the voice (see soundFontVoice).
export async function startSoundFont(context, bytes, { processor = SYNTH_PROCESSOR_FILE, effects = true } = {}) {
  const coming = Promise.resolve(bytes);
  coming.catch(() => {}); // heard below, once the synth has started
  await context.audioWorklet.addModule(processor);
  const synth = new WorkletSynthesizer(context);
  const output = context.createGain();
  synth.connect(output);
  output.connect(context.destination);
  const clock = synthClock(synth, context);
  try {
    await synth.soundBankManager.addSoundBank(await coming, "main");
  } catch (error) {
    synth.destroy();
    output.disconnect();
    throw error;
  }
  await synth.isReady;
  if (!effects) synth.setSystemParameter("effectsEnabled", false);
  return soundFontVoice(synth, context, output, clock);
}

// The synth's own clock against the context's. The synth counts time by the
// frames it has rendered, and on some starts that count begins behind the
// context's clock and stays there, so that every timed note would sound
// that much late. Each message from its thread carries its time: the
// difference read on arrival is the offset, less the message's transit, so
// the largest of the recent readings is the best.
function synthClock(synth, context) {
  const readings = [];
  const waiting = [];
  synth.worklet.port.addEventListener("message", (message) => {
    if (typeof message.data?.currentTime !== "number") return;
    readings.push(message.data.currentTime - context.currentTime);
    if (readings.length > KEPT_READINGS) readings.shift();
    for (const waiter of [...waiting]) waiter(message.data);
  });
  // Settles on the first message that `answers` (its data) holds true of.
  const nextReading = (answers = () => true) =>
    new Promise((done) => {
      const waiter = (data) => {
        if (!answers(data)) return;
        clearTimeout(timer);
        waiting.splice(waiting.indexOf(waiter), 1);
        done();
      };
      const timer = setTimeout(() => waiter(null), READING_WAIT_MS);
      waiting.push(waiter);
    });
  return {
    offset: () => (readings.length ? Math.max(...readings) : 0),
    nextReading,
  };
}

// The synth's event for the spare channel's probe note.
const isProbe = (event, spare) => event?.type === "noteOn" && event.data?.channel === spare && event.data.midiNote === 0 && event.data.velocity === 1;

// The voice: prepare(plan, events) sets up the channels and has the synth
// decode the sounds the events need; note(event, when) schedules one note
// on the audio clock for the player; synced() settles once the synth has
// taken what was sent; stop() silences what was scheduled; close() lets
// the synth go.
export function soundFontVoice(synth, context, output, clock) {
  let plan = { channels: [], channelOf: {} };
  let lastOnset = -Infinity; // on the synth's clock
  let channelCount = synth.channelCount;
  // One quantum of the audio thread: a timed message acts at the start of
  // the first one at or after its time.
  const quantum = 128 / context.sampleRate;

  function haveChannel(channel) {
    while (channelCount <= channel) {
      synth.addNewChannel();
      channelCount += 1;
    }
  }

  function setUp(channels) {
    for (const { channel, program, volume, pan, percussion } of channels) {
      haveChannel(channel);
      synth.midiChannels[channel]?.setDrums(percussion);
      synth.programChange(channel, program);
      synth.controllerChange(channel, VOLUME, volume);
      synth.controllerChange(channel, PAN, pan);
    }
  }

  const channelFor = (event) => plan.channelOf[event.part] ?? plan.channels[0]?.channel ?? 0;

  // Sounds each program, key and velocity the events use once on a silent
  // channel of its own, so that the synth decodes their samples now and not
  // in the middle of the music. The synth takes its messages in order: a
  // clock reading comes back once that work is done.
  const spareChannel = () => Math.max(MIDI_CHANNELS, ...plan.channels.map((entry) => entry.channel + 1));

  function warm(events) {
    const spare = spareChannel();
    haveChannel(spare);
    synth.controllerChange(spare, VOLUME, 0);
    const setups = new Map(plan.channels.map((entry) => [entry.channel, entry]));
    const byChannel = new Map();
    for (const event of events) {
      const channel = channelFor(event);
      if (!byChannel.has(channel)) byChannel.set(channel, new Set());
      byChannel.get(channel).add(`${event.pitch} ${velocityOf(event)}`);
    }
    for (const [channel, sounds] of byChannel) {
      const setup = setups.get(channel) ?? { program: 0, percussion: false };
      synth.midiChannels[spare]?.setDrums(setup.percussion);
      synth.programChange(spare, setup.program);
      for (const sound of sounds) {
        const [pitch, velocity] = sound.split(" ").map(Number);
        synth.noteOn(spare, pitch, velocity);
        synth.noteOff(spare, pitch);
      }
    }
    return synced();
  }

  // A promise that settles once the synth has taken every message sent so
  // far: it takes them in order, and answers the silent note sent last on
  // the spare channel (key 0, velocity 1) with a note-on event of its own.
  function synced() {
    const spare = spareChannel();
    haveChannel(spare);
    const read = clock.nextReading((data) => data === null || isProbe(data.data, spare));
    synth.noteOn(spare, 0, 1);
    synth.noteOff(spare, 0);
    return read;
  }

  return {
    synth,
    offset: clock.offset,
    // Gives a promise that settles once the synth has decoded the sounds.
    prepare(nextPlan, events = []) {
      plan = nextPlan;
      setUp(plan.channels);
      output.gain.cancelScheduledValues(0);
      output.gain.setValueAtTime(1, Math.max(context.currentTime, lastOnset - clock.offset() + quantum + 1e-3));
      return warm(events);
    },
    synced,
    // event: { part, pitch (MIDI), velocity, duration (seconds) }
    note(event, when) {
      const channel = channelFor(event);
      const offset = clock.offset();
      synth.noteOn(channel, event.pitch, velocityOf(event), { time: when + offset });
      synth.noteOff(channel, event.pitch, { time: when + event.duration + offset });
      lastOnset = Math.max(lastOnset, when + offset);
      return { nodes: 0, end: when + event.duration + RELEASE_TAIL };
    },
    // The synth's queue cannot be emptied: the notes already sent to it
    // still start. So the output is muted now, everything sounding stops,
    // and each channel's sound is cut again just after the last note sent
    // starts; the output opens again then, at the earliest.
    stop() {
      output.gain.cancelScheduledValues(0);
      output.gain.setValueAtTime(0, context.currentTime);
      synth.stopAll(true);
      for (const { channel } of plan.channels) synth.controllerChange(channel, ALL_SOUND_OFF, 0, { time: lastOnset + 1e-6 });
    },
    close() {
      synth.destroy();
      output.disconnect();
    },
  };
}
