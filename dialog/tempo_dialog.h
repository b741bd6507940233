// The tempo dialog: the user edits the settings, runs the ramp or removes the
// region's tempo data.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

// Has the host run the modal dialog over `settings` and `region`; returns the
// host's result once the dialog has ended.
int32_t RunTempoDialog(HWND ownerWindow, TempoSettings* settings,
                       const SelectionRegion* region);
