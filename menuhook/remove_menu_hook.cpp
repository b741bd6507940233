#include <windows.h>

#include "menuhook/menu_hook.h"
#include "shell/plugin_state.h"

// The hook is still there only when no document window came since
// initialisation; once published, it has removed itself. The block goes
// once no other process holds a handle to it.
void RemoveMenuHook()
{
    if (pluginState.hookHandle) {
        UnhookWindowsHookEx(pluginState.hookHandle);
        pluginState.hookHandle = nullptr;
    }
    if (pluginState.mappingHandle) {
        CloseHandle(pluginState.mappingHandle);
        pluginState.mappingHandle = nullptr;
    }
}
