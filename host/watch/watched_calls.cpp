/*
 * Holds the log of watched calls and the list of injected faults, both shared by every watched
 * module in the process. A wrapper starts a record with Begin, Run consults FaultFor, and Record
 * appends the finished entry. Both lists last until cleared, each by its own function.
 */
#include "host/watch/watched_calls.h"

#include <utility>

#include "host/watch/import_patch.h"

namespace {

std::vector<WatchedCall> calls;
std::vector<watch::Fault> faults;

}  // namespace

void FailModuleCall(const std::string& function, uint32_t result, FaultTiming timing,
                    DWORD lastError)
{
    // A new fault for the same function replaces the old one, so FaultFor can stop at its first
    // match.
    for (watch::Fault& fault : faults) {
        if (fault.function == function) {
            fault = {function, result, timing, lastError};
            return;
        }
    }
    faults.push_back({function, result, timing, lastError});
}

void ClearModuleCallFaults()
{
    faults.clear();
}

const std::vector<WatchedCall>& WatchedCalls()
{
    // This refers to the live log, which later calls extend, whereas WatchedCallsTo returns
    // copies.
    return calls;
}

std::vector<WatchedCall> WatchedCallsTo(const std::string& function)
{
    std::vector<WatchedCall> selected;
    for (const WatchedCall& call : calls) {
        if (call.function == function)
            selected.push_back(call);
    }
    return selected;
}

void ClearWatchedCalls()
{
    calls.clear();
}

namespace watch {

bool PatchImports(HMODULE module, const char* dll,
                  std::initializer_list<std::pair<const char*, void*>> imports)
{
    bool all = true;
    // Unlike &&, &= doesn't stop at a missing import, so the rest still get patched.
    for (const auto& [function, wrapper] : imports)
        all &= PatchModuleImport(module, dll, function, wrapper) != nullptr;
    return all;
}

WatchedCall Begin(const char* function, std::vector<uint32_t> args, std::string text)
{
    WatchedCall call;
    call.function = function;
    call.args = std::move(args);
    call.text = std::move(text);
    return call;
}

const Fault* FaultFor(const std::string& function)
{
    for (const Fault& fault : faults) {
        if (fault.function == function)
            return &fault;
    }
    return nullptr;
}

void Record(WatchedCall call)
{
    calls.push_back(std::move(call));
}

}  // namespace watch
