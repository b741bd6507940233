// The six functions that the host calls, and the module's entry routine.
// The shell has no logic of its own beyond the order in which it calls the
// subsystems.
#include <windows.h>

#include "dialog/tempo_dialog.h"
#include "menuhook/menu_hook.h"
#include "settings/settings_store.h"
#include "shell/command_info.h"
#include "shell/command_texts.h"
#include "shell/host_interface.h"
#include "shell/no_selection_message.h"
#include "shell/plugin_state.h"
#include "tempo/region_tempo.h"
#include "shell/module_settings.h"
#include "tempo/tempo_settings.h"

extern "C" {

// Also runs on other threads for thread attach and detach; there it only
// records the same instance handle again.
BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD, LPVOID)
{
    pluginState.moduleInstance = instance;
    return TRUE;
}

uint32_t WINAPI FinaleExtensionVersion(int32_t hostNumber)
{
    pluginState.hostNumber = hostNumber;
    return HOST_INTERFACE_VERSION;
}

int16_t WINAPI FinaleExtensionInit(HWND hostWindow, uint32_t)
{
    LoadSettings(&moduleSettings);
    InstallMenuHook(pluginState.moduleInstance, hostWindow, pluginState.hostNumber,
                    menuText, baseName);
    return 1;
}

// Only the low 16 bits of the index count, as a signed number: the plug-in
// offers exactly one command, at index 0, and a negative index reads as 0.
int16_t WINAPI FinaleExtensionEnumerate(uint32_t, uint32_t index, CommandInfo* info)
{
    if (static_cast<int16_t>(index & 0xFFFF) >= 1)
        return 0;
    FillCommandInfo(info);
    return 1;
}

int16_t WINAPI FinaleExtensionGetMenuStatus(uint32_t)
{
    return 1;
}

int16_t WINAPI FinaleExtensionInvoke(HWND ownerWindow, uint32_t,
                                     const SelectionRegion* region, uint32_t)
{
    if (!region) {
        ShowNoSelectionMessage(ownerWindow);
        return 0;
    }
    ScanRegionForTempoData(region);
    RunTempoDialog(ownerWindow, &moduleSettings, region);
    return 1;
}

uint32_t WINAPI FinaleExtensionTerminate(uint32_t)
{
    RemoveMenuHook();
    return SaveSettings(&moduleSettings);
}

}  // extern "C"
