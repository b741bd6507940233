/*
 * Replays recorded calls in order through a ledger to find out which objects a module still holds
 * and which releases went wrong. A successful acquiring call adds an entry, and a successful
 * release of a matching kind and handle removes the newest one. The record must begin before the
 * module takes anything, since the release of an object taken earlier counts as stray.
 */
#include "host/watch/resource_counts.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>

#include "host/watch/import_patch.h"

namespace {

std::string Hex(std::uint32_t value)
{
    // The longest result is "0x" with eight digits and a terminator, 11 characters, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Throughout, the number taken equals the number returned plus the number still held.
struct Ledger {
    ResourceBalance balance;

    void Take(ResourceKind kind, std::uint32_t handle, const std::string& text)
    {
        balance.held.push_back({kind, handle, text});
        ++balance.taken;
    }

    // The latest object of one of `kinds` under `handle`: a handle value that
    // Windows hands out again after a close belongs to the newer object.
    void Give(std::initializer_list<ResourceKind> kinds, std::uint32_t handle, bool succeeded,
              const std::string& function)
    {
        std::vector<HeldResource>& held = balance.held;
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            bool kindMatches = false;
            // CloseHandle serves both process and mapping handles and the call doesn't say which,
            // so several kinds may be accepted. The same number held as another kind is passed
            // over.
            for (ResourceKind kind : kinds)
                kindMatches |= it->kind == kind;
            if (!kindMatches || it->handle != handle)
                continue;
            // A failed release leaves the entry in place, so unless a later release succeeds, the
            // object is reported both as a failed release and as still held.
            if (!succeeded) {
                balance.strayReleases.push_back(function + "(" + Hex(handle) +
                                                ") failed: the object is still held");
                return;
            }
            // A reverse iterator's base lies one past its element, so it is advanced first. For
            // the last of three entries, base gives index 3 and the advanced one gives index 2,
            // the entry to erase. The erase invalidates the iterators, so the loop must end here.
            held.erase(std::next(it).base());
            ++balance.returned;
            return;
        }
        balance.strayReleases.push_back(function + "(" + Hex(handle) +
                                        "): the module does not hold it");
    }
};

}  // namespace

const char* NameOf(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::RegistryKey:
        return "registry key";
    case ResourceKind::ProcessHandle:
        return "process handle";
    case ResourceKind::MappingHandle:
        return "file-mapping handle";
    case ResourceKind::MappedView:
        return "mapped view";
    case ResourceKind::WindowHook:
        return "window hook";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new kind has no name.
    return "resource";
}

std::size_t ResourceBalance::HeldOf(ResourceKind kind) const
{
    std::size_t count = 0;
    for (const HeldResource& resource : held)
        count += resource.kind == kind;
    return count;
}

std::vector<std::string> ResourceBalance::Problems() const
{
    // Empty exactly when Balanced() is true: each held object and each stray release gives one
    // line.
    std::vector<std::string> problems;
    for (const HeldResource& resource : held)
        problems.push_back(std::string(NameOf(resource.kind)) + " " + Hex(resource.handle) +
                           (resource.text.empty() ? "" : " (" + resource.text + ")") +
                           " still held");
    problems.insert(problems.end(), strayReleases.begin(), strayReleases.end());
    return problems;
}

ResourceBalance BalanceOf(const std::vector<WatchedCall>& calls)
{
    Ledger ledger;
    for (const WatchedCall& call : calls) {
        // Names are matched exactly, and calls that neither take nor release anything, such as
        // RegQueryValueExA, fall through without effect.
        const std::string& f = call.function;
        if (f == "RegOpenKeyExA" || f == "RegCreateKeyExA") {
            // Registry calls answer with a status and hand the key back through a parameter, so
            // success is 0 and the handle is in handleOut. The other acquiring calls return the
            // object itself, with 0 for failure.
            if (call.result == ERROR_SUCCESS)
                ledger.Take(ResourceKind::RegistryKey, call.handleOut, call.text);
        } else if (f == "RegCloseKey") {
            // If 0x84 is opened once and closed twice, the first close empties the ledger and the
            // second is reported as "RegCloseKey(0x84): the module does not hold it".
            ledger.Give({ResourceKind::RegistryKey}, call.args[0], call.result == ERROR_SUCCESS, f);
        } else if (f == "OpenProcess") {
            if (call.result)
                ledger.Take(ResourceKind::ProcessHandle, call.result, "");
        } else if (f == "CreateFileMappingA") {
            if (call.result)
                ledger.Take(ResourceKind::MappingHandle, call.result, call.text);
        } else if (f == "CloseHandle") {
            ledger.Give({ResourceKind::ProcessHandle, ResourceKind::MappingHandle}, call.args[0],
                        call.result != 0, f);
        } else if (f == "MapViewOfFile") {
            if (call.result)
                ledger.Take(ResourceKind::MappedView, call.result, "");
        } else if (f == "UnmapViewOfFile") {
            ledger.Give({ResourceKind::MappedView}, call.args[0], call.result != 0, f);
        } else if (f == "SetWindowsHookExA") {
            if (call.result)
                ledger.Take(ResourceKind::WindowHook, call.result, "");
        } else if (f == "UnhookWindowsHookEx") {
            ledger.Give({ResourceKind::WindowHook}, call.args[0], call.result != 0, f);
        }
    }
    return ledger.balance;
}
