// A page of the tests' own that renders events through the page's SoundFont
// voice on an OfflineAudioContext, in chromium; soundfont.test.js bundles
// it beside the built page's synth processor and SoundFont.
import { startSoundFont } from "../src/sound/soundfont.js";
import { channelPlan } from "../src/sound/instruments.js";
import { SOUND_FONT_FILE, SYNTH_PROCESSOR_FILE } from "../src/sound/files.js";

const RATE = 44100;
// The rendered sound as the largest sample of each millisecond, both
// channels together.
const STEP = RATE / 1000;

function peaks(buffer) {
  const channels = [buffer.getChannelData(0), buffer.getChannelData(1)];
  const out = [];
  for (let from = 0; from < buffer.length; from += STEP) {
    let peak = 0;
    for (const data of channels) for (let i = Math.floor(from); i < Math.min(buffer.length, from + STEP); i += 1) peak = Math.max(peak, Math.abs(data[i]));
    out.push(peak);
  }
  return out;
}

// events: [{ time, duration, pitch, part, velocity }] in seconds from the
// first; each sounds `lead` seconds into the render. The rendering runs
// faster than time and takes the synth's messages only between its frames,
// so the SoundFont loads and the notes go to it while the context is
// suspended at its first frame, and it resumes once the synth has them.
async function render({ events, instruments, lead, tail = 1 }) {
  const bytes = await (await fetch(SOUND_FONT_FILE)).arrayBuffer();
  const end = Math.max(...events.map((event) => event.time + event.duration));
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: Math.ceil((lead + end + tail) * RATE), sampleRate: RATE });
  await context.audioWorklet.addModule(SYNTH_PROCESSOR_FILE);
  context.suspend(0).then(async () => {
    const voice = await startSoundFont(context, bytes, { effects: false });
    await voice.prepare(channelPlan(instruments, [...new Set(events.map((event) => event.part))]), events);
    for (const event of events) voice.note(event, lead + event.time);
    await voice.synced();
    context.resume();
  });
  return peaks(await context.startRendering());
}

window.soundFontHarness = { render };
document.body.dataset.ready = "";
