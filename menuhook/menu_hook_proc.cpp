#include <windows.h>

#include "menuhook/menu_hook.h"
#include "menuhook/menu_publication.h"
#include "menuhook/menu_search.h"
#include "shell/plugin_state.h"

namespace {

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
