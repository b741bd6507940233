// The edits made on the page, as a list of steps with undo and redo. Each
// state holds the score as a step left it; the first is the score as it was
// opened. Pure functions over plain records: a history is never changed,
// each function gives a new one.
//
// A step: { score, what }, what being { kind: "ramp", slower, from, to } (the
// region's first and last measures by their written numbers), { kind:
// "removal", from, to } or { kind: "realize", count }.

export function startHistory(score) {
  return { states: [{ score, what: null }], at: 0 };
}

// A new step after the current one; the steps that were undone are gone,
// as in every editor.
export function addStep(history, score, what) {
  return { states: [...history.states.slice(0, history.at + 1), { score, what }], at: history.at + 1 };
}

export const canUndo = (history) => history.at > 0;
export const canRedo = (history) => history.at < history.states.length - 1;

export function undo(history) {
  return canUndo(history) ? { ...history, at: history.at - 1 } : history;
}

export function redo(history) {
  return canRedo(history) ? { ...history, at: history.at + 1 } : history;
}

export const currentScore = (history) => history.states[history.at].score;

// What the steps done so far did, oldest first, and those undone after.
export function stepsOf(history) {
  return history.states.slice(1).map((state, i) => ({ what: state.what, done: i < history.at }));
}

// The name the score gets when downloaded as the steps leave it:
// "Fugue.musicxml" after one ritardando over measures 5 to 7 gives
// "Fugue-rit-m5-7.musicxml"; after several steps "Fugue-tempo.musicxml".
// No step done gives null: the download is then the opened file itself.
export function downloadName(fileName, history) {
  if (history.at === 0) return null;
  const dot = fileName.lastIndexOf(".");
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const extension = dot > 0 ? fileName.slice(dot) : ".musicxml";
  const what = history.at === 1 ? stepWord(history.states[1].what) : "tempo";
  return `${stem}-${what}${extension}`;
}

// The name of the MIDI file of the score as the steps leave it: the score's
// download name, or the opened file's, as a ".mid".
export function midiName(fileName, history) {
  const name = downloadName(fileName, history) ?? fileName;
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.mid`;
}

function stepWord(what) {
  if (what.kind === "realize") return "written-tempo";
  const word = what.kind === "removal" ? "no-tempo" : what.slower ? "rit" : "accel";
  return `${word}-${measureSpan(what.from, what.to)}`;
}

// "m5-7", or "m5" for one measure. A written number that no file name can
// hold as it is (a "12a", a space) keeps only its letters and digits.
function measureSpan(from, to) {
  const safe = (number) => String(number).replace(/[^0-9A-Za-z]/g, "");
  return from === to ? `m${safe(from)}` : `m${safe(from)}-${safe(to)}`;
}

// A step in a musician's words, for the list the page shows.
export function stepText(what) {
  const span = what.from === what.to ? `measure ${what.from}` : `measures ${what.from} to ${what.to}`;
  if (what.kind === "realize") return `Every written change made to play (${what.count} tempo changes)`;
  if (what.kind === "removal") return `Tempo removed from ${span}`;
  return `${what.slower ? "Ritardando" : "Accelerando"} over ${span}`;
}
