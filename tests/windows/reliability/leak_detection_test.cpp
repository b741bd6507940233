// The endurance cycle's checks at work: each row does, from outside, one
// thing that a faulty module could do (mostly through the module's own
// imports, so that the watch sees it exactly as it would see the module do
// it) and the cycle must name it. A clean cycle afterwards must be clean
// again: nothing carries over from one cycle's checks to the next.
#include <gtest/gtest.h>

#include <functional>

#include "host/document/score_document.h"
#include "host/watch/import_patch.h"
#include "host/menu_block.h"
#include "host/watch/watched_calls.h"
#include "tests/windows/reliability/endurance_cycle.h"

namespace {

// The row that opens the block by name and the choices of each cycle in the test both use this
// number. PublishedBlockName() depends on it, so under another number that row would create a
// block of its own and miss the module's.
constexpr std::int32_t HOST_NUMBER = 5;

// The module's import of `function`, which the watch now routes.
template <typename Function>
Function Import(EmulatedHost& host, const char* dll, const char* function)
{
    // The cast checks nothing, so Function has to be the import's exact type, calling convention
    // included; the rows get it from decltype of the real function. The module must be loaded,
    // which it is when afterInit runs.
    return reinterpret_cast<Function>(ModuleImportEntry(host.plugin.module, dll, function));
}

// What the rows leave behind, for their undoing.
struct Leftovers {
    HKEY key = nullptr;
    HANDLE handle = nullptr;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    HHOOK hook = nullptr;
    HMODULE extraReference = nullptr;
    HWND window = nullptr;
};
// Shared by the two halves of a row: meddle fills it after Init, and undo reads it after the
// cycle's checks. The lambdas capture nothing, so this is how a handle gets from one to the other.
Leftovers left;

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Passing the call on keeps the thread's other hooks working while this one is in place.
    // CallNextHookEx ignores its first argument, so null will do.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct MeddlingCase {
    const char* what;
    std::function<void(EmulatedHost&)> meddle;
    // Runs with the module already unloaded, so it has to use the test's own imports and not
    // Import().
    std::function<void()> undo;
    std::vector<std::string> named;  // each must appear in a problem of the cycle
};

// Looks for the part anywhere in a line. The parts of one row may be found in different problems,
// as with a held mapping and a block that still opens by name.
bool Names(const Problems& problems, const std::string& part)
{
    for (const std::string& problem : problems)
        if (problem.find(part) != std::string::npos)
            return true;
    return false;
}

std::string Lines(const Problems& problems)
{
    std::string lines;
    for (const std::string& problem : problems)
        lines += "\n  " + problem;
    return lines.empty() ? " none" : lines;
}

using LeakDetectionTest = ReliabilityTest;

