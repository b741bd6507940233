/*
 * Composes the dialog's question, report and errors from the shared texts and shows them through
 * ShowMessageBox, which returns once the user has answered.
 */
#include "dialog/dialog_messages.h"

#include "dialog/dialog_texts.h"
#include "tempo/tempo_settings.h"

int ShowMessageBox(HWND owner, const char* text, const char* caption, uint16_t flags)
{
    return MessageBoxA(owner, text, caption, flags);
}

int16_t ConfirmRemove(HWND dialog)
{
    const int pressed = ShowMessageBox(dialog, CONFIRM_REMOVE_TEXT, CONFIRM_REMOVE_CAPTION,
                                       MB_YESNO | MB_ICONQUESTION);
    // Anything but Yes counts as No, including the 0 that MessageBoxA returns on failure.
    return pressed == IDYES ? 1 : 0;
}

void ShowRemovedCount(HWND dialog, int16_t count)
{
    // wsprintfA is given no buffer size, so REMOVED_COUNT_LONGEST must keep pace with the format;
    // its sizeof includes the terminating null.
    char text[sizeof REMOVED_COUNT_LONGEST];
    // Only 1 takes the singular; 0 gives "0 tempo data items were removed".
    wsprintfA(text, REMOVED_COUNT_FORMAT, static_cast<int>(count),
              count == 1 ? REMOVED_ONE : REMOVED_MANY);
    ShowMessageBox(dialog, text, REMOVED_COUNT_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void ShowRangeError(HWND dialog, int16_t which)
{
    char text[sizeof RANGE_ERROR_LONGEST];
    wsprintfA(text, RANGE_ERROR_FORMAT, which ? RANGE_ERROR_START_NAME : RANGE_ERROR_STOP_NAME,
              static_cast<int>(TEMPO_MIN_BPM), static_cast<int>(TEMPO_MAX_BPM));
    ShowMessageBox(dialog, text, RANGE_ERROR_CAPTION, MB_OK | MB_ICONHAND);
}

void ShowSameTempoError(HWND dialog)
{
    ShowMessageBox(dialog, SAME_TEMPO_TEXT, SAME_TEMPO_CAPTION, MB_OK | MB_ICONHAND);
}
