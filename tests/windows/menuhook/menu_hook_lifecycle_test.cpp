// The hook's life: installed at Init on the host's thread, gone after the
// first document window or at Terminate, whichever comes first.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/host_lifecycle.h"
#include "host/menu_block.h"
#include "host/windows/menu_layout.h"
#include "host/watch/watched_calls.h"
#include "tests/windows/menuhook/menu_hook_fixture.h"

namespace {

constexpr UINT COMMAND_ID = 0x9C40;
constexpr UINT OTHER_ID = 0x9C41;

std::vector<MenuNode> BarWithCommand(UINT id = COMMAND_ID)
{
    return BarWithPluginsMenu({MenuItem(CommandText(), id)});
}

// Opening the host's process only tests that it can be opened, with all
// access (0x1F0FFF, the value every Windows version accepts), and the handle
// is closed before anything else happens.
TEST_F(MenuHookTest, TestsTheHostProcessWithAllAccessAndHooksItsThread)
{
    StartSession(5, BarWithCommand());

    const std::vector<WatchedCall>& calls = WatchedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "OpenProcess");
    EXPECT_EQ(calls[0].args[0], DWORD{0x1F0FFF});
    EXPECT_EQ(calls[0].args[1], 0u) << "not inheritable";
    EXPECT_EQ(calls[0].args[2], GetCurrentProcessId());
    ASSERT_NE(calls[0].result, 0u);
    EXPECT_EQ(calls[1].function, "CloseHandle");
    EXPECT_EQ(calls[1].args[0], calls[0].result);
    EXPECT_EQ(calls[2].function, "SetWindowsHookExA");
    EXPECT_EQ(calls[2].args[0], uint32_t{WH_CALLWNDPROC});
    EXPECT_EQ(calls[2].args[2], watch::Word(host.plugin.module));
    EXPECT_EQ(calls[2].args[3], GetCurrentThreadId()) << "the host window's thread only";
}

TEST_F(MenuHookTest, WithoutADocumentWindowNothingIsPublishedAndTerminateUnhooks)
{
    StartSession(5, BarWithCommand());
    const HHOOK hook = InstalledHook();
    ASSERT_NE(hook, nullptr);
    EXPECT_FALSE(ReadPublishedBlock(PublishedBlockName(5)).exists);

    EndSession();

    const std::vector<WatchedCall> unhooks = WatchedCallsTo("UnhookWindowsHookEx");
    ASSERT_EQ(unhooks.size(), 1u);
    EXPECT_EQ(unhooks[0].args[0], watch::Word(hook));
    EXPECT_NE(unhooks[0].result, 0u);
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the hook is still installed";
    // A document after Terminate finds no hook.
    CreateDocument();
    EXPECT_FALSE(ReadPublishedBlock(PublishedBlockName(5)).exists);
}

// The hook removes itself while the first document window is being created,
// and Terminate does not try to remove it again.
TEST_F(MenuHookTest, TheHookRemovesItselfOnTheFirstDocumentWindow)
{
    StartSession(5, BarWithCommand());
    const HHOOK hook = InstalledHook();
    ClearWatchedCalls();

    CreateDocument();

    const std::vector<WatchedCall> unhooks = WatchedCallsTo("UnhookWindowsHookEx");
    ASSERT_EQ(unhooks.size(), 1u);
    EXPECT_EQ(unhooks[0].args[0], watch::Word(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the hook is still installed";
    ClearWatchedCalls();
    EndSession();
    EXPECT_TRUE(WatchedCallsTo("UnhookWindowsHookEx").empty());
}

// A second document window publishes nothing new, even after the menu has
// changed: the block keeps the first value and the menu is not read again.
TEST_F(MenuHookTest, ASecondDocumentWindowChangesNothing)
{
    StartSession(5, BarWithCommand(COMMAND_ID));
    CreateDocument();
    SetMenuBar(&host.window, BarWithCommand(OTHER_ID));
    ClearWatchedCalls();

    CreateDocument();

    EXPECT_TRUE(WatchedCalls().empty());
    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).value, COMMAND_ID);
}

// A hook installed before the plug-in's is the next in the chain. It sees
// every message, and it sees the first WM_MDICREATE before the plug-in has
// published anything: the chain call comes first.
HHOOK nextHook = nullptr;
std::vector<bool> blockExistedAtDocument;

LRESULT CALLBACK NextHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<CWPSTRUCT*>(lParam)->message == WM_MDICREATE)
        blockExistedAtDocument.push_back(ReadPublishedBlock(PublishedBlockName(5)).exists);
    return CallNextHookEx(nextHook, code, wParam, lParam);
}

TEST_F(MenuHookTest, CallsTheNextHookBeforeLookingAtTheMessage)
{
    blockExistedAtDocument.clear();
    nextHook = SetWindowsHookExA(WH_CALLWNDPROC, NextHookProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(nextHook, nullptr);
    StartSession(5, BarWithCommand());

    CreateDocument();
    CreateDocument();
    UnhookWindowsHookEx(nextHook);

    EXPECT_EQ(blockExistedAtDocument, (std::vector<bool>{false, true}));
    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).value, COMMAND_ID);
}

// Only the host window's thread is hooked: a document window that another
// thread creates is not the host's first document.
TEST_F(MenuHookTest, DocumentsOfAnotherThreadAreNotSeen)
{
    StartSession(5, BarWithCommand());

    std::thread other([] {
        MainWindow window;
        if (CreateMainWindow(&window, BarWithCommand(OTHER_ID))) {
            CreateDocumentWindow(&window, "Elsewhere");
            DestroyMainWindow(&window);
        }
    });
    other.join();
    EXPECT_FALSE(ReadPublishedBlock(PublishedBlockName(5)).exists);

    CreateDocument();
    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).value, COMMAND_ID);
}

struct NoHookCase {
    const char* what;
    const char* failing;  // the call made to fail, or null
    bool destroyedWindow; // Init gets a window that no longer exists
};

// When the process test or the hook fails, Init still answers 1, nothing is
// ever published, and Terminate has no hook to remove.
TEST_F(MenuHookTest, WithoutAHookNothingIsEverPublished)
{
    const NoHookCase cases[] = {
        {"the host's process cannot be opened", "OpenProcess", false},
        {"the hook cannot be installed", "SetWindowsHookExA", false},
        {"the host window does not exist", nullptr, true},
    };
    for (const NoHookCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        if (c.failing)
            FailModuleCall(c.failing, 0);
        SetMenuBar(&host.window, BarWithCommand());
        HWND window = host.window.frame;
        if (c.destroyedWindow) {
            window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                     nullptr);
            DestroyWindow(window);
        }
        host.plugin.version(5);
        EXPECT_EQ(host.plugin.init(window, 0), 1);
        ClearModuleCallFaults();
        if (c.failing)
            EXPECT_EQ(WatchedCallsTo(c.failing).size(), 1u);

        CreateDocument();
        EXPECT_FALSE(ReadPublishedBlock(PublishedBlockName(5)).exists);
        EXPECT_TRUE(WatchedCallsTo("GetMenuStringA").empty());
        host.plugin.terminate(0);
        EXPECT_TRUE(WatchedCallsTo("UnhookWindowsHookEx").empty());
    }
}

}  // namespace
