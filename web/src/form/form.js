// The form's choices: reading them, filling the measure lists, and showing a
// refusal at the field it is about, with the focus moved there.
import { SHAPE_WORDS, shapePicture } from "./shapes.js";

// Each field a refusal can name, and the control that shows it.
export const FIELD_CONTROLS = {
  start: "start-bpm",
  stop: "stop-bpm",
  fromMeasure: "from-measure",
  fromBeat: "from-beat",
  toMeasure: "to-measure",
  toBeat: "to-beat",
};

// notes: [{ value, label }] in the dialog's order. Builds the radio buttons
// of the start and stop beat notes.
export function addNoteButtons(doc, form, notes, checkedValue) {
  for (const side of ["start", "stop"]) {
    const group = form.querySelector(`#${side} .notes`);
    group.replaceChildren();
    for (const note of notes) {
      const label = doc.createElement("label");
      const input = doc.createElement("input");
      input.type = "radio";
      input.name = `${side}Note`;
      input.value = String(note.value);
      input.checked = note.value === checkedValue;
      label.append(input, ` ${note.label}`);
      group.append(label);
    }
  }
}

// names: the dialog's after-actions in the engine's order; the one numbered
// `checkedValue` is checked. Builds their radio buttons.
export function addAfterButtons(doc, form, names, checkedValue) {
  const group = form.querySelector("#after .afters");
  group.replaceChildren(
    ...names.map((name, value) => {
      const label = doc.createElement("label");
      const input = doc.createElement("input");
      input.type = "radio";
      input.name = "after";
      input.value = String(value);
      input.checked = value === checkedValue;
      label.append(input, ` ${name}`);
      return label;
    }),
  );
}

// The tempo fields take the dialog's range.
export function setTempoRange(form, { min, max }) {
  for (const id of ["start-bpm", "stop-bpm"]) {
    const input = form.querySelector(`#${id}`);
    input.min = String(min);
    input.max = String(max);
  }
}

// names: the ramp's shapes in the engine's order, whose first is the
// plug-in's straight line, the one checked; curveOf(name): the engine's
// values along the shape, for its picture. Builds a radio button per shape,
// labelled by its name beside its picture, its words as its description.
export function addShapeButtons(doc, form, names, curveOf) {
  const group = form.querySelector("#shape .shapes");
  group.replaceChildren(
    ...names.map((name, i) => {
      const option = doc.createElement("div");
      option.className = "shape-option";
      const label = doc.createElement("label");
      const input = doc.createElement("input");
      input.type = "radio";
      input.name = "shape";
      input.value = name;
      input.checked = i === 0;
      label.append(input, " ");
      option.append(label);
      // A shape the engine has and the page has no words for yet is still
      // offered, by its name alone.
      label.append(shapePicture(doc, curveOf(name)), " ");
      if (SHAPE_WORDS[name]) {
        const words = doc.createElement("p");
        words.className = "shape-words";
        words.id = `shape-${name}-words`;
        words.textContent = SHAPE_WORDS[name];
        input.setAttribute("aria-describedby", words.id);
        option.append(words);
      }
      label.append(name);
      return option;
    }),
  );
}

// measures: [{ label }]; the region's lists offer each measure by its label.
export function fillMeasureLists(doc, form, measures) {
  for (const id of ["from-measure", "to-measure"]) {
    const select = form.querySelector(`#${id}`);
    select.replaceChildren(
      ...measures.map((measure, i) => {
        const option = doc.createElement("option");
        option.value = String(i + 1);
        option.textContent = measure.label;
        return option;
      }),
    );
  }
  // The first region offered is the score's first measures, as the demo
  // of the plug-in offers measures 1 to 4: a region over a whole long score
  // would preview tens of thousands of tempo changes before anyone chose it.
  form.querySelector("#from-measure").value = "1";
  form.querySelector("#to-measure").value = String(Math.min(measures.length, FIRST_REGION_MEASURES));
}

const FIRST_REGION_MEASURES = 4;

