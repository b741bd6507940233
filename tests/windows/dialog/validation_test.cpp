// OK checks both tempi before it stores anything: each must lie within 20 to
// 600 (bounds included, the start reported first), and the two must differ
// in speed, not only in the numbers shown. A refusal tells the user why,
// keeps the dialog open and stores nothing; for a range error the focus goes
// to the edit named, with all its text selected.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <cstring>

#include "dialog/dialog_ids.h"
#include "host/document/host_call_log.h"

namespace {

constexpr int FOCUS_STAYS_ON_OK = IDOK;

struct EntryCase {
    const char* name;
    TempoChoice start;
    TempoChoice stop;
    const ExpectedBox* refusal;  // the message shown; null when OK is accepted
    int focus;            // where a refusal leaves the keyboard focus
};

const EntryCase ENTRY_CASES[] = {
    {"start 19 and stop 700: only the start is reported", Tempo(NOTE_QUARTER, "19"),
     Tempo(NOTE_QUARTER, "700"), &START_OUT_OF_RANGE, IDC_START_TEMPO},
    {"start 601", Tempo(NOTE_QUARTER, "601"), Tempo(NOTE_QUARTER, "100"), &START_OUT_OF_RANGE,
     IDC_START_TEMPO},
    {"start 0", Tempo(NOTE_QUARTER, "0"), Tempo(NOTE_QUARTER, "100"), &START_OUT_OF_RANGE,
     IDC_START_TEMPO},
    {"start left empty", Tempo(NOTE_QUARTER, ""), Tempo(NOTE_QUARTER, "100"), &START_OUT_OF_RANGE,
     IDC_START_TEMPO},
    {"stop 19", Tempo(NOTE_QUARTER, "100"), Tempo(NOTE_QUARTER, "19"), &STOP_OUT_OF_RANGE,
     IDC_STOP_TEMPO},
    {"stop 601", Tempo(NOTE_QUARTER, "100"), Tempo(NOTE_QUARTER, "601"), &STOP_OUT_OF_RANGE,
     IDC_STOP_TEMPO},
    {"start 20 and stop 600: both bounds are inside", Tempo(NOTE_QUARTER, "20"),
     Tempo(NOTE_QUARTER, "600"), nullptr, 0},
    {"start 600 and stop 20", Tempo(NOTE_QUARTER, "600"), Tempo(NOTE_QUARTER, "20"), nullptr, 0},
    {"quarter 120 and 8th 240 are the same speed", Tempo(NOTE_QUARTER, "120"),
     Tempo(NOTE_8TH, "240"), &SAME_TEMPO, FOCUS_STAYS_ON_OK},
    {"dotted quarter 100 and 8th 300 are the same speed", Tempo(NOTE_QUARTER, "100", true),
     Tempo(NOTE_8TH, "300"), &SAME_TEMPO, FOCUS_STAYS_ON_OK},
    {"16th 600 and dotted half 50 are the same speed", Tempo(NOTE_16TH, "600"),
     Tempo(NOTE_HALF, "50", true), &SAME_TEMPO, FOCUS_STAYS_ON_OK},
    {"quarter 100 and half 100: equal numbers, different speeds", Tempo(NOTE_QUARTER, "100"),
     Tempo(NOTE_HALF, "100"), nullptr, 0},
    {"dotted and plain whole at 20", Tempo(NOTE_WHOLE, "20", true), Tempo(NOTE_WHOLE, "20"),
     nullptr, 0},
};

// What the dialog shows once the user has entered `c` and pressed OK: the
// ramp is tempo data inside the region, so Remove is offered.
ShownTempoSettings Stored(const EntryCase& c, int16_t afterAction)
{
    ShownTempoSettings shown;
    shown.startNoteValue = c.start.noteValue;
    shown.startDotted = c.start.dotted;
    shown.startTempo = c.start.bpm;
    shown.stopNoteValue = c.stop.noteValue;
    shown.stopDotted = c.stop.dotted;
    shown.stopTempo = c.stop.bpm;
    shown.afterAction = afterAction;
    shown.removeShown = true;
    return shown;
}

size_t RecordChanges()
{
    return CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD) + CountHostCalls(HOST_ORDINAL_DELETE_RECORD);
}

