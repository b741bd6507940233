// What the dialog works on while it runs. The host's dialog runner calls the
// procedure with nothing but the window and the message, so the settings and
// the region of the current invocation wait here; only one tempo dialog
// exists at a time.
#pragma once

#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

// Set by RunTempoDialog (dialog/tempo_dialog.cpp) before the dialog runs and
// never cleared: nothing reads them once the dialog has ended.
extern TempoSettings* activeSettings;
extern const SelectionRegion* activeRegion;
