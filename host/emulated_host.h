// The emulated host: a stand-in for the notation program that loads the real
// plug-in module and calls it the way the host does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/windows/main_window.h"
#include "host/plugin_module.h"

struct EmulatedHost {
    MainWindow window;
    PluginModule plugin;
};

// Sets the process up as the host does before any plug-in runs: the fault
// guard, the common controls (the up-down class), the message-box user and
// the main window with `menuBar`.
bool StartEmulatedHost(EmulatedHost* host, const std::vector<MenuNode>& menuBar,
                       bool visible = false);
void StopEmulatedHost(EmulatedHost* host);

// Loads the module, watches its message boxes and runs its dialogs from its
// own templates.
bool LoadPlugin(EmulatedHost* host, const std::string& windowsPath);
bool UnloadPlugin(EmulatedHost* host);

// Forgets everything the host has recorded of the module so far: its calls
// to the host and into Windows, interface violations, message boxes, dialog
// runs and their scripted user, and faults. The score itself stays.
void ForgetHostRecords();

// The path of the module that this build made, as Wine names it.
std::string BuiltModulePath();
