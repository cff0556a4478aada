// Every item of the frame's menus and of the context menus of every kind
// of document window, sent to each kind of window in front.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "program_windows.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

struct Item
{
    uint32_t id;
    std::u16string label;
};

void CollectItems(HMENU menu, std::vector<Item>& items)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            CollectItems(sub, items);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        WCHAR text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        items.push_back({id, PlainLabel(text)});
    }
}

class MenuCommands : public ProcedureTest {};

TEST_F(MenuCommands, Survey)
{
    if (!std::getenv("QV_MENU_SURVEY")) GTEST_SKIP();
    BuildSmallSheet(harness());
    std::vector<Item> items;
    CollectItems(MainMenu, items);
    for (const Item& item : items) {
        if (item.id == 1802) continue;
        for (Front front : kFronts) {
            BuildSmallSheet(harness());
            if (!BringToFront(harness(), front)) {
                std::printf("%u %s: cannot bring %s\n", item.id, Utf8(item.label).c_str(), FrontName(front));
                continue;
            }
            const bool enabled = MenuEnables(item.id);
            const Seen seen = SendCommand(harness(), item.id);
            std::printf("%u|%s|%s|%s|%s\n", item.id, Utf8(item.label).c_str(), FrontName(front),
                        enabled ? "on" : "off", seen.Describe().c_str());
            std::fflush(stdout);
            if (!MainWindow) return;
        }
    }
}

} // namespace
