// The dialog reopens where the user left it, when that corner lies on the
// primary screen (a corner exactly at its width or height counts); else it
// opens where the host creates it. OK and Cancel both save the corner.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

namespace {

// Compares all four edges rather than just the corner, so a dialog that reopens in the right place
// with another size fails too.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") to (" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

using PositionTest = TempoDialogTest;

TEST_F(PositionTest, ReopensAtTheSavedCornerOnlyWhenItIsOnTheScreen)
{
    // Read at run time, so that the boundary rows (width, width + 1, height, height + 1) fit
    // whatever screen the test runs on.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const struct {
        const char* name;
        int left;
        int top;
        // True when the dialog must reopen at (left, top), false when it must fall back to the
        // rectangle seen on the first run.
        bool moved;
    } cases[] = {
        {"a corner on the screen", 300, 200, true},
        {"left at the screen's width", width, 200, true},
        {"top at the screen's height", 300, height, true},
        {"the bottom-right corner of the screen", width, height, true},
        {"the top-left corner of the screen", 0, 0, true},
        {"left one beyond the width", width + 1, 200, false},
        {"top one beyond the height", 300, height + 1, false},
        {"a negative left", -50, 200, false},
        {"a negative top", 300, -1, false},
        {"left unset", DIALOG_POSITION_UNSET, 200, false},
    };

    // No position is stored yet, so this run shows where the host creates the dialog. Its Cancel
    // saves that corner, which does no harm because each case moves the dialog before closing it.
    ASSERT_EQ(Invoke(FourMeasures(), {Look("created"), PressCancel()}), 1);
    const RECT created = View("created").rect;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Invoke(FourMeasures(), {MoveDialogTo(c.left, c.top), Look("left"), PressCancel()}), 1);
        ASSERT_EQ(View("left").rect.left, c.left) << "the user could not move the dialog there";
        ASSERT_EQ(Invoke(FourMeasures(), {Look("reopened"), PressCancel()}), 1);
        const RECT reopened = View("reopened").rect;
        // Shifting the whole rectangle keeps its size: if the dialog was created at left 100, the
        // row with left 300 moves both the left and right edges by 200.
        RECT expected = created;
        if (c.moved)
            OffsetRect(&expected, c.left - created.left, c.top - created.top);
        EXPECT_TRUE(SameRect(reopened, expected))
            << "reopened at " << Describe(reopened) << ", expected " << Describe(expected);
    }
}

TEST_F(PositionTest, OkSavesTheCornerToo)
{
    // The two tempi differ in speed and lie within the range, so OK is accepted and ends the
    // dialog.
    ASSERT_EQ(Invoke(FourMeasures(), EnterTempoSettings(Tempo(NOTE_QUARTER, "60"),
                                                        Tempo(NOTE_QUARTER, "120"), AFTER_NONE) +
                                         DialogScript{MoveDialogTo(410, 220), PressOk()}),
              1);
    ASSERT_EQ(Invoke(FourMeasures(), {Look("reopened"), PressCancel()}), 1);
    EXPECT_EQ(View("reopened").rect.left, 410);
    EXPECT_EQ(View("reopened").rect.top, 220);
}

}  // namespace
