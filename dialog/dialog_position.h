// The dialog's screen position, kept in the settings record from one
// invocation to the next as the low 16 bits of its top-left corner.
#pragma once

#include <windows.h>
#include <stdint.h>

// Stores the window's top-left corner in screen coordinates; a corner left of
// or above the primary screen is stored as a negative number.
void SaveDialogPosition(HWND window, int16_t* left, int16_t* top);

// Moves the window to a saved corner, keeping its size. An unset corner, or
// one off the primary screen, leaves the window where it was created.
void RestoreDialogPosition(HWND window, int16_t left, int16_t top);
