#include <windows.h>

#include "menuhook/menu_hook.h"
#include "shell/plugin_state.h"

namespace {

// The process that owns the host window is opened only to learn that it can
// be, and the handle is closed at once. The narrowest right answers that as
// well as all access would, and a handle that can do nothing is the only
// kind the plug-in ever holds.
constexpr DWORD PROCESS_TEST_ACCESS = PROCESS_QUERY_LIMITED_INFORMATION;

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
