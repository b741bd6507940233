// The six exports and the entry routine, called the way the host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog/plugin_version.h"
#include "host/document/host_call_log.h"
#include "host/emulated_host.h"
#include "host/fault_guard.h"
#include "host/windows/message_boxes.h"

namespace {

constexpr uint32_t JUNK = 0xDEADBEEF;  // for the arguments the module ignores
constexpr unsigned char MARKER = 0xA5;  // fills buffers before the module writes

class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartEmulatedHost(&host, StandardMenuBar({})));
        ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
        ResetMessageBoxes();
        ClearRecordedFaults();
    }
    void TearDown() override
    {
        EXPECT_TRUE(recordedFaults().empty());
        StopEmulatedHost(&host);
    }
    EmulatedHost host;
};

// What index 0 writes: three 64-byte texts padded with zeros, then two zero
// words. The menu text is pinned here, once; every other test takes it from
// Enumerate (BuiltModuleMenuText in host/host_lifecycle.h).
std::vector<unsigned char> ExpectedCommandInfo()
{
    std::vector<unsigned char> bytes(196, 0);
    // The words around the version are pinned; the version is the module's one.
    const char menu[] = "Ostrel &Tempo [v " PLUGIN_VERSION "]...";
    std::memcpy(&bytes[0], menu, sizeof menu - 1);
    std::memcpy(&bytes[64], "Accelerando/diminuendo", 22);
    std::memcpy(&bytes[128], "Ostrel Accel/Rit", 16);
    return bytes;
}

TEST_F(ShellTest, EnumerateWritesExactlyTheCommandInfo)
{
    std::vector<unsigned char> buffer(256, MARKER);
    ASSERT_EQ(host.plugin.enumerate(JUNK, 0, buffer.data()), 1);

    const std::vector<unsigned char> expected = ExpectedCommandInfo();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(buffer[i], expected[i]) << "byte " << i;
    for (size_t i = expected.size(); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], MARKER) << "byte " << i << " lies beyond the 196 bytes";
}

// Only the low 16 bits of the index count, read as a signed number.
TEST_F(ShellTest, EnumerateOffersOneCommandAtIndexZero)
{
    const struct {
        uint32_t index;
        int16_t result;
    } cases[] = {
        {0, 1},          {1, 0},          {2, 0},      {65536, 1},      {65537, 0},
        {0xFFFF, 1},     {0x8000, 1},     {0x7FFF, 0}, {0x12340000, 1}, {0xFFFFFFFF, 1},
        {0x00010002, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index 0x" << std::hex << c.index);
        std::vector<unsigned char> buffer(256, MARKER);
        EXPECT_EQ(host.plugin.enumerate(JUNK, c.index, buffer.data()), c.result);
        if (c.result == 1) {
            EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 196),
                      ExpectedCommandInfo());
        } else {
            EXPECT_EQ(buffer, std::vector<unsigned char>(256, MARKER)) << "buffer touched";
        }
    }
}

TEST_F(ShellTest, VersionAnswersTheInterfaceVersionForAnyNumber)
{
    for (int32_t number : {0, 5, -1, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(host.plugin.version(number), 0x05000005u) << "host number " << number;
}

TEST_F(ShellTest, MenuStatusIsOneEvenBeforeInit)
{
    EXPECT_EQ(host.plugin.getMenuStatus(JUNK), 1);
    EXPECT_EQ(host.plugin.getMenuStatus(0), 1);
}

TEST_F(ShellTest, InvokeWithoutARegionShowsOneMessageOwnedByTheGivenWindow)
{
    host.plugin.version(5);
    ASSERT_EQ(host.plugin.init(host.window.frame, JUNK), 1);
    AnswerNextMessageBox(IDOK);
    ClearHostCallLog();

    EXPECT_EQ(host.plugin.invoke(host.window.frame, JUNK, nullptr, JUNK), 0);

    // The message and nothing else: no scan of the score, no dialog.
    EXPECT_TRUE(HostCallLog().empty());

    const MessageBoxUser& user = messageBoxUser();
    ASSERT_EQ(user.boxes.size(), 1u);
    const MessageBoxRecord& box = user.boxes[0];
    EXPECT_EQ(box.owner, host.window.frame);
    EXPECT_EQ(box.text,
              "Please select the area (with the mass mover tool) where you want the "
              "accelerando or ritardando before using the plug-in. You can use partial "
              "measures if needed.");
    EXPECT_EQ(box.caption, "Ostrel Accel/Rit - No area selected");
    EXPECT_EQ(box.flags, 0x40u);
    // The box really appeared, with that text, and was answered.
    EXPECT_TRUE(box.appeared);
    EXPECT_EQ(box.windowOwner, host.window.frame);
    EXPECT_EQ(box.windowText, box.text);
    EXPECT_EQ(box.windowCaption, box.caption);
    EXPECT_EQ(box.result, IDOK);
    EXPECT_EQ(user.unexpected, 0);
    host.plugin.terminate(JUNK);
}

TEST_F(ShellTest, EntryRoutineAnswersOneForEveryReason)
{
    ASSERT_NE(host.plugin.entryPoint, nullptr);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(host.plugin.module);
    for (DWORD reason : {DWORD{DLL_PROCESS_ATTACH}, DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH},
                         DWORD{DLL_PROCESS_DETACH}, DWORD{7}})
        EXPECT_EQ(host.plugin.entryPoint(instance, reason, nullptr), TRUE) << "reason " << reason;
}

}  // namespace
