/*
 * Moves numbers, on/off states and radio choices between the code and the dialog's controls.
 * Values travel through the host's item calls, and the radio functions are loops over the
 * single-item ones. Ranges, text limits, selection and visibility go straight to the Windows
 * controls.
 */
#include "dialog/dialog_controls.h"

#include <commctrl.h>

namespace {

constexpr int32_t ITEM_ON = 1;
constexpr int32_t ITEM_OFF = 0;

int16_t LowHalf(int32_t answer)
{
    // The kept half is read as signed: 65535 gives -1, while 65536 gives 0 and so counts as off.
    return static_cast<int16_t>(answer & 0xFFFF);
}

}  // namespace

void SetItemState(HWND dialog, int32_t item, int32_t kind, bool on)
{
    HostSetDialogItemValue(dialog, item, kind, on ? ITEM_ON : ITEM_OFF, HOST_INTERFACE_VERSION);
}

bool IsItemOn(HWND dialog, int32_t item, int32_t kind)
{
    return LowHalf(HostGetDialogItemValue(dialog, item, kind, HOST_INTERFACE_VERSION)) != 0;
}

void SetItemNumber(HWND dialog, int32_t item, int16_t number)
{
    HostSetDialogItemValue(dialog, item, TEMPO_EDIT_KIND, number, HOST_INTERFACE_VERSION);
}

int16_t ReadItemNumber(HWND dialog, int32_t item)
{
    return LowHalf(HostGetDialogItemValue(dialog, item, TEMPO_EDIT_KIND, HOST_INTERFACE_VERSION));
}

void ShowRadioChoice(HWND dialog, int32_t firstItem, int16_t count, int16_t value)
{
    // Writes every button, not just the chosen one, so an earlier choice is cleared: count 5 and
    // value 2 turn on firstItem + 2 and turn off the other four.
    for (int16_t v = 0; v < count; ++v)
        SetItemState(dialog, firstItem + v, RADIO_BUTTON_KIND, value == v);
}

int16_t ReadRadioChoice(HWND dialog, int32_t firstItem, int16_t count)
{
    const int16_t last = static_cast<int16_t>(count - 1);
    for (int16_t v = 0; v < last; ++v)
        if (IsItemOn(dialog, firstItem + v, RADIO_BUTTON_KIND))
            return v;
    return last;
}

// UDM_SETRANGE wants the upper bound in the low half and the lower bound in
// the high half; the other order would make the up arrow count down.
void SetSpinRange(HWND dialog, int32_t item, int16_t lower, int16_t upper)
{
    // Going through uint16_t keeps a negative bound's sign bits out of the other half: an upper
    // bound of -1 becomes 0xFFFF, not 0xFFFFFFFF.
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
