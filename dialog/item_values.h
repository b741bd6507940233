// The controls' values as the host's dialog item operations move them. Every
// value exchanged with a control is 16-bit: of the host's answer only the low
// half counts.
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
