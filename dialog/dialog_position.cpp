#include "dialog/dialog_position.h"

#include "tempo/tempo_settings.h"

namespace {

int16_t LowHalf(LONG coordinate)
{
    return static_cast<int16_t>(coordinate & 0xFFFF);
}

// A corner exactly at the screen's width or height is still taken: on a
// second monitor to the right or below it is where the user left the dialog.
bool IsOnPrimaryScreen(int16_t left, int16_t top)
{
    const int16_t width = LowHalf(GetSystemMetrics(SM_CXSCREEN));
    const int16_t height = LowHalf(GetSystemMetrics(SM_CYSCREEN));
    return left >= 0 && top >= 0 && left <= width && top <= height;
}

}  // namespace

void SaveDialogPosition(HWND window, int16_t* left, int16_t* top)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    *left = LowHalf(rect.left);
    *top = LowHalf(rect.top);
}

void RestoreDialogPosition(HWND window, int16_t left, int16_t top)
{
    if (left == DIALOG_POSITION_UNSET || top == DIALOG_POSITION_UNSET)
        return;
    if (!IsOnPrimaryScreen(left, top))
        return;
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    MoveWindow(window, left, top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}
