// "Listen" with the score's instruments. The page keeps one AudioContext
// for them, and the SoundFont synth in it once loaded: the SoundFont loads
// on the first Listen that asks for it, and the browser's cache keeps the
// file after that. Until the synth is ready, and if it cannot be, the
// simple synth plays the notes.
import { SOUND_FONT_FILE, SYNTH_PROCESSOR_FILE } from "./files.js";
import { fetchSoundFont, startSoundFont } from "./soundfont.js";
import { channelPlan } from "./instruments.js";

const MB = 1e6;

// The page's words on the SoundFont's loading.
export const loadingWords = {
  progress: (loaded, total) =>
    total > 0
      ? `Loading the score's instruments: ${Math.round(loaded / MB)} of ${Math.round(total / MB)} MB; the simple sound plays meanwhile.`
      : `Loading the score's instruments: ${Math.round(loaded / MB)} MB; the simple sound plays meanwhile.`,
  failed: (error) => `The score's instruments could not be loaded (${error.message}); the simple sound plays instead.`,
};

// AudioContextClass: the browser's; files: where the SoundFont and the
// synth's processor are, beside the page. Gives the page's store of them.
export function instrumentStore(AudioContextClass, { soundFont = SOUND_FONT_FILE, processor = SYNTH_PROCESSOR_FILE } = {}) {
  let context = null;
  let loading = null;
  const hear = (loaded, total) => {
    store.progress = { loaded, total };
    for (const listener of store.listeners) listener(store.progress);
  };
  const store = {
    voice: null,
    failure: null,
    progress: null, // { loaded, total } while the SoundFont comes
    listeners: new Set(),
    // Sized for playing music rather than for answering a key at once: the
    // synth renders twenty parts in an AudioWorklet, and with the browser's
    // smallest buffers a busy machine misses some of them (dropouts). Each
    // note is still timed on the audio clock.
    context: () => (context ??= new AudioContextClass({ latencyHint: "playback" })),
    // Loads once; every caller hears the same outcome. The synth starts
    // while the SoundFont's bytes come.
    load() {
      loading ??= startSoundFont(store.context(), fetchSoundFont(soundFont, hear), { processor }).then(
        (voice) => {
          store.voice = voice;
          return voice;
        },
        (error) => {
          store.failure = error;
          throw error;
        },
      );
      return loading;
    },
  };
  return store;
}

// One playback's sound with the score's instruments: the notes' events,
// the adapter's instruments (without them, each part a piano), the simple
// synth's note for the fallback. onProgress(progress) hears the loading,
// onReady() that the SoundFont plays from now on, onFailure(error) a
// SoundFont that cannot load. Gives { sound(event,
// when) for the player, usesSoundFont(), stop() }.
export function instrumentPlayback(store, { events, instruments, simpleNote, onProgress = () => {}, onReady = () => {}, onFailure = () => {} }) {
  const plan = channelPlan(instruments, [...new Set(events.map((event) => event.part))]);
  let voice = null;
  let stopped = false;
  const take = (loaded) => {
    if (stopped) return;
    voice = loaded;
    onReady();
  };
  if (store.voice) {
    store.voice.prepare(plan, events);
    voice = store.voice;
  } else if (store.failure) {
    queueMicrotask(() => onFailure(store.failure));
  } else {
    store.listeners.add(onProgress);
    store
      .load()
      .then((loaded) => (stopped ? null : loaded.prepare(plan, events).then(() => take(loaded))))
      .catch((error) => {
        if (!stopped) onFailure(error);
      })
      .finally(() => store.listeners.delete(onProgress));
  }
  return {
    sound: (event, when) => (voice ? voice.note(event, when) : simpleNote(event, when)),
    usesSoundFont: () => voice !== null,
    stop() {
      stopped = true;
      store.listeners.delete(onProgress);
      voice?.stop();
    },
  };
}
