// The named shared-memory block that publishes the command's identifier.
#pragma once

#include <windows.h>

// Creates (or opens) the 4-byte block named `baseName` followed by the host's
// number in decimal, writes the found command identifier into it and returns
// its handle, which stays open; null when it cannot be created or written.
HANDLE PublishMenuCommand(const char* baseName);
