/*
 * Hands regionHasTempo of the active settings to IDC_REMOVE as its show state.
 */
#include "dialog/control_actions.h"
#include "dialog/dialog_context.h"
#include "dialog/dialog_fields.h"
#include "dialog/dialog_ids.h"

void UpdateRemoveButton(HWND dialog)
{
    ShowDialogItem(dialog, IDC_REMOVE, activeSettings->regionHasTempo);
}
