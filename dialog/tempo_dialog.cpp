#include "dialog/tempo_dialog.h"

#include "dialog/dialog_context.h"
#include "dialog/dialog_ids.h"

int32_t RunTempoDialog(HWND ownerWindow, TempoSettings* settings,
                       const SelectionRegion* region)
{
    activeSettings = settings;
    activeRegion = region;
    return HostRunModalDialog(IDD_TEMPO_DIALOG, TempoDialogProc, ownerWindow,
                              HOST_DIALOG_MODAL, HOST_DIALOG_NO_PARAMETER,
                              HOST_INTERFACE_VERSION);
}
