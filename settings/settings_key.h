// Where the settings record lives in the current user's registry. A stored
// format: a later version of the plug-in must find the value here.
#pragma once

#include <windows.h>

#include "tempo/tempo_settings.h"

// Under HKEY_CURRENT_USER.
constexpr char SETTINGS_KEY_PATH[] = "Software\\OstrelPlugins\\OstrelTempo";
constexpr char SETTINGS_VALUE_NAME[] = "UserDialog";

// The value is the record's 28 bytes as they stand, with no header; a value
// of any other length is not the record.
constexpr DWORD SETTINGS_VALUE_SIZE = sizeof(TempoSettings);
