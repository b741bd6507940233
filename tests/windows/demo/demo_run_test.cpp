// The demo's run in the emulated host: what the options ask for reaches the
// real dialog, through the scripted user or a person, and the score then
// holds exactly what the ramp or the removal leaves.
#include "tests/windows/demo/demo_test_support.h"

#include <map>

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "tests/support/selection_region.h"
#include "host/windows/message_boxes.h"
#include "host/user/tempo_dialog_user.h"
#include "tempo/tempo_settings.h"
#include "tests/support/ramp_examples.h"

namespace {

// Runs the demo from its command line to the end and then reads back what it left. RunDemoCaught
// returns the status, the printed text and the dialog as filled in; the score, the message boxes
// and the host's calls are read from shared state, so those checks belong before the next run. A
// ramp's expected score joins the bundled tempi outside the region with the records from
// ExpectedRamp. In the interactive test a timer callback works the dialog while the run is still
// blocked in it. The last tests compare several runs with each other.
constexpr int32_t Q100 = 111848;
// Tempo values are ticks per millisecond in 16.16 fixed point, with 1024 ticks to a quarter: 80 *
// 1024 / 60000 * 65536 gives 89478, and 100 in place of 80 gives 111848.
constexpr int32_t Q80 = 89478;

// The tempo value is compared exactly, with no tolerance for rounding, so the expected ramp must
// round as the plug-in does.
bool SameRecord(const model::RampRecord& a, const model::RampRecord& b)
{
    return a.measure == b.measure && a.position == b.position && a.tempoValue == b.tempoValue;
}

// Gives text such as "(1, 0, 111848) (3, 0, 89478) " for failure messages: measure, position,
// tempo value.
std::string Describe(const std::vector<model::RampRecord>& records)
{
    std::string text;
    for (const model::RampRecord& r : records)
        text += "(" + std::to_string(r.measure) + ", " + std::to_string(r.position) + ", " +
                std::to_string(r.tempoValue) + ") ";
    return text;
}

// Copies the score's records into the model's type and keeps the host's order, so that
// ExpectDocument checks the order as well as the content.
std::vector<model::RampRecord> DocumentRecords()
{
    std::vector<model::RampRecord> all;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        all.push_back({placed.measure, placed.record.position, placed.record.tempoValue});
    return all;
}

// By measure: the records kept, in their order, then the ramp's.
std::vector<model::RampRecord> ExpectedDocument(const std::vector<model::RampRecord>& kept,
                                             const std::vector<model::RampRecord>& ramp)
{
    // The map puts the measures in ascending order whichever list they come from: a kept record at
    // measure 6 lands after a ramp over measures 1 to 4. Positions within a measure are not
    // sorted, so a kept record that shares a measure with the ramp has to lie before it.
    std::map<int16_t, std::vector<model::RampRecord>> byMeasure;
    for (const model::RampRecord& r : kept)
        byMeasure[r.measure].push_back(r);
    for (const model::RampRecord& r : ramp)
        byMeasure[r.measure].push_back(r);
    std::vector<model::RampRecord> all;
    for (const auto& entry : byMeasure)
        all.insert(all.end(), entry.second.begin(), entry.second.end());
    return all;
}

void ExpectDocument(const std::vector<model::RampRecord>& expected)
{
    const std::vector<model::RampRecord> actual = DocumentRecords();
    // The sizes are compared first because std::equal takes its length from the first range alone;
    // with fewer expected records it would read past their end.
    EXPECT_TRUE(actual.size() == expected.size() &&
                std::equal(actual.begin(), actual.end(), expected.begin(), SameRecord))
        << "the score holds " << Describe(actual) << "\nexpected " << Describe(expected);
}

// Handed to ExpectedRamp as a callback. It reads the score that is current when it is called, so
// the expected ramp is computed after the run.
int32_t DocumentDuration(int16_t measure)
{
    return CurrentDocument().MeasureDuration(measure);
}

// The tempi are text because they are compared with what the dialog's fields show. The last
// argument says whether the Remove button is offered, which depends on tempo data in the region.
ShownTempoSettings Shown(int start, bool startDotted, const char* startTempo, int stop,
                         bool stopDotted, const char* stopTempo, int afterAction,
                         bool removeShown)
{
    ShownTempoSettings shown;
    shown.startNoteValue = start;
    shown.startDotted = startDotted;
    shown.startTempo = startTempo;
    shown.stopNoteValue = stop;
    shown.stopDotted = stopDotted;
    shown.stopTempo = stopTempo;
    shown.afterAction = afterAction;
    shown.removeShown = removeShown;
    return shown;
}

struct RampRun {
    std::vector<std::string> arguments;
    ShownTempoSettings shown;      // the dialog as the user filled it in
    RampRequest request;           // what the ramp must be computed from
    SelectionRegion region;
    // Listed by hand in each row, as nothing here works out which bundled records the region
    // covers.
    std::vector<model::RampRecord> kept;  // the bundled tempi outside the region
};

using DemoRun = DemoTest;

TEST_F(DemoRun, EntersTheOptionsInTheDialogAndTheScoreGetsTheirRamp)
{
    // The bundled score has tempi at the start of measures 1, 3 and 6. The default region covers
    // the first two, so the first row keeps just the one at 6. The region 4:100 to 5:1000 covers
    // none, so that row keeps all three and expects no Remove button. The last row reaches the end
    // of the score and keeps nothing.
    const RampRun rows[] = {
        {{},
         Shown(NOTE_QUARTER, false, "60", NOTE_QUARTER, false, "120", AFTER_INSERT_STOP_TEMPO,
               true),
         {NOTE_QUARTER, false, 60, NOTE_QUARTER, false, 120, AFTER_INSERT_STOP_TEMPO},
         MakeSelectionRegion(1, 0, 4, END_OF_MEASURE),
         {{6, 0, Q100}}},
        {{"--from", "2:512", "--to", "5:2047", "--start", "dotted-8th=90", "--stop", "half=70",
          "--after", "start"},
         Shown(NOTE_8TH, true, "90", NOTE_HALF, false, "70", AFTER_INSERT_START_TEMPO, true),
         {NOTE_8TH, true, 90, NOTE_HALF, false, 70, AFTER_INSERT_START_TEMPO},
         MakeSelectionRegion(2, 512, 5, 2047),
         {{1, 0, Q100}, {6, 0, Q100}}},
        {{"--from", "3", "--to", "3:end", "--start", "half=40", "--stop", "16th=600", "--after",
          "none"},
         Shown(NOTE_HALF, false, "40", NOTE_16TH, false, "600", AFTER_NONE, true),
         {NOTE_HALF, false, 40, NOTE_16TH, false, 600, AFTER_NONE},
         MakeSelectionRegion(3, 0, 3, END_OF_MEASURE),
         {{1, 0, Q100}, {6, 0, Q100}}},
        {{"--from", "4:100", "--to", "5:1000", "--start", "whole=20", "--stop",
          "dotted-quarter=33"},
         Shown(NOTE_WHOLE, false, "20", NOTE_QUARTER, true, "33", AFTER_INSERT_STOP_TEMPO, false),
         {NOTE_WHOLE, false, 20, NOTE_QUARTER, true, 33, AFTER_INSERT_STOP_TEMPO},
         MakeSelectionRegion(4, 100, 5, 1000),
         {{1, 0, Q100}, {3, 0, Q80}, {6, 0, Q100}}},
        {{"--to", "6:end", "--start", "quarter=120", "--stop", "quarter=60"},
         Shown(NOTE_QUARTER, false, "120", NOTE_QUARTER, false, "60", AFTER_INSERT_STOP_TEMPO,
               true),
         {NOTE_QUARTER, false, 120, NOTE_QUARTER, false, 60, AFTER_INSERT_STOP_TEMPO},
         MakeSelectionRegion(1, 0, 6, END_OF_MEASURE),
         {}},
    };
    for (const RampRun& row : rows) {
        SCOPED_TRACE(Describe(row.shown));
        const DemoOutcome outcome = RunDemoCaught(row.arguments);
        EXPECT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The checks below read the dialog and the score that a run leaves behind, so they make no
        // sense if there was no run.
        ASSERT_TRUE(outcome.result.ran);
        EXPECT_EQ(ReadShownSettings(outcome.result.filledIn), row.shown);
        ExpectDocument(ExpectedDocument(row.kept,
                                        ExpectedRamp(row.request, row.region, DocumentDuration)));
    }
}

TEST_F(DemoRun, RunsOnSixMeasuresOf4_4ButTheThirdIn3_4)
{
    // The measures do not depend on the options; this run is here to get the score loaded.
    const DemoOutcome outcome = RunDemoCaught({"--from", "2", "--to", "2:end"});
    ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    // At 1024 ticks to a quarter, 3/4 gives 3072 and 4/4 gives 4096.
    for (int16_t measure = 1; measure <= 6; ++measure)
        EXPECT_EQ(DocumentDuration(measure), measure == 3 ? 3072 : 4096) << measure;
}

TEST_F(DemoRun, RemovePressesTheDialogsRemoveConfirmsItAndLeavesTheTempiOutsideTheRegion)
{
    const DemoOutcome outcome = RunDemoCaught({"--remove", "--from", "1", "--to", "3:end"});
    EXPECT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    EXPECT_TRUE(ReadShownSettings(outcome.result.filledIn).removeShown);
    const std::vector<MessageBoxRecord>& boxes = messageBoxUser().boxes;
    // An assertion, since the lines below index both boxes: first the question, then the report of
    // the result.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Remove all tempo data within the selected region?");
    EXPECT_EQ(boxes[0].pressed, IDYES);
    EXPECT_EQ(boxes[1].text, "2 tempo data items were removed");
    EXPECT_NE(outcome.out.find("\"2 tempo data items were removed\""), std::string::npos);
    // A removal must not write records; the tempi at measures 1 and 3 go and the one at 6 is left
    // as it was.
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD), 0u);
    ExpectDocument({{6, 0, Q100}});
}

