#include "dialog/dialog_fields.h"

#include "dialog/dialog_context.h"
#include "dialog/dialog_controls.h"
#include "dialog/dialog_messages.h"
#include "shell/host_interface.h"

namespace {

// The up-down positions are not set: each takes its number from its edit.
void PrepareTempoEntry(HWND dialog, int32_t spin, int32_t edit)
{
    SetSpinRange(dialog, spin, TEMPO_MIN_BPM, TEMPO_MAX_BPM);
    LimitEditText(dialog, edit, TEMPO_TEXT_LIMIT);
}

// One tempo as the user entered it.
struct TempoEntry {
    int16_t noteValue;
    int16_t modifier;
    int16_t bpm;
};

bool IsTempoInRange(int16_t bpm)
{
    return bpm >= TEMPO_MIN_BPM && bpm <= TEMPO_MAX_BPM;
}

// Tells the user, then puts the caret into the edit with all of its text
// selected, ready to be typed over.
void RefuseTempo(HWND dialog, int16_t which, int32_t edit)
{
    ShowRangeError(dialog, which);
    HostSetDialogFocus(dialog, edit, HOST_INTERFACE_VERSION);
    SelectAllText(dialog, edit);
}

int16_t ReadModifier(HWND dialog, int32_t item, int32_t kind)
{
    return IsItemOn(dialog, item, kind) ? MODIFIER_DOTTED : MODIFIER_PLAIN;
}

int32_t HostTempoOf(const TempoEntry& entry)
{
    return NoteTempoToHostTempo(entry.noteValue, entry.bpm, entry.modifier);
}

void StoreEntries(int16_t afterAction, const TempoEntry& start, const TempoEntry& stop)
{
    TempoSettings* settings = activeSettings;
    settings->afterAction = afterAction;
    settings->startTempo = start.bpm;
    settings->stopTempo = stop.bpm;
    settings->startNoteValue = start.noteValue;
    settings->stopNoteValue = stop.noteValue;
    settings->startModifier = start.modifier;
    settings->stopModifier = stop.modifier;
}

}  // namespace

void LoadDialogControls(HWND dialog)
{
    const TempoSettings* settings = activeSettings;
    PrepareTempoEntry(dialog, IDC_START_SPIN, IDC_START_TEMPO);
    PrepareTempoEntry(dialog, IDC_STOP_SPIN, IDC_STOP_TEMPO);

    ShowRadioChoice(dialog, IDC_START_16TH, NOTE_VALUE_COUNT, settings->startNoteValue);
    SetItemState(dialog, IDC_START_DOTTED, START_DOTTED_KIND,
                 settings->startModifier == MODIFIER_DOTTED);
    SetItemNumber(dialog, IDC_START_TEMPO, settings->startTempo);

    ShowRadioChoice(dialog, IDC_STOP_16TH, NOTE_VALUE_COUNT, settings->stopNoteValue);
    SetItemState(dialog, IDC_STOP_DOTTED, STOP_DOTTED_KIND,
                 settings->stopModifier == MODIFIER_DOTTED);
    SetItemNumber(dialog, IDC_STOP_TEMPO, settings->stopTempo);

    ShowRadioChoice(dialog, IDC_AFTER_NONE, AFTER_ACTION_COUNT, settings->afterAction);
    UpdateRemoveButton(dialog);
}

// When both tempi are out of range only the start tempo is reported. Tempi
// are compared by their host values: entries that denote the same speed, such
// as quarter = 120 and 8th = 240, count as the same tempo.
int16_t ValidateAndStoreDialog(HWND dialog)
{
    TempoEntry start;
    TempoEntry stop;
    start.bpm = ReadItemNumber(dialog, IDC_START_TEMPO);
    stop.bpm = ReadItemNumber(dialog, IDC_STOP_TEMPO);
    if (!IsTempoInRange(start.bpm)) {
        RefuseTempo(dialog, RANGE_ERROR_START, IDC_START_TEMPO);
        return 0;
    }
    if (!IsTempoInRange(stop.bpm)) {
        RefuseTempo(dialog, RANGE_ERROR_STOP, IDC_STOP_TEMPO);
        return 0;
    }

    start.noteValue = ReadRadioChoice(dialog, IDC_START_16TH, NOTE_VALUE_COUNT);
    start.modifier = ReadModifier(dialog, IDC_START_DOTTED, START_DOTTED_KIND);
    stop.noteValue = ReadRadioChoice(dialog, IDC_STOP_16TH, NOTE_VALUE_COUNT);
    stop.modifier = ReadModifier(dialog, IDC_STOP_DOTTED, STOP_DOTTED_KIND);
    if (HostTempoOf(start) == HostTempoOf(stop)) {
        ShowSameTempoError(dialog);
        return 0;
    }

    StoreEntries(ReadRadioChoice(dialog, IDC_AFTER_NONE, AFTER_ACTION_COUNT), start, stop);
    return 1;
}

// Remove is offered only while the region holds tempo data.
void UpdateRemoveButton(HWND dialog)
{
    ShowDialogItem(dialog, IDC_REMOVE, activeSettings->regionHasTempo);
}
