/*
 * Sets up and inspects the plug-in's registry key and value directly, before or after the module
 * runs. No function leaves a key handle open. Failed writes and deletions pass silently, while a
 * failed read shows as false or as a value whose present flag is unset.
 */
#include "host/registry_settings.h"

void DeleteSettingsTree()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, SETTINGS_TREE_PATH);
    // RegDeleteKey refuses a key that still has subkeys, so the tree is emptied first. If the key
    // is already gone the call just fails, which does no harm.
    RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_TREE_PATH);
}

bool SettingsKeyExists(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void CreateSettingsKey()
{
    HKEY key = nullptr;
    // An existing key is opened as it is and keeps its values.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH_SEEN, 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

void WriteStoredSettings(const std::vector<unsigned char>& bytes, DWORD type)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH_SEEN, 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, SETTINGS_VALUE_NAME_SEEN, 0, type, bytes.data(),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

StoredValue ReadStoredSettings()
{
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH_SEEN, 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return value;
    DWORD length = 0;
    // The first query, without a buffer, fetches just type and length; the second fetches the
    // data. A stored value of zero bytes still counts as present.
    if (RegQueryValueExA(key, SETTINGS_VALUE_NAME_SEEN, nullptr, &value.type, nullptr,
                         &length) == ERROR_SUCCESS) {
        value.bytes.resize(length);
        value.present = RegQueryValueExA(key, SETTINGS_VALUE_NAME_SEEN, nullptr, &value.type,
                                         value.bytes.data(), &length) == ERROR_SUCCESS;
        value.bytes.resize(length);
    }
    RegCloseKey(key);
    return value;
}
