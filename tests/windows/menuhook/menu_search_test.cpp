// Which item of the host's menu the publisher finds, laid out as a table of
// menu bars with the identifier that each must publish.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/host_lifecycle.h"
#include "host/menu_block.h"
#include "host/windows/menu_layout.h"
#include "host/watch/watched_calls.h"
#include "tests/windows/menuhook/menu_hook_fixture.h"

namespace {

// `text` with its letters changed by `change`, from `from` on: near misses of
// the menu text that differ only in letter case.
std::string WithLetterCase(std::string text, int (*change)(int), size_t from = 0)
{
    // The cast keeps a byte above 0x7F from reaching `change` as a negative number, for which the
    // <cctype> functions are undefined.
    for (size_t i = from; i < text.size(); ++i)
        text[i] = static_cast<char>(change(static_cast<unsigned char>(text[i])));
    return text;
}

// Takes out the first '&' only. `text` must contain one: with none, find answers npos and erase
// throws std::out_of_range.
std::string WithoutMnemonic(std::string text)
{
    text.erase(text.find('&'), 1);
    return text;
}

constexpr UINT COMMAND_ID = 0x9C40;
constexpr UINT OTHER_ID = 0x9C41;
constexpr UINT WIDE_ID = 0x00A1B2C3;  // shows all four bytes
constexpr uint32_t POPUP_ID = 0xFFFFFFFF;  // what the system reports for a popup item

MenuNode Command(UINT id = COMMAND_ID)
{
    return MenuItem(CommandText(), id);
}

// The host's bar with the Plug-ins menu left out of the way and `items` in
// the menu at `position` instead.
std::vector<MenuNode> BarWithMenuAt(size_t position, std::vector<MenuNode> items, bool iconFirst)
{
    // The Plug-ins menu itself stays empty, so `items` hold the only possible match. It stands at
    // position 6 with the icon first and at 5 without. `position` must lie within the bar, as
    // operator[] does not check it.
    std::vector<MenuNode> bar = BarWithPluginsMenu({}, iconFirst);
    bar[position].submenu = std::move(items);
    return bar;
}

std::vector<MenuNode> BarOfThreeMenus()
{
    std::vector<MenuNode> bar = StandardMenuBar({Command()});
    // The command sits in the Plug-ins menu at position 5; the cut to positions 0 to 2 takes both
    // away.
    bar.resize(3);
    return bar;
}

std::vector<MenuNode> BarWithCommandAsItsSixthItem()
{
    std::vector<MenuNode> bar = StandardMenuBar({});
    // A plain command, whose own text would match, replaces the Plug-ins menu. The 0 expected for
    // it shows that only the inside of a submenu at that position is searched, not the bar's own
    // items.
    bar[5] = Command();
    return bar;
}

std::vector<MenuNode> BarWithEmptyFirstText(std::vector<MenuNode> pluginItems)
{
    std::vector<MenuNode> bar = StandardMenuBar(pluginItems);
    // The insertion moves the Plug-ins menu from position 5 to 6, where the search must look
    // because an empty text counts as none.
    bar.insert(bar.begin(), Submenu("", {MenuItem("&Restore", 1)}));
    return bar;
}

std::vector<MenuNode> BarWithLongFirstText(std::vector<MenuNode> pluginItems)
{
    std::vector<MenuNode> bar = StandardMenuBar(pluginItems);
    bar[0].text = std::string(300, 'F');
    return bar;
}

// One bar and the value that the block must hold. A search that finds nothing still publishes a
// block, with 0 in it.
struct SearchCase {
    const char* what;
    std::vector<MenuNode> bar;
    uint32_t published;
};

std::vector<SearchCase> SearchCases()
{
    const std::string longText(300, 'x');
    // Together the rows fix a depth-first search that stops at its first match and compares the
    // beginning of a text, letter case included. With "Tools" holding COMMAND_ID ahead of a plain
    // OTHER_ID, COMMAND_ID wins. Where a submenu has no match but the text of the item that opens
    // it does, the search ends there with 0xFFFFFFFF and never reaches OTHER_ID.
    return {
        {"in the Plug-ins menu at position 5",
         BarWithPluginsMenu({MenuItem("&Other...", 1), Command()}), COMMAND_ID},
        {"in a submenu of the Plug-ins menu",
         BarWithPluginsMenu({Submenu("Ostrel", {MenuItem("&Other...", 1), Command()})}),
         COMMAND_ID},
        {"two submenus deep",
         BarWithPluginsMenu({Submenu("A", {Submenu("B", {Command()})})}), COMMAND_ID},
        {"after a separator and an item without text",
         BarWithPluginsMenu({Separator(), IconItem(2), Command()}), COMMAND_ID},
        {"all four bytes of a wide identifier", BarWithPluginsMenu({Command(WIDE_ID)}), WIDE_ID},

        {"item 0 without text: the Plug-ins menu at position 6",
         BarWithPluginsMenu({Command()}, true), COMMAND_ID},
        {"item 0 with an empty text counts as without text", BarWithEmptyFirstText({Command()}),
         COMMAND_ID},
        {"item 0 without text: position 5 is not searched",
         BarWithMenuAt(5, {Command()}, true), 0},
        {"item 0 with text: position 6 is not searched", BarWithMenuAt(6, {Command()}, false),
         0},
        {"item 0 with a text longer than its buffer still has text",
         BarWithLongFirstText({Command()}), COMMAND_ID},

        {"a text that continues after the menu text",
         BarWithPluginsMenu({MenuItem(CommandText() + "\tCtrl+Alt+T", COMMAND_ID)}), COMMAND_ID},
        {"a long text that begins with the menu text",
         BarWithPluginsMenu({MenuItem(longText, 1), MenuItem(CommandText() + longText, COMMAND_ID)}),
         COMMAND_ID},
        {"a text that differs only in letter case",
         BarWithPluginsMenu({MenuItem(WithLetterCase(CommandText(), ::tolower, 8), COMMAND_ID)}), 0},
        {"a text in capitals",
         BarWithPluginsMenu({MenuItem(WithLetterCase(CommandText(), ::toupper), COMMAND_ID)}), 0},
        {"a text without the mnemonic marker",
         BarWithPluginsMenu({MenuItem(WithoutMnemonic(CommandText()), COMMAND_ID)}), 0},
        {"a text that stops short of the menu text",
         BarWithPluginsMenu({MenuItem(CommandText().substr(0, CommandText().size() - 1), COMMAND_ID)}), 0},

        {"an item without text hides its submenu",
         BarWithPluginsMenu({IconSubmenu({Command()})}), 0},
        {"an item with an empty text hides its submenu",
         BarWithPluginsMenu({Submenu("", {Command()})}), 0},
        {"a hidden submenu does not stop the search",
         BarWithPluginsMenu({IconSubmenu({Command()}), Command(OTHER_ID)}), OTHER_ID},

        {"two matches: the first wins", BarWithPluginsMenu({Command(), Command(OTHER_ID)}),
         COMMAND_ID},
        {"a submenu is searched before the items after it",
         BarWithPluginsMenu({Submenu("Tools", {Command()}), Command(OTHER_ID)}), COMMAND_ID},
        {"a submenu is searched before its own item's text",
         BarWithPluginsMenu({Submenu(CommandText(), {Command()})}), COMMAND_ID},
        {"a matching item that opens a submenu without a match",
         BarWithPluginsMenu({Submenu(CommandText(), {MenuItem("Inner", 3)}), Command(OTHER_ID)}),
         POPUP_ID},

        {"no matching item", BarWithPluginsMenu({MenuItem("&Other...", 1)}), 0},
        {"an empty Plug-ins menu", BarWithPluginsMenu({}), 0},
        {"no menu bar", {}, 0},
        {"no submenu at position 5: a bar of three menus", BarOfThreeMenus(), 0},
        {"no submenu at position 5: a command stands there", BarWithCommandAsItsSixthItem(), 0},
    };
}

TEST_F(MenuHookTest, PublishesTheIdentifierOfTheFirstMatchingItem)
{
    // Counted up before use, so the first row runs as host 101. Each row has a block name of its
    // own and cannot pass on a block that an earlier row left open.
    int32_t hostNumber = 100;
    for (const SearchCase& c : SearchCases()) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadModule());
        ++hostNumber;
        StartSession(hostNumber, c.bar);
        CreateDocument();

