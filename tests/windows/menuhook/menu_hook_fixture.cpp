/*
 * Runs the real module in an emulated host for the menu hook tests. SetUp loads the module with an
 * empty menu bar; StartSession then lays out the bar before Init, and CreateDocument opens the
 * window that sets off publishing. The sessionOpen flag lets TearDown and ReloadModule end a
 * session that a test left running.
 */
#include "tests/windows/menuhook/menu_hook_fixture.h"

#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/registry_settings.h"
#include "host/watch/watched_calls.h"

const std::string& CommandText()
{
    return BuiltModuleMenuText();
}

std::array<unsigned char, 4> LittleEndian(uint32_t value)
{
    // The lowest byte comes first: 0x9C40 gives 40 9C 00 00.
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

void MenuHookTest::SetUp()
{
    DeleteSettingsTree();
    ClearModuleCallFaults();
    ASSERT_TRUE(StartEmulatedHost(&host, {}));
    ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
    ASSERT_TRUE(WatchModuleMenuHook(host.plugin.module));
    ClearWatchedCalls();
    ClearRecordedFaults();
}

void MenuHookTest::TearDown()
{
    // Lifted first, so that ending the session does not meet a failure the test injected.
    ClearModuleCallFaults();
    if (sessionOpen)
        EndSession();
    EXPECT_TRUE(recordedFaults().empty()) << "a fault in the module";
    StopEmulatedHost(&host);
    DeleteSettingsTree();
}

void MenuHookTest::ReloadModule()
{
    if (sessionOpen)
        EndSession();
    ASSERT_TRUE(UnloadPlugin(&host));
    ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
    // The watch belongs to one load of the module, so a new load needs its own.
    ASSERT_TRUE(WatchModuleMenuHook(host.plugin.module));
    ClearWatchedCalls();
}

void MenuHookTest::StartSession(int32_t hostNumber, const std::vector<MenuNode>& bar)
{
    SetMenuBar(&host.window, bar);
    const PluginSession session = StartPluginSession(&host, hostNumber);
    ASSERT_EQ(session.initAnswer, 1);
    sessionOpen = true;
}

void MenuHookTest::EndSession()
{
    EndPluginSession(&host);
    sessionOpen = false;
}

void MenuHookTest::CreateDocument(bool maximised)
{
    ASSERT_NE(CreateDocumentWindow(&host.window, "Score", maximised), nullptr);
}

HHOOK MenuHookTest::InstalledHook() const
{
    const std::vector<WatchedCall> installs = WatchedCallsTo("SetWindowsHookExA");
    // Takes the latest install since the calls were last cleared, so a test must ask before it
    // clears them.
    return installs.empty() ? nullptr : watch::FromWord<HHOOK>(installs.back().result);
}
