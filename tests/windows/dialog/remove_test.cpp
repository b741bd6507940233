// Remove deletes the region's tempo data at once, after the user confirms,
// and hides itself whatever the count; the dialog stays open, and a later
// Cancel keeps the removal. It is offered only while the region holds tempo
// data.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <cstring>

#include "dialog/dialog_ids.h"

namespace {

struct Placed {
    int16_t measure;
    int32_t position;
    int32_t tempoValue;
};

// Around measures 1 to 4: records outside the region, then inside it.
const Placed OUTSIDE[] = {{0, 0, 44739}, {0, 3000, 55924}, {5, 0, 67108}, {7, 100, 89478}};
const Placed INSIDE[] = {{1, 0, 111848}, {2, 2048, 167772}, {4, 4095, 223696}};

void PutScore()
{
    CurrentDocument().Reset();
    for (const Placed& r : OUTSIDE)
        CurrentDocument().AddTempoRecord(r.measure, r.position, r.tempoValue);
    for (const Placed& r : INSIDE)
        CurrentDocument().AddTempoRecord(r.measure, r.position, r.tempoValue);
}

std::vector<Placed> ScoreRecords()
{
    std::vector<Placed> all;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        all.push_back({placed.measure, placed.record.position, placed.record.tempoValue});
    return all;
}

// By measure, then in the order the measure holds them, as the score lists them.
std::vector<Placed> OutsideOnly()
{
    return {std::begin(OUTSIDE), std::end(OUTSIDE)};
}

std::vector<Placed> Everything()
{
    return {{0, 0, 44739},   {0, 3000, 55924}, {1, 0, 111848}, {2, 2048, 167772},
            {4, 4095, 223696}, {5, 0, 67108},   {7, 100, 89478}};
}

bool operator==(const Placed& a, const Placed& b)
{
    return a.measure == b.measure && a.position == b.position && a.tempoValue == b.tempoValue;
}

void PrintTo(const Placed& p, std::ostream* out)
{
    *out << "(" << p.measure << ", " << p.position << ", " << p.tempoValue << ")";
}

using RemoveTest = TempoDialogTest;

TEST_F(RemoveTest, ConfirmedRemovalDeletesOnlyTheInsideRecordsAndHidesTheButton)
{
    PutScore();
    ASSERT_EQ(Invoke(FourMeasures(), {Look("opened"), Answer(IDYES), Answer(IDOK), PressRemove(),
                                      Look("after Remove"), PressCancel()}),
              1);
    EXPECT_TRUE(View("opened").IsVisible(IDC_REMOVE));
    const DialogView& after = View("after Remove");
    EXPECT_TRUE(after.open) << "Remove ended the dialog";
    EXPECT_FALSE(after.IsVisible(IDC_REMOVE));
    EXPECT_EQ(ScoreRecords(), OutsideOnly());
}

// The count does not decide: the region holds no tempo data after a removal.
TEST_F(RemoveTest, ButtonIsHiddenAfterARemovalOfNothing)
{
    PutScore();
    ASSERT_EQ(Invoke(FourMeasures(),
                     {Do("the score loses its tempo data",
                         [](HWND) { CurrentDocument().ClearTempoRecords(); }),
                      Answer(IDYES), Answer(IDOK), PressRemove(), Look("after Remove"),
                      PressCancel()}),
              1);
    EXPECT_TRUE(View("after Remove").open);
    EXPECT_FALSE(View("after Remove").IsVisible(IDC_REMOVE));
}

TEST_F(RemoveTest, AnsweringNoChangesNothing)
{
    PutScore();
    ASSERT_EQ(Invoke(FourMeasures(), {Look("opened"), Answer(IDNO), PressRemove(),
                                      Look("after No"), PressCancel()}),
              1);
    const DialogView& after = View("after No");
    EXPECT_TRUE(after.open);
    EXPECT_TRUE(after.IsVisible(IDC_REMOVE));
    EXPECT_EQ(ReadShownSettings(after), ReadShownSettings(View("opened")));
    EXPECT_EQ(ScoreRecords(), Everything());
}

// The whole stored record shows what a removal and a Cancel leave: the tempo
// fields as they were, regionHasTempo cleared, the position saved.
TEST_F(RemoveTest, RemoveThenCancelKeepsTheRemovalAndTheOldTempo)
{
    TempoSettings stored = DefaultSettings();
    stored.startNoteValue = NOTE_8TH;
    stored.startModifier = MODIFIER_DOTTED;
    stored.startTempo = 90;
    stored.stopNoteValue = NOTE_HALF;
    stored.stopTempo = 45;
    stored.afterAction = AFTER_NONE;
    RestartWithStoredSettings(stored);
    PutScore();
    ASSERT_EQ(Invoke(FourMeasures(),
                     EnterTempoSettings(Tempo(NOTE_WHOLE, "30"), Tempo(NOTE_16TH, "500", true),
                                        AFTER_INSERT_START_TEMPO) +
                         DialogScript{Answer(IDYES), Answer(IDOK), PressRemove(),
                                      MoveDialogTo(250, 150), PressCancel()}),
              1);
    EXPECT_EQ(ScoreRecords(), OutsideOnly());

    TempoSettings expected = stored;
    expected.regionHasTempo = 0;
    expected.dialogLeft = 250;
    expected.dialogTop = 150;
    const TempoSettings saved = EndRunAndReadStoredSettings();
    EXPECT_EQ(std::memcmp(&saved, &expected, sizeof saved), 0)
        << "start " << saved.startNoteValue << "/" << saved.startModifier << "/"
        << saved.startTempo << ", stop " << saved.stopNoteValue << "/" << saved.stopModifier
        << "/" << saved.stopTempo << ", after " << saved.afterAction << ", has tempo "
        << saved.regionHasTempo << ", at " << saved.dialogLeft << ", " << saved.dialogTop;
}

// Records just outside the region's ends do not count: in the start measure
// before the start position, in the end measure after the end position.
TEST_F(RemoveTest, ButtonIsOfferedOnlyWhileTheRegionHoldsTempoData)
{
    const SelectionRegion region = MakeSelectionRegion(2, 1000, 3, 2047);
    const struct {
        const char* name;
        std::vector<Placed> records;
        bool offered;
    } cases[] = {
        {"an empty score", {}, false},
        {"records only outside", {{1, 0, 1}, {2, 999, 1}, {3, 2048, 1}, {4, 0, 1}}, false},
        {"a record at the start position", {{2, 1000, 1}}, true},
        {"a record at the end position", {{3, 2047, 1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentDocument().Reset();
        for (const Placed& r : c.records)
            CurrentDocument().AddTempoRecord(r.measure, r.position, r.tempoValue);
        ASSERT_EQ(Invoke(region, {Look("opened"), PressCancel()}), 1);
        EXPECT_EQ(View("opened").IsVisible(IDC_REMOVE), c.offered);
    }
}

}  // namespace
