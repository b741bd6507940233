/*
 * Walks the PE headers of a module already mapped into this process to one slot of its import
 * address table and swaps the function pointer there. The search goes from the named DLL's
 * descriptor to its two parallel tables, names and addresses, which are stepped together until the
 * name matches. No record of a patch is kept: the caller holds the returned pointer and can pass
 * it in again as the replacement to restore the import.
 */
#include "host/import_patch.h"

#include <cstring>

namespace {

IMAGE_IMPORT_DESCRIPTOR* FindImportDescriptor(HMODULE module, const char* dll)
{
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return nullptr;
    auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    // The table ends with a zeroed descriptor, so a zero Name stops the walk. DLL names compare
    // without regard to case, unlike the function names further down.
    for (; descriptor->Name; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) == 0)
            return descriptor;
    }
    return nullptr;
}

void WriteThunk(IMAGE_THUNK_DATA* thunk, void* replacement)
{
    DWORD oldProtection = 0;
    // The slot may lie in a read-only page, where a plain write would fault.
    VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &oldProtection);
    thunk->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
    VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, oldProtection, &oldProtection);
}

}  // namespace

void* PatchModuleImport(HMODULE module, const char* dll, const char* function, void* replacement)
{
    IMAGE_IMPORT_DESCRIPTOR* descriptor = FindImportDescriptor(module, dll);
    if (!descriptor)
        return nullptr;
    auto* base = reinterpret_cast<unsigned char*>(module);
    // The loader overwrites the FirstThunk entries with addresses, so the names have to come from
    // OriginalFirstThunk.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++addresses) {
        // An import by ordinal holds a number, not the offset of a name, and must not be followed.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
            continue;
        void* original = reinterpret_cast<void*>(addresses->u1.Function);
        WriteThunk(addresses, replacement);
        return original;
    }
    return nullptr;
}
