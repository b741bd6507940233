// A small Web Audio synth for "listen": one oscillator and one gain per
// sound, with a short envelope, into one master gain sized for a few voices
// sounding at once. A sound's nodes disconnect themselves when it ends.

// The master gain: about six voices at full envelope stay below clipping.
const MASTER_GAIN = 0.16;
const ATTACK = 0.005; // seconds to the envelope's peak
const RELEASE = 0.04; // time constant of the fade after a note's end
const RELEASE_TAIL = 0.2; // the oscillator stops this long after the end
const CLICK_LENGTH = 0.05;

// Each sound makes this many nodes: its oscillator and its gain.
const NODES_PER_SOUND = 2;

function frequencyOf(pitch) {
  return 440 * 2 ** ((pitch - 69) / 12);
}

// context: an AudioContext. Gives { note(event, when), click(event, when),
// close() }; note and click schedule one sound at `when` on the audio clock
// and give { nodes, end }: the nodes made and when the last one stops.
export function createSynth(context) {
  const master = context.createGain();
  master.gain.value = MASTER_GAIN;
  master.connect(context.destination);

  function sound(type, frequency, when, length, peak) {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = type;
    oscillator.frequency.value = frequency;
    const release = when + Math.max(length, ATTACK * 2);
    gain.gain.setValueAtTime(0, when);
    gain.gain.linearRampToValueAtTime(peak, when + ATTACK);
    gain.gain.setTargetAtTime(peak * 0.6, when + ATTACK, 0.15);
    gain.gain.setTargetAtTime(0, release, RELEASE);
    oscillator.connect(gain).connect(master);
    const end = release + RELEASE_TAIL;
    oscillator.onended = () => {
      oscillator.disconnect();
      gain.disconnect();
    };
    oscillator.start(when);
    oscillator.stop(end);
    return { nodes: NODES_PER_SOUND, end, oscillator };
  }

  return {
    // event: { pitch (MIDI), duration (seconds) }
    note: (event, when) => sound("triangle", frequencyOf(event.pitch), when, event.duration, 1),
    // event: { beat }: higher on the first beat of a measure
    click: (event, when) => sound("square", event.beat === 1 ? 1760 : 1320, when, CLICK_LENGTH, 0.8),
    close() {
      master.disconnect();
    },
  };
}
