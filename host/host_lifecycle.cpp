/*
 * Takes a loaded plug-in through its session calls and gathers the answers for the tests.
 * StartPluginSession asks for the version, initializes and enumerates, in that order, and
 * EndPluginSession terminates; loading and unloading stay with the caller.
 */
#include "host/host_lifecycle.h"

#include <cstring>

#include "shell/command_info.h"

namespace {

// Enumerate's answer at index 0, with the command's text from its description.
int16_t EnumerateCommand(const PluginModule& plugin, std::string* menuText)
{
    CommandInfo info = {};
    const int16_t answer = plugin.enumerate(0, 0, &info);
    // On a zero answer the caller's text stays untouched. strnlen stops at the field's end, so a
    // text that fills it without a terminator is read no further.
    if (answer)
        menuText->assign(info.menuText, strnlen(info.menuText, COMMAND_TEXT_FIELD));
    return answer;
}

}  // namespace

std::string EnumeratedMenuText(const PluginModule& plugin)
{
    std::string menuText;
    EnumerateCommand(plugin, &menuText);
    return menuText;
}

const std::string& BuiltModuleMenuText()
{
    // The module is loaded for this only once per process; if that load fails, the empty text is
    // kept as well.
    static const std::string text = [] {
        PluginModule plugin;
        if (!LoadPluginModule(BuiltModulePath(), &plugin))
            return std::string();
        const std::string menuText = EnumeratedMenuText(plugin);
        UnloadPluginModule(&plugin);
        return menuText;
    }();
    return text;
}

PluginSession StartPluginSession(EmulatedHost* host, int32_t hostNumber)
{
    PluginSession session;
    PluginModule& plugin = host->plugin;
    session.versionAnswer = plugin.version(hostNumber);
    session.initAnswer = plugin.init(host->window.frame, 0);
    session.enumerateAnswer = EnumerateCommand(plugin, &session.menuText);
    return session;
}

uint32_t EndPluginSession(EmulatedHost* host)
{
    return host->plugin.terminate(0);
}

std::vector<MenuNode> MenuBarWithCommand(const std::string& menuText)
{
    MenuNode command;
    command.text = menuText;
    command.id = HOST_PLUGIN_COMMAND_ID;
    return StandardMenuBar({command});
}
