// The command over a region answers 1 however the dialog ends, and runs
// exactly one dialog, template 20128, which the module itself ends.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"

namespace {

using InvokeTest = TempoDialogTest;

// In the Remove case both answers come before PressRemove, since the boxes open while that press
// is still being handled: IDYES meets the question, IDOK the count.
TEST_F(InvokeTest, AnswersOneAfterOkCancelAndRemoveThenCancel)
{
    const struct {
        const char* name;
        DialogScript script;
    } cases[] = {
        {"OK", EnterTempoSettings(Tempo(NOTE_QUARTER, "60"), Tempo(NOTE_QUARTER, "120"),
                                  AFTER_NONE) +
                   DialogScript{PressOk()}},
        {"Cancel", {PressCancel()}},
        {"Remove, then Cancel", {Answer(IDYES), Answer(IDOK), PressRemove(), PressCancel()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentDocument().AddTempoRecord(2, 0, 111848);
        // Clears the runs of the previous case, so that the size of 1 below counts this case
        // alone.
        ResetDialogRuns();
        EXPECT_EQ(Invoke(FourMeasures(), c.script), 1);
        // An assertion that stops the test, because the next line indexes the first run.
        ASSERT_EQ(DialogRuns().size(), 1u);
        const DialogRun& run = DialogRuns()[0];
        EXPECT_EQ(run.resourceId, static_cast<uint32_t>(IDD_TEMPO_DIALOG));
        EXPECT_TRUE(run.endedByPlugin);
        EXPECT_EQ(run.result, DIALOG_ENDED_BY_PLUGIN);
        // Equal counts show that the script ran to its end, four steps in the Remove case.
        EXPECT_EQ(LastDialogSession().stepsDone, c.script.size());
    }
}

}  // namespace
