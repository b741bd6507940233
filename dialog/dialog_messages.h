// The tempo dialog's message boxes, each owned by the dialog window.
#pragma once

#include <windows.h>
#include <stdint.h>

// Which tempo a range error names.
constexpr int16_t RANGE_ERROR_START = 1;
constexpr int16_t RANGE_ERROR_STOP = 0;

// MessageBoxA; flags are 16-bit and go out zero-extended. Gives the button
// pressed.
int ShowMessageBox(HWND owner, const char* text, const char* caption, uint16_t flags);

// 1 when the user answers Yes, else 0.
int16_t ConfirmRemove(HWND dialog);

void ShowRemovedCount(HWND dialog, int16_t count);

// `which` is nonzero for the start tempo, 0 for the stop tempo.
void ShowRangeError(HWND dialog, int16_t which);

void ShowSameTempoError(HWND dialog);
