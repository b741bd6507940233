// The published block as another process sees it: by its name, through
// OpenFileMappingA.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_lifecycle.h"
#include "host/menu_block.h"
#include "host/windows/menu_layout.h"
#include "host/watch/watched_calls.h"
#include "tests/windows/menuhook/menu_hook_fixture.h"

namespace {

constexpr UINT COMMAND_ID = 0x9C40;
constexpr uint32_t MARKER = 0xA5A5A5A5;

std::vector<MenuNode> BarWithCommand()
{
    return BarWithPluginsMenu({MenuItem(CommandText(), COMMAND_ID)});
}

struct NameCase {
    int32_t hostNumber;
    const char* name;
    const char* notName;  // a name that a wrong formatting would give
};

TEST_F(MenuHookTest, NamesTheBlockAfterTheHostNumberInDecimal)
{
    const NameCase cases[] = {
        {5, "ostreltempo5", "ostreltempo05"},
        {0, "ostreltempo0", "ostreltempo"},
        {1000, "ostreltempo1000", "ostreltempo1,000"},
        {-1, "ostreltempo-1", "ostreltempo1"},
        {-12, "ostreltempo-12", "ostreltempo12"},
        {2147483647, "ostreltempo2147483647", "ostreltempo-1"},
        {-2147483647 - 1, "ostreltempo-2147483648", "ostreltempo2147483648"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        StartSession(c.hostNumber, BarWithCommand());
        CreateDocument();

        const PublishedBlock block = ReadPublishedBlock(c.name);
        EXPECT_TRUE(block.exists) << "error " << block.openError;
        EXPECT_EQ(block.value, COMMAND_ID);
        EXPECT_FALSE(ReadPublishedBlock(c.notName).exists);
        EndSession();
    }
}

// Four bytes of committed memory from the paging file, behind a handle that
// no child process inherits.
TEST_F(MenuHookTest, PublishesFourCommittedBytesBehindAHandleThatIsNotInherited)
{
    StartSession(5, BarWithCommand());
    CreateDocument();

    const PublishedBlock block = ReadPublishedBlock(PublishedBlockName(5));
    ASSERT_TRUE(block.exists);
    EXPECT_TRUE(block.attributes & SEC_COMMIT) << "attributes 0x" << std::hex << block.attributes;

    // Wine reports a block's size rounded up to a page, so the size asked for
    // is checked where it is asked.
    const std::vector<WatchedCall> creates = WatchedCallsTo("CreateFileMappingA");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[0], watch::Word(INVALID_HANDLE_VALUE)) << "the paging file";
    EXPECT_EQ(creates[0].args[1], 0u) << "default security, not inheritable";
    EXPECT_EQ(creates[0].args[2], DWORD{PAGE_READWRITE | SEC_COMMIT});
    EXPECT_EQ(creates[0].args[3], 0u);
    EXPECT_EQ(creates[0].args[4], 4u);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(watch::FromWord<HANDLE>(creates[0].result), &flags));
    EXPECT_FALSE(flags & HANDLE_FLAG_INHERIT);
}

// A block of that name that exists already is opened and overwritten.
TEST_F(MenuHookTest, OverwritesABlockOfTheSameNameThatExistsAlready)
{
    HANDLE earlier = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4,
                                        PublishedBlockName(5).c_str());
    ASSERT_NE(earlier, nullptr);
    auto* view = static_cast<uint32_t*>(MapViewOfFile(earlier, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    *view = MARKER;

    StartSession(5, BarWithCommand());
    CreateDocument();

    EXPECT_EQ(*view, COMMAND_ID);
    UnmapViewOfFile(view);
    CloseHandle(earlier);
}

TEST_F(MenuHookTest, TerminateClosesTheBlockItGoesWithTheLastHandle)
{
    StartSession(5, BarWithCommand());
    CreateDocument();
    HANDLE reader = OpenPublishedBlock(PublishedBlockName(5));
    ASSERT_NE(reader, nullptr);
    const HANDLE published = watch::FromWord<HANDLE>(WatchedCallsTo("CreateFileMappingA").at(0).result);
    ClearWatchedCalls();

    EndSession();

    const std::vector<WatchedCall> closes = WatchedCallsTo("CloseHandle");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args[0], watch::Word(published));
    // Another process's handle keeps the block, with its value, until it
    // too is closed.
    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).value, COMMAND_ID);
    CloseHandle(reader);
    const PublishedBlock gone = ReadPublishedBlock(PublishedBlockName(5));
    EXPECT_FALSE(gone.exists);
    EXPECT_EQ(gone.openError, DWORD{ERROR_FILE_NOT_FOUND});
}

struct BlockFaultCase {
    const char* what;
    const char* function;
    size_t closes;  // CloseHandle calls while publishing
};

// A block that cannot be created or written is not left behind, the hook
// still goes, and Terminate has nothing to close.
TEST_F(MenuHookTest, ABlockThatCannotBeCreatedOrWrittenLeavesNothing)
{
    const BlockFaultCase cases[] = {
        {"the block cannot be created", "CreateFileMappingA", 0},
        {"the block cannot be mapped", "MapViewOfFile", 1},
    };
    for (const BlockFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        StartSession(5, BarWithCommand());
        FailModuleCall(c.function, 0, FaultTiming::InsteadOfCall, ERROR_NOT_ENOUGH_MEMORY);
        ClearWatchedCalls();

        CreateDocument();
        ClearModuleCallFaults();

        EXPECT_EQ(WatchedCallsTo("CloseHandle").size(), c.closes);
        EXPECT_EQ(WatchedCallsTo("UnhookWindowsHookEx").size(), 1u);
        EXPECT_FALSE(ReadPublishedBlock(PublishedBlockName(5)).exists);
        ClearWatchedCalls();
        EndSession();
        EXPECT_TRUE(WatchedCallsTo("CloseHandle").empty());
        EXPECT_TRUE(WatchedCallsTo("UnhookWindowsHookEx").empty());
    }
}

}  // namespace
