// The tempo the score writes in words, listed beside the music: each
// instruction where it stands, what it says and what "Make every written
// change play" does with it, in a musician's words.

const KIND_WORDS = {
  slower: "slows down",
  faster: "speeds up",
  sudden: "a new tempo",
  return: "back to the tempo",
};

// noteName(noteValue, dotted): the beat's name ("quarter", "dotted half").
export function writtenWords(row, noteName) {
  const tempo = (t) => `${noteName(t.noteValue, t.dotted)} = ${t.bpm}`;
  const where = (at) => `measure ${at.number}, beat ${at.beat}`;
  switch (row.status) {
    case "realize":
      return row.region ? `to ${tempo(row.stop)} by ${where(row.endsAt)}; not played yet` : `${tempo(row.tempo)}; not played yet`;
    case "played":
      return row.playedBy ? `played by the tempo mark at ${where(row.playedBy)}` : "played already";
    case "unchanged":
      return "changes no tempo here";
    case "no room":
      return "no room for a change before what follows";
    case "contradicted":
      return `not laid: "${row.with.join('", "')}" stands at the same place`;
    case "ignored":
      return `no tempo change: ${row.reason}`;
    default:
      return row.status;
  }
}

// rows: the engine's written rows. Each becomes an item with a button that
// chooses it (onChoose(row)); the item of `chosen` (an index) is marked.
export function fillWrittenList(doc, list, rows, { noteName, onChoose, chosen = null }) {
  list.replaceChildren(
    ...rows.map((row) => {
      const item = doc.createElement("li");
      item.dataset.index = String(row.index);
      item.dataset.status = row.status;
      if (row.kind) item.dataset.kind = row.kind;
      if (row.index === chosen) item.setAttribute("aria-current", "true");
      const button = doc.createElement("button");
      button.type = "button";
      const parts = row.parts > 1 ? ` (in ${row.parts} parts)` : "";
      button.textContent = `Measure ${row.number}, beat ${row.beat}: "${row.text}"${parts}, ${KIND_WORDS[row.kind] ?? "no tempo word"}`;
      button.addEventListener("click", () => onChoose(row));
      const status = doc.createElement("span");
      status.className = "written-status";
      status.textContent = ` ${writtenWords(row, noteName)}`;
      item.append(button, status);
      return item;
    }),
  );
}

// The line above the list: how many instructions, how many still to lay.
export function writtenSummary(written) {
  if (written.rows.length === 0) return "The score writes no tempo change in words.";
  const count = written.rows.length;
  const said = `The score writes ${count} tempo instruction${count === 1 ? "" : "s"} in words`;
  if (written.realizable === 0) return `${said}; nothing is left to make play.`;
  return `${said}; ${written.realizable} of them ${written.realizable === 1 ? "is" : "are"} not played yet.`;
}
