// The instrument each part plays, for playing the score through MIDI: its
// General MIDI program, channel, volume and pan as the part list's
// <midi-instrument> says them, else what its <score-instrument>'s name (or
// the part's) tells of it, else a piano. MusicXML counts programs and
// channels from 1, MIDI from 0; its volume is a percentage, and its pan an
// angle in degrees (-90 hard left, 0 centre, 90 hard right; beyond 90
// behind the listener, which a stereo pan folds back to the front).
// Unpitched percussion plays on channel 10, as General MIDI has it.

/** MIDI's channel for percussion (channel 10, counting from 1). */
export const PERCUSSION_CHANNEL = 9;
const CHANNELS = 16;
const PAN_CENTRE = 64;
const FULL_VOLUME = 127;
// A part that says no volume plays at MuseScore's default, 100 of 127.
const DEFAULT_VOLUME = 100;

// General MIDI programs (from 0) for the instruments' names, the first
// entry whose words all occur in the name winning: so the more particular
// names come first. Words are matched lowercased, as whole words.
const PROGRAMS_BY_NAME = [
  [['electric', 'piano'], 4], [['harpsichord'], 6], [['clavinet'], 7], [['celesta'], 8], [['glockenspiel'], 9],
  [['music', 'box'], 10], [['vibraphone'], 11], [['marimba'], 12], [['xylophone'], 13], [['tubular', 'bells'], 14],
  [['dulcimer'], 15], [['organ'], 19], [['accordion'], 21], [['harmonica'], 22], [['bandoneon'], 23],
  [['electric', 'guitar'], 27], [['bass', 'guitar'], 33], [['electric', 'bass'], 33], [['guitar'], 24],
  [['viola'], 41], [['violin'], 40], [['violoncello'], 42], [['cello'], 42], [['contrabass'], 43], [['double', 'bass'], 43],
  [['harp'], 46], [['timpani'], 47], [['strings'], 48], [['choir'], 52], [['voice'], 52],
  [['trumpet'], 56], [['cornet'], 56], [['flugelhorn'], 56], [['trombone'], 57], [['tuba'], 58], [['euphonium'], 58],
  [['baritone', 'horn'], 58], [['english', 'horn'], 69], [['horn'], 60], [['soprano', 'saxophone'], 64], [['alto', 'saxophone'], 65],
  [['tenor', 'saxophone'], 66], [['baritone', 'saxophone'], 67], [['saxophone'], 65],
  [['oboe'], 68], [['contrabassoon'], 70], [['bassoon'], 70], [['clarinet'], 71], [['piccolo'], 72], [['flute'], 73],
  [['recorder'], 74], [['ocarina'], 79], [['sitar'], 104], [['banjo'], 105], [['shamisen'], 106], [['koto'], 107],
  [['kalimba'], 108], [['bagpipe'], 109], [['fiddle'], 110], [['steel', 'drums'], 114], [['piano'], 0],
  // A choir's parts, once no instrument of the same word has matched.
  [['soprano'], 52], [['mezzo-soprano'], 52], [['alto'], 52], [['tenor'], 52], [['baritone'], 52], [['bass'], 52],
];

const wordsOf = (name) => new Set(String(name).toLowerCase().replace(/[^\p{L}\p{N}-]+/gu, ' ').trim().split(' '));

/** The General MIDI program (from 0) that an instrument's name says, or null. */
export function programOfName(name) {
  const words = wordsOf(name);
  const found = PROGRAMS_BY_NAME.find(([wanted]) => wanted.every((word) => words.has(word)));
  return found ? found[1] : null;
}

// A whole number written in `text` within [low, high], or null.
function numberIn(text, low, high) {
  if (text === undefined || text === null || !/^\s*[+-]?\d+(\.\d+)?\s*$/.test(text)) return null;
  const value = Number(text);
  return value >= low && value <= high ? value : null;
}

