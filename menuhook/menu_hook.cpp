#include "menuhook/menu_hook.h"

// NOT BUILT YET: the menu hook and the publication come with the menu
// command publisher.
HHOOK InstallMenuHook(HINSTANCE, HWND, int32_t, const char*, const char*)
{
    return nullptr;
}

// NOT BUILT YET: see InstallMenuHook.
void RemoveMenuHook()
{
}
