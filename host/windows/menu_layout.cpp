/*
 * Makes MenuNode values for the kinds of row that BuildMenu tells apart, and puts them together
 * with the standard bar.
 */
#include "host/windows/menu_layout.h"

#include <utility>

namespace {

constexpr UINT RESTORE_COMMAND_ID = 0xF120;  // SC_RESTORE, as in a system menu

}  // namespace

MenuNode MenuItem(const std::string& text, UINT id)
{
    MenuNode node;
    node.text = text;
    node.id = id;
    return node;
}

MenuNode Submenu(const std::string& text, std::vector<MenuNode> items)
{
    MenuNode node;
    node.text = text;
    node.submenu = std::move(items);
    node.opensSubmenu = true;
    return node;
}

MenuNode IconSubmenu(std::vector<MenuNode> items)
{
    // Going through Submenu also sets `opensSubmenu`, so an icon with an empty list still opens a
    // popup.
    MenuNode node = Submenu("", std::move(items));
    node.bitmap = true;
    return node;
}

MenuNode IconItem(UINT id)
{
    MenuNode node;
    node.id = id;
    node.bitmap = true;
    return node;
}

// A node left at its defaults has no text, bitmap or submenu, which is what BuildMenu turns into a
// separator.
MenuNode Separator()
{
    return MenuNode{};
}

std::vector<MenuNode> BarWithPluginsMenu(const std::vector<MenuNode>& pluginItems, bool iconFirst)
{
    std::vector<MenuNode> bar = StandardMenuBar(pluginItems);
    if (iconFirst)
        bar.insert(bar.begin(), IconSubmenu({MenuItem("&Restore", RESTORE_COMMAND_ID)}));
    return bar;
}