using ValidationTest = TempoDialogTest;

TEST_F(ValidationTest, OkAcceptsOrRefusesTheEntries)
{
    for (const EntryCase& c : ENTRY_CASES) {
        SCOPED_TRACE(c.name);
        CurrentDocument().Reset();
        ClearHostCallLog();
        ResetMessageBoxes();
        DialogScript script = DialogScript{Look("opened")} +
                              EnterTempoSettings(c.start, c.stop, AFTER_NONE);
        if (c.refusal)
            script.push_back(Answer(IDOK));
        script.push_back(PressOk());
        script.push_back(Look("after OK"));
        if (c.refusal)
            script.push_back(PressCancel());
        ASSERT_EQ(Invoke(FourMeasures(), script), 1);
        const ShownTempoSettings opened = ReadShownSettings(View("opened"));
        const DialogView& afterOk = View("after OK");
        const HWND dialog = LastDialogSession().dialog;

        if (!c.refusal) {
            EXPECT_FALSE(afterOk.open) << "OK did not end the dialog";
            ExpectMessageBoxes({}, dialog);
            EXPECT_GT(CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD), 0u) << "no ramp was written";
        } else {
            EXPECT_TRUE(afterOk.open) << "a refused OK ended the dialog";
            ExpectMessageBoxes({*c.refusal}, dialog);
            EXPECT_EQ(afterOk.focusedItem, c.focus);
            if (c.focus != FOCUS_STAYS_ON_OK) {
                const std::string text = afterOk.Text(c.focus);
                EXPECT_EQ(afterOk.selectionStart, 0u) << "not all of \"" << text << "\" selected";
                EXPECT_EQ(afterOk.selectionEnd, text.size()) << "not all of \"" << text << "\" selected";
            }
            EXPECT_EQ(RecordChanges(), 0u) << "a refused OK changed the score";
        }

        ResetMessageBoxes();
        ASSERT_EQ(Invoke(FourMeasures(), {Look("reopened"), PressCancel()}), 1);
        const ShownTempoSettings reopened = ReadShownSettings(View("reopened"));
        EXPECT_EQ(reopened, c.refusal ? opened : Stored(c, AFTER_NONE));
    }
}

TEST_F(ValidationTest, UntouchedDefaultsAreRefusedAsTheSameTempo)
{
    ASSERT_EQ(Invoke(FourMeasures(), {Answer(IDOK), PressOk(), Look("after OK"), PressCancel()}), 1);
    EXPECT_TRUE(View("after OK").open);
    ExpectMessageBoxes({SAME_TEMPO}, LastDialogSession().dialog);
}

// The whole record, hidden fields included, as the module stores it when the
// host exits: a refused OK leaves every field, and the Cancel that follows
// writes only the dialog's position.
TEST_F(ValidationTest, RefusedOkThenCancelStoresOnlyThePosition)
{
    const struct {
        const char* name;
        TempoChoice start;
        TempoChoice stop;
    } cases[] = {
        {"out of range", Tempo(NOTE_8TH, "700", true), Tempo(NOTE_HALF, "90", true)},
        {"the same speed", Tempo(NOTE_HALF, "60", true), Tempo(NOTE_QUARTER, "180")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWithStoredSettings(DefaultSettings());
        CurrentDocument().AddTempoRecord(2, 0, 111848);
        ASSERT_EQ(Invoke(FourMeasures(), EnterTempoSettings(c.start, c.stop, AFTER_NONE) +
                                             DialogScript{Answer(IDOK), PressOk(),
                                                          MoveDialogTo(321, 123), PressCancel()}),
                  1);
        TempoSettings expected = DefaultSettings();
        expected.regionHasTempo = 1;  // from the scan
        expected.dialogLeft = 321;
        expected.dialogTop = 123;
        const TempoSettings stored = EndRunAndReadStoredSettings();
        EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0)
            << "start " << stored.startNoteValue << "/" << stored.startModifier << "/"
            << stored.startTempo << ", stop " << stored.stopNoteValue << "/"
            << stored.stopModifier << "/" << stored.stopTempo << ", after "
            << stored.afterAction << ", at " << stored.dialogLeft << ", " << stored.dialogTop;
    }
}

}  // namespace
