// How the score's parts sound on the SoundFont synth: each part's program,
// volume and pan on a MIDI channel. Parts the score puts on one channel with
// the same setup share it. A part whose channel another part already holds
// with another setup gets a free channel of its own, so that no part plays
// with another part's instrument; past the sixteen MIDI channels the synth
// adds more. Channel 10 (9 from 0) is the percussion channel: a pitched part
// never plays there.

export const PERCUSSION_CHANNEL = 9;
export const MIDI_CHANNELS = 16;
// The velocity of a note whose score gives none: mezzo-forte.
export const DEFAULT_VELOCITY = 80;

// A part the score says nothing of plays on a piano.
const PIANO = Object.freeze({ program: 0, volume: 100, pan: 64, percussion: false });

const setupOf = (instrument) => ({
  program: midiValue(instrument.program, PIANO.program),
  volume: midiValue(instrument.volume, PIANO.volume),
  pan: midiValue(instrument.pan, PIANO.pan),
  percussion: instrument.percussion === true,
});

const sameSetup = (a, b) => a.program === b.program && a.volume === b.volume && a.pan === b.pan && a.percussion === b.percussion;

// A MIDI data value (0 to 127), or the fallback for anything else.
function midiValue(value, fallback) {
  return Number.isInteger(value) && value >= 0 && value <= 127 ? value : fallback;
}

// The channel the score asks for, when a part may take it there.
function askedChannel(instrument, setup) {
  if (setup.percussion) return PERCUSSION_CHANNEL;
  const channel = instrument.channel;
  return Number.isInteger(channel) && channel >= 0 && channel < MIDI_CHANNELS && channel !== PERCUSSION_CHANNEL ? channel : null;
}

function freeChannel(held) {
  for (let channel = 0; ; channel += 1) if (channel !== PERCUSSION_CHANNEL && !held.has(channel)) return channel;
}

// instruments: [{ part, program, channel, volume, pan, percussion }] as the
// adapter reads them, in part order; parts: every part that has notes, in
// case the list lacks one. Gives { channels: [{ channel, program, volume,
// pan, percussion }] in channel order, channelOf: { [part]: channel } }.
export function channelPlan(instruments = [], parts = []) {
  const listed = new Map(instruments.map((instrument) => [instrument.part, instrument]));
  for (const part of parts) if (!listed.has(part)) listed.set(part, { part, ...PIANO });
  const held = new Map();
  const channelOf = {};
  for (const instrument of listed.values()) {
    const setup = setupOf(instrument);
    const asked = askedChannel(instrument, setup);
    const shared = asked !== null && (!held.has(asked) || sameSetup(held.get(asked), setup));
    const channel = shared ? asked : freeChannel(held);
    held.set(channel, setup);
    channelOf[instrument.part] = channel;
  }
  const channels = [...held].map(([channel, setup]) => ({ channel, ...setup })).sort((a, b) => a.channel - b.channel);
  return { channels, channelOf };
}

// A note's velocity for the synth: the score's, or mezzo-forte.
export function velocityOf(event) {
  return Number.isInteger(event.velocity) && event.velocity >= 1 && event.velocity <= 127 ? event.velocity : DEFAULT_VELOCITY;
}
