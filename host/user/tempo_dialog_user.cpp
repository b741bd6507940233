/*
 * Turns tempo choices into scripts of clicks and typing for the dialog, and checks the outcome by
 * comparing two snapshots of the same type. ReadShownSettings fills one snapshot from the live
 * controls and ShownSettingsOf fills the other from stored settings, so operator== can compare
 * them and Describe can print either. Radio buttons are addressed as the first button's id plus an
 * index, so the ids of a group must be consecutive and in index order.
 */
#include "host/user/tempo_dialog_user.h"

#include "dialog/dialog_ids.h"

namespace {

// Both codes are negative so that they can't be mistaken for a button index, which starts at 0.
constexpr int NONE_ON = -1;
constexpr int SEVERAL_ON = -2;

DialogScript EnterTempo(int firstNoteButton, int dottedBox, int edit, const TempoChoice& tempo)
{
    // The note value is added to the id without a range check, so an index past the group would
    // name some other control. Dotted is set explicitly either way, so the result doesn't depend
    // on how the box stood before.
    return {Click(firstNoteButton + tempo.noteValue), SetChecked(dottedBox, tempo.dotted),
            Type(edit, tempo.bpm)};
}

int ButtonOn(const DialogView& view, int firstButton, int count)
{
    int on = NONE_ON;
    for (int v = 0; v < count; ++v) {
        if (!view.IsChecked(firstButton + v))
            continue;
        // The first button found on stores its index, and a second one turns that into SEVERAL_ON,
        // which then stays. With buttons 1 and 3 on, the value goes -1, 1, -2.
        on = on == NONE_ON ? v : SEVERAL_ON;
    }
    return on;
}

int ChoiceShown(int stored, int count)
{
    // A stored value outside the group becomes what ButtonOn gives when no button is on. With a
    // count of 4, 3 stays 3, while 4 and -1 both become -1.
    return stored >= 0 && stored < count ? stored : NONE_ON;
}

std::string DescribeTempo(int noteValue, bool dotted, const std::string& bpm)
{
    // The range check comes before the array lookup because the value may be one of the negative
    // codes.
    std::string note = noteValue >= 0 && noteValue < NOTE_VALUE_COUNT
                           ? NOTE_VALUES[noteValue].name
                           : (noteValue == SEVERAL_ON ? "several" : "none");
    return note + (dotted ? " dotted" : "") + " = \"" + bpm + "\"";
}

}  // namespace

DialogScript EnterStartTempo(const TempoChoice& tempo)
{
    return EnterTempo(IDC_START_16TH, IDC_START_DOTTED, IDC_START_TEMPO, tempo);
}

DialogScript EnterStopTempo(const TempoChoice& tempo)
{
    return EnterTempo(IDC_STOP_16TH, IDC_STOP_DOTTED, IDC_STOP_TEMPO, tempo);
}

DialogStep ChooseAfterAction(std::int16_t afterAction)
{
    return Click(IDC_AFTER_NONE + afterAction);
}

DialogScript EnterTempoSettings(const TempoChoice& start, const TempoChoice& stop,
                                std::int16_t afterAction)
{
    return EnterStartTempo(start) + EnterStopTempo(stop) +
           DialogScript{ChooseAfterAction(afterAction)};
}

DialogStep PressRemove()
{
    return Click(IDC_REMOVE);
}

bool ShownTempoSettings::operator==(const ShownTempoSettings& other) const
{
    // The tempos are compared as text, so "060" and "60" differ. A field added to the struct must
    // be added here too, or a difference in it goes unnoticed.
    return startNoteValue == other.startNoteValue && startDotted == other.startDotted &&
           startTempo == other.startTempo && stopNoteValue == other.stopNoteValue &&
           stopDotted == other.stopDotted && stopTempo == other.stopTempo &&
           afterAction == other.afterAction && removeShown == other.removeShown;
}

ShownTempoSettings ReadShownSettings(const DialogView& view)
{
    ShownTempoSettings shown;
    shown.startNoteValue = ButtonOn(view, IDC_START_16TH, NOTE_VALUE_COUNT);
    shown.startDotted = view.IsChecked(IDC_START_DOTTED);
    shown.startTempo = view.Text(IDC_START_TEMPO);
    shown.stopNoteValue = ButtonOn(view, IDC_STOP_16TH, NOTE_VALUE_COUNT);
    shown.stopDotted = view.IsChecked(IDC_STOP_DOTTED);
    shown.stopTempo = view.Text(IDC_STOP_TEMPO);
    shown.afterAction = ButtonOn(view, IDC_AFTER_NONE, AFTER_ACTION_COUNT);
    shown.removeShown = view.IsVisible(IDC_REMOVE);
    return shown;
}

ShownTempoSettings ShownSettingsOf(const TempoSettings& settings)
{
    ShownTempoSettings shown;
    shown.startNoteValue = ChoiceShown(settings.startNoteValue, NOTE_VALUE_COUNT);
    shown.startDotted = settings.startModifier == MODIFIER_DOTTED;
    // The number is written in plain decimal because the edit's text must match it character for
    // character.
    shown.startTempo = std::to_string(settings.startTempo);
    shown.stopNoteValue = ChoiceShown(settings.stopNoteValue, NOTE_VALUE_COUNT);
    shown.stopDotted = settings.stopModifier == MODIFIER_DOTTED;
    shown.stopTempo = std::to_string(settings.stopTempo);
    shown.afterAction = ChoiceShown(settings.afterAction, AFTER_ACTION_COUNT);
    shown.removeShown = settings.regionHasTempo != 0;
    return shown;
}

std::string Describe(const ShownTempoSettings& shown)
{
    return "start " + DescribeTempo(shown.startNoteValue, shown.startDotted, shown.startTempo) +
           ", stop " + DescribeTempo(shown.stopNoteValue, shown.stopDotted, shown.stopTempo) +
           ", after-action " + std::to_string(shown.afterAction) +
           (shown.removeShown ? ", Remove shown" : ", Remove hidden");
}

TempoChoice Tempo(std::int16_t noteValue, const std::string& bpm, bool dotted)
{
    TempoChoice choice;
    choice.noteValue = noteValue;
    choice.dotted = dotted;
    choice.bpm = bpm;
    return choice;
}
