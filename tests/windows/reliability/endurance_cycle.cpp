/*
 * Takes the real module through one whole life in an emulated host: load, session, a document, a
 * dialog ended with OK, another with Remove, Terminate and unload. RunCycle takes its snapshots
 * before the load and compares them with what is left at the end. Problems are collected as text
 * in the CycleOutcome, with leaks and lost records also counted, so one cycle can report several.
 * The sentinel records must be in the score before the first cycle; a cycle that gets past the
 * load puts them back as its last step.
 */
#include "tests/windows/reliability/endurance_cycle.h"

#include <cstring>

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"
#include "host/document/score_document.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/menu_block.h"
#include "host/windows/message_boxes.h"
#include "host/watch/watched_calls.h"

namespace {

// Random regions stay within measures 2 to 9. The sentinels depend on these bounds: they stand in
// measure 1 and in 12, beyond the two measures after the last region that SentinelMeasures leaves
// out.
constexpr std::int16_t FIRST_REGION_MEASURE = 2;
constexpr std::int16_t LAST_REGION_MEASURE = 9;

// Before every region, and well after any record that a ramp may put
// directly after its region. Their scale and reserved fields are not what
// the module writes, so that a record rewritten in place would show.
const PlacedTempoRecord SENTINELS[] = {
    {1, 0, {0, 111848, 7, 0x1234}},
    {1, 1, {2048, 5592, 1000, 0}},
    {12, 0, {0, 4026531, 1000, -1}},
    {12, 1, {4095, 27962, 3, 3}},
};

constexpr std::uint32_t INTERFACE_VERSION = 0x05000005;
constexpr std::size_t SETTINGS_RECORD_SIZE = 28;

// Answers every record outside measures 2 to 11, not only the sentinels, so a stray record there
// shows as a change too. Measures 10 and 11 are left out because a ramp may rightly put a record
// after its region.
Records SentinelMeasures()
{
    Records records;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        if (placed.measure < FIRST_REGION_MEASURE || placed.measure > LAST_REGION_MEASURE + 2)
            records.push_back(placed);
    return records;
}

// CheckMessageBoxes compares whole texts, so this must follow the module's wording exactly, with
// the singular for 1 alone.
std::string RemovedCountText(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " tempo data item was removed"
                                               : " tempo data items were removed");
}

// The tempo dialog's last run ended through the module, and only once.
void CheckLastRun(const char* what, std::size_t runsBefore, Problems* problems)
{
    const std::vector<DialogRun>& runs = DialogRuns();
    // The list of runs grows during a cycle, so `runsBefore` must be taken before the invocation.
    // Returning here also keeps back() from being called on an empty list when no dialog ran.
    if (runs.size() != runsBefore + 1) {
        problems->push_back(std::string(what) + ": " + std::to_string(runs.size() - runsBefore) +
                            " dialogs ran instead of one");
        return;
    }
    if (!runs.back().endedByPlugin)
        problems->push_back(std::string(what) + ": the module did not end its dialog");
}

void CheckMessageBoxes(std::size_t boxesBefore, const std::vector<std::string>& texts,
                       Problems* problems)
{
    const std::vector<MessageBoxRecord>& boxes = messageBoxUser().boxes;
    // The new boxes begin at index `boxesBefore`. Their number is settled first, so that the loop
    // below cannot read past the end.
    if (boxes.size() - boxesBefore != texts.size()) {
        problems->push_back("Remove: " + std::to_string(boxes.size() - boxesBefore) +
                            " message boxes instead of " + std::to_string(texts.size()));
        return;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const MessageBoxRecord& box = boxes[boxesBefore + i];
        if (box.text != texts[i] || !box.appeared)
            problems->push_back("Remove: message box \"" + box.text + "\" instead of \"" +
                                texts[i] + "\"");
    }
}

void InvokeWithOk(EmulatedHost& host, const CycleChoices& choices, CycleOutcome* outcome)
{
    const std::size_t recordsBefore = CurrentDocument().TempoRecordCount();
    const std::size_t runsBefore = DialogRuns().size();
    ScriptNextDialog(EnterTempoSettings(choices.entries.start, choices.entries.stop,
                                        choices.entries.afterAction) +
                     DialogScript{PressOk()});
    if (host.plugin.invoke(host.window.frame, 0, &choices.region, 0) != 1)
        outcome->problems.push_back("OK: Invoke did not answer 1");
    CheckLastRun("OK", runsBefore, &outcome->problems);
    const std::size_t recordsAfter = CurrentDocument().TempoRecordCount();
    // The sentinels lie outside every region, so in a score that holds nothing else OK has no old
    // records to clear, and the growth in the count is what the ramp wrote.
    if (recordsAfter <= recordsBefore)
        outcome->problems.push_back("OK: the ramp wrote nothing");
    outcome->recordsWritten = recordsAfter - recordsBefore;
}