TEST_F(LeakDetectionTest, EachCheckOfTheCycleSeesWhatItIsThereFor)
{
    const MeddlingCase cases[] = {
        {"a registry key opened and never closed",
         [](EmulatedHost& host) {
             Import<decltype(&RegOpenKeyExA)>(host, "ADVAPI32.dll", "RegOpenKeyExA")(
                 HKEY_CURRENT_USER, "Software", 0, KEY_READ, &left.key);
         },
         [] { RegCloseKey(left.key); },
         {"registry key", "(Software) still held"}},
        {"a registry key closed twice",
         [](EmulatedHost& host) {
             // A local is enough here, as nothing stays open: the first close gives the key back,
             // and the second is the one that the cycle must name.
             HKEY key = nullptr;
             Import<decltype(&RegOpenKeyExA)>(host, "ADVAPI32.dll", "RegOpenKeyExA")(
                 HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
             auto close = Import<decltype(&RegCloseKey)>(host, "ADVAPI32.dll", "RegCloseKey");
             close(key);
             close(key);
         },
         [] {},
         {"RegCloseKey(", "the module does not hold it"}},
        {"a process handle never closed",
         [](EmulatedHost& host) {
             left.handle = Import<decltype(&OpenProcess)>(host, "KERNEL32.dll", "OpenProcess")(
                 PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
         },
         [] { CloseHandle(left.handle); },
         {"process handle"}},
        {"a second handle to the block, never closed",
         [](EmulatedHost& host) {
             // For a name already in use, CreateFileMappingA returns another handle to the
             // existing block. The name lives as long as any handle to it is open, so this one
             // handle shows up twice: as held, and as a block that still opens.
             left.mapping = Import<decltype(&CreateFileMappingA)>(host, "KERNEL32.dll",
                                                                  "CreateFileMappingA")(
                 INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, 4,
                 PublishedBlockName(HOST_NUMBER).c_str());
         },
         [] { CloseHandle(left.mapping); },
         {"file-mapping handle", "still opens by name"}},
        {"a view never unmapped",
         [](EmulatedHost& host) {
             // Made by the test's own call and not through the module's import, so that the view
             // is the one thing the watch counts as taken by the module.
             left.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               4, nullptr);
             left.view = Import<decltype(&MapViewOfFile)>(host, "KERNEL32.dll", "MapViewOfFile")(
                 left.mapping, FILE_MAP_WRITE, 0, 0, 0);
         },
         [] {
             UnmapViewOfFile(left.view);
             CloseHandle(left.mapping);
         },
         {"mapped view"}},
        {"a window hook never removed",
         [](EmulatedHost& host) {
             // With a thread of this process and a procedure inside it, the module argument may be
             // null.
             left.hook = Import<decltype(&SetWindowsHookExA)>(host, "USER32.dll",
                                                              "SetWindowsHookExA")(
                 WH_CALLWNDPROC, PassingHook, nullptr, GetCurrentThreadId());
         },
         [] { UnhookWindowsHookEx(left.hook); },
         {"window hook", "a second unhook"}},
        // The counter believes the answer; the second unhook does not.
        {"an unhook that answers success and leaves the hook in place",
         [](EmulatedHost&) { FailModuleCall("UnhookWindowsHookEx", TRUE); },
         [] { ClearModuleCallFaults(); },
         {"a second unhook of the module's hook succeeded"}},
        {"the module kept in the process by a reference of its own",
         [](EmulatedHost&) { left.extraReference = LoadLibraryA(BuiltModulePath().c_str()); },
         [] { FreeLibrary(left.extraReference); },
         {"still loaded after FreeLibrary"}},
        {"a window of the host's thread left behind",
         [](EmulatedHost&) {
             // Created without WS_VISIBLE and outside the module's imports: the watch has no
             // record of it, and the count of the thread's windows has to find it.
             left.window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                           nullptr, nullptr);
         },
         [] { DestroyWindow(left.window); },
         {"windows before the cycle"}},
        {"a record outside every region changed",
         [](EmulatedHost&) { CurrentDocument().AddTempoRecord(1, 100); },
         [] {},
         {"records outside every region changed"}},
    };
    // A fixed seed gives every cycle of the test the same choices, so a row's cycle differs from
    // the clean ones by its meddling alone.
    SeededRandom random(7);
    CycleChoices choices = RandomCycleChoices(random);
    choices.hostNumber = HOST_NUMBER;
    PlaceSentinelRecords();
    // The rows mean something only if the same cycle without meddling has no problems, so a
    // failure here ends the test.
    ASSERT_EQ(RunCycle(host, choices).problems, Problems{}) << "a clean cycle first";
    for (const MeddlingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so that an undo cannot release a handle value left from an earlier
        // row when its own meddle got none.
        left = Leftovers{};
        CycleMeddling meddling;
        meddling.afterInit = c.meddle;
        meddling.afterChecks = c.undo;
        const Problems problems = RunCycle(host, choices, meddling).problems;
        for (const std::string& part : c.named)
            EXPECT_TRUE(Names(problems, part)) << "no problem names \"" << part << "\"; seen:"
                                               << Lines(problems);
        // The undo has already run inside the cycle before, as its afterChecks. A problem here
        // means that the undo or the cycle's own clean-up left something behind.
        EXPECT_EQ(RunCycle(host, choices).problems, Problems{}) << "the next cycle is clean";
    }
}

}  // namespace
