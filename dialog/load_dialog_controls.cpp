/*
 * Fills the dialog from activeSettings: first the limits of both tempo entries, then the start,
 * stop and after-action values, and last the Remove button.
 */
#include "dialog/control_actions.h"
#include "dialog/dialog_context.h"
#include "dialog/dialog_fields.h"
#include "dialog/dialog_ids.h"
#include "dialog/item_values.h"

namespace {

// The up-down positions are not set: each takes its number from its edit.
void PrepareTempoEntry(HWND dialog, int32_t spin, int32_t edit)
{
    // The range binds the arrows only; a typed number outside it is caught by
    // ValidateAndStoreDialog on OK.
    SetSpinRange(dialog, spin, TEMPO_MIN_BPM, TEMPO_MAX_BPM);
    LimitEditText(dialog, edit, TEMPO_TEXT_LIMIT);
}

}  // namespace

void LoadDialogControls(HWND dialog)
{
    const TempoSettings* settings = activeSettings;
    PrepareTempoEntry(dialog, IDC_START_SPIN, IDC_START_TEMPO);
    PrepareTempoEntry(dialog, IDC_STOP_SPIN, IDC_STOP_TEMPO);

    // A stored note value of 2 turns on IDC_START_16TH + 2, the quarter button.
    ShowRadioChoice(dialog, IDC_START_16TH, NOTE_VALUE_COUNT, settings->startNoteValue);
    // Any modifier other than MODIFIER_DOTTED leaves the box clear.
    SetItemState(dialog, IDC_START_DOTTED, START_DOTTED_KIND,
                 settings->startModifier == MODIFIER_DOTTED);
    SetItemNumber(dialog, IDC_START_TEMPO, settings->startTempo);

    ShowRadioChoice(dialog, IDC_STOP_16TH, NOTE_VALUE_COUNT, settings->stopNoteValue);
    SetItemState(dialog, IDC_STOP_DOTTED, STOP_DOTTED_KIND,
                 settings->stopModifier == MODIFIER_DOTTED);
    SetItemNumber(dialog, IDC_STOP_TEMPO, settings->stopTempo);

    ShowRadioChoice(dialog, IDC_AFTER_NONE, AFTER_ACTION_COUNT, settings->afterAction);
    // Depends on regionHasTempo, which must therefore be set before the controls are loaded.
    UpdateRemoveButton(dialog);
}
