// The host's side of a plug-in's lifetime, in the host's order: Version,
// Init with the main window, Enumerate for the command, and in the end
// Terminate. Like the host, the emulated host puts the command into its
// Plug-ins menu under an identifier of its own.
#pragma once

#include <cstdint>
#include <string>

#include "host/emulated_host.h"

// The identifier the emulated host gives the plug-in's command.
constexpr UINT HOST_PLUGIN_COMMAND_ID = 0x9C40;

struct PluginSession {
    uint32_t versionAnswer = 0;
    int16_t initAnswer = 0;
    int16_t enumerateAnswer = 0;
    std::string menuText;  // the command's text from its description
};

// Version(hostNumber), Init(main window), Enumerate(index 0).
PluginSession StartPluginSession(EmulatedHost* host, int32_t hostNumber);

// Terminate; its answer is the settings store's status.
uint32_t EndPluginSession(EmulatedHost* host);

// The command's menu text as the module describes it, through Enumerate at
// index 0 of the loaded `plugin`; empty when it offers no command there.
std::string EnumeratedMenuText(const PluginModule& plugin);

// The same for the built module, read once: loaded for the purpose (and
// freed again) when no test has it loaded yet. The text itself is pinned
// once, in the shell's test of Enumerate; every other test and the hook's
// benchmark take it from here.
const std::string& BuiltModuleMenuText();

// The host's usual menu bar with the plug-in's command in its Plug-ins menu.
std::vector<MenuNode> MenuBarWithCommand(const std::string& menuText);