// The choices as plain numbers, decimals kept (beat 2.5 is a beat); an
// empty or non-numeric number field gives NaN, which the rules refuse.
export function readChoices(form) {
  const value = (name) => form.elements[name].value;
  const number = (name) => (/^\s*-?(\d+(\.\d*)?|\.\d+)\s*$/.test(value(name)) ? Number(value(name)) : NaN);
  const checkedNote = (side) => {
    const on = form.querySelector(`input[name="${side}Note"]:checked`);
    return on ? Number(on.value) : 4;
  };
  const toEnd = form.elements.toEnd.checked;
  return {
    start: { noteValue: checkedNote("start"), dotted: form.elements.startDotted.checked, bpm: number("startBpm") },
    stop: { noteValue: checkedNote("stop"), dotted: form.elements.stopDotted.checked, bpm: number("stopBpm") },
    afterAction: Number(form.querySelector('input[name="after"]:checked')?.value ?? 2),
    // None checked leaves the adapter's own default, the straight line.
    shape: form.querySelector('input[name="shape"]:checked')?.value,
    from: { measure: Number(value("fromMeasure")), beat: number("fromBeat") },
    to: { measure: Number(value("toMeasure")), beat: toEnd ? null : number("toBeat") },
  };
}

export function clearErrors(form) {
  for (const node of form.querySelectorAll(".error")) {
    node.hidden = true;
    node.textContent = "";
  }
  for (const node of form.querySelectorAll("[aria-invalid]")) node.removeAttribute("aria-invalid");
}

// refusal: { field, message }. The message goes beside the field's control,
// which gets the focus and, for a number, has its text selected, as the
// dialog does. A refusal about no one field shows under the form.
export function showRefusal(form, refusal) {
  clearErrors(form);
  const id = FIELD_CONTROLS[refusal.field];
  const control = id ? form.querySelector(`#${id}`) : null;
  const place = control ? form.querySelector(`#${id}-error`) : form.querySelector("#form-error");
  place.textContent = refusal.message;
  place.hidden = false;
  place.setAttribute("role", "alert");
  if (control) {
    control.setAttribute("aria-invalid", "true");
    control.focus();
    if (typeof control.select === "function") control.select();
  } else {
    place.focus();
  }
}

// The choices a visit leaves for the next: the tempi, the shape, the action
// after and the sound of "listen", as the plug-in keeps its settings. The
// region is the score's own and is not kept.
const STORED_CHOICES = "ostrel-tempo.choices";
const KEPT_FIELDS = ["startBpm", "startDotted", "stopBpm", "stopDotted", "listenSound"];
const KEPT_GROUPS = ["startNote", "stopNote", "shape", "after"];

export function keptChoices(form) {
  const kept = {};
  for (const name of KEPT_FIELDS) {
    const control = form.elements[name];
    if (control) kept[name] = control.type === "checkbox" ? control.checked : control.value;
  }
  for (const name of KEPT_GROUPS) {
    const on = form.querySelector(`input[name="${name}"]:checked`);
    if (on) kept[name] = on.value;
  }
  return kept;
}

// Puts kept choices back into the form; unknown or missing ones are left
// as the form shows them. Gives whether any was put back.
export function restoreChoices(form, kept) {
  if (!kept || typeof kept !== "object") return false;
  let restored = false;
  for (const name of KEPT_FIELDS) {
    const control = form.elements[name];
    if (!control || !(name in kept)) continue;
    if (control.type === "checkbox") control.checked = kept[name] === true;
    else control.value = String(kept[name]);
    restored = true;
  }
  for (const name of KEPT_GROUPS) {
    const button = form.querySelector(`input[name="${name}"][value="${CSS.escape(String(kept[name] ?? ""))}"]`);
    if (!button) continue;
    button.checked = true;
    restored = true;
  }
  return restored;
}

// localStorage may be missing or refuse (a private window, a file:// page
// in some browsers): the page then simply remembers nothing.
export function loadKept(storage) {
  try {
    const text = storage?.getItem(STORED_CHOICES);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

export function saveKept(storage, kept) {
  try {
    storage?.setItem(STORED_CHOICES, JSON.stringify(kept));
  } catch {
    // nothing kept
  }
}
