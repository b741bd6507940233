/*
 * Brings a plug-in DLL into the process, resolves its exports by name and keeps the pointers
 * beside the module handle. Loading is all or nothing, so a filled handle means that every
 * function pointer is filled too. Unloading releases one reference, clears the struct and then
 * asks the loader whether the address still belongs to a module.
 */
#include "host/plugin_module.h"

#include <algorithm>

namespace {

template <typename Function>
bool FindExport(HMODULE module, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *function != nullptr;
}

// The entry routine is not exported; the PE header names its address.
void* FindEntryPoint(HMODULE module)
{
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    // The header holds an offset from the image base: base 0x10000000 and offset 0x1500 give
    // 0x10001500.
    return base + nt->OptionalHeader.AddressOfEntryPoint;
}

}  // namespace

std::string WindowsPathOf(const std::string& unixPath)
{
    // "/tmp/a.dll" becomes "Z:\tmp\a.dll".
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool LoadPluginModule(const std::string& windowsPath, PluginModule* plugin)
{
    *plugin = PluginModule{};
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    if (!module)
        return false;
    const bool complete = FindExport(module, "FinaleExtensionVersion", &plugin->version) &&
                          FindExport(module, "FinaleExtensionInit", &plugin->init) &&
                          FindExport(module, "FinaleExtensionEnumerate", &plugin->enumerate) &&
                          FindExport(module, "FinaleExtensionGetMenuStatus", &plugin->getMenuStatus) &&
                          FindExport(module, "FinaleExtensionInvoke", &plugin->invoke) &&
                          FindExport(module, "FinaleExtensionTerminate", &plugin->terminate);
    // The chain stops at the first missing export; those found before it would point into unmapped
    // code after FreeLibrary, so they are cleared as well.
    if (!complete) {
        FreeLibrary(module);
        *plugin = PluginModule{};
        return false;
    }
    plugin->module = module;
    plugin->entryPoint = reinterpret_cast<decltype(plugin->entryPoint)>(FindEntryPoint(module));
    return true;
}

bool UnloadPluginModule(PluginModule* plugin)
{
    // A module that was not loaded, or is already unloaded, counts as gone.
    if (!plugin->module)
        return true;
    HMODULE module = plugin->module;
    FreeLibrary(module);
    *plugin = PluginModule{};
    HMODULE stillThere = nullptr;
    // The first flag makes the loader take the argument as an address instead of a name; the
    // second keeps the question from adding a reference, which would itself hold the module in
    // memory.
    const BOOL found = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                          reinterpret_cast<LPCSTR>(module), &stillThere);
    return !found;
}
