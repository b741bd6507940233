// The files beside the page that the SoundFont synth loads: the
// synthesizer's AudioWorklet processor and the SoundFont itself. The build
// copies both; the page fetches nothing else for its sound.
export const SYNTH_PROCESSOR_FILE = "spessasynth_processor.min.js";
export const SOUND_FONT_FILE = "MuseScore_General_Lite.sf3";
