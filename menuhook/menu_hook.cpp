// The hook's whole life in one place: installed at Init, called for every
// message sent on the host's thread, and gone after the first document
// window or at Terminate, whichever comes first.
#include "menuhook/menu_hook.h"

#include "menuhook/menu_publication.h"
#include "menuhook/menu_search.h"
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

// Room for the text of the menu bar's first item; only whether it has any
// matters.
constexpr int BAR_ITEM_TEXT_SIZE = 48;

// The host's Plug-ins menu sits at position 5 of its menu bar. A maximised
// document window puts its system-menu icon, an item without text, in front
// of the bar's items, and the Plug-ins menu moves to position 6.
constexpr int PLUGINS_MENU_POSITION = 5;
constexpr int PLUGINS_MENU_POSITION_AFTER_ICON = 6;

HMENU PluginsMenu(HMENU bar)
{
    char text[BAR_ITEM_TEXT_SIZE];
    const bool firstItemHasText = GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION) > 0;
    return GetSubMenu(bar, firstItemHasText ? PLUGINS_MENU_POSITION
                                            : PLUGINS_MENU_POSITION_AFTER_ICON);
}

// Once per load: the hook goes, so a later document window (or a changed
// menu) publishes nothing new.
void PublishOnFirstDocument()
{
    pluginState.commandId =
        FindMenuCommand(PluginsMenu(GetMenu(pluginState.hostWindow)), pluginState.menuText);
    pluginState.mappingHandle = PublishMenuCommand(pluginState.baseName);
    UnhookWindowsHookEx(pluginState.hookHandle);
    pluginState.hookHandle = nullptr;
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

// Called for every message sent on the host's thread while installed, so
// everything but WM_MDICREATE costs the chain call and one comparison. The
// chain comes first, so that hooks after this one see the message before the
// menu is searched and before this hook removes itself.
LRESULT CALLBACK MenuHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION)
        return CallNextHookEx(pluginState.hookHandle, code, wParam, lParam);
    const LRESULT result = CallNextHookEx(pluginState.hookHandle, code, wParam, lParam);
    if (reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_MDICREATE)
        PublishOnFirstDocument();
    return result;
}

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
