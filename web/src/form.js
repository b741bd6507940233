// The form's choices: reading them, filling the measure lists, and showing a
// refusal at the field it is about, with the focus moved there.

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
  form.querySelector("#from-measure").value = "1";
  form.querySelector("#to-measure").value = String(measures.length);
}

// The choices as plain numbers; an empty or non-numeric number field gives
// NaN, which the rules refuse as out of range.
export function readChoices(form) {
  const value = (name) => form.elements[name].value;
  const number = (name) => (/^\s*-?\d+\s*$/.test(value(name)) ? Number(value(name)) : NaN);
  const checkedNote = (side) => {
    const on = form.querySelector(`input[name="${side}Note"]:checked`);
    return on ? Number(on.value) : 4;
  };
  const toEnd = form.elements.toEnd.checked;
  return {
    start: { noteValue: checkedNote("start"), dotted: form.elements.startDotted.checked, bpm: number("startBpm") },
    stop: { noteValue: checkedNote("stop"), dotted: form.elements.stopDotted.checked, bpm: number("stopBpm") },
    afterAction: Number(form.querySelector('input[name="after"]:checked')?.value ?? 2),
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
