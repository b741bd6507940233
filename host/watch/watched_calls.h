// The module's own calls into Windows, seen through its import address table:
// each one recorded with its arguments and its answer, in the order made, and
// any of them made to fail on request. Wine enforces few registry access
// rights and rarely fails a hook or a file mapping, so the tests inject such
// failures here, at the module's imports, without touching the rest of the
// process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <type_traits>
#include <vector>

struct WatchedCall {
    std::string function;               // "RegOpenKeyExA", "OpenProcess", ...
    std::vector<uint32_t> args;         // every argument's 32-bit word, in order
    std::string text;                   // the key path, value name, object name or
                                        // menu text (as read) that it named
    uint32_t lengthIn = 0;              // RegQueryValueExA: the length offered
    std::vector<unsigned char> data;    // RegSetValueExA: the bytes written
    uint32_t handleOut = 0;             // the key a registry call gave back
    uint32_t result = 0;                // what the call answered
};

// How an injected failure meets the real call.
enum class FaultTiming {
    InsteadOfCall,  // the real call is not made
    AfterCall,      // the real call is made, and its answer replaced
};

// Every later call to `function` answers `result`, with `lastError` set.
void FailModuleCall(const std::string& function, uint32_t result,
                    FaultTiming timing = FaultTiming::InsteadOfCall,
                    DWORD lastError = ERROR_ACCESS_DENIED);
void ClearModuleCallFaults();

const std::vector<WatchedCall>& WatchedCalls();
std::vector<WatchedCall> WatchedCallsTo(const std::string& function);
void ClearWatchedCalls();

// Routes the module's registry imports (RegOpenKeyExA, RegQueryValueExA,
// RegCreateKeyExA, RegSetValueExA, RegCloseKey) through the watch. False when
// the module imports one of them from elsewhere or not at all.
bool WatchModuleRegistry(HMODULE module);

// Routes the menu publisher's imports (OpenProcess, CloseHandle,
// SetWindowsHookExA, UnhookWindowsHookEx, GetMenuStringA, CreateFileMappingA,
// MapViewOfFile, UnmapViewOfFile) through the watch.
bool WatchModuleMenuHook(HMODULE module);

// Used by the watching wrappers.
namespace watch {

struct Fault {
    std::string function;
    uint32_t result = 0;
    FaultTiming timing = FaultTiming::InsteadOfCall;
    DWORD lastError = 0;
};

// Points each of the module's imports of `dll` named in `imports` at its
// wrapper; false when one of them is not imported.
bool PatchImports(HMODULE module, const char* dll,
                  std::initializer_list<std::pair<const char*, void*>> imports);

template <typename Function>
void* Address(Function function)
{
    return reinterpret_cast<void*>(function);
}

// A record of a call to `function` with its arguments.
WatchedCall Begin(const char* function, std::vector<uint32_t> args, std::string text = "");

// The fault injected for `function`, or null.
const Fault* FaultFor(const std::string& function);
void Record(WatchedCall call);

template <typename T>
uint32_t Word(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<uint32_t>(value);
}

template <typename T>
T FromWord(uint32_t word)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    else
        return static_cast<T>(word);
}

// Makes the real call, unless a fault stands instead of it, and records the
// answer in `call`. `failed` runs when an injected fault stands instead of
// the call, to clear what the call would have given back.
template <typename Result, typename Real, typename Failed>
Result Run(WatchedCall& call, Real real, Failed failed)
{
    const Fault* fault = FaultFor(call.function);
    Result result{};
    if (fault && fault->timing == FaultTiming::InsteadOfCall) {
        failed();
        result = FromWord<Result>(fault->result);
    } else {
        result = real();
        if (fault)
            result = FromWord<Result>(fault->result);
    }
    if (fault)
        SetLastError(fault->lastError);
    call.result = Word(result);
    return result;
}

template <typename Result, typename Real>
Result Run(WatchedCall& call, Real real)
{
    return Run<Result>(call, real, [] {});
}

}  // namespace watch
