// The built module as the host's loader sees it: what it exports, what it
// imports and from where, and where it starts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/emulated_host.h"
#include "host/watch/import_patch.h"

namespace {

// A view of the module as mapped in memory. Header fields hold addresses relative to the load
// base, so adding base is enough and no file offsets are involved. The pointers are null until
// SetUp fills them and hold only while the module stays loaded.
struct ModuleImage {
    unsigned char* base = nullptr;
    IMAGE_NT_HEADERS* nt = nullptr;

    template <typename T>
    T* At(DWORD rva) const { return reinterpret_cast<T*>(base + rva); }
    const IMAGE_DATA_DIRECTORY& Directory(int entry) const
    {
        return nt->OptionalHeader.DataDirectory[entry];
    }
};

// Only loads the module and does not start the emulated host, because the tests read the mapped
// headers and, in one case, call the entry routine.
class ModuleImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
        image.base = reinterpret_cast<unsigned char*>(host.plugin.module);
        // The DOS header sits at relative address 0, and its e_lfanew is the relative address of
        // the NT headers.
        image.nt = image.At<IMAGE_NT_HEADERS>(image.At<IMAGE_DOS_HEADER>(0)->e_lfanew);
    }
    void TearDown() override { UnloadPlugin(&host); }

    std::vector<std::string> ExportNames() const
    {
        const auto* exports =
            image.At<IMAGE_EXPORT_DIRECTORY>(image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
        // AddressOfNames leads to an array of relative addresses, one for each name, so each entry
        // needs its own At to reach the zero-terminated text. A function exported by ordinal alone
        // has no entry here.
        const DWORD* names = image.At<DWORD>(exports->AddressOfNames);
        std::vector<std::string> result;
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            result.push_back(image.At<char>(names[i]));
        return result;
    }

    // Each import as (module, name), an import by ordinal as (module, "#n").
    std::vector<std::pair<std::string, std::string>> Imports() const
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (const std::string& import : ModuleImportNames(host.plugin.module)) {
            // Splits at the first '!', so "FINALE.EXE!#12" would give ("FINALE.EXE", "#12").
            // Without a '!', find returns npos, npos + 1 wraps to 0, and both halves hold the
            // whole text.
            const size_t bang = import.find('!');
            result.emplace_back(import.substr(0, bang), import.substr(bang + 1));
        }
        return result;
    }

    EmulatedHost host;
    ModuleImage image;
};

TEST_F(ModuleImageTest, IsA32BitDll)
{
    EXPECT_EQ(image.nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(image.nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
    EXPECT_EQ(image.nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
}

TEST_F(ModuleImageTest, ExportsExactlyTheSixFunctionsUndecorated)
{
    // The vector comparison is sensitive to order, and the export name table is sorted, so this
    // list must stay alphabetical. A decorated name such as _Name@4 would not match.
    const std::vector<std::string> expected = {
        "FinaleExtensionEnumerate", "FinaleExtensionGetMenuStatus", "FinaleExtensionInit",
        "FinaleExtensionInvoke",    "FinaleExtensionTerminate",     "FinaleExtensionVersion"};
    EXPECT_EQ(ExportNames(), expected);
}

// No C or C++ runtime: a user's machine has no such DLLs for the module.
TEST_F(ModuleImageTest, ImportsOnlyFromTheSystemAndTheHost)
{
    // The lookup is exact, including case, so these spellings must match the names stored in the
    // import table.
    const std::set<std::string> allowed = {"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll",
                                           "FINALE.EXE"};
    for (const auto& [module, function] : Imports())
        EXPECT_TRUE(allowed.count(module)) << "imports " << function << " from " << module;
}

TEST_F(ModuleImageTest, ImportsTheHostOperationsByOrdinalOnly)
{
    // Expands the operation list once more, keeping just the ordinal: an entry with ordinal 12
    // becomes "#12", the form Imports returns. An import by name has no such form and is not found
    // in the set.
    const std::set<std::string> hostOrdinals = {
#define HOST_OPERATION(name, argumentBytes, ordinal, id) "#" #ordinal,
#include "shell/host_operations.h"
#undef HOST_OPERATION
    };
    // Counted so that the test cannot pass merely because the loop found no import from the host.
    int fromHost = 0;
    for (const auto& [module, function] : Imports()) {
        if (module != "FINALE.EXE")
            continue;
        ++fromHost;
        EXPECT_TRUE(hostOrdinals.count(function)) << "imports " << function << " from the host";
    }
    EXPECT_GT(fromHost, 0) << "the host's operations must come from FINALE.EXE";
}

// Without the runtime's start-up code nothing would run static constructors
// or TLS callbacks, so the module must have none.
TEST_F(ModuleImageTest, HasNoStaticConstructorsOrThreadLocalData)
{
    EXPECT_EQ(image.Directory(IMAGE_DIRECTORY_ENTRY_TLS).VirtualAddress, 0u);
    auto* section = IMAGE_FIRST_SECTION(image.nt);
    for (int i = 0; i < image.nt->FileHeader.NumberOfSections; ++i, ++section) {
        // A section name fills up to 8 bytes and has no terminating zero when it uses all of them,
        // hence the bounded length.
        const std::string name(reinterpret_cast<char*>(section->Name),
                               strnlen(reinterpret_cast<char*>(section->Name), 8));
        EXPECT_NE(name, ".CRT");
        EXPECT_NE(name, ".ctors");
        EXPECT_NE(name, ".tls");
    }
}

// The module carries the straight-line ramp alone; the curved shapes that
// the other fronts offer stay out of it, and it stays within 16 KiB.
TEST_F(ModuleImageTest, FitsIn16KiB)
{
    const HANDLE file = CreateFileA(BuiltModulePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // This is the size on disk, not the mapped size. If GetFileSize fails it returns 0xFFFFFFFF,
    // which is above the limit of 16384 and fails the check as well.
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    EXPECT_LE(size, 16u * 1024u);
}

TEST_F(ModuleImageTest, EntryPointIsTheModulesOwnRoutine)
{
    const DWORD entry = image.nt->OptionalHeader.AddressOfEntryPoint;
    // A DLL may legally have no entry point, which the header shows as 0.
    ASSERT_NE(entry, 0u);
    auto* section = IMAGE_FIRST_SECTION(image.nt);
    // The entry must lie in a code section, whose end is exclusive: one at 0x1000 with size 0x200
    // covers 0x1000 to 0x11FF.
    bool inCode = false;
    for (int i = 0; i < image.nt->FileHeader.NumberOfSections; ++i, ++section)
        inCode |= (section->Characteristics & IMAGE_SCN_CNT_CODE) && entry >= section->VirtualAddress &&
                  entry < section->VirtualAddress + section->Misc.VirtualSize;
    EXPECT_TRUE(inCode);
    EXPECT_EQ(host.plugin.entryPoint(reinterpret_cast<HINSTANCE>(host.plugin.module),
                                     DLL_THREAD_ATTACH, nullptr),
              TRUE);
}

}  // namespace
