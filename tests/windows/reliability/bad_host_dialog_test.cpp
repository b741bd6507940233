// A host that answers oddly, as far as only the real module in its dialog
// shows it: what the user sees (the Remove button, the count it reports),
// how the dialog ends, and what the score holds afterwards. The engine's own
// answers to each fault are the native tests' (bad_host_input_test.cpp);
// here each row says what the user and the score get from them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"
#include "host/document/score_document.h"
#include "host/host_lifecycle.h"
#include "host/windows/message_boxes.h"
#include "tests/windows/reliability/reliability_host.h"

namespace {

// Measures 2 and 3 whole; three records inside, two outside.
const SelectionRegion REGION = MakeSelectionRegion(2, 0, 3, END_OF_MEASURE);

void PlaceRecords()
{
    ScoreDocument& document = CurrentDocument();
    document.Reset();
    document.AddTempoRecord(1, 100, 111848);
    document.AddTempoRecord(2, 0, 111848);
    document.AddTempoRecord(2, 2048, 167772);
    document.AddTempoRecord(3, 4095, 223696);
    document.AddTempoRecord(5, 0, 55924);
}

std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const MessageBoxRecord& box : messageBoxUser().boxes)
        texts.push_back(box.text);
    return texts;
}

DialogScript ValidOk()
{
    return EnterTempoSettings(TempoChoice{NOTE_QUARTER, false, "60"},
                              TempoChoice{NOTE_QUARTER, false, "120"}, AFTER_NONE) +
           DialogScript{PressOk()};
}

DialogScript ConfirmedRemove()
{
    return {Answer(IDYES), Answer(IDOK), PressRemove(), Look("after Remove"), PressCancel()};
}

// What the region holds afterwards: some of its records as they were, or
// the ramp's new ones.
enum class Inside { Kept, Written };
using Positions = std::vector<std::pair<std::int16_t, std::int32_t>>;
const Positions ALL_INSIDE = {{2, 0}, {2, 2048}, {3, 4095}};

Positions PositionsOf(const Records& records)
{
    Positions positions;
    for (const PlacedTempoRecord& placed : records)
        positions.push_back({placed.measure, placed.record.position});
    return positions;
}

// The records at `kept`, byte for byte as they stood in `before`.
Records Only(const Records& before, const Positions& kept)
{
    Records selected;
    for (const PlacedTempoRecord& placed : before)
        for (const auto& [measure, position] : kept)
            if (placed.measure == measure && placed.record.position == position)
                selected.push_back(placed);
    return selected;
}

struct BadHostCase {
    const char* what;
    std::function<void(DocumentFaults&)> fault;
    DialogScript script;
    bool removeShown;
    std::vector<std::string> boxes;
    Inside inside;
    Positions kept;  // for Inside::Kept
};

class BadHostDialogTest : public ReliabilityTest {
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
        ASSERT_EQ(StartPluginSession(&host, 5).initAnswer, 1);
    }
    void TearDown() override
    {
        EndPluginSession(&host);
        ReliabilityTest::TearDown();
    }
};

