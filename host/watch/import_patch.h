// Reads and replaces entries of a loaded module's import address table, so
// that the emulated host can watch, count or fail the module's own calls into
// Windows without touching the rest of the process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Points the module's import of `function` from `dll` at `replacement` and
// returns the address it held, or null when the module does not import it.
void* PatchModuleImport(HMODULE module, const char* dll, const char* function,
                        void* replacement);

// The address that the module's import of `function` from `dll` now calls
// (a wrapper, once the import is watched), or null when it does not import
// it. A test calls through it to act exactly as the module would.
void* ModuleImportEntry(HMODULE module, const char* dll, const char* function);

// Every function the module imports, as "USER32.dll!GetMenu", and one that
// it imports by ordinal as "FINALE.EXE!#50".
std::vector<std::string> ModuleImportNames(HMODULE module);