// The plug-in itself refuses two tempi of the same speed; the demo shows its
// message, gives up with Cancel and fails.
TEST_F(DemoRun, FailsWithThePluginsMessageWhenTheDialogRefusesOk)
{
    // The speeds are equal although the numbers differ: 120 quarters of 1024 ticks and 240 eighths
    // of 512 ticks both make 122880 ticks a minute.
    const DemoOutcome outcome = RunDemoCaught({"--start", "quarter=120", "--stop", "8th=240"});
    EXPECT_EQ(outcome.status, DEMO_FAILED);
    EXPECT_NE(outcome.out.find("\"No Tempo Change\": \"Start tempo is the same as stop tempo.\""),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.err.find("the plug-in refused OK"), std::string::npos) << outcome.err;
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD), 0u);
    // A refused OK followed by Cancel leaves the three bundled records untouched.
    ExpectDocument({{1, 0, Q100}, {3, 0, Q80}, {6, 0, Q100}});
}

// --interactive: a person, not the script, works the dialog. Here the person
// is this test, acting from a timer inside the dialog's own modal loop: it
// first enters two tempi of the same speed and must answer the plug-in's
// message box itself, since nobody else does; then it enters a ramp and
// presses OK.
struct Person {
    // What the person waits for next: 0 the dialog, 1 the message box, 2 the box to be gone; 3
    // means finished.
    int stage = 0;
    bool hostWindowVisible = false;
    // Starts at a value other than the expected 0, so the test fails if the person never got to
    // read the real count.
    size_t scriptedSteps = 99;
    std::string boxText;
    // Found in stage 0 and used again in stage 2, while the same dialog is still open.
    HWND dialog = nullptr;
};
// Global because a timer callback gets no pointer to data of the caller's own; the test resets it
// before starting the timer.
Person person;

