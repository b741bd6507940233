// Each of the dialog's message boxes, in every wording it has: the exact
// text, caption and flags, shown as a real window owned by the dialog.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

namespace {

const ExpectedBox CONFIRM_REMOVE = {"Remove all tempo data within the selected region?",
                                    "Are you sure?", MB_YESNO | MB_ICONQUESTION};

ExpectedBox RemovedCount(const std::string& text)
{
    return {text, "Remove Information", MB_OK | MB_ICONINFORMATION};
}

// Records inside the region, measures 1 to 4.
void PutRecordsInside(int count)
{
    // Room for three records, so `count` must not exceed 3. The positions differ so that removal
    // is tried at the start of a measure and further in.
    const struct {
        int16_t measure;
        int32_t position;
    } inside[] = {{2, 0}, {3, 512}, {4, 4000}};
    for (int i = 0; i < count; ++i)
        CurrentDocument().AddTempoRecord(inside[i].measure, inside[i].position, 111848);
}

// Runs as a script step, after the dialog has opened with a record in the region. Remove then
// still asks its question but finds nothing, which is how the count of 0 is reached.
DialogStep LoseTheTempoData()
{
    return Do("the score loses its tempo data", [](HWND) { CurrentDocument().ClearTempoRecords(); });
}

// `boxes` lists the expected boxes in the order they appear; `script` leaves the dialog open, as
// the test adds the closing Cancel itself.
struct BoxCase {
    const char* name;
    int recordsInside;
    DialogScript script;
    std::vector<ExpectedBox> boxes;
};

using MessageBoxTest = TempoDialogTest;

TEST_F(MessageBoxTest, EveryBoxHasItsTextCaptionFlagsAndTheDialogAsOwner)
{
    // 19 and 601 lie one step outside the accepted 20 to 600. The same-tempo case enters nothing,
    // so OK meets the values the dialog opened with.
    const BoxCase cases[] = {
        {"start out of range", 0,
         EnterStartTempo(Tempo(NOTE_QUARTER, "19")) + DialogScript{Answer(IDOK), PressOk()},
         {START_OUT_OF_RANGE}},
        {"stop out of range", 0,
         EnterStopTempo(Tempo(NOTE_QUARTER, "601")) + DialogScript{Answer(IDOK), PressOk()},
         {STOP_OUT_OF_RANGE}},
        {"the same tempo", 0, {Answer(IDOK), PressOk()},
         {SAME_TEMPO}},
        {"one record removed", 1, {Answer(IDYES), Answer(IDOK), PressRemove()},
         {CONFIRM_REMOVE, RemovedCount("1 tempo data item was removed")}},
        {"three records removed", 3, {Answer(IDYES), Answer(IDOK), PressRemove()},
         {CONFIRM_REMOVE, RemovedCount("3 tempo data items were removed")}},
        {"no record removed", 1, {LoseTheTempoData(), Answer(IDYES), Answer(IDOK), PressRemove()},
         {CONFIRM_REMOVE, RemovedCount("0 tempo data items were removed")}},
        {"removal declined", 1, {Answer(IDNO), PressRemove()}, {CONFIRM_REMOVE}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, records left by an earlier case, such as the declined removal, could add
        // to the count a later box reports.
        CurrentDocument().Reset();
        PutRecordsInside(c.recordsInside);
        ResetMessageBoxes();
        ASSERT_EQ(Invoke(FourMeasures(), c.script + DialogScript{PressCancel()}), 1);
        ExpectMessageBoxes(c.boxes, LastDialogSession().dialog);
    }
}

}  // namespace
