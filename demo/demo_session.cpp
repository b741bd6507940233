// A session of the emulated host with the real module: the host's calls in
// the host's order, each printed with its result.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/emulated_host.h"
#include "host/message_boxes.h"

namespace {

constexpr int32_t HOST_NUMBER = 5;

void PrintCommandInfo(const unsigned char* info)
{
    auto field = [&](int offset) { return std::string(reinterpret_cast<const char*>(info + offset),
                                                      strnlen(reinterpret_cast<const char*>(info + offset), 64)); };
    std::printf("    menu text   \"%s\"\n", field(0).c_str());
    std::printf("    description \"%s\"\n", field(64).c_str());
    std::printf("    short name  \"%s\"\n", field(128).c_str());
}

void PrintLastMessageBox()
{
    const MessageBoxUser& user = messageBoxUser();
    if (user.boxes.empty())
        return;
    const MessageBoxRecord& box = user.boxes.back();
    std::printf("    message box \"%s\" (flags 0x%X): \"%s\"\n", box.caption.c_str(), box.flags,
                box.text.c_str());
}

}  // namespace

int main()
{
    EmulatedHost host;
    if (!StartEmulatedHost(&host, StandardMenuBar({}))) {
        std::fprintf(stderr, "cannot create the host's main window\n");
        return 1;
    }
    const std::string path = BuiltModulePath();
    if (!LoadPlugin(&host, path)) {
        std::fprintf(stderr, "cannot load the module %s\n", path.c_str());
        return 1;
    }
    std::printf("loaded %s\n", path.c_str());

    PluginModule& plugin = host.plugin;
    std::printf("FinaleExtensionVersion(%d) = 0x%08X\n", HOST_NUMBER, plugin.version(HOST_NUMBER));
    std::printf("FinaleExtensionInit(main window) = %d\n", plugin.init(host.window.frame, 0));

    unsigned char info[196] = {};
    std::printf("FinaleExtensionEnumerate(0) = %d\n", plugin.enumerate(0, 0, info));
    PrintCommandInfo(info);
    std::printf("FinaleExtensionEnumerate(1) = %d\n", plugin.enumerate(0, 1, info));
    std::printf("FinaleExtensionGetMenuStatus() = %d\n", plugin.getMenuStatus(0));

    AnswerNextMessageBox(IDOK);
    std::printf("FinaleExtensionInvoke(no region) = %d\n",
                plugin.invoke(host.window.frame, 0, nullptr, 0));
    PrintLastMessageBox();

    std::printf("FinaleExtensionTerminate() = %u\n", plugin.terminate(0));
    std::printf("unloaded: %s\n", UnloadPlugin(&host) ? "yes" : "no");
    StopEmulatedHost(&host);
    return 0;
}
