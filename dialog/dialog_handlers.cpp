/*
 * Carries out the dialog's steps on the shared activeSettings and activeRegion, which must be set
 * before the first message arrives. OK validates, saves the position and builds the ramp before it
 * ends the dialog. Remove changes the region straight away, and Cancel has no step that takes this
 * back.
 */
#include "dialog/dialog_handlers.h"

#include "dialog/dialog_context.h"
#include "dialog/dialog_ids.h"
#include "dialog/dialog_messages.h"
#include "dialog/dialog_fields.h"
#include "dialog/dialog_position.h"
#include "shell/host_interface.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"

int32_t OnInitDialog(HWND dialog)
{
    RestoreDialogPosition(dialog, activeSettings->dialogLeft, activeSettings->dialogTop);
    LoadDialogControls(dialog);
    return 1;
}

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
        // Notifications from the edits and radio buttons land here too; their values are read only
        // on OK.
        break;
    }
}

void OnOkCommand(HWND dialog)
{
    if (!ValidateAndStoreDialog(dialog))
        return;
    SaveDialogPosition(dialog, &activeSettings->dialogLeft, &activeSettings->dialogTop);
    // Gets the record that ValidateAndStoreDialog has just filled, hence the order.
    BuildTempoRamp(activeSettings, activeRegion);
    HostEndDialog(dialog, HOST_INTERFACE_VERSION);
}

void OnCancelCommand(HWND dialog)
{
    SaveDialogPosition(dialog, &activeSettings->dialogLeft, &activeSettings->dialogTop);
    HostEndDialog(dialog, HOST_INTERFACE_VERSION);
}

// The button goes whatever the count: the region holds no tempo data now.
void OnRemoveCommand(HWND dialog)
{
    if (!ConfirmRemove(dialog))
        return;
    const int16_t count = RemoveRegionTempoData(activeRegion);
    ShowRemovedCount(dialog, count);
    // UpdateRemoveButton reads this flag, so it is cleared first; otherwise the button would stay
    // visible.
    activeSettings->regionHasTempo = 0;
    UpdateRemoveButton(dialog);
}
