#include "dialog/control_actions.h"

#include <commctrl.h>

// UDM_SETRANGE wants the upper bound in the low half and the lower bound in
// the high half; the other order would make the up arrow count down.
void SetSpinRange(HWND dialog, int32_t item, int16_t lower, int16_t upper)
{
    const uint32_t range = (static_cast<uint32_t>(static_cast<uint16_t>(lower)) << 16) |
                           static_cast<uint16_t>(upper);
    SendDlgItemMessageA(dialog, item, UDM_SETRANGE, 0, static_cast<LPARAM>(range));
}

void SelectAllText(HWND dialog, int32_t item)
{
    SendMessageA(GetDlgItem(dialog, item), EM_SETSEL, 0, -1);
}

void ShowDialogItem(HWND dialog, int32_t item, int16_t visible)
{
    ShowWindow(GetDlgItem(dialog, item), visible ? SW_SHOW : SW_HIDE);
}

void LimitEditText(HWND dialog, int32_t item, int16_t characters)
{
    SendDlgItemMessageA(dialog, item, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}
