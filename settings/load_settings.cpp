#include <windows.h>

#include "settings/settings_key.h"
#include "settings/settings_store.h"

namespace {

// Reads the stored value into `stored`; true only when it is exactly the
// record's size. Its type is not examined: the bytes are what count.
bool ReadStoredRecord(HKEY key, TempoSettings* stored)
{
    DWORD type = 0;
    DWORD length = SETTINGS_VALUE_SIZE;
    const LONG status = RegQueryValueExA(key, SETTINGS_VALUE_NAME, nullptr, &type,
                                         reinterpret_cast<BYTE*>(stored), &length);
    return status == ERROR_SUCCESS && length == SETTINGS_VALUE_SIZE;
}

}  // namespace

// The defaults come first, so that a missing, unreadable or partial value
// leaves them in force. A value is taken whole or not at all: it is read into
// a record of its own and copied only once its length is known to be right.
void LoadSettings(TempoSettings* settings)
{
    InitTempoSettings(settings);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    TempoSettings stored;
    if (ReadStoredRecord(key, &stored))
        *settings = stored;
    RegCloseKey(key);
}
