// The search of a menu for the plug-in's command.
#pragma once

#include <windows.h>
#include <stdint.h>

// The command identifier of the first item, depth-first, whose text begins
// with `text` (byte for byte, case-sensitive, "&" included), or 0. An item
// without text is skipped together with its submenu. A matching item that
// opens a submenu gives what the system reports for it, 0xFFFFFFFF.
uint32_t FindMenuCommand(HMENU menu, const char* text);
