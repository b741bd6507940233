#include "host/host_lifecycle.h"

#include <cstring>

namespace {

constexpr size_t COMMAND_INFO_SIZE = 196;
constexpr size_t COMMAND_TEXT_FIELD = 64;

}  // namespace

PluginSession StartPluginSession(EmulatedHost* host, int32_t hostNumber)
{
    PluginSession session;
    PluginModule& plugin = host->plugin;
    session.versionAnswer = plugin.version(hostNumber);
    session.initAnswer = plugin.init(host->window.frame, 0);
    unsigned char info[COMMAND_INFO_SIZE] = {};
    session.enumerateAnswer = plugin.enumerate(0, 0, info);
    if (session.enumerateAnswer)
        session.menuText.assign(reinterpret_cast<const char*>(info),
                                strnlen(reinterpret_cast<const char*>(info), COMMAND_TEXT_FIELD));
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
