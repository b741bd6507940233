// The dialog's controls as the module moves them: their values through the
// host's dialog item operations, where every value exchanged with a control
// is 16-bit and of the host's answer only the low half counts; the radio
// sets read and shown as one value each; and what the dialog does to its
// controls directly through the Windows user interface rather than through
// the host.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "shell/host_interface.h"

// The value kind of each control. The two Dotted boxes are both check boxes,
// but the host knows the start box under one kind and the stop box under the
// other.
constexpr int32_t RADIO_BUTTON_KIND = HOST_VALUE_BUTTON_ALT;
constexpr int32_t START_DOTTED_KIND = HOST_VALUE_BUTTON;
constexpr int32_t STOP_DOTTED_KIND = HOST_VALUE_BUTTON_ALT;
constexpr int32_t TEMPO_EDIT_KIND = HOST_VALUE_NUMBER;

// Turns a radio button or check box on (1) or off (0).
void SetItemState(HWND dialog, int32_t item, int32_t kind, bool on);
bool IsItemOn(HWND dialog, int32_t item, int32_t kind);

// The number in an edit, shown and read as a signed 16-bit value.
void SetItemNumber(HWND dialog, int32_t item, int16_t number);
int16_t ReadItemNumber(HWND dialog, int32_t item);

// A radio set: `count` buttons from `firstItem`, button firstItem + v
// standing for value v. Shows button `value` on and every other off, so a
// value outside the set shows none on.
void ShowRadioChoice(HWND dialog, int32_t firstItem, int16_t count, int16_t value);

// The value of the first button that is on, of all but the last; the last
// value when none of them is, so the last button is never asked. That keeps
// the dialog's fallback: "whole" when no note button is on, "Insert Start
// Tempo" when neither "None" nor "Insert Stop Tempo" is.
int16_t ReadRadioChoice(HWND dialog, int32_t firstItem, int16_t count);

// The up-down control `item` runs from `lower` to `upper`.
void SetSpinRange(HWND dialog, int32_t item, int16_t lower, int16_t upper);

// Selects all the text of edit `item`.
void SelectAllText(HWND dialog, int32_t item);

// Shows control `item` when `visible` is nonzero, else hides it.
void ShowDialogItem(HWND dialog, int32_t item, int16_t visible);

// The user can type at most `characters` characters into edit `item`.
void LimitEditText(HWND dialog, int32_t item, int16_t characters);