// Remove shows itself only over tempo data; it deletes exactly the records
// inside the region and says how many.
void InvokeWithRemove(EmulatedHost& host, const CycleChoices& choices, CycleOutcome* outcome)
{
    Problems& problems = outcome->problems;
    const Records inside = RecordsOf(choices.region, true);
    const Records outside = RecordsOf(choices.region, false);
    const std::size_t runsBefore = DialogRuns().size();
    const std::size_t boxesBefore = messageBoxUser().boxes.size();
    const bool removable = !inside.empty();
    // The answers are queued ahead of PressRemove because the message boxes are modal and open
    // while that press is still being handled: IDYES for the question, IDOK for the count. Remove
    // leaves the dialog open, so the script has to end it with Cancel.
    ScriptNextDialog(removable ? DialogScript{Look("before"), Answer(IDYES), Answer(IDOK),
                                              PressRemove(), Look("after"), PressCancel()}
                               : DialogScript{Look("before"), PressCancel()});
    if (host.plugin.invoke(host.window.frame, 0, &choices.region, 0) != 1)
        problems.push_back("Remove: Invoke did not answer 1");
    CheckLastRun("Remove", runsBefore, &problems);

    const DialogSession& session = LastDialogSession();
    const DialogView* before = session.View("before");
    if (!before || before->IsVisible(IDC_REMOVE) != removable)
        problems.push_back(std::string("Remove: the button was ") +
                           (removable ? "hidden over tempo data" : "shown over none"));
    if (removable) {
        const DialogView* after = session.View("after");
        if (!after || after->IsVisible(IDC_REMOVE))
            problems.push_back("Remove: the button stayed after the removal");
        CheckMessageBoxes(boxesBefore,
                          {"Remove all tempo data within the selected region?",
                           RemovedCountText(inside.size())},
                          &problems);
    }
    if (!RecordsOf(choices.region, true).empty())
        problems.push_back("Remove: records are left inside the region");
    if (!SameRecords(RecordsOf(choices.region, false), outside)) {
        problems.push_back("Remove: records outside the region changed");
        ++outcome->recordsLost;
    }
    // The number that stood inside beforehand; any record that survived the removal is reported
    // separately above.
    outcome->recordsRemoved = inside.size();
}

// The module is gone from the process; what it published and hooked must be
// gone with it.
void Leak(CycleOutcome* outcome, const std::string& problem)
{
    outcome->problems.push_back(problem);
    ++outcome->leaks;
}

void CheckNothingLeftBehind(const CycleChoices& choices, CycleOutcome* outcome)
{
    const std::string blockName = PublishedBlockName(choices.hostNumber);
    if (ReadPublishedBlock(blockName).exists)
        Leak(outcome, "the block " + blockName + " still opens by name");
    // Windows refuses to unhook a handle that is already unhooked, so success here proves a leak,
    // and also removes the hook before the next cycle. An installation that answered null left
    // nothing to unhook.
    for (const WatchedCall& install : WatchedCallsTo("SetWindowsHookExA")) {
        if (install.result &&
            UnhookWindowsHookEx(watch::FromWord<HHOOK>(install.result)))
            Leak(outcome, "a second unhook of the module's hook succeeded: it was still "
                          "installed");
    }
}

BOOL CALLBACK CountWindow(HWND, LPARAM parameter)
{
    ++*reinterpret_cast<std::size_t*>(parameter);
    return TRUE;
}

// EnumChildWindows visits every descendant, not only the children.
BOOL CALLBACK CountWindowAndDescendants(HWND window, LPARAM parameter)
{
    CountWindow(window, parameter);
    // Passes CountWindow, not this function, since a recursive call would count deeper windows
    // again. A frame with a client that holds one document gives 1 + 2 = 3; recursion would give
    // 4.
    EnumChildWindows(window, CountWindow, parameter);
    return TRUE;
}

}  // namespace

std::size_t CountThreadWindows()
{
    std::size_t count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindowAndDescendants, reinterpret_cast<LPARAM>(&count));
    return count;
}

