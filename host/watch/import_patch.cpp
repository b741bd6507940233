/*
 * Walks the import tables of a module already loaded in memory to find, replace or list its
 * imports. A lookup goes from the import descriptors to the one for the DLL, then steps through
 * two parallel arrays, one with the names and one with the addresses that the module calls
 * through. The module handle must be the base of a loaded image, since the headers are read
 * without checking their signatures.
 */
#include "host/watch/import_patch.h"

#include <cstring>

namespace {

unsigned char* ImageBase(HMODULE module)
{
    // A module handle is the address the image is loaded at, so the relative addresses in its
    // headers can be added to it directly.
    return reinterpret_cast<unsigned char*>(module);
}

// The module's import descriptors, ended by one whose Name is 0; null when
// it imports nothing.
IMAGE_IMPORT_DESCRIPTOR* FirstImportDescriptor(HMODULE module)
{
    unsigned char* base = ImageBase(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return nullptr;
    return reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
}

const char* ImportedName(HMODULE module, const IMAGE_THUNK_DATA* name)
{
    // This holds only for an import by name, so callers rule out ordinals first.
    auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(ImageBase(module) + name->u1.AddressOfData);
    return reinterpret_cast<const char*>(byName->Name);
}

// The import address table's entry for `function` from `dll`, or null.
IMAGE_THUNK_DATA* FindImportEntry(HMODULE module, const char* dll, const char* function)
{
    unsigned char* base = ImageBase(module);
    IMAGE_IMPORT_DESCRIPTOR* descriptor = FirstImportDescriptor(module);
    for (; descriptor && descriptor->Name; ++descriptor) {
        // DLL names are compared without regard to case, so "KERNEL32.dll" also finds
        // "kernel32.DLL", while function names must match exactly.
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
            continue;
        // The loader overwrites the FirstThunk array with real addresses, so names have to come
        // from OriginalFirstThunk. The two pointers advance together because entry n of one
        // describes entry n of the other.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) &&
                std::strcmp(ImportedName(module, names), function) == 0)
                return addresses;
        }
    }
    return nullptr;
}

void WriteEntry(IMAGE_THUNK_DATA* entry, void* replacement)
{
    DWORD oldProtection = 0;
    // The table may lie in read-only memory, where a plain write would fault. The old protection
    // is put back afterwards, and VirtualProtect needs somewhere to store the previous value that
    // time too.
    VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, PAGE_READWRITE, &oldProtection);
    entry->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
    VirtualProtect(&entry->u1.Function, sizeof entry->u1.Function, oldProtection, &oldProtection);
}

}  // namespace

void* PatchModuleImport(HMODULE module, const char* dll, const char* function, void* replacement)
{
    IMAGE_THUNK_DATA* entry = FindImportEntry(module, dll, function);
    if (!entry)
        return nullptr;
    // Read before the write, which destroys it. Patching the same import twice returns the first
    // replacement, not the Windows function.
    void* original = reinterpret_cast<void*>(entry->u1.Function);
    WriteEntry(entry, replacement);
    return original;
}

void* ModuleImportEntry(HMODULE module, const char* dll, const char* function)
{
    IMAGE_THUNK_DATA* entry = FindImportEntry(module, dll, function);
    return entry ? reinterpret_cast<void*>(entry->u1.Function) : nullptr;
}

std::vector<std::string> ModuleImportNames(HMODULE module)
{
    std::vector<std::string> names;
    unsigned char* base = ImageBase(module);
    IMAGE_IMPORT_DESCRIPTOR* descriptor = FirstImportDescriptor(module);
    for (; descriptor && descriptor->Name; ++descriptor) {
        const std::string dll = reinterpret_cast<const char*>(base + descriptor->Name);
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        for (; name->u1.AddressOfData; ++name) {
            // An ordinal entry has its top bit set and the number in its low 16 bits, so a 32-bit
            // entry of 0x80000032 is listed as "#50".
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                names.push_back(dll + "!#" + std::to_string(IMAGE_ORDINAL(name->u1.Ordinal)));
            else
                names.push_back(dll + "!" + ImportedName(module, name));
        }
    }
    return names;
}
