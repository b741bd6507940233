// What the dialog does to its controls directly through the Windows user
// interface rather than through the host.
#pragma once

#include <windows.h>
#include <stdint.h>

// The up-down control `item` runs from `lower` to `upper`.
void SetSpinRange(HWND dialog, int32_t item, int16_t lower, int16_t upper);

// Selects all the text of edit `item`.
void SelectAllText(HWND dialog, int32_t item);

// Shows control `item` when `visible` is nonzero, else hides it.
void ShowDialogItem(HWND dialog, int32_t item, int16_t visible);

// The user can type at most `characters` characters into edit `item`.
void LimitEditText(HWND dialog, int32_t item, int16_t characters);
