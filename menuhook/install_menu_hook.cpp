#include <windows.h>

#include "menuhook/menu_hook.h"
#include "shell/plugin_state.h"

namespace {

// The process that owns the host window is opened only to learn that it can
// be, and the handle is closed at once. The window is the host's own, the
// very process that has loaded the module, so all access grants nothing the
// module does not already have. It is the value every Windows version
// accepts: the narrower PROCESS_QUERY_LIMITED_INFORMATION is refused before
// Vista, where the module would then never hook and never publish. Spelled
// as a number, since the headers' PROCESS_ALL_ACCESS grew on Vista.
constexpr DWORD PROCESS_TEST_ACCESS = 0x1F0FFF;

bool CanOpenProcess(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_TEST_ACCESS, FALSE, processId);
    if (!process)
        return false;
    CloseHandle(process);
    return true;
}

}  // namespace

HHOOK InstallMenuHook(HINSTANCE moduleInstance, HWND hostWindow, int32_t hostNumber,
                      const char* menuText, const char* baseName)
{
    pluginState.moduleInstance = moduleInstance;
    pluginState.hostWindow = hostWindow;
    pluginState.hostNumber = hostNumber;
    pluginState.menuText = menuText;
    pluginState.baseName = baseName;

    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(hostWindow, &processId);
    if (!CanOpenProcess(processId))
        return nullptr;
    // Thread-specific: only the host's user-interface thread creates its
    // document windows, and no other thread should pay for the hook.
    pluginState.hookHandle = SetWindowsHookExA(WH_CALLWNDPROC, MenuHookProc, moduleInstance,
                                               threadId);
    return pluginState.hookHandle;
}
