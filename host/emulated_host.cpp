/*
 * Brings the host's parts up and down in order and joins the plug-in module to the message-box and
 * dialog code that serves it. StartEmulatedHost comes before LoadPlugin, and StopEmulatedHost
 * unloads the plug-in itself before it destroys the window.
 */
#include "host/emulated_host.h"

#include <commctrl.h>

#include "host/windows/dialog_runner.h"
#include "host/user/dialog_user.h"
#include "host/document/host_call_log.h"
#include "host/fault_guard.h"
#include "host/windows/message_boxes.h"
#include "host/watch/watched_calls.h"

bool StartEmulatedHost(EmulatedHost* host, const std::vector<MenuNode>& menuBar, bool visible)
{
    // Installed first, so that a fault during the rest of the start-up is recorded too.
    InstallFaultGuard();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    StartAnsweringMessageBoxes();
    return CreateMainWindow(&host->window, menuBar, visible);
}

void StopEmulatedHost(EmulatedHost* host)
{
    UnloadPlugin(host);
    DestroyMainWindow(&host->window);
    StopAnsweringMessageBoxes();
}

bool LoadPlugin(EmulatedHost* host, const std::string& windowsPath)
{
    if (!LoadPluginModule(windowsPath, &host->plugin))
        return false;
    WatchModuleMessageBoxes(host->plugin.module);
    SetDialogResourceModule(host->plugin.module);
    return true;
}

bool UnloadPlugin(EmulatedHost* host)
{
    // Cleared before the unload, so that the dialog code does not keep a handle to a module that
    // is gone.
    SetDialogResourceModule(nullptr);
    return UnloadPluginModule(&host->plugin);
}

std::string BuiltModulePath()
{
    return WindowsPathOf(OSTREL_MODULE_PATH);
}

void ForgetHostRecords()
{
    ClearHostCallLog();
    ClearInterfaceViolations();
    ClearWatchedCalls();
    ResetMessageBoxes();
    ResetDialogUser();
    ResetDialogRuns();
    ClearRecordedFaults();
}
