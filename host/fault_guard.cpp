/*
 * Notes the code and address of hardware faults through a vectored exception handler, which
 * Windows calls before any frame-based handler, so a fault swallowed further down is still on
 * record.
 */
#include "host/fault_guard.h"

namespace {

std::vector<FaultRecord> faults;
bool installed = false;

bool IsHardwareFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

LONG CALLBACK RecordFault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (IsHardwareFault(record->ExceptionCode))
        faults.push_back({record->ExceptionCode, record->ExceptionAddress});
    // Recording does not handle the fault: the search goes on and the usual handlers decide what
    // happens.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallFaultGuard()
{
    // The flag keeps a second call from adding the handler again, which would record each fault
    // twice.
    if (!installed)
        AddVectoredExceptionHandler(1, RecordFault);
    installed = true;
}

const std::vector<FaultRecord>& recordedFaults()
{
    return faults;
}

void ClearRecordedFaults()
{
    faults.clear();
}
