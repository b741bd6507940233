// The stored settings value as a test sees it from outside the module: the
// test's own direct access to the current user's registry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Where the plug-in keeps its settings, under HKEY_CURRENT_USER.
constexpr char SETTINGS_TREE_PATH[] = "Software\\OstrelPlugins";
constexpr char SETTINGS_KEY_PATH_SEEN[] = "Software\\OstrelPlugins\\OstrelTempo";
constexpr char SETTINGS_VALUE_NAME_SEEN[] = "UserDialog";

struct StoredValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;
};

// Removes HKCU\Software\OstrelPlugins and everything below it, so that each
// test starts as on a first run.
void DeleteSettingsTree();

bool SettingsKeyExists(const char* path);

// The key without any value in it.
void CreateSettingsKey();

// Writes the value as a user's earlier run would have left it, creating the
// key; `type` need not be binary.
void WriteStoredSettings(const std::vector<unsigned char>& bytes, DWORD type = REG_BINARY);

// The value as it stands, of whatever length and type.
StoredValue ReadStoredSettings();
