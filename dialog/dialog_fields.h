// Moving the settings record into the dialog's controls and back.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "dialog/dialog_ids.h"
#include "tempo/tempo_settings.h"

// Each radio set has one button per value of its choice set, in the order of
// the values, and the counts come from beside TempoSettings: a set whose
// buttons and values part ways stops the build instead of misreading a
// choice.
static_assert(IDC_START_LAST_NOTE - IDC_START_16TH + 1 == NOTE_VALUE_COUNT,
              "one start note button for each note value");
static_assert(IDC_STOP_LAST_NOTE - IDC_STOP_16TH + 1 == NOTE_VALUE_COUNT,
              "one stop note button for each note value");
static_assert(IDC_AFTER_LAST - IDC_AFTER_NONE + 1 == AFTER_ACTION_COUNT,
              "one after-selection button for each after-action");
static_assert(IDC_START_LAST_NOTE < IDC_START_DOTTED && IDC_STOP_LAST_NOTE < IDC_STOP_DOTTED,
              "the note buttons run up to the Dotted box, not into it");

// The most characters a tempo edit takes. The host hands the module only the
// low 16 bits of an edit's number, so an entry such as 65636 would come back
// as 100 and pass the range check. Four digits stay below 32768 (the edits
// take digits only), so every entry reaches the range check whole, and 601 to
// 9999 get its error as any tempo above 600 does; three would cut 1000 to 100.
constexpr int16_t TEMPO_TEXT_LIMIT = 4;

// Fills every control from activeSettings and shows or hides Remove.
void LoadDialogControls(HWND dialog);

// Checks the entries and, only when all of them pass, stores them into
// activeSettings. 1 when stored, 0 when refused (the user has been told why).
int16_t ValidateAndStoreDialog(HWND dialog);

// Remove is offered only while the region holds tempo data.
void UpdateRemoveButton(HWND dialog);