        const PublishedBlock block = ReadPublishedBlock(PublishedBlockName(hostNumber));
        ASSERT_TRUE(block.exists) << "error " << block.openError;
        // Compared as the bytes lie in memory: WIDE_ID, 0x00A1B2C3, must read C3 B2 A1 00.
        EXPECT_EQ(block.bytes, LittleEndian(c.published))
            << "published 0x" << std::hex << block.value;
        EndSession();
    }
}

// Every read of a menu text is by position and bounded: 47 characters of the
// bar's first item, 99 of any other item, however long the texts are.
TEST_F(MenuHookTest, ReadsMenuTextsByPositionWithinTheirBuffers)
{
    const std::string longText(300, 'x');
    StartSession(5, BarWithLongFirstText({MenuItem(longText, 1), Command()}));
    CreateDocument();

    const std::vector<WatchedCall> reads = WatchedCallsTo("GetMenuStringA");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].args[1], 0u) << "the bar's first item";
    EXPECT_EQ(reads[0].args[3], 48u);
    EXPECT_EQ(reads[0].text.size(), 47u);
    for (const WatchedCall& read : reads) {
        EXPECT_EQ(read.args[4], DWORD{MF_BYPOSITION});
        EXPECT_LE(read.args[3], 100u);
        EXPECT_LE(read.text.size(), 99u);
    }
    // The limits above would also accept shorter reads; only a text of exactly 99 x's shows that
    // the buffer is used in full. The loop starts at 1 to leave out the bar's first item.
    bool readLongItem = false;
    for (size_t i = 1; i < reads.size(); ++i)
        readLongItem |= reads[i].text == longText.substr(0, 99);
    EXPECT_TRUE(readLongItem) << "the long item is read in part";
    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).value, COMMAND_ID);
}

// As with the real host: a document window that is maximised puts its
// system-menu icon in front of the bar, and the Plug-ins menu moves to
// position 6 while the plug-in is waiting for the next document.
TEST_F(MenuHookTest, FindsTheCommandWhileADocumentIsMaximised)
{
    SetMenuBar(&host.window, StandardMenuBar({Command()}));
    CreateDocument(true);
    char firstText[64] = {};
    // Checks the premise: GetMenuStringA answers 0 for an item without text. If the bar still
    // began with a text, the Plug-ins menu would be at position 5 and position 6 would go untried.
    ASSERT_EQ(GetMenuStringA(GetMenu(host.window.frame), 0, firstText, sizeof firstText,
                             MF_BYPOSITION),
              0)
        << "the bar begins with \"" << firstText << "\", not the document's icon";

    const PluginSession session = StartPluginSession(&host, 5);
    // Set before the assertion, which leaves the test when it fails, so that the open session is
    // on record either way.
    sessionOpen = true;
    ASSERT_EQ(session.initAnswer, 1);
    // The plug-in searches when a document is created during its session, so this second document,
    // not the first, sets off the publication.
    CreateDocument(true);

    EXPECT_EQ(ReadPublishedBlock(PublishedBlockName(5)).bytes, LittleEndian(COMMAND_ID));
}

}  // namespace
