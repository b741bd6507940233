// Short builders for the menu layouts that tests write as tables of rows.
#pragma once

#include <string>
#include <vector>

#include "host/windows/main_window.h"

MenuNode MenuItem(const std::string& text, UINT id);
// A popup item; with an empty `text` it is an item without text.
MenuNode Submenu(const std::string& text, std::vector<MenuNode> items);
// A popup item shown as a bitmap, like a maximised document's system-menu
// icon: it has no text.
MenuNode IconSubmenu(std::vector<MenuNode> items);
MenuNode IconItem(UINT id);
MenuNode Separator();

// The host's usual bar with `pluginItems` in its Plug-ins menu at position 5;
// with `iconFirst` a system-menu icon stands in front of it, so that the
// Plug-ins menu is at position 6, as while a document window is maximised.
std::vector<MenuNode> BarWithPluginsMenu(const std::vector<MenuNode>& pluginItems,
                                         bool iconFirst = false);
