// The host's five dialog operations (exported by FINALE.EXE, declared in
// shell/host_interface.h) log every call in the host's call log. These read
// a logged call's arguments back by name.
#pragma once

#include <cstdint>

#include "host/document/host_call_log.h"

// A call of HostGetDialogItemValue, HostSetDialogItemValue or
// HostSetDialogFocus, as its arguments named it.
struct DialogItemCall {
    HostOrdinal ordinal{};
    std::uint32_t dialog = 0;
    std::int32_t item = 0;
    std::int32_t kind = 0;   // 0 for HostSetDialogFocus
    std::int32_t value = 0;  // set: the value given; get: the answer
};

// True for the item operations; fills `*itemCall`.
bool ReadDialogItemCall(const HostCall& call, DialogItemCall* itemCall);
