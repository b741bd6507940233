#include <windows.h>

#include "settings/settings_key.h"
#include "settings/settings_store.h"

// Creates the key with any missing levels of its path, writes all 28 bytes
// (also when nothing changed since loading) and closes the key again.
//
// A failed write is reported as the result: answering the close status alone
// would tell the host that settings were saved when they were not.
uint32_t SaveSettings(const TempoSettings* settings)
{
    HKEY key = nullptr;
    DWORD disposition = 0;  // created or opened: either will do
    const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH, 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                                         &disposition);
    if (created != ERROR_SUCCESS)
        return static_cast<uint32_t>(created);
    const LONG written = RegSetValueExA(key, SETTINGS_VALUE_NAME, 0, REG_BINARY,
                                        reinterpret_cast<const BYTE*>(settings),
                                        SETTINGS_VALUE_SIZE);
    const LONG closed = RegCloseKey(key);
    return static_cast<uint32_t>(written != ERROR_SUCCESS ? written : closed);
}
