// The tempo dialog: the user edits the settings, runs the ramp or removes the
// region's tempo data.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

// The two constants that go with every HostRunModalDialog call: the host
// reads the first as "run modally" and the second as "no parameter for the
// dialog". The emulated host checks them.
constexpr uint32_t HOST_DIALOG_MODAL = 1;
constexpr uint32_t HOST_DIALOG_NO_PARAMETER = 0;

// Has the host run the modal dialog over `settings` and `region`; returns the
// host's result once the dialog has ended.
int32_t RunTempoDialog(HWND ownerWindow, TempoSettings* settings,
                       const SelectionRegion* region);

// The dialog procedure in the form the host's dialog runner calls it.
int32_t HOST_API TempoDialogProc(HostWindow dialog, uint32_t message, uint32_t wParam,
                                 uint32_t lParam, uint32_t extra);
