#pragma once

#include <windows.h>

// Tells the user to select a region first; the button pressed is not used.
void ShowNoSelectionMessage(HWND ownerWindow);
