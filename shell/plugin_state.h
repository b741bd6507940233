// The module-wide state: the shell's members and the menu publisher's.
// All null or 0 when the module is loaded.
#pragma once

#include <windows.h>
#include <stdint.h>

struct PluginState {
    // Shell
    HINSTANCE moduleInstance;  // set by the entry routine on every call
    int32_t hostNumber;        // the number given to FinaleExtensionVersion

    // Menu command publisher
    HWND hostWindow;           // its menu bar is searched, its thread hooked
    const char* menuText;      // the text the command's menu item begins with
    const char* baseName;      // the shared-memory block's base name
    HHOOK hookHandle;          // null when no hook is installed
    uint32_t commandId;        // 0 when the command was not found
    HANDLE mappingHandle;      // the published block; null when there is none
};

extern PluginState pluginState;