/** MusicXML's pan in degrees as MIDI's pan controller: 0 left, 64 centre, 127 right. */
export function midiPan(degrees) {
  const folded = degrees > 90 ? 180 - degrees : degrees < -90 ? -180 - degrees : degrees;
  return Math.round(PAN_CENTRE + (folded * (folded < 0 ? PAN_CENTRE : FULL_VOLUME - PAN_CENTRE)) / 90);
}

/** MusicXML's volume (a percentage) as MIDI's volume controller, 0 to 127. */
export function midiVolume(percent) {
  return Math.round((percent * FULL_VOLUME) / 100);
}

/**
 * The MIDI key an unpitched note plays: the <midi-unpitched> (from 1) of
 * its <instrument>'s <midi-instrument> in the part `partId`, or of the
 * part's first one that says one; null when none does.
 */
export function unpitchedKey(partList, partId, instrumentId) {
  const scorePart = partList && partList.find((entry) => entry.id === partId);
  if (!scorePart) return null;
  const key = (midi) => numberIn(midi['midi-unpitched'], 1, 128);
  const own = scorePart.midi.find((midi) => midi.id === instrumentId && key(midi) !== null);
  const any = own ?? scorePart.midi.find((midi) => key(midi) !== null);
  return any ? Math.round(key(any)) - 1 : null;
}

// What a part's first <midi-instrument> says, read: each value in range,
// or null.
function midiSettings(scorePart) {
  const midi = scorePart ? scorePart.midi[0] ?? {} : {};
  const channel = numberIn(midi['midi-channel'], 1, CHANNELS);
  const program = numberIn(midi['midi-program'], 1, 128);
  const volume = numberIn(midi.volume, 0, 100);
  const pan = numberIn(midi.pan, -180, 180);
  return {
    channel: channel === null ? null : Math.round(channel) - 1,
    program: program === null ? null : Math.round(program) - 1,
    volume: volume === null ? null : midiVolume(volume),
    pan: pan === null ? null : midiPan(pan),
    unpitched: scorePart ? scorePart.midi.some((entry) => numberIn(entry['midi-unpitched'], 1, 128) !== null) : false,
  };
}

// The channels, from 0, for the parts that name none: the lowest one no
// part names and none before has taken, never the percussion channel; when
// all are taken, they are shared again in turn.
function freeChannels(named) {
  const taken = new Set(named.filter((channel) => channel !== null));
  const free = Array.from({ length: CHANNELS }, (_, c) => c).filter((c) => c !== PERCUSSION_CHANNEL && !taken.has(c));
  const pool = free.length ? free : Array.from({ length: CHANNELS }, (_, c) => c).filter((c) => c !== PERCUSSION_CHANNEL);
  let next = 0;
  return () => pool[next++ % pool.length];
}

/**
 * One entry for each part, in part order: { part (its index), id, name,
 * program (0-127), channel (0-15; 9 for unpitched percussion), volume
 * (0-127), pan (0-127, 64 the centre), percussion }. `partList` is the part
 * list as the reader gathers it; `parts` the parts it read, in order, each
 * with `unpitched` when it holds an unpitched note.
 */
export function partInstruments(partList, parts) {
  const scoreParts = parts.map((part) => partList.find((entry) => entry.id === part.id) ?? null);
  const settings = scoreParts.map(midiSettings);
  const percussion = settings.map((s, i) => s.channel === PERCUSSION_CHANNEL || s.unpitched || parts[i].unpitched);
  const nextChannel = freeChannels(settings.map((s, i) => (percussion[i] ? null : s.channel)));
  return parts.map((part, i) => {
    const scorePart = scoreParts[i];
    const s = settings[i];
    const names = scorePart ? [...scorePart.instruments.map((instrument) => instrument.name), scorePart.name] : [];
    const named = names.map(programOfName).find((program) => program !== null);
    return {
      part: i,
      id: part.id,
      name: (scorePart && scorePart.name) || names.find(Boolean) || part.id,
      program: s.program ?? named ?? 0,
      channel: percussion[i] ? PERCUSSION_CHANNEL : s.channel ?? nextChannel(),
      volume: s.volume ?? DEFAULT_VOLUME,
      pan: s.pan ?? PAN_CENTRE,
      percussion: percussion[i],
    };
  });
}