struct Search {
    bool (*wanted)(HWND);
    HWND found = nullptr;
};

// Returning TRUE keeps the enumeration going, so if several visible windows match, the last one is
// kept.
BOOL CALLBACK Collect(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    if (IsWindowVisible(window) && search->wanted(window))
        search->found = window;
    return TRUE;
}

HWND FindOnThread(bool (*wanted)(HWND))
{
    Search search{wanted};
    // Passing the address of a local is sound because EnumThreadWindows calls Collect before it
    // returns. The dialog's modal loop runs on this same thread, so its windows are among those
    // listed.
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsTempoDialog(HWND window)
{
    return IsPluginDialog(window);
}

bool IsMessageBoxWindow(HWND window)
{
    // The plug-in's dialog is ruled out first, so a control with this id inside it cannot make it
    // pass for a message box. The same control gives the box's text in stage 1 of PersonActs.
    return !IsPluginDialog(window) && GetDlgItem(window, 0xFFFF) != nullptr;
}

// Carries out the scripted user's steps directly on the dialog, with a session of its own to work
// on. A step that fails is reported, and the ones after it are still tried.
void Enter(HWND dialog, const DialogScript& steps)
{
    DialogSession scratch;
    for (const DialogStep& step : steps) {
        std::string problem;
        if (!step.act(scratch, dialog, &problem))
            ADD_FAILURE() << step.what << ": " << problem;
    }
}

void CALLBACK PersonActs(HWND, UINT, UINT_PTR timer, DWORD)
{
    // One stage at most is done per tick. When the awaited window is not there yet, the callback
    // returns with the stage unchanged and the next tick looks again.
    switch (person.stage) {
    case 0:
        person.dialog = FindOnThread(IsTempoDialog);
        if (!person.dialog)
            return;
        person.hostWindowVisible = IsWindowVisible(GetWindow(person.dialog, GW_OWNER)) != FALSE;
        // Read while the dialog is open and before the person enters anything; steps counted by
        // now would be the script's.
        person.scriptedSteps = LastDialogSession().stepCount;
        // Equal speeds on purpose: 100 quarters of 1024 ticks and 50 halves of 2048 both make
        // 102400 ticks a minute.
        Enter(person.dialog, EnterTempoSettings(TempoChoice{NOTE_QUARTER, false, "100"},
                                                TempoChoice{NOTE_HALF, false, "50"}, AFTER_NONE));
        // Posted, not sent: the click opens a modal message box, and a sent message would not
        // return until that box was closed. The stage would then still be 0 while further ticks
        // arrive.
        PostMessageA(GetDlgItem(person.dialog, IDOK), BM_CLICK, 0, 0);
        person.stage = 1;
        return;
    case 1: {
        HWND box = FindOnThread(IsMessageBoxWindow);
        if (!box)
            return;
        char text[256] = {};
        GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof text);
        person.boxText = text;
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        person.stage = 2;
        return;
    }
    case 2:
        // The click on the box was only posted, so the box may still be open at this tick; the new
        // tempi wait until it has gone.
        if (FindOnThread(IsMessageBoxWindow))
            return;
        Enter(person.dialog, EnterTempoSettings(TempoChoice{NOTE_HALF, false, "40"},
                                                TempoChoice{NOTE_HALF, false, "80"}, AFTER_NONE));
        PostMessageA(GetDlgItem(person.dialog, IDOK), BM_CLICK, 0, 0);
        person.stage = 3;
        // The work is done; without this the timer would go on firing with nothing left to do.
        KillTimer(nullptr, timer);
        return;
    }
}

