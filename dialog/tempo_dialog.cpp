#include "dialog/tempo_dialog.h"

// NOT BUILT YET: the dialog comes with its own template and procedure.
int32_t RunTempoDialog(HWND, TempoSettings*, const SelectionRegion*)
{
    return 0;
}
