// What the module holds, added up from its own calls into Windows as the
// watch saw them (host/watch/watched_calls.h). Wine's GetProcessHandleCount and
// GetGuiResources answer 0 whatever a process holds, so a leak can only be
// seen object by object: every successful call that hands the module a
// registry key, a handle, a view or a hook takes one, and the call that gives
// that very object back returns it. Whatever is left once the module has
// been terminated is a leak, and a give-back of something the module never
// held is a fault of its own (a double close, a stale handle).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/watch/watched_calls.h"

enum class ResourceKind {
    RegistryKey,    // RegOpenKeyExA, RegCreateKeyExA -> RegCloseKey
    ProcessHandle,  // OpenProcess -> CloseHandle
    MappingHandle,  // CreateFileMappingA -> CloseHandle
    MappedView,     // MapViewOfFile -> UnmapViewOfFile
    WindowHook,     // SetWindowsHookExA -> UnhookWindowsHookEx
};

// "registry key", "process handle", ...
const char* NameOf(ResourceKind kind);

struct HeldResource {
    ResourceKind kind{};
    std::uint32_t handle = 0;
    std::string text;  // the key path or block name it was taken under, if any
};

struct ResourceBalance {
    // Taken and not given back, in the order taken.
    std::vector<HeldResource> held;
    // Give-backs of something not held, and give-backs that failed.
    std::vector<std::string> strayReleases;
    // How many objects were taken and given back in all, for the run's figures.
    std::size_t taken = 0;
    std::size_t returned = 0;

    bool Balanced() const { return held.empty() && strayReleases.empty(); }
    std::size_t HeldOf(ResourceKind kind) const;
    // One line per problem: "registry key 0x1234 (Software\...) still held".
    std::vector<std::string> Problems() const;
};

// The balance of `calls`, in their order.
ResourceBalance BalanceOf(const std::vector<WatchedCall>& calls);
