// The procedure only dispatches; each message and command has its handler.
#include "dialog/dialog_handlers.h"
#include "dialog/tempo_dialog.h"

int32_t HOST_API TempoDialogProc(HostWindow dialog, uint32_t message, uint32_t wParam,
                                 uint32_t, uint32_t)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        // The notification code in the high half is not looked at.
        OnCommand(dialog, static_cast<uint16_t>(wParam & 0xFFFF));
        return 0;
    default:
        return 0;
    }
}
