// The emulated host's record of every call it receives: which operation, its
// raw 32-bit arguments, what it saw and what it answered. The record and
// duration operations of the in-memory document log here, and so do the
// dialog operations of the emulated host, so that a test reads one sequence
// of all the calls the module made, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "shell/host_interface.h"
#include "tempo/tempo_record.h"

// The most arguments an operation takes, the version included
// (HostRunModalDialog).
constexpr std::size_t HOST_CALL_MAX_ARGUMENTS = 6;

struct HostCall {
    HostOrdinal ordinal{};
    // The arguments as the 32-bit slots of the call, in order, the version
    // last. Pointers keep their low 32 bits (all of them in the 32-bit host).
    std::uint32_t arguments[HOST_CALL_MAX_ARGUMENTS] = {};
    std::uint8_t argumentCount = 0;

    // Record operations: the key as it was when the call came in. For a
    // duration query, `measure` is the measure asked about.
    bool hasKey = false;
    RecordKey key{};
    std::int16_t measure = 0;

    // Loads: whether the buffer was null, and the size variable's value at the
    // call. Creations: the size argument.
    bool bufferNull = false;
    std::uint32_t size = 0;

    // The record created, or the record copied into a load's buffer.
    bool hasRecord = false;
    TempoChangeRecord record{};

    std::int32_t result = 0;
};

// The 32-bit slot of an argument.
inline std::uint32_t HostArgument(const void* pointer)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
inline std::uint32_t HostArgument(std::int32_t value) { return static_cast<std::uint32_t>(value); }
inline std::uint32_t HostArgument(std::uint32_t value) { return value; }

// Starts an entry for `ordinal` with its argument slots, the version last.
inline HostCall MakeHostCall(HostOrdinal ordinal, std::initializer_list<std::uint32_t> arguments)
{
    HostCall call;
    call.ordinal = ordinal;
    for (std::uint32_t argument : arguments) {
        if (call.argumentCount == HOST_CALL_MAX_ARGUMENTS)
            break;
        call.arguments[call.argumentCount++] = argument;
    }
    return call;
}

void LogHostCall(const HostCall& call);
const std::vector<HostCall>& HostCallLog();
void ClearHostCallLog();

// How many logged calls went to `ordinal`.
std::size_t CountHostCalls(HostOrdinal ordinal);

// One line for a test's failure message, e.g. "load (1, 3) null -> 1".
std::string DescribeHostCall(const HostCall& call);

// Calls that break the interface: a wrong version or record tag, a missing
// key or size. Every operation notes them here and fails the call.
void NoteInterfaceViolation(const std::string& what);
const std::vector<std::string>& InterfaceViolations();
void ClearInterfaceViolations();

// Notes a violation and answers false unless `version` is
// HOST_INTERFACE_VERSION; `operation` names the operation in the note.
bool CheckHostVersion(std::uint32_t version, const char* operation);
