// The tempo dialog as a scratch program has it: the procedure only
// dispatches, and each message and command has a short handler of its own
// beside it, reading like the steps the user takes.
#include "dialog/tempo_dialog.h"

#include "dialog/dialog_context.h"
#include "dialog/dialog_fields.h"
#include "dialog/dialog_ids.h"
#include "dialog/dialog_messages.h"
#include "dialog/dialog_position.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"

TempoSettings* activeSettings;
const SelectionRegion* activeRegion;

namespace {

// Moves the dialog to its saved place and fills the controls. Returns 1, so
// that the dialog manager gives the initial focus.
int32_t OnInitDialog(HWND dialog)
{
    RestoreDialogPosition(dialog, activeSettings->dialogLeft, activeSettings->dialogTop);
    LoadDialogControls(dialog);
    return 1;
}

// Validated entries are stored and the ramp is written while the dialog is
// still open; refused entries leave the dialog open and the settings as they
// were.
void OnOkCommand(HWND dialog)
{
    if (!ValidateAndStoreDialog(dialog))
        return;
    SaveDialogPosition(dialog, &activeSettings->dialogLeft, &activeSettings->dialogTop);
    BuildTempoRamp(activeSettings, activeRegion);
    HostEndDialog(dialog, HOST_INTERFACE_VERSION);
}

// Keeps the tempo settings and saves only the dialog's position.
void OnCancelCommand(HWND dialog)
{
    SaveDialogPosition(dialog, &activeSettings->dialogLeft, &activeSettings->dialogTop);
    HostEndDialog(dialog, HOST_INTERFACE_VERSION);
}

// After a confirmation, removes the region's tempo data at once and hides the
// button whatever the count, since the region holds no tempo data now; the
// dialog stays open.
void OnRemoveCommand(HWND dialog)
{
    if (!ConfirmRemove(dialog))
        return;
    const int16_t count = RemoveRegionTempoData(activeRegion);
    ShowRemovedCount(dialog, count);
    activeSettings->regionHasTempo = 0;
    UpdateRemoveButton(dialog);
}

// Dispatches a command by control identifier.
void OnCommand(HWND dialog, uint16_t controlId)
{
    switch (controlId) {
    case IDOK:
        OnOkCommand(dialog);
        break;
    case IDCANCEL:
        OnCancelCommand(dialog);
        break;
    case IDC_REMOVE:
        OnRemoveCommand(dialog);
        break;
    default:
        break;
    }
}

}  // namespace

int32_t RunTempoDialog(HWND ownerWindow, TempoSettings* settings,
                       const SelectionRegion* region)
{
    activeSettings = settings;
    activeRegion = region;
    return HostRunModalDialog(IDD_TEMPO_DIALOG, TempoDialogProc, ownerWindow,
                              HOST_DIALOG_MODAL, HOST_DIALOG_NO_PARAMETER,
                              HOST_INTERFACE_VERSION);
}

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
