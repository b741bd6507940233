// The scripted user's steps for the plug-in's tempo dialog, in the terms a
// person has in mind: "start at a dotted quarter = 60, stop at a half = 120,
// insert the stop tempo after the selection". Built on host/user/dialog_user.h.
#pragma once

#include <cstdint>
#include <string>

#include "host/user/dialog_user.h"
#include "tempo/tempo_settings.h"

// A tempo as the user enters it. `bpm` is the text typed into the edit, so
// that a test can also type what no valid tempo is ("19", "", "65636").
struct TempoChoice {
    std::int16_t noteValue = NOTE_QUARTER;
    bool dotted = false;
    std::string bpm;
};

// A tempo as the user types it: Tempo(NOTE_QUARTER, "60", true).
TempoChoice Tempo(std::int16_t noteValue, const std::string& bpm, bool dotted = false);

// Clicks the note value's radio button, ticks or unticks Dotted and types
// the number.
DialogScript EnterStartTempo(const TempoChoice& tempo);
DialogScript EnterStopTempo(const TempoChoice& tempo);
DialogStep ChooseAfterAction(std::int16_t afterAction);

// All of the above, start first.
DialogScript EnterTempoSettings(const TempoChoice& start, const TempoChoice& stop,
                                std::int16_t afterAction);

DialogStep PressRemove();

// What the dialog shows of the settings, read off its controls as a person
// reads them: the note value and after-action whose button is on (-1 when
// none is, -2 when more than one is), the boxes, the edits' texts.
struct ShownTempoSettings {
    int startNoteValue = -1;
    bool startDotted = false;
    std::string startTempo;
    int stopNoteValue = -1;
    bool stopDotted = false;
    std::string stopTempo;
    int afterAction = -1;
    bool removeShown = false;

    bool operator==(const ShownTempoSettings& other) const;
};

ShownTempoSettings ReadShownSettings(const DialogView& view);

// The settings as LoadDialogControls shows `settings`.
ShownTempoSettings ShownSettingsOf(const TempoSettings& settings);

// "start quarter. = 60, stop ..." for failure messages.
std::string Describe(const ShownTempoSettings& shown);
