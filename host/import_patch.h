// Replaces entries of a loaded module's import address table, so that the
// emulated host can watch, count or fail the module's own calls into Windows
// without touching the rest of the process.
#pragma once

#include <windows.h>

// Points the module's import of `function` from `dll` at `replacement` and
// returns the address it held, or null when the module does not import it.
void* PatchModuleImport(HMODULE module, const char* dll, const char* function,
                        void* replacement);

