/*
 * Turns what the emulated host recorded during a run into lines of text, picks tempo records by
 * region, draws valid dialog entries, and puts the process into a known state around each test.
 * The recorders, the current document, the stored settings and the module call faults are shared
 * by the whole process, so SetUp clears them before a test. A run then drives the module and asks
 * for the problems afterwards. Records copied by RecordsOf before a step can be compared with
 * those after it through SameRecords.
 */
#include "tests/windows/reliability/reliability_host.h"

#include <cstdio>
#include <cstring>

#include "host/windows/dialog_runner.h"
#include "host/user/dialog_user.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "tests/support/rule_model.h"
#include "tests/support/selection_region.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/windows/message_boxes.h"
#include "host/registry_settings.h"
#include "host/watch/watched_calls.h"
#include "tempo/tempo_settings.h"


namespace {

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

Problems ProblemsOutOfSight()
{
    Problems problems;
    for (const FaultRecord& fault : recordedFaults())
        problems.push_back("a fault " + Hex(fault.code) + " at " +
                           Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(fault.address))));
    for (const std::string& violation : InterfaceViolations())
        problems.push_back("host interface: " + violation);
    for (const std::string& problem : DialogRunProblems())
        problems.push_back(problem);
    for (const std::string& problem : DialogUserProblems())
        problems.push_back("user: " + problem);
    // The user's prepared answers are used up as boxes come; one still waiting at the end belongs
    // to a box that did not appear.
    const MessageBoxUser& boxes = messageBoxUser();
    if (boxes.unexpected)
        problems.push_back(std::to_string(boxes.unexpected) + " message box(es) that no step expected");
    if (!boxes.answers.empty())
        problems.push_back(std::to_string(boxes.answers.size()) +
                           " expected message box(es) that never came");
    return problems;
}

namespace {

// For a region from measure 2, position 512, to measure 4, position 100: a record in measure 2 at
// 511 is outside, any in measure 3 is inside, and in measure 4 position 100 is inside and 101
// outside. In a region of one measure both cuts apply to it.
bool IsInside(const PlacedTempoRecord& placed, const SelectionRegion& region)
{
    if (placed.measure < region.startMeasure || placed.measure > region.endMeasure)
        return false;
    if (placed.measure == region.startMeasure && placed.record.position < region.startPosition)
        return false;
    if (placed.measure == region.endMeasure && placed.record.position > region.endPosition)
        return false;
    return true;
}

}  // namespace

// Calls with true and with false for the same region split the document in two: each record is in
// exactly one of the results, in the document's order.
Records RecordsOf(const SelectionRegion& region, bool inside)
{
    Records selected;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        if (IsInside(placed, region) == inside)
            selected.push_back(placed);
    return selected;
}

bool SameRecords(const Records& a, const Records& b)
{
    // Checked first, because the loop indexes both lists by the length of a.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].measure != b[i].measure ||
            std::memcmp(&a[i].record, &b[i].record, sizeof a[i].record) != 0)
            return false;
    }
    return true;
}

std::int32_t HostTempoOf(std::int16_t noteValue, std::int32_t bpm, bool dotted)
{
    return model::HostTempo(noteValue, static_cast<std::int16_t>(bpm),
                            dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN);
}

ValidEntries RandomValidEntries(SeededRandom& random)
{
    auto tempo = [&random] {
        TempoChoice choice;
        choice.noteValue = static_cast<std::int16_t>(random.Between(0, NOTE_VALUE_COUNT - 1));
        choice.dotted = random.Percent(30);
        choice.bpm = std::to_string(random.Between(TEMPO_MIN_BPM, TEMPO_MAX_BPM));
        return choice;
    };
    auto speed = [](const TempoChoice& choice) {
        return HostTempoOf(choice.noteValue, std::stoi(choice.bpm), choice.dotted);
    };
    ValidEntries entries;
    entries.start = tempo();
    // Only the stop tempo is drawn again. Speeds are compared and not fields, since different
    // entries can mean one speed, as a half note at 60 and a quarter note at 120.
    do
        entries.stop = tempo();
    while (speed(entries.stop) == speed(entries.start));
    entries.afterAction = static_cast<std::int16_t>(random.Between(0, AFTER_ACTION_COUNT - 1));
    return entries;
}

void ReliabilityTest::SetUp()
{
    DeleteSettingsTree();
    ClearModuleCallFaults();
    CurrentDocument().Reset();
    ASSERT_TRUE(StartEmulatedHost(&host, MenuBarWithCommand(BuiltModuleMenuText())));
    // Comes after the start, so that a test begins with no records from starting the host.
    ForgetHostRecords();
}

void ReliabilityTest::TearDown()
{
    // Cleared before the host stops, so that a forced answer left by a test does not reach the
    // calls made while stopping.
    ClearModuleCallFaults();
    StopEmulatedHost(&host);
    DeleteSettingsTree();
}
