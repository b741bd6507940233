// Finds the plug-in's command in the host's menu once the host creates its
// first document window, and publishes the command's identifier in a named
// 4-byte shared-memory block that lives until the plug-in is terminated.
#pragma once

#include <windows.h>
#include <stdint.h>

// Keeps the arguments in the module-wide state and hooks the thread that owns
// `hostWindow`. Returns the hook, or null when none could be installed (then
// nothing is ever published).
HHOOK InstallMenuHook(HINSTANCE moduleInstance, HWND hostWindow, int32_t hostNumber,
                      const char* menuText, const char* baseName);

// The WH_CALLWNDPROC hook: on the first WM_MDICREATE it searches the menu,
// publishes the result and removes itself.
LRESULT CALLBACK MenuHookProc(int code, WPARAM wParam, LPARAM lParam);

// Removes the hook if it is still installed and closes the published block.
void RemoveMenuHook();
