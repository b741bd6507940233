/*
 * Builds settings records as raw bytes and gives each settings test a freshly loaded module with
 * an empty registry. SetUp deletes the stored settings before it loads the module, and TearDown
 * deletes them again once the host has stopped. The log of watched calls is shared state:
 * LoadModule empties it, so ExpectEveryKeyClosed judges only the calls made since the last load or
 * clear.
 */
#include "tests/windows/settings/settings_fixture.h"

#include <map>

#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/registry_settings.h"
#include "host/watch/watched_calls.h"

Bytes RecordBytes(std::initializer_list<int16_t> fields)
{
    Bytes bytes;
    for (int16_t field : fields) {
        // The unsigned copy keeps sign bits out of the shift: -300 becomes 0xFED4 and is stored
        // low byte first, as D4 FE.
        const auto word = static_cast<uint16_t>(field);
        bytes.push_back(static_cast<unsigned char>(word & 0xFF));
        bytes.push_back(static_cast<unsigned char>(word >> 8));
    }
    return bytes;
}

Bytes DefaultRecord()
{
    return RecordBytes({2, 0, 100, 3, 2, 0, 100, 3, 1, 0, 0, 0, -32768, -32768});
}

Bytes UnusualRecord()
{
    return RecordBytes({4, 2, 5, 7, 0, 2, 600, -1, 2, 0x1234, -2, 1, -300, 20000});
}

void SettingsTest::SetUp()
{
    DeleteSettingsTree();
    ClearModuleCallFaults();
    ASSERT_TRUE(StartEmulatedHost(&host, StandardMenuBar({})));
    // An ASSERT inside LoadModule returns only from LoadModule; this wrapper makes SetUp stop too.
    ASSERT_NO_FATAL_FAILURE(LoadModule());
    ClearRecordedFaults();
}

void SettingsTest::TearDown()
{
    ClearModuleCallFaults();
    EXPECT_TRUE(recordedFaults().empty());
    StopEmulatedHost(&host);
    DeleteSettingsTree();
}

void SettingsTest::LoadModule()
{
    ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
    ASSERT_TRUE(WatchModuleRegistry(host.plugin.module));
    ClearWatchedCalls();
}

void SettingsTest::ReloadModule()
{
    ASSERT_TRUE(UnloadPlugin(&host));
    LoadModule();
}

void SettingsTest::StartSession()
{
    const PluginSession session = StartPluginSession(&host, 5);
    ASSERT_EQ(session.initAnswer, 1);
}

uint32_t SettingsTest::EndSession()
{
    return EndPluginSession(&host);
}

void SettingsTest::ExpectEveryKeyClosed() const
{
    std::map<uint32_t, int> open;  // key -> times opened minus times closed
    for (const WatchedCall& call : WatchedCalls()) {
        if ((call.function == "RegOpenKeyExA" || call.function == "RegCreateKeyExA") &&
            call.result == ERROR_SUCCESS)
            ++open[call.handleOut];
        // A close counts whatever its result, so one that was made to fail still balances its
        // open. An unknown key starts at 0 and is reported here.
        if (call.function == "RegCloseKey") {
            EXPECT_GT(open[call.args[0]], 0) << "closes key 0x" << std::hex << call.args[0]
                                             << ", which it does not hold";
            --open[call.args[0]];
        }
    }
    for (const auto& [key, count] : open)
        EXPECT_EQ(count, 0) << "key 0x" << std::hex << key << " left open";
}
