/*
 * Inspects a named file mapping through a handle of its own: opens it, asks ntdll for the
 * section's attributes and copies the first four bytes into a plain result. Reading closes its
 * handle again, so the result does not keep the block alive, whereas the separate open function
 * passes its handle on to the caller, who has to close it.
 */
#include "host/menu_block.h"

#include <cstring>

namespace {

// NtQuerySection's basic information, as ntdll answers it.
struct SectionBasicInformation {
    PVOID baseAddress;
    ULONG attributes;
    LARGE_INTEGER size;
};
constexpr int SECTION_BASIC_INFORMATION_CLASS = 0;
using NtQuerySectionFunction = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

void QueryAttributes(HANDLE block, PublishedBlock* published)
{
    // Looked up at run time; if the function is absent or fails, the attributes stay 0.
    auto query = reinterpret_cast<NtQuerySectionFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySection")));
    SectionBasicInformation information = {};
    if (query && query(block, SECTION_BASIC_INFORMATION_CLASS, &information, sizeof information,
                       nullptr) == 0) {
        published->attributes = information.attributes;
    }
}

}  // namespace

std::string PublishedBlockName(int32_t hostNumber)
{
    return "ostreltempo" + std::to_string(hostNumber);
}

PublishedBlock ReadPublishedBlock(const std::string& name)
{
    PublishedBlock published;
    // NtQuerySection needs SECTION_QUERY on the handle; read access alone does not cover it.
    HANDLE block = OpenFileMappingA(FILE_MAP_READ | SECTION_QUERY, FALSE, name.c_str());
    if (!block) {
        published.openError = GetLastError();
        return published;
    }
    published.exists = true;
    QueryAttributes(block, &published);
    if (const void* view = MapViewOfFile(block, FILE_MAP_READ, 0, 0, 0)) {
        std::memcpy(published.bytes.data(), view, published.bytes.size());
        UnmapViewOfFile(view);
    }
    // Bytes 40 9C 00 00 give 0x40 | 0x9C00 = 0x9C40. The top byte is widened to unsigned first,
    // because 0x80 or more shifted by 24 would reach an int's sign bit.
    published.value = published.bytes[0] | published.bytes[1] << 8 | published.bytes[2] << 16 |
                      static_cast<uint32_t>(published.bytes[3]) << 24;
    CloseHandle(block);
    return published;
}

HANDLE OpenPublishedBlock(const std::string& name)
{
    return OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
}
