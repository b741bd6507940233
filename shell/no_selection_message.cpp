/*
 * Answers an invocation that came without a region with a modal message box.
 */
#include "shell/no_selection_message.h"

namespace {

const char NO_SELECTION_TEXT[] =
    "Please select the area (with the mass mover tool) where you want the "
    "accelerando or ritardando before using the plug-in. You can use partial "
    "measures if needed.";
const char NO_SELECTION_CAPTION[] = "Ostrel Accel/Rit - No area selected";

}  // namespace

void ShowNoSelectionMessage(HWND ownerWindow)
{
    // No button flag is given, so the box offers OK alone; the call returns once it is dismissed.
    MessageBoxA(ownerWindow, NO_SELECTION_TEXT, NO_SELECTION_CAPTION, MB_ICONINFORMATION);
}
