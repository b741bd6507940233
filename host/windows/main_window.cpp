/*
 * Builds an MDI main window, its menus and its document windows from plain descriptions.
 * CreateMainWindow registers the window classes, turns the MenuNode tree into a menu and creates
 * the frame, then the MDI client inside it. The client's handle is kept in the frame's user data,
 * where FrameProc fetches it for the default MDI handling. CreateDocumentWindow needs that client,
 * so the main window has to exist first.
 */
#include "host/windows/main_window.h"

namespace {

const char FRAME_CLASS[] = "OstrelHostFrame";
const char DOCUMENT_CLASS[] = "OstrelHostDocument";

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for the messages that arrive while the frame is being created, because the client is
    // made and stored only afterwards.
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return DefFrameProcA(window, client, message, wParam, lParam);
}

// MDI children need DefMDIChildProcA in place of DefWindowProcA; it does the child's part in
// activating, maximising and sharing the frame's menu bar.
LRESULT CALLBACK DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, message, wParam, lParam);
}

// A class name can be registered only once per module, so the flag lets any number of main windows
// share the two classes.
void RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA frame = {};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = GetModuleHandleA(nullptr);
    frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour stands in for a brush when 1 is added to it, which keeps colour number 0
    // apart from a null brush.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    frame.lpszClassName = FRAME_CLASS;
    RegisterClassA(&frame);
    // The document class starts as a copy and so shares the module and the cursor with the frame.
    WNDCLASSA document = frame;
    document.lpfnWndProc = DocumentProc;
    document.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    document.lpszClassName = DOCUMENT_CLASS;
    RegisterClassA(&document);
    registered = true;
}

// Calls itself for each submenu. Appending a popup hands it over to its parent, so destroying the
// outermost menu frees the whole tree.
HMENU BuildMenu(const std::vector<MenuNode>& nodes, bool bar)
{
    HMENU menu = bar ? CreateMenu() : CreatePopupMenu();
    for (const MenuNode& node : nodes) {
        const UINT content = node.bitmap ? MF_BITMAP : MF_STRING;
        // For a bitmap item, AppendMenuA takes the bitmap's handle in the text argument.
        // HBMMENU_SYSTEM is a predefined handle, so there is nothing to load or free.
        const char* text = node.bitmap ? reinterpret_cast<const char*>(HBMMENU_SYSTEM)
                                       : node.text.c_str();
        // Submenus are tested first, so a popup without text remains a popup. Only a node with no
        // text, no bitmap and no submenu becomes a separator.
        if (node.opensSubmenu || !node.submenu.empty()) {
            HMENU submenu = BuildMenu(node.submenu, false);
            AppendMenuA(menu, MF_POPUP | content, reinterpret_cast<UINT_PTR>(submenu), text);
        } else if (!node.bitmap && node.text.empty()) {
            AppendMenuA(menu, MF_SEPARATOR, node.id, nullptr);
        } else {
            AppendMenuA(menu, content, node.id, text);
        }
    }
    return menu;
}

}  // namespace

bool CreateMainWindow(MainWindow* window, const std::vector<MenuNode>& menuBar, bool visible)
{
    RegisterClasses();
    HMENU menu = menuBar.empty() ? nullptr : BuildMenu(menuBar, true);
    // Once the frame exists it owns the menu, which is destroyed together with it.
    window->frame = CreateWindowExA(0, FRAME_CLASS, "Emulated host",
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0),
                                    0, 0, 800, 600, nullptr, menu, GetModuleHandleA(nullptr),
                                    nullptr);
    if (!window->frame)
        return false;
    CLIENTCREATESTRUCT clientCreate = {};
    clientCreate.hWindowMenu = nullptr;
    // Document windows are numbered upwards from here: 50000, 50001 and so on. The range must stay
    // clear of menu commands, since the frame tells the two apart by number; the standard bar's
    // own items use 100 to 700.
    clientCreate.idFirstChild = 50000;
    window->client = CreateWindowExA(0, "MDICLIENT", nullptr,
                                     WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 560,
                                     window->frame, nullptr, GetModuleHandleA(nullptr),
                                     &clientCreate);
    SetWindowLongPtrA(window->frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window->client));
    return window->client != nullptr;
}

void DestroyMainWindow(MainWindow* window)
{
    // Destroying the frame takes the client, the documents and the current menu bar with it.
    // Clearing the handles afterwards makes a second call do nothing.
    if (window->frame)
        DestroyWindow(window->frame);
    *window = MainWindow{};
}

void SetMenuBar(MainWindow* window, const std::vector<MenuNode>& menuBar)
{
    // SetMenu does not destroy the menu it replaces, so the old handle is fetched first and freed
    // once the frame no longer uses it.
    HMENU old = GetMenu(window->frame);
    SetMenu(window->frame, menuBar.empty() ? nullptr : BuildMenu(menuBar, true));
    if (old)
        DestroyMenu(old);
}

std::vector<MenuNode> StandardMenuBar(const std::vector<MenuNode>& pluginItems)
{
    auto menu = [](const char* text, std::vector<MenuNode> items) {
        MenuNode node;
        node.text = text;
        node.submenu = std::move(items);
        // Keeps a menu a popup even without items, so that the Plug-ins menu stays in its place
        // when `pluginItems` is empty.
        node.opensSubmenu = true;
        return node;
    };
    auto item = [](const char* text, UINT id) {
        MenuNode node;
        node.text = text;
        node.id = id;
        return node;
    };
    return {
        menu("&File", {item("&New", 100), item("&Open...", 101), item("E&xit", 102)}),
        menu("&Edit", {item("&Undo", 200), item("Cu&t", 201)}),
        menu("&Utilities", {item("&Transpose...", 300)}),
        menu("&View", {item("&Page View", 400)}),
        menu("&Document", {item("&Pickup Measure...", 500)}),
        menu("&Plug-ins", pluginItems),
        menu("&Window", {item("&Cascade", 600)}),
        menu("&Help", {item("&About...", 700)}),
    };
}

HWND CreateDocumentWindow(MainWindow* window, const char* title, bool maximised)
{
    MDICREATESTRUCTA create = {};
    create.style = maximised ? WS_MAXIMIZE : 0;
    create.szClass = DOCUMENT_CLASS;
    create.szTitle = title;
    create.hOwner = GetModuleHandleA(nullptr);
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    // The client creates the window before SendMessageA returns, and its answer is the new
    // window's handle, or null if that failed.
    return reinterpret_cast<HWND>(
        SendMessageA(window->client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}
