// The emulated host's modal dialog runner. Like the notation program, it
// builds a plug-in's dialog from a template in the plug-in module's own
// resources and calls the plug-in's five-argument dialog procedure for every
// message, from WM_INITDIALOG on, until the plug-in ends the dialog.
//
// Every run has a time limit: a dialog that nobody ends (a step of a script
// that went astray, a message box left unanswered) is ended by the host, and
// the run is marked as timed out, so that a test fails instead of hanging.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/host_interface.h"

// How long one modal dialog may stay up before the host ends it.
constexpr UINT DIALOG_TIME_LIMIT_MS = 30000;

// Changes the limit for the runs that begin after the call; 0 means none, for
// a person at the keyboard who takes as long as they like (the demo's
// --interactive). ResetDialogRuns() does not change it.
void SetDialogTimeLimit(UINT milliseconds);

// What DialogBoxParamA gives when the plug-in ended the dialog, and when the
// host ended it at the time limit.
constexpr INT_PTR DIALOG_ENDED_BY_PLUGIN = 1;
constexpr INT_PTR DIALOG_ENDED_AT_TIME_LIMIT = 2;

// The module whose resources hold the dialogs' templates: the loaded plug-in
// (LoadPlugin sets it); null when none is loaded.
void SetDialogResourceModule(HMODULE module);
HMODULE DialogResourceModule();

struct DialogRun {
    std::uint32_t resourceId = 0;
    HWND dialog = nullptr;       // null when the dialog never came up
    INT_PTR result = 0;          // DialogBoxParamA's; -1 when no dialog was built
    bool endedByPlugin = false;  // through HostEndDialog
    bool timedOut = false;       // ended by the host at the time limit
    // The dialog's window still existed when the run returned to the plug-in.
    bool windowLeftUp = false;
};

// Runs template `resourceId` of the resource module modally with `procedure`,
// under `parent`; `parameter` goes to the procedure with WM_INITDIALOG.
INT_PTR RunPluginDialog(std::uint32_t resourceId, HostDialogProc procedure, HWND parent,
                        std::uint32_t parameter);

// True for a dialog that the runner built and that has not been destroyed.
bool IsPluginDialog(HWND dialog);

// Ends a running dialog on the plug-in's behalf.
void EndPluginDialog(HWND dialog);

// Every run since the last reset, in the order they began.
const std::vector<DialogRun>& DialogRuns();

// Runs that failed: a template that could not be built, a dialog that hit
// the time limit, a window still there when the run returned. Each one must
// fail the test that caused it.
std::vector<std::string> DialogRunProblems();

void ResetDialogRuns();

// Ways for the host's dialog operations to misbehave, for the reliability
// tests. All off after ResetDialogRuns().
struct DialogOperationFaults {
    // Or'ed into every answer of HostGetDialogItemValue: the plug-in reads
    // only the low 16 bits.
    std::int32_t itemValueHighBits = 0;
};
DialogOperationFaults& dialogOperationFaults();