CycleChoices RandomCycleChoices(SeededRandom& random)
{
    CycleChoices choices;
    choices.hostNumber = static_cast<std::int32_t>(random.Between(-1000, 1000000));
    choices.maximised = random.Percent(25);
    const auto startMeasure =
        static_cast<std::int16_t>(random.Between(FIRST_REGION_MEASURE, LAST_REGION_MEASURE));
    const auto endMeasure =
        static_cast<std::int16_t>(random.Between(startMeasure, LAST_REGION_MEASURE));
    const std::int32_t last = DEFAULT_MEASURE_DURATION - 1;
    const auto startPosition =
        static_cast<std::int32_t>(random.Percent(50) ? 0 : random.Between(0, last));
    std::int32_t endPosition = END_OF_MEASURE;
    // The end must not precede the start. From measure 4, position 1000, an end in measure 4 is
    // drawn from 1000 up, but one in measure 5 from 0 up. Otherwise the region runs to the end of
    // its last measure.
    if (random.Percent(50))
        endPosition = static_cast<std::int32_t>(
            random.Between(endMeasure == startMeasure ? startPosition : 0, last));
    choices.region = MakeSelectionRegion(startMeasure, startPosition, endMeasure, endPosition);
    choices.entries = RandomValidEntries(random);
    return choices;
}

void PlaceSentinelRecords()
{
    // Clearing first keeps the sentinels from doubling and drops what a failed cycle left in the
    // score.
    CurrentDocument().ClearTempoRecords();
    for (const PlacedTempoRecord& sentinel : SENTINELS)
        CurrentDocument().AddTempoRecord(sentinel.measure, sentinel.record);
}

CycleOutcome RunCycle(EmulatedHost& host, const CycleChoices& choices,
                      const CycleMeddling& meddling)
{
    CycleOutcome outcome;
    Problems& problems = outcome.problems;
    ForgetHostRecords();
    const Records sentinels = SentinelMeasures();
    const std::size_t windowsBefore = CountThreadWindows();

    // The only early return: nothing is loaded yet, so there is nothing to end. Later failures are
    // noted and the cycle goes on, so that Terminate and the unload still run.
    if (!LoadPlugin(&host, BuiltModulePath())) {
        problems.push_back("LoadLibrary failed");
        return outcome;
    }
    // The watch has to be in place before the session starts, or the calls made during Init would
    // be missing from the checks below.
    if (!WatchModuleRegistry(host.plugin.module) || !WatchModuleMenuHook(host.plugin.module))
        problems.push_back("the module's imports could not all be watched");

    const PluginSession session = StartPluginSession(&host, choices.hostNumber);
    if (session.versionAnswer != INTERFACE_VERSION || session.initAnswer != 1 ||
        session.enumerateAnswer != 1 || session.menuText != BuiltModuleMenuText())
        problems.push_back("Version, Init or Enumerate answered wrongly");
    if (meddling.afterInit)
        meddling.afterInit(host);

    HWND document = CreateDocumentWindow(&host.window, "Score", choices.maximised);
    if (!document)
        problems.push_back("the document window could not be created");
    const PublishedBlock block = ReadPublishedBlock(PublishedBlockName(choices.hostNumber));
    if (!block.exists || block.value != HOST_PLUGIN_COMMAND_ID)
        problems.push_back("the command's identifier was not published");

    InvokeWithOk(host, choices, &outcome);
    // Comes after OK, whose ramp supplies the records to remove; over an empty region the button
    // would stay hidden.
    InvokeWithRemove(host, choices, &outcome);
    // An MDI child is closed through its client window. It must be gone before the windows are
    // counted again, or it would count as a leak.
    if (document)
        SendMessageA(host.window.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(document), 0);

    if (EndPluginSession(&host) != ERROR_SUCCESS)
        problems.push_back("Terminate did not answer success");
    const std::vector<WatchedCall> writes = WatchedCallsTo("RegSetValueExA");
    if (writes.size() != 1 || writes[0].data.size() != SETTINGS_RECORD_SIZE)
        problems.push_back("Terminate did not write the 28 bytes once");

    // Runs after Terminate but before the module is unloaded, so the block and the hook must have
    // been released by Terminate itself.
    CheckNothingLeftBehind(choices, &outcome);
    outcome.balance = BalanceOf(WatchedCalls());
    for (const std::string& problem : outcome.balance.Problems())
        Leak(&outcome, problem);
    if (!UnloadPlugin(&host))
        Leak(&outcome, "the module is still loaded after FreeLibrary");
    outcome.faults = recordedFaults().size();
    for (const std::string& problem : ProblemsOutOfSight())
        problems.push_back(problem);
    if (!SameRecords(SentinelMeasures(), sentinels)) {
        problems.push_back("records outside every region changed");
        ++outcome.recordsLost;
    }

    outcome.threadWindows = CountThreadWindows();
    if (outcome.threadWindows != windowsBefore)
        Leak(&outcome, "the host's thread had " + std::to_string(windowsBefore) +
                           " windows before the cycle and " +
                           std::to_string(outcome.threadWindows) + " after it");

    // Runs after the last check, so nothing it does shows in this outcome, and before the
    // sentinels are put back, so changes it makes to the score do not reach the next cycle.
    if (meddling.afterChecks)
        meddling.afterChecks();
    PlaceSentinelRecords();
    return outcome;
}
