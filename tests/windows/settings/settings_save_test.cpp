// Saving the settings at Terminate: where and how the value is written, and
// what Terminate reports when the registry refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/registry_settings.h"
#include "host/watch/watched_calls.h"
#include "settings/settings_key.h"
#include "tests/windows/settings/settings_fixture.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Ne;

constexpr uint32_t CURRENT_USER = 0x80000001;  // HKEY_CURRENT_USER

TEST_F(SettingsTest, FirstSaveCreatesBothLevelsAndA28ByteBinaryValue)
{
    ASSERT_FALSE(SettingsKeyExists(SETTINGS_TREE_PATH));
    StartSession();
    EXPECT_EQ(EndSession(), 0u);

    EXPECT_TRUE(SettingsKeyExists(SETTINGS_TREE_PATH));
    EXPECT_TRUE(SettingsKeyExists(SETTINGS_KEY_PATH_SEEN));
    const StoredValue saved = ReadStoredSettings();
    ASSERT_TRUE(saved.present);
    EXPECT_EQ(saved.type, DWORD{REG_BINARY});
    EXPECT_EQ(saved.bytes.size(), 28u);
    EXPECT_EQ(saved.bytes, DefaultRecord());
}

// The key is created (or opened) for writing only, the whole record goes out
// in one write, and the key is closed again.
TEST_F(SettingsTest, SavesWithOneWriteOnlyCreateOneWriteAndOneClose)
{
    WriteStoredSettings(UnusualRecord());
    StartSession();
    ClearWatchedCalls();
    EndSession();

    const std::vector<WatchedCall>& calls = WatchedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "RegCreateKeyExA");
    EXPECT_EQ(calls[0].text, SETTINGS_KEY_PATH);
    // root, path, reserved, no class, non-volatile, access, no security
    // attributes, a place for the key and one for the disposition
    EXPECT_THAT(calls[0].args, ElementsAre(CURRENT_USER, _, 0u, 0u, DWORD{REG_OPTION_NON_VOLATILE},
                                           DWORD{KEY_WRITE}, 0u, Ne(0u), Ne(0u)));
    EXPECT_EQ(calls[0].result, 0u);

    const uint32_t key = calls[0].handleOut;
    EXPECT_EQ(calls[1].function, "RegSetValueExA");
    EXPECT_EQ(calls[1].text, SETTINGS_VALUE_NAME);
    EXPECT_THAT(calls[1].args, ElementsAre(key, _, 0u, DWORD{REG_BINARY}, Ne(0u), 28u));
    EXPECT_THAT(calls[1].data, ElementsAreArray(UnusualRecord()));

    EXPECT_EQ(calls[2].function, "RegCloseKey");
    EXPECT_THAT(calls[2].args, ElementsAre(key));
}

// The value is written at Terminate even when the record is as loaded: a
// value changed behind the module's back since Init is replaced.
TEST_F(SettingsTest, SavesAlsoWhenNothingChanged)
{
    WriteStoredSettings(UnusualRecord());
    StartSession();
    WriteStoredSettings(DefaultRecord());

    EXPECT_EQ(EndSession(), 0u);

    EXPECT_EQ(ReadStoredSettings().bytes, UnusualRecord());
}

// Saved, then loaded by a new load of the module and saved again: the same
// bytes, over several runs of the host.
TEST_F(SettingsTest, ASavedRecordLoadsBackByteForByte)
{
    WriteStoredSettings(UnusualRecord());
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        StartSession();
        EXPECT_EQ(EndSession(), 0u);
        EXPECT_EQ(ReadStoredSettings().bytes, UnusualRecord());
    }
}

struct InjectedFault {
    const char* function;
    LONG status;
    FaultTiming timing;
};

struct SaveFaultCase {
    const char* what;
    std::vector<InjectedFault> faults;
    uint32_t status;          // what Terminate answers
    bool earlierValueStays;   // else the record in memory replaced it
    size_t writes;            // RegSetValueExA calls made
    size_t closes;            // RegCloseKey calls made
};

// The record in memory holds the defaults (no key at Init); the registry
// holds an earlier value written after Init. A failure leaves that earlier
// value, and Terminate answers the first failure: creating the key, else
// writing the value, else closing the key.
TEST_F(SettingsTest, SaveReportsTheFailureAndKeepsTheEarlierValue)
{
    const SaveFaultCase cases[] = {
        {"no failure", {}, 0, false, 1, 1},
        {"the key cannot be created or opened for writing",
         {{"RegCreateKeyExA", ERROR_ACCESS_DENIED, FaultTiming::InsteadOfCall}},
         ERROR_ACCESS_DENIED, true, 0, 0},
        {"the write is refused",
         {{"RegSetValueExA", ERROR_ACCESS_DENIED, FaultTiming::InsteadOfCall}},
         ERROR_ACCESS_DENIED, true, 1, 1},
        {"the write runs out of resources",
         {{"RegSetValueExA", ERROR_NO_SYSTEM_RESOURCES, FaultTiming::InsteadOfCall}},
         ERROR_NO_SYSTEM_RESOURCES, true, 1, 1},
        {"the close fails after a good write",
         {{"RegCloseKey", ERROR_INVALID_HANDLE, FaultTiming::AfterCall}}, ERROR_INVALID_HANDLE,
         false, 1, 1},
        {"both the write and the close fail: the write's status",
         {{"RegSetValueExA", ERROR_ACCESS_DENIED, FaultTiming::InsteadOfCall},
          {"RegCloseKey", ERROR_INVALID_HANDLE, FaultTiming::AfterCall}},
         ERROR_ACCESS_DENIED, true, 1, 1},
    };
    for (const SaveFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSettingsTree();
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        StartSession();
        WriteStoredSettings(UnusualRecord());
        ClearWatchedCalls();

        for (const InjectedFault& fault : c.faults)
            FailModuleCall(fault.function, static_cast<uint32_t>(fault.status), fault.timing);
        EXPECT_EQ(EndSession(), c.status);
        ClearModuleCallFaults();

        EXPECT_EQ(ReadStoredSettings().bytes,
                  c.earlierValueStays ? UnusualRecord() : DefaultRecord());
        EXPECT_EQ(WatchedCallsTo("RegSetValueExA").size(), c.writes);
        EXPECT_EQ(WatchedCallsTo("RegCloseKey").size(), c.closes);
        ExpectEveryKeyClosed();
    }
}

// Without an earlier value, a key that cannot be created leaves the registry
// as it was: no key at all.
TEST_F(SettingsTest, AKeyThatCannotBeCreatedStoresNothing)
{
    StartSession();
    FailModuleCall("RegCreateKeyExA", ERROR_ACCESS_DENIED);

    EXPECT_EQ(EndSession(), uint32_t{ERROR_ACCESS_DENIED});

    EXPECT_FALSE(SettingsKeyExists(SETTINGS_TREE_PATH));
}

}  // namespace