TEST_F(DemoRun, InteractiveLeavesTheDialogAndItsMessagesToThePersonAndPicturesTheirLastOk)
{
    person = Person{};
    // A timer without a window delivers its ticks through this thread's message queue, so the
    // dialog's own modal loop dispatches them while RunDemoCaught is blocked.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, PersonActs);
    const DemoOutcome outcome = RunDemoCaught({"--interactive", "--from", "2", "--to", "4:2047"});
    // Needed when the person never reached the last stage; if the timer is already gone, the call
    // just fails and its result is ignored.
    KillTimer(nullptr, timer);

    EXPECT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    EXPECT_EQ(person.stage, 3) << "the person did not get through";
    EXPECT_TRUE(person.hostWindowVisible) << "the host's window is hidden";
    EXPECT_EQ(person.scriptedSteps, 0u) << "the scripted user worked the dialog";
    EXPECT_EQ(person.boxText, "Start tempo is the same as stop tempo.");
    ASSERT_EQ(messageBoxUser().boxes.size(), 1u);
    // The box is recorded all the same, but 0 stands where a scripted answer such as IDYES would
    // be.
    EXPECT_EQ(messageBoxUser().boxes[0].pressed, 0) << "the host answered the person's box";
    EXPECT_EQ(messageBoxUser().unexpected, 0);
    EXPECT_EQ(DialogUserProblems(), std::vector<std::string>{});
    EXPECT_EQ(DialogRunProblems(), std::vector<std::string>{});

    EXPECT_TRUE(outcome.result.pictureTaken);
    // These are the tempi of the second, accepted OK, not the refused pair entered before it.
    EXPECT_EQ(ReadShownSettings(outcome.result.filledIn),
              Shown(NOTE_HALF, false, "40", NOTE_HALF, false, "80", AFTER_NONE, true));
    // The command line names no tempo, and the default beat is a quarter, so a column in halves
    // can come only from what the person entered.
    EXPECT_NE(ParseTable(outcome.result.table).header.find(" half bpm"), std::string::npos)
        << "the table is not in the person's beat";
    const SelectionRegion region = MakeSelectionRegion(2, 0, 4, 2047);
    ExpectDocument(ExpectedDocument(
        {{1, 0, Q100}, {6, 0, Q100}},
        ExpectedRamp({NOTE_HALF, false, 40, NOTE_HALF, false, 80, AFTER_NONE}, region,
                     DocumentDuration)));
}

}  // namespace

