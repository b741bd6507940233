#include "dialog/dialog_messages.h"

#include "tempo/tempo_settings.h"

namespace {

const char CONFIRM_REMOVE_TEXT[] = "Remove all tempo data within the selected region?";
const char CONFIRM_REMOVE_CAPTION[] = "Are you sure?";

const char REMOVED_COUNT_FORMAT[] = "%d tempo data item%s removed";
const char REMOVED_COUNT_CAPTION[] = "Remove Information";
const char REMOVED_ONE[] = " was";
const char REMOVED_MANY[] = "s were";
// The longest text the format can give: a 16-bit count at its widest.
const char REMOVED_COUNT_LONGEST[] = "-32768 tempo data items were removed";

const char RANGE_ERROR_FORMAT[] =
    "The %s value is out of range. Only values between %d and %d are allowed.";
const char RANGE_ERROR_CAPTION[] = "Out of range error";
const char RANGE_ERROR_START_NAME[] = "start";
const char RANGE_ERROR_STOP_NAME[] = "stop";
// The longest name and two 16-bit bounds at their widest.
const char RANGE_ERROR_LONGEST[] =
    "The start value is out of range. Only values between -32768 and -32768 are allowed.";

const char SAME_TEMPO_TEXT[] = "Start tempo is the same as stop tempo.";
const char SAME_TEMPO_CAPTION[] = "No Tempo Change";

}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, uint16_t flags)
{
    return MessageBoxA(owner, text, caption, flags);
}

int16_t ConfirmRemove(HWND dialog)
{
    const int pressed = ShowMessageBox(dialog, CONFIRM_REMOVE_TEXT, CONFIRM_REMOVE_CAPTION,
                                       MB_YESNO | MB_ICONQUESTION);
    return pressed == IDYES ? 1 : 0;
}

void ShowRemovedCount(HWND dialog, int16_t count)
{
    char text[sizeof REMOVED_COUNT_LONGEST];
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
