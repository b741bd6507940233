// The tempo dialog's handlers, one per message and command.
#pragma once

#include <windows.h>
#include <stdint.h>

// Moves the dialog to its saved place and fills the controls. Returns 1, so
// that the dialog manager gives the initial focus.
int32_t OnInitDialog(HWND dialog);

// Dispatches a command by control identifier.
void OnCommand(HWND dialog, uint16_t controlId);

// Validated entries are stored and the ramp is written while the dialog is
// still open; refused entries leave the dialog open and the settings as they
// were.
void OnOkCommand(HWND dialog);

// Keeps the tempo settings and saves only the dialog's position.
void OnCancelCommand(HWND dialog);

// After a confirmation, removes the region's tempo data at once and hides the
// button; the dialog stays open.
void OnRemoveCommand(HWND dialog);
