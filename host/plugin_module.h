// Loads a plug-in module by path and finds the functions that the host calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "shell/host_interface.h"

struct PluginModule {
    HMODULE module = nullptr;
    BOOL(WINAPI* entryPoint)(HINSTANCE, DWORD, LPVOID) = nullptr;
    uint32_t(WINAPI* version)(int32_t hostNumber) = nullptr;
    int16_t(WINAPI* init)(HWND hostWindow, uint32_t ignored) = nullptr;
    int16_t(WINAPI* enumerate)(uint32_t ignored, uint32_t index, void* info) = nullptr;
    int16_t(WINAPI* getMenuStatus)(uint32_t ignored) = nullptr;
    int16_t(WINAPI* invoke)(HWND owner, uint32_t ignored, const SelectionRegion* region,
                            uint32_t ignored2) = nullptr;
    uint32_t(WINAPI* terminate)(uint32_t ignored) = nullptr;
};

// "Z:\..." for a path of the Linux file system, as Wine maps it.
std::string WindowsPathOf(const std::string& unixPath);

// LoadLibrary and every export; false (and nothing loaded) when one is missing.
bool LoadPluginModule(const std::string& windowsPath, PluginModule* plugin);

// FreeLibrary; true when the module is really gone from the process.
bool UnloadPluginModule(PluginModule* plugin);
