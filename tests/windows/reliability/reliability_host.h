// The emulated host as the reliability runs use it: one host process, its
// main window with the plug-in's command in the Plug-ins menu, and the module
// loaded and unloaded by the runs themselves, as many times as they like.
// Nothing is asserted here: every check gives back what it saw go wrong, as
// lines of text, so that a run can add them up, name the round they belong
// to, and so that the self-tests can show that each check does see what it
// is there for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/selection_region.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "tests/support/seeded_run.h"
#include "host/user/tempo_dialog_user.h"
#include "shell/host_interface.h"

// The command's text, as Enumerate describes it and the menu shows it.

using Problems = std::vector<std::string>;

// Everything that the emulated host noticed on its own since the last
// ForgetHostRecords(): faults inside the module, calls that broke the host
// interface, dialogs that could not be built, hit their time limit or left a
// window behind, steps that a person could not have done, and message boxes
// that nobody expected or that never came.
Problems ProblemsOutOfSight();

// The records of the current document inside the region, or outside it, by
// the module's rule: only the start and the end measure cut the positions,
// both inclusive.
using Records = std::vector<PlacedTempoRecord>;
Records RecordsOf(const SelectionRegion& region, bool inside);
// Byte for byte, and in the same measures and order.
bool SameRecords(const Records& a, const Records& b);

// Entries that the dialog accepts: a note value, dotted or not, and 20 to
// 600 beats per minute, the stop tempo of another speed than the start.
struct ValidEntries {
    TempoChoice start;
    TempoChoice stop;
    std::int16_t afterAction = 0;
};
ValidEntries RandomValidEntries(SeededRandom& random);

// The host tempo value as the module computes it, so that a test can tell
// which entries denote the same speed.
std::int32_t HostTempoOf(std::int16_t noteValue, std::int32_t bpm, bool dotted);

class ReliabilityTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    EmulatedHost host;
};
