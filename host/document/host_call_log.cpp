/*
 * Keeps two process-wide lists, the calls made to the host and the breaches of its interface, and
 * turns a call into text for test messages. LogHostCall appends a copy of a finished HostCall, so
 * its result must be filled in first. Breaches go to the second list through
 * NoteInterfaceViolation, directly or by way of CheckHostVersion. The lists are cleared
 * separately, so emptying one leaves the other as it was.
 */
#include "host/document/host_call_log.h"

#include <cstdio>

namespace {

// One log for the whole process: the module sees one host.
std::vector<HostCall>& Log()
{
    // Built on first use, so a call logged during another file's static initialization still finds
    // a constructed list.
    static std::vector<HostCall> log;
    return log;
}

std::vector<std::string>& Violations()
{
    static std::vector<std::string> violations;
    return violations;
}

const char* OperationName(HostOrdinal ordinal)
{
    switch (ordinal) {
    case HOST_ORDINAL_LOAD_RECORD: return "load";
    case HOST_ORDINAL_SAVE_NEW_RECORD: return "create";
    case HOST_ORDINAL_DELETE_RECORD: return "delete";
    case HOST_ORDINAL_RUN_MODAL_DIALOG: return "run-dialog";
    case HOST_ORDINAL_END_DIALOG: return "end-dialog";
    case HOST_ORDINAL_SET_DIALOG_FOCUS: return "set-focus";
    case HOST_ORDINAL_GET_MEASURE_DURATION: return "duration";
    case HOST_ORDINAL_GET_DIALOG_ITEM_VALUE: return "get-item";
    case HOST_ORDINAL_SET_DIALOG_ITEM_VALUE: return "set-item";
    }
    // Reached only by an ordinal without a case above; leaving out a default label lets compilers
    // warn when a new enumerator has no name here.
    return "unknown";
}

}  // namespace

void LogHostCall(const HostCall& call)
{
    Log().push_back(call);
}

const std::vector<HostCall>& HostCallLog()
{
    return Log();
}

void ClearHostCallLog()
{
    Log().clear();
}

std::size_t CountHostCalls(HostOrdinal ordinal)
{
    std::size_t count = 0;
    for (const HostCall& call : Log())
        count += call.ordinal == ordinal;
    return count;
}

std::string DescribeHostCall(const HostCall& call)
{
    char text[160];
    switch (call.ordinal) {
    case HOST_ORDINAL_LOAD_RECORD:
    case HOST_ORDINAL_DELETE_RECORD:
    case HOST_ORDINAL_SAVE_NEW_RECORD:
        if (!call.hasKey) {
            std::snprintf(text, sizeof text, "%s (no key) -> %d", OperationName(call.ordinal),
                          static_cast<int>(call.result));
            break;
        }
        // Only a load can print " null": a deletion at measure 2, incidence 0 that answers 1 reads
        // "delete (2, 0) -> 1".
        std::snprintf(text, sizeof text, "%s (%d, %d)%s -> %d", OperationName(call.ordinal),
                      call.key.measure, call.key.incidence,
                      call.ordinal == HOST_ORDINAL_LOAD_RECORD && call.bufferNull ? " null" : "",
                      static_cast<int>(call.result));
        break;
    case HOST_ORDINAL_GET_MEASURE_DURATION:
        std::snprintf(text, sizeof text, "duration %d -> %d", call.measure,
                      static_cast<int>(call.result));
        break;
    default:
        std::snprintf(text, sizeof text, "%s -> %d", OperationName(call.ordinal),
                      static_cast<int>(call.result));
        break;
    }
    return text;
}

void NoteInterfaceViolation(const std::string& what)
{
    Violations().push_back(what);
}

const std::vector<std::string>& InterfaceViolations()
{
    return Violations();
}

void ClearInterfaceViolations()
{
    Violations().clear();
}

bool CheckHostVersion(std::uint32_t version, const char* operation)
{
    if (version == HOST_INTERFACE_VERSION)
        return true;
    char text[96];
    // Padded to eight hex digits: a rejected version 31 is noted as 0x0000001F after the
    // operation's name.
    std::snprintf(text, sizeof text, "%s: version 0x%08X", operation,
                  static_cast<unsigned>(version));
    NoteInterfaceViolation(text);
    return false;
}