TEST_F(BadHostDialogTest, WhatTheUserAndTheScoreGetFromAHostThatAnswersOddly)
{
    const BadHostCase cases[] = {
        {"deletions that do nothing: Remove reports the three it asked to delete and hides "
         "itself, and the records stay",
         [](DocumentFaults& f) { f.deletionsDoNothing = true; }, ConfirmedRemove(), true,
         {"Remove all tempo data within the selected region?", "3 tempo data items were removed"},
         Inside::Kept, ALL_INSIDE},
        {"the first load of each measure fails: the scan finds nothing, so Remove is not "
         "offered",
         [](DocumentFaults& f) { f.failingLoads = {{2, 0, false}, {3, 0, false}}; },
         {PressCancel()}, false, {}, Inside::Kept, ALL_INSIDE},
        // The removal works down from a measure's last record; a load that
        // fails on the way ends the work on that measure, and only that one.
        {"the load of the contents of measure 2's last record fails: Remove is offered, "
         "leaves measure 2 as it is and clears measure 3",
         [](DocumentFaults& f) { f.failingLoads = {{2, 1, true}}; }, ConfirmedRemove(), true,
         {"Remove all tempo data within the selected region?", "1 tempo data item was removed"},
         Inside::Kept, {{2, 0}, {2, 2048}}},
        {"creations refused: OK clears the region, writes nothing and ends the dialog",
         [](DocumentFaults& f) { f.creationsRefused = true; }, ValidOk(), true, {},
         Inside::Kept, {}},
        {"loads answered with high bits set: read as the low 16 bits, and OK writes the ramp",
         [](DocumentFaults& f) { f.loadAnswerHighBits = 0x7FFF0000; }, ValidOk(), true, {},
         Inside::Written},
        {"every duration query answered differently: OK still writes inside the region only "
         "and ends the dialog",
         [](DocumentFaults& f) {
             auto queries = std::make_shared<int>(0);
             f.durationOf = [queries](std::int16_t, std::int32_t stored) {
                 return ++*queries % 2 ? stored : stored / 2;
             };
         },
         ValidOk(), true, {}, Inside::Written},
    };
    for (const BadHostCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceRecords();
        const Records outside = RecordsOf(REGION, false);
        const Records inside = RecordsOf(REGION, true);
        ForgetHostRecords();
        c.fault(CurrentDocument().faults);
        ScriptNextDialog(DialogScript{Look("opened")} + c.script);

        EXPECT_EQ(host.plugin.invoke(host.window.frame, 0, &REGION, 0), 1);

        const DialogView* opened = LastDialogSession().View("opened");
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->IsVisible(IDC_REMOVE), c.removeShown);
        if (const DialogView* after = LastDialogSession().View("after Remove"))
            EXPECT_FALSE(after->IsVisible(IDC_REMOVE));
        EXPECT_EQ(BoxTexts(), c.boxes);
        ASSERT_EQ(DialogRuns().size(), 1u);
        EXPECT_TRUE(DialogRuns()[0].endedByPlugin);
        EXPECT_TRUE(SameRecords(RecordsOf(REGION, false), outside)) << "outside the region";
        const Records now = RecordsOf(REGION, true);
        if (c.inside == Inside::Kept) {
            EXPECT_EQ(PositionsOf(now), c.kept);
            EXPECT_TRUE(SameRecords(now, Only(inside, c.kept)));
        } else {
            EXPECT_FALSE(now.empty());
            // The ramp's first value (a quarter at 60) is none of the old ones.
            for (const PlacedTempoRecord& old : inside)
                for (const PlacedTempoRecord& placed : now)
                    EXPECT_FALSE(SameRecords({placed}, {old}))
                        << "an old record stayed in measure " << old.measure;
        }
        EXPECT_EQ(ProblemsOutOfSight(), Problems{});
    }
}

// A host that cannot build the dialog answers -1 and never calls the
// procedure: the command still answers 1, the score and the settings are
// untouched, and the next invocation, with a host that can, runs normally.
TEST_F(BadHostDialogTest, ADialogThatTheHostCannotBuildChangesNothing)
{
    PlaceRecords();
    const Records before = CurrentDocument().AllTempoRecords();
    ForgetHostRecords();
    SetDialogResourceModule(nullptr);  // the host looks in its own resources

    EXPECT_EQ(host.plugin.invoke(host.window.frame, 0, &REGION, 0), 1);

    SetDialogResourceModule(host.plugin.module);
    ASSERT_EQ(DialogRuns().size(), 1u);
    EXPECT_EQ(DialogRuns()[0].result, -1);
    EXPECT_EQ(DialogRuns()[0].dialog, nullptr);
    EXPECT_TRUE(SameRecords(CurrentDocument().AllTempoRecords(), before));
    EXPECT_TRUE(messageBoxUser().boxes.empty());

    ForgetHostRecords();
    ScriptNextDialog(DialogScript{Look("opened"), PressCancel()});
    EXPECT_EQ(host.plugin.invoke(host.window.frame, 0, &REGION, 0), 1);
    const DialogView* opened = LastDialogSession().View("opened");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ReadShownSettings(*opened).startTempo, "100") << "the defaults, untouched";
    EXPECT_TRUE(opened->IsVisible(IDC_REMOVE));
    EXPECT_EQ(ProblemsOutOfSight(), Problems{});
}

}  // namespace
