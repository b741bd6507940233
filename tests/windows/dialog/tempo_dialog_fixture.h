// The real module in the emulated host, with the tempo dialog driven by the
// scripted user. Every test starts as a first run of the host (no stored
// settings) over a fresh document, and fails on anything that went wrong out
// of sight: a fault inside the module, a call that breaks the host interface,
// a dialog that could not be built or hit its time limit, a step that a person
// could not have done, a message box that nobody expected or that never came.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/selection_region.h"
#include "host/user/dialog_user.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "host/windows/message_boxes.h"
#include "host/user/tempo_dialog_user.h"
#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

// The settings record as the module's defaults fill it, regionHasTempo 0.
TempoSettings DefaultSettings();

inline void PrintTo(const ShownTempoSettings& shown, std::ostream* out)
{
    *out << Describe(shown);
}

// A message box as the module should show it.
struct ExpectedBox {
    std::string text;
    std::string caption;
    unsigned flags;
};

// The refusals of OK, each pinned here once for the dialog's tests.
extern const ExpectedBox START_OUT_OF_RANGE;
extern const ExpectedBox STOP_OUT_OF_RANGE;
extern const ExpectedBox SAME_TEMPO;

// Each message box shown since the last reset matches its row, in order: the
// text, caption and flags the module passed, the window that really appeared
// with them, and the dialog as the owner of both.
void ExpectMessageBoxes(const std::vector<ExpectedBox>& expected, HWND dialog);

class TempoDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends this run of the host, if it has not ended yet, and starts another
    // with `stored` in the registry, so that the module loads it at Init.
    void RestartWithStoredSettings(const TempoSettings& stored);

    // Ends this run of the host, as the host does at exit, and gives the
    // settings record that the module stored in the registry.
    TempoSettings EndRunAndReadStoredSettings();

    // The command over `region`, with `script` as what the user does in the
    // dialog; the module's answer.
    int16_t Invoke(const SelectionRegion& region, DialogScript script);

    // The view the last dialog's script took under `label`; fails the test
    // when there is none.
    const DialogView& View(const std::string& label);

    EmulatedHost host;
};

// The one region most tests use: measures 1 to 4, to the end of measure 4.
SelectionRegion FourMeasures();
