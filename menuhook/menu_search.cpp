#include <windows.h>

#include "menuhook/menu_search.h"

namespace {

// Room for an item's text: at most 99 characters are read. The menu text is
// far shorter, so a longer item is still compared over all of it.
constexpr int ITEM_TEXT_SIZE = 100;

// A prefix test over the whole of `prefix`; a shorter `text` ends in its
// terminating zero, which no character of `prefix` equals.
bool BeginsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

}  // namespace

uint32_t FindMenuCommand(HMENU menu, const char* text)
{
    // A missing menu answers -1, and the loop runs no times.
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        char itemText[ITEM_TEXT_SIZE];
        if (GetMenuStringA(menu, position, itemText, sizeof itemText, MF_BYPOSITION) <= 0)
            continue;  // a separator or an item without text, submenu and all
        if (HMENU submenu = GetSubMenu(menu, position)) {
            if (const uint32_t found = FindMenuCommand(submenu, text))
                return found;
        }
        if (BeginsWith(itemText, text))
            return GetMenuItemID(menu, position);
    }
    return 0;
}
