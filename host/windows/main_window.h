// The host's main window: an MDI frame with a menu bar and an MDI client, so
// that creating a document window sends WM_MDICREATE on this thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One item of a menu layout: text (empty for an item without text), the
// command identifier, and the items of its submenu, if any.
struct MenuNode {
    std::string text;
    UINT id = 0;
    std::vector<MenuNode> submenu;
    bool opensSubmenu = false;  // a popup even when `submenu` is empty
    // Shown as a bitmap and so without text, as the system-menu icon of a
    // maximised document window stands at the front of the bar.
    bool bitmap = false;
};

struct MainWindow {
    HWND frame = nullptr;
    HWND client = nullptr;  // the MDI client
};

// Creates the frame (hidden unless `visible`) with `menuBar` as its menu bar.
bool CreateMainWindow(MainWindow* window, const std::vector<MenuNode>& menuBar,
                      bool visible = false);
void DestroyMainWindow(MainWindow* window);

// Replaces the frame's menu bar; an empty layout removes it.
void SetMenuBar(MainWindow* window, const std::vector<MenuNode>& menuBar);

// The host's usual bar: File, Edit, Utilities, View, Document, Plug-ins,
// Window, Help; the Plug-ins menu at position 5 holds `pluginItems`.
std::vector<MenuNode> StandardMenuBar(const std::vector<MenuNode>& pluginItems);

// Sends WM_MDICREATE to the client, as the host does for a new document. A
// maximised document puts its system-menu icon in front of the menu bar.
HWND CreateDocumentWindow(MainWindow* window, const char* title, bool maximised = false);
