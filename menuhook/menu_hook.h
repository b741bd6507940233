// Finds the plug-in's command in the host's menu once the host creates its
// first document window, and publishes the command's identifier.
#pragma once

#include <windows.h>
#include <stdint.h>

HHOOK InstallMenuHook(HINSTANCE moduleInstance, HWND hostWindow, int32_t hostNumber,
                      const char* menuText, const char* baseName);

// Removes the hook if it is still installed and closes the published block.
void RemoveMenuHook();
