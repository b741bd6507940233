// Records every hardware fault in the process. Wine's user32 swallows a fault
// inside a window or dialog procedure that is reached through SendMessage;
// the tests look here so that such a fault still fails them.
#pragma once

#include <windows.h>

#include <vector>

struct FaultRecord {
    DWORD code = 0;
    void* address = nullptr;
};

void InstallFaultGuard();
const std::vector<FaultRecord>& recordedFaults();
void ClearRecordedFaults();