namespace {

// The plug-in stores its settings when the host closes; the next run fills
// the dialog from them only when asked to, so that a run's picture shows
// what that run entered or the defaults, never the run before it.
TEST_F(DemoRun, StartsFromTheDefaultSettingsUnlessAskedToKeepTheStoredOnes)
{
    // A removal enters no tempi, so the dialog it leaves still shows the settings it opened with;
    // that makes it a probe for what was stored.
    const std::vector<std::string> remove = {"--remove", "--from", "1", "--to", "3"};
    const DemoOutcome first = RunDemoCaught(remove);
    ASSERT_EQ(first.status, DEMO_DONE) << first.err;
    const ShownTempoSettings defaults = ReadShownSettings(first.result.filledIn);

    const DemoOutcome stored =
        RunDemoCaught({"--start", "half=80", "--stop", "dotted-8th=40", "--after", "none"});
    ASSERT_EQ(stored.status, DEMO_DONE) << stored.err;

    struct Row {
        const char* name;
        bool keep;
        ShownTempoSettings shown;
    };
    // The order matters, because each run stores settings for the next. The first row reads those
    // of the ramp run above, the second ignores them and stores the defaults, and the third reads
    // these back.
    const Row rows[] = {
        {"--keep-settings", true, Shown(NOTE_HALF, false, "80", NOTE_8TH, true, "40", AFTER_NONE, true)},
        {"without it", false, defaults},
        // What the last run stored: that run started from the defaults.
        {"--keep-settings after a run without it", true, defaults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = remove;
        if (row.keep)
            arguments.push_back("--keep-settings");
        const DemoOutcome outcome = RunDemoCaught(arguments);
        ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        EXPECT_TRUE(ReadShownSettings(outcome.result.filledIn) == row.shown);
    }
    // If the two were equal, the rows would pass even with --keep-settings ignored.
    EXPECT_FALSE(defaults == rows[0].shown) << "the stored settings must differ from the defaults";
}

// --quiet leaves out the trace of the host's calls, and nothing else.
TEST_F(DemoRun, QuietLeavesOutTheHostCallTraceButNotTheResults)
{
    const DemoOutcome loud = RunDemoCaught({});
    const DemoOutcome quiet = RunDemoCaught({"--quiet"});
    ASSERT_EQ(loud.status, DEMO_DONE) << loud.err;
    ASSERT_EQ(quiet.status, DEMO_DONE) << quiet.err;
    EXPECT_NE(loud.out.find("FinaleExtensionInvoke(region) = "), std::string::npos);
    EXPECT_EQ(quiet.out.find("FinaleExtension"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("loaded "), std::string::npos) << quiet.out;
    // Both runs have the same options apart from --quiet and start from the bundled score, so
    // their tables must match to the letter.
    EXPECT_EQ(quiet.result.table, loud.result.table);
    EXPECT_NE(quiet.out.find(quiet.result.table), std::string::npos);
    EXPECT_NE(quiet.out.find("region: from measure 1"), std::string::npos);
}

}  // namespace
