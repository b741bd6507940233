// Loading the settings at Init. What the module loaded is seen in what it
// saves at Terminate: nothing else changes the record in between.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/windows/main_window.h"
#include "host/registry_settings.h"
#include "host/watch/watched_calls.h"
#include "settings/settings_key.h"
#include "tests/windows/settings/settings_fixture.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::Ne;

constexpr uint32_t CURRENT_USER = 0x80000001;  // HKEY_CURRENT_USER

Bytes WithLastByteDropped(Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

Bytes WithByteAdded(Bytes bytes)
{
    bytes.push_back(0x77);
    return bytes;
}

Bytes DefaultsWithStartTempo(int16_t tempo)
{
    Bytes bytes = DefaultRecord();
    bytes[4] = static_cast<unsigned char>(tempo & 0xFF);
    bytes[5] = static_cast<unsigned char>((tempo >> 8) & 0xFF);
    return bytes;
}

// What is in the registry before the run: nothing, the key alone, or a value.
enum class Stored { Nothing, KeyOnly, Value };

struct LoadCase {
    const char* what;
    Stored stored;
    Bytes value;
    DWORD type;
    Bytes expected;  // the record, as Terminate saves it
};

TEST_F(SettingsTest, TakesTheStoredValueOnlyWhenItIsExactly28Bytes)
{
    const LoadCase cases[] = {
        {"first run, no key", Stored::Nothing, {}, REG_BINARY, DefaultRecord()},
        {"key without the value", Stored::KeyOnly, {}, REG_BINARY, DefaultRecord()},
        {"28 bytes replace every field", Stored::Value, UnusualRecord(), REG_BINARY,
         UnusualRecord()},
        {"a startTempo of 5 is loaded unchanged", Stored::Value, DefaultsWithStartTempo(5),
         REG_BINARY, DefaultsWithStartTempo(5)},
        {"27 bytes", Stored::Value, WithLastByteDropped(UnusualRecord()), REG_BINARY,
         DefaultRecord()},
        {"29 bytes", Stored::Value, WithByteAdded(UnusualRecord()), REG_BINARY, DefaultRecord()},
        {"an empty value", Stored::Value, {}, REG_BINARY, DefaultRecord()},
        {"twice the size", Stored::Value, Bytes(56, 0x11), REG_BINARY, DefaultRecord()},
        {"28 bytes of another type: the type is not examined", Stored::Value, UnusualRecord(),
         REG_DWORD, UnusualRecord()},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSettingsTree();
        if (c.stored == Stored::KeyOnly)
            CreateSettingsKey();
        if (c.stored == Stored::Value)
            WriteStoredSettings(c.value, c.type);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());

        StartSession();
        EXPECT_EQ(EndSession(), 0u);

        const StoredValue saved = ReadStoredSettings();
        ASSERT_TRUE(saved.present);
        EXPECT_EQ(saved.type, DWORD{REG_BINARY});
        EXPECT_EQ(saved.bytes, c.expected);
        ExpectEveryKeyClosed();
    }
}

// The module reads with exactly these calls: the key for reading only, one
// query into a 28-byte buffer, and the key closed again.
TEST_F(SettingsTest, LoadsWithOneReadOnlyOpenOneQueryAndOneClose)
{
    WriteStoredSettings(UnusualRecord());
    StartSession();

    const std::vector<WatchedCall>& calls = WatchedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(calls[0].text, SETTINGS_KEY_PATH);
    EXPECT_THAT(calls[0].args, ElementsAre(CURRENT_USER, _, 0u, DWORD{KEY_READ}, Ne(0u)));
    EXPECT_EQ(calls[0].result, 0u);

    const uint32_t key = calls[0].handleOut;
    EXPECT_EQ(calls[1].function, "RegQueryValueExA");
    EXPECT_EQ(calls[1].text, SETTINGS_VALUE_NAME);
    // key, name, no reserved pointer, a place for the type, a buffer, a length
    EXPECT_THAT(calls[1].args, ElementsAre(key, _, 0u, Ne(0u), Ne(0u), Ne(0u)));
    EXPECT_EQ(calls[1].lengthIn, 28u);

    EXPECT_EQ(calls[2].function, "RegCloseKey");
    EXPECT_THAT(calls[2].args, ElementsAre(key));
    EndSession();
}

TEST_F(SettingsTest, WithoutAKeyLoadingStopsAfterTheOpen)
{
    StartSession();

    const std::vector<WatchedCall>& calls = WatchedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_NE(calls[0].result, 0u);
    EndSession();
}

struct ReadFaultCase {
    const char* what;
    const char* function;
    LONG status;
    FaultTiming timing;
};

// A value that is there but cannot be read leaves the defaults, and a key
// that was opened is closed all the same.
TEST_F(SettingsTest, ReadFailuresKeepTheDefaults)
{
    const ReadFaultCase cases[] = {
        {"the key cannot be opened for reading", "RegOpenKeyExA", ERROR_ACCESS_DENIED,
         FaultTiming::InsteadOfCall},
        {"the query is refused", "RegQueryValueExA", ERROR_ACCESS_DENIED,
         FaultTiming::InsteadOfCall},
        {"the query fails after filling the buffer", "RegQueryValueExA", ERROR_MORE_DATA,
         FaultTiming::AfterCall},
    };
    for (const ReadFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSettingsTree();
        WriteStoredSettings(UnusualRecord());
        ASSERT_NO_FATAL_FAILURE(ReloadModule());

        FailModuleCall(c.function, static_cast<uint32_t>(c.status), c.timing);
        StartSession();
        ClearModuleCallFaults();
        EXPECT_EQ(EndSession(), 0u);

        EXPECT_EQ(ReadStoredSettings().bytes, DefaultRecord());
        ExpectEveryKeyClosed();
    }
}

// The defaults replace every field but regionHasTempo, which the region scan
// owns. Shown with a second Init in the same load: the first loads a stored
// regionHasTempo of 1, the second finds no key.
TEST_F(SettingsTest, LoadingWithoutAKeyKeepsRegionHasTempo)
{
    WriteStoredSettings(UnusualRecord());  // regionHasTempo is 1 there
    StartSession();
    // The first document window lets the first hook go before the second
    // Init installs another.
    CreateDocumentWindow(&host.window, "Score");
    DeleteSettingsTree();

    StartSession();
    EXPECT_EQ(EndSession(), 0u);

    Bytes expected = DefaultRecord();
    expected[22] = 1;  // regionHasTempo
    EXPECT_EQ(ReadStoredSettings().bytes, expected);
}

}  // namespace
