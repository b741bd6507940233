// The resource counter on its own: sequences of the module's calls as the
// watch records them, and what each leaves held. And the module's imports:
// every one that can hand out something to give back is counted.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/watch/import_patch.h"
#include "host/watch/resource_counts.h"
#include "tests/windows/reliability/reliability_host.h"

namespace {

// Builds a record by hand, with no real call behind it, so the handle values in these tests are
// plain numbers. handleOut stays 0 for functions that return their handle as the result.
WatchedCall Call(const char* function, std::vector<uint32_t> args, uint32_t result,
                 uint32_t handleOut = 0)
{
    WatchedCall call;
    call.function = function;
    call.args = std::move(args);
    call.result = result;
    call.handleOut = handleOut;
    return call;
}

// The calls as the watch records them: the registry's handle comes back
// through a pointer, the others as the answer.
WatchedCall OpenKey(uint32_t key, LONG status = ERROR_SUCCESS)
{
    // 0x80000001 is HKEY_CURRENT_USER. The status is the result here and the key travels in
    // handleOut, so a failed open is written with a key of 0 and an error status.
    return Call("RegOpenKeyExA", {0x80000001, 0, 0, KEY_READ, 0}, status, key);
}
WatchedCall CreateKey(uint32_t key) { return Call("RegCreateKeyExA", {0x80000001}, 0, key); }
// The registry functions answer 0 for success, while CloseHandle and UnhookWindowsHookEx answer 0
// for failure; the defaults of the three helpers follow that.
WatchedCall CloseKey(uint32_t key, LONG status = ERROR_SUCCESS)
{
    return Call("RegCloseKey", {key}, status);
}
WatchedCall OpenProcessCall(uint32_t handle) { return Call("OpenProcess", {0x1000, 0, 1}, handle); }
// 0xFFFFFFFF is INVALID_HANDLE_VALUE in 32 bits, which asks for a mapping backed by the paging
// file.
WatchedCall CreateMapping(uint32_t handle) { return Call("CreateFileMappingA", {0xFFFFFFFF}, handle); }
WatchedCall Close(uint32_t handle, BOOL closed = TRUE) { return Call("CloseHandle", {handle}, closed); }
// The mapping handle 0x40 matches none that the rows create: a view is followed by its own
// address, whatever mapping it came from.
WatchedCall Map(uint32_t view) { return Call("MapViewOfFile", {0x40, 2, 0, 0, 0}, view); }
WatchedCall Unmap(uint32_t view) { return Call("UnmapViewOfFile", {view}, TRUE); }
WatchedCall Hook(uint32_t hook) { return Call("SetWindowsHookExA", {WH_CALLWNDPROC}, hook); }
WatchedCall Unhook(uint32_t hook, BOOL removed = TRUE)
{
    return Call("UnhookWindowsHookEx", {hook}, removed);
}

struct BalanceCase {
    const char* what;
    std::vector<WatchedCall> calls;
    std::vector<ResourceKind> held;  // in the order taken
    // Releases that gave nothing back: of a value not held, or ones that failed.
    size_t strays;
    // Successful takes over the whole sequence; giving back does not lower it, so an open, a close
    // and a create that returns the same value make 2.
    size_t taken;
};

TEST(ResourceBalance, CountsWhatEachCallTakesAndGivesBack)
{
    using K = ResourceKind;
    // Every row is counted from nothing by its own call of BalanceOf. A release that fails counts
    // on both sides: with OpenKey(0x10) and then a close answering ERROR_INVALID_HANDLE, the key
    // stays held and the close is a stray, so held has one entry and strays is 1.
    const BalanceCase cases[] = {
        {"nothing at all", {}, {}, 0, 0},
        {"a load and a save: each key closed", {OpenKey(0x10), CloseKey(0x10), CreateKey(0x14), CloseKey(0x14)}, {}, 0, 2},
        {"a key never closed", {OpenKey(0x10)}, {K::RegistryKey}, 0, 1},
        {"a key closed twice", {OpenKey(0x10), CloseKey(0x10), CloseKey(0x10)}, {}, 1, 1},
        {"a failed open takes nothing, and closing it is a stray", {OpenKey(0, ERROR_FILE_NOT_FOUND), CloseKey(0)}, {}, 1, 0},
        {"a close that fails leaves the key held", {OpenKey(0x10), CloseKey(0x10, ERROR_INVALID_HANDLE)}, {K::RegistryKey}, 1, 1},
        {"the same value handed out again after a close is a new key", {OpenKey(0x10), CloseKey(0x10), CreateKey(0x10)}, {K::RegistryKey}, 0, 2},
        {"the process test: opened and closed at once", {OpenProcessCall(0x20), Close(0x20)}, {}, 0, 1},
        {"a failed process test takes nothing", {OpenProcessCall(0)}, {}, 0, 0},
        {"a block published and kept until Terminate closes it", {CreateMapping(0x24), Map(0x500000), Unmap(0x500000), Close(0x24)}, {}, 0, 2},
        {"a view never unmapped", {CreateMapping(0x24), Map(0x500000), Close(0x24)}, {K::MappedView}, 0, 2},
        {"closing the block's handle does not unmap its view", {CreateMapping(0x24), Map(0x500000), Close(0x24), Close(0x24)}, {K::MappedView}, 1, 2},
        {"CloseHandle gives back a process or a mapping, whichever has the handle", {OpenProcessCall(0x20), CreateMapping(0x24), Close(0x24)}, {K::ProcessHandle}, 0, 2},
        {"a hook never removed", {Hook(0x30)}, {K::WindowHook}, 0, 1},
        {"a hook removed, then removed again", {Hook(0x30), Unhook(0x30), Unhook(0x30, FALSE)}, {}, 1, 1},
        {"a close of a handle never given", {Close(0x99)}, {}, 1, 0},
        {"everything left over, in the order taken", {CreateKey(0x14), OpenProcessCall(0x20), CreateMapping(0x24), Map(0x500000), Hook(0x30)},
         {K::RegistryKey, K::ProcessHandle, K::MappingHandle, K::MappedView, K::WindowHook}, 0, 5},
    };
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ResourceBalance balance = BalanceOf(c.calls);
        // Reduced to kinds, as the rows do not state values; the order is kept, so the comparison
        // also checks that resources are listed as they were taken.
        std::vector<ResourceKind> held;
        for (const HeldResource& resource : balance.held)
            held.push_back(resource.kind);
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(balance.strayReleases.size(), c.strays);
        EXPECT_EQ(balance.taken, c.taken);
        EXPECT_EQ(balance.Balanced(), c.held.empty() && c.strays == 0);
        // One line for each held resource and one for each stray: the row with the failed close
        // must give 1 + 1 = 2.
        EXPECT_EQ(balance.Problems().size(), c.held.size() + c.strays);
    }
}

