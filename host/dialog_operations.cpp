// The host's dialog operations.
#include "shell/host_interface.h"

// NOT BUILT YET: the modal dialog runner comes with the tempo dialog. Until
// then the host refuses every dialog operation.
extern "C" {

int32_t HOST_API HostRunModalDialog(uint32_t, HostDialogProc, HostWindow, uint32_t, uint32_t,
                                    uint32_t)
{
    return -1;
}

int32_t HOST_API HostEndDialog(HostWindow, uint32_t)
{
    return 0;
}

int32_t HOST_API HostSetDialogFocus(HostWindow, int32_t, uint32_t)
{
    return 0;
}

int32_t HOST_API HostGetDialogItemValue(HostWindow, int32_t, int32_t, uint32_t)
{
    return 0;
}

int32_t HOST_API HostSetDialogItemValue(HostWindow, int32_t, int32_t, int32_t, uint32_t)
{
    return 0;
}

}  // extern "C"