TEST(ResourceBalance, NamesWhatIsHeldAndWhereItWasTaken)
{
    WatchedCall open = OpenKey(0x1C);
    // The text is set by hand, as OpenKey leaves it empty; it is what the problem shows in
    // brackets after the value.
    open.text = "Software\\OstrelPlugins\\OstrelTempo";
    // The value is the same, but CloseHandle does not give back a registry key. So this one wrong
    // call yields two problems, the key still held and the stray close, with the held resource
    // first.
    const std::vector<std::string> problems = BalanceOf({open, Close(0x1C)}).Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "registry key 0x1C (Software\\OstrelPlugins\\OstrelTempo) still held");
    EXPECT_EQ(problems[1], "CloseHandle(0x1C): the module does not hold it");
}

// Each of the module's imports either is counted, or holds nothing once it
// has returned. A new import that takes something (a window, a key opened
// another way, an event) fails here until the counter knows it.
TEST_F(ReliabilityTest, EveryImportThatTakesSomethingIsCounted)
{
    // Written as ModuleImportNames gives them, DLL and function joined by an exclamation mark. The
    // releasing functions belong here too, since a release that is not counted would make its
    // resource look held.
    const std::vector<std::string> counted = {
        "ADVAPI32.dll!RegOpenKeyExA",      "ADVAPI32.dll!RegCreateKeyExA",
        "ADVAPI32.dll!RegCloseKey",        "KERNEL32.dll!OpenProcess",
        "KERNEL32.dll!CreateFileMappingA", "KERNEL32.dll!CloseHandle",
        "KERNEL32.dll!MapViewOfFile",      "KERNEL32.dll!UnmapViewOfFile",
        "USER32.dll!SetWindowsHookExA",    "USER32.dll!UnhookWindowsHookEx",
    };
    // The message box's window and the dialog's (FINALE.EXE's ordinal 15,
    // HostRunModalDialog) are gone when the call returns; the cycle checks
    // the dialog's.
    std::vector<std::string> holdNothing = {
        "ADVAPI32.dll!RegQueryValueExA", "ADVAPI32.dll!RegSetValueExA",
        "USER32.dll!CallNextHookEx",     "USER32.dll!GetDlgItem",
        "USER32.dll!GetMenu",            "USER32.dll!GetMenuItemCount",
        "USER32.dll!GetMenuItemID",      "USER32.dll!GetMenuStringA",
        "USER32.dll!GetSubMenu",         "USER32.dll!GetSystemMetrics",
        "USER32.dll!GetWindowRect",      "USER32.dll!GetWindowThreadProcessId",
        "USER32.dll!MessageBoxA",        "USER32.dll!MoveWindow",
        "USER32.dll!SendDlgItemMessageA", "USER32.dll!SendMessageA",
        "USER32.dll!ShowWindow",         "USER32.dll!wsprintfA",
    };
    // Each entry of host_operations.h expands to its ordinal and a comma, which fills this list.
    // An operation added to that header is therefore taken as holding nothing without a change
    // here; one that hands out something to give back needs a check of its own.
    for (int ordinal : {
#define HOST_OPERATION(name, argumentBytes, ordinal, id) ordinal,
#include "shell/host_operations.h"
#undef HOST_OPERATION
         })
        holdNothing.push_back("FINALE.EXE!#" + std::to_string(ordinal));
    // The imports are read from the module in memory, so it has to be loaded first. No session is
    // started, as the names do not depend on one.
    ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
    const std::vector<std::string> imports = ModuleImportNames(host.plugin.module);
    // Keeps the loop below from passing on an empty or cut-off list, over which it would check
    // little or nothing.
    EXPECT_GE(imports.size(), counted.size());
    for (const std::string& import : imports) {
        const bool isCounted = std::count(counted.begin(), counted.end(), import) != 0;
        const bool holds = std::count(holdNothing.begin(), holdNothing.end(), import) == 0;
        // Fails for an import that is in neither list; the message names it, so that it can be put
        // in the right one.
        EXPECT_TRUE(isCounted || !holds) << import << " is neither counted nor known to hold nothing";
    }
    // The other direction: a counted name that is misspelt, or that the module no longer imports,
    // is found 0 times and fails.
    for (const std::string& function : counted)
        EXPECT_EQ(std::count(imports.begin(), imports.end(), function), 1) << function;
}

}  // namespace
