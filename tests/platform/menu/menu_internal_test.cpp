// Menus: building and changing items, their states, and menus loaded from
// the templates the resource compiler writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_folder.h"
#include "lang/shell_ids.h"
#include "platform/core/text.h"
#include "platform/menu.h"
#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"

using namespace qvplatform::resources;

namespace {

// The zeroed buffer turns a failed read into an empty string, so a wrong position shows up as a
// text mismatch. It holds 63 characters and the terminator; a longer text would be cut.
std::u16string ItemText(HMENU menu, UINT position)
{
    WCHAR buffer[64] = {};
    GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
    return buffer;
}

// File menu: Open (10), Save (11), separator, Recent > (A 20, B 21), Exit (12).
HMENU SampleMenu(HMENU* recentOut = nullptr)
{
    // The File menu is built out of order on purpose of exercising both ways of inserting: Open,
    // Exit becomes Open, Save, Exit, then Open, Save, separator, Exit, and last Open, Save,
    // separator, Recent, Exit. The positions 2 and 3 below hold just for this order of calls.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 10, u"&Open");
    AppendMenuW(file, MF_STRING, 12, u"E&xit");
    // With MF_BYCOMMAND the second argument is the id of the item to insert before, here Exit
    // (12), not a position.
    InsertMenuW(file, 12, MF_BYCOMMAND | MF_STRING, 11, u"&Save");
    InsertMenuW(file, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    AppendMenuW(recent, MF_STRING, 20, u"A");
    AppendMenuW(recent, MF_STRING, 21, u"B");
    InsertMenuW(file, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    // The handle handed out still belongs to the File menu. Destroying the bar destroys it too, so
    // a caller must not destroy it again while it is attached.
    if (recentOut) *recentOut = recent;
    return bar;
}

// Compiles the script, writes the entries as a bundle into the test's folder and loads that file
// as a module. A compile error is reported but does not stop the helper, so the caller has to
// check the handle before using it. The caller also frees the module.
HMODULE LoadScript(const std::string& script)
{
    const CompileResult result = CompileScriptText(script, "menu.rc", {});
    EXPECT_TRUE(result.ok) << result.error;
    const std::vector<uint8_t> bytes = WriteBundle(result.entries);
    const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/menus64.dll",
                                               std::string(bytes.begin(), bytes.end()));
    // The converted path is a temporary that lives until the end of this statement, long enough
    // for the call to read it.
    return LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
}

} // namespace

TEST(Menus, ItemsGoWhereTheyAreInserted)
{
    HMENU recent = nullptr;
    HMENU bar = SampleMenu(&recent);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 5);
    // The expected ids by position: a separator reports the 0 it was inserted with, and an item
    // that opens a submenu reports -1 in place of an id.
    const std::vector<UINT> ids{10, 11, 0, static_cast<UINT>(-1), 12};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(file, i), ids[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(ItemText(file, 0), u"&Open");
    EXPECT_EQ(ItemText(file, 1), u"&Save");
    EXPECT_EQ(ItemText(file, 3), u"&Recent");
    EXPECT_EQ(GetSubMenu(file, 3), recent);
    EXPECT_EQ(GetSubMenu(file, 0), nullptr);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    // For an item with a submenu the state carries the submenu's item count in the high byte and
    // the flags in the low byte. Recent holds A and B, so the value is 0x200 | 0x10 = 0x210.
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    // Five items take positions 0 to 4, so 5 is one past the end. The answer is the same -1 that a
    // popup item gives; GetSubMenu is what tells the two apart.
    EXPECT_EQ(GetMenuItemID(file, 5), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(file, -1), nullptr);
    // A position past the end appends.
    EXPECT_TRUE(InsertMenuW(file, 99, MF_BYPOSITION, 13, u"Last"));
    EXPECT_EQ(GetMenuItemID(file, 5), 13u);
    DestroyMenu(bar);
}

TEST(Menus, StatesByCommandReachIntoSubmenus)
{
    HMENU recent = nullptr;
    HMENU bar = SampleMenu(&recent);
    // The previous state comes back; -1 for an item that is not there.
    EXPECT_EQ(EnableMenuItem(bar, 21, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // The return value is the state before this call, so it also proves that the call above really
    // greyed item 21, which lies two levels below the bar.
    EXPECT_EQ(EnableMenuItem(bar, 21, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(bar, 11, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 11, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // CheckMenuItem returns a DWORD, so its "not found" value is -1 cast to unsigned, unlike the
    // signed -1 of EnableMenuItem.
    EXPECT_EQ(CheckMenuItem(bar, 99, MF_BYCOMMAND), static_cast<DWORD>(-1));
    // Position 0 of Recent is item 20. Disabled and greyed are separate flags, and the check below
    // expects the one that was set, with no grey bit added.
    EnableMenuItem(recent, 0, MF_BYPOSITION | MF_DISABLED);
    EXPECT_EQ(GetMenuState(recent, 20, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
    DestroyMenu(bar);
}

TEST(Menus, RadioItemsCheckOneOfTheRange)
{
    HMENU view = CreatePopupMenu();
    for (UINT id = 30; id < 35; ++id) AppendMenuW(view, MF_STRING, id, u"x");
    // Items 30 and 34 lie just outside the range 31 to 33 used below. Their marks must survive,
    // which shows that the radio call clears marks inside its range and no further.
    CheckMenuItem(view, 30, MF_CHECKED);
    CheckMenuItem(view, 34, MF_CHECKED);
    ASSERT_TRUE(CheckMenuRadioItem(view, 31, 33, 32, MF_BYCOMMAND));
    // Positions 0 to 4 hold the ids 30 to 34: the marks on 30 and 34 were set by hand, the one on
    // 32 by the radio call.
    const std::vector<UINT> checked{MF_CHECKED, 0, MF_CHECKED, 0, MF_CHECKED};
    for (UINT i = 0; i < 5; ++i) {
        EXPECT_EQ(GetMenuState(view, i, MF_BYPOSITION) & MF_CHECKED, checked[i]) << i;
    }
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // FALSE makes 32 a command id; with TRUE it would be a position. Besides the check mark, the
    // chosen item takes on the radio type, which is read here through MIIM_FTYPE.
    ASSERT_TRUE(GetMenuItemInfoW(view, 32, FALSE, &info));
    EXPECT_EQ(info.fType & MFT_RADIOCHECK, static_cast<UINT>(MFT_RADIOCHECK));
    // By position, then a range that holds no such item.
    ASSERT_TRUE(CheckMenuRadioItem(view, 0, 4, 0, MF_BYPOSITION));
    // The range now spans the whole menu, so choosing position 0 clears the mark on position 4
    // that the first call had left alone.
    EXPECT_EQ(GetMenuState(view, 4, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_FALSE(CheckMenuRadioItem(view, 31, 33, 40, MF_BYCOMMAND));
    DestroyMenu(view);
}

TEST(Menus, ItemInfoReadsAndWrites)
{
    HMENU menu = CreatePopupMenu();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // The mask names the fields that take part in the call. A field filled in below without its
    // bit here would be ignored.
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
    info.wID = 50;
    info.fState = MFS_DEFAULT | MFS_GRAYED;
    info.dwItemData = 1234;
    WCHAR text[] = u"&Properties";
    info.dwTypeData = text;
    ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &info));

    MENUITEMINFOW read{};
    read.cbSize = sizeof read;
    read.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
    // The structure has no text buffer yet, so this first read reports the length of the text in
    // cch: "&Properties" is 11 characters, the ampersand included.
    ASSERT_TRUE(GetMenuItemInfoW(menu, 50, FALSE, &read));
    EXPECT_EQ(read.wID, 50u);
    EXPECT_EQ(read.fState, static_cast<UINT>(MFS_DEFAULT | MFS_GRAYED));
    EXPECT_EQ(read.dwItemData, 1234u);
    EXPECT_EQ(read.hSubMenu, nullptr);
    EXPECT_EQ(read.cch, 11u); // no buffer: the length
    // Five units leave room for four characters and the terminator, so the text is cut to "&Pro"
    // and cch comes back as 4, the number copied. cch has to be set to the buffer size before the
    // call because the read above overwrote it.
    WCHAR small[5];
    read.dwTypeData = small;
    read.cch = 5;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &read));
    EXPECT_EQ(std::u16string(small), u"&Pro");
    EXPECT_EQ(read.cch, 4u);

    MENUITEMINFOW change{};
    change.cbSize = sizeof change;
    // With MIIM_STRING alone the change touches the text; id, state and item data are left out of
    // the call.
    change.fMask = MIIM_STRING;
    WCHAR other[] = u"Other";
    change.dwTypeData = other;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 50, FALSE, &change));
    EXPECT_EQ(ItemText(menu, 0), u"Other");
    EXPECT_EQ(GetMenuItemID(menu, 0), 50u); // the rest kept
    EXPECT_FALSE(SetMenuItemInfoW(menu, 51, FALSE, &change));
    // cbSize tells the call which layout it was given. A size of 4 fits none, so the insertion is
    // refused although the other fields are still filled in.
    info.cbSize = 4;
    EXPECT_FALSE(InsertMenuItemW(menu, 0, TRUE, &info));
    DestroyMenu(menu);
}

TEST(Menus, ModifyDeleteRemoveAndDestroy)
{
    HMENU recent = nullptr;
    HMENU bar = SampleMenu(&recent);
    HMENU file = GetSubMenu(bar, 0);
    // The item is looked up by its old id 10 and gets the new id 15 together with the new text and
    // state. A second lookup of 10 therefore fails further down.
    ASSERT_TRUE(ModifyMenuW(file, 10, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 15, u"&Open..."));
    EXPECT_EQ(GetMenuItemID(file, 0), 15u);
    EXPECT_EQ(ItemText(file, 0), u"&Open...");
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
    EXPECT_FALSE(ModifyMenuW(file, 10, MF_BYCOMMAND, 16, u"gone"));

    // Removing keeps the submenu alive; deleting destroys it.
    ASSERT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    EXPECT_EQ(GetMenuItemCount(file), 4);
    // Recent was at position 3 and is now appended behind Open, Save, separator and Exit, so the
    // deletion below finds it at position 4.
    AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
    ASSERT_TRUE(DeleteMenu(file, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    ASSERT_TRUE(DeleteMenu(bar, 12, MF_BYCOMMAND)); // found inside File
    EXPECT_EQ(GetMenuItemCount(file), 3);
    // The first deletion by command already took Exit away, so the same search through the
    // submenus now ends without a match.
    EXPECT_FALSE(DeleteMenu(bar, 12, MF_BYCOMMAND));

    ASSERT_TRUE(DestroyMenu(bar));
    // Destroying the bar reaches the attached File menu as well. The old handles are then refused
    // by the calls below: a count of -1, a failed append and a failed second destroy.
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_FALSE(AppendMenuW(bar, MF_STRING, 1, u"x"));
    EXPECT_FALSE(DestroyMenu(bar));
    // A popup that is no menu is refused.
    HMENU other = CreateMenu();
    // The address of a local variable is a non-null value that belongs to no menu, so the append
    // has to check the handle and not just test it for null.
    int notAMenu = 0;
    EXPECT_FALSE(AppendMenuW(other, MF_POPUP, reinterpret_cast<UINT_PTR>(&notAMenu), u"x"));
    DestroyMenu(other);
}

TEST(Menus, LoadedFromTemplates)
{
    HMODULE module = LoadScript(R"(
1 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 101, CHECKED
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 102, GRAYED
    END
    MENUITEM "&Help", 103
END
2 MENUEX
BEGIN
    POPUP "&View", 200
    BEGIN
        MENUITEM "&Grid", 201, MFT_RADIOCHECK, MFS_CHECKED
        MENUITEM "", 0, MFT_SEPARATOR
    END
END
)");
    // Stops the test here if the module did not load, since the menus below are read from it.
    ASSERT_NE(module, nullptr);
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(1));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(ItemText(menu, 0), u"&File");
    EXPECT_EQ(GetMenuItemID(menu, 1), 103u);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    // The states are compared whole, not masked, so a stray extra flag taken over from the
    // template would fail the test as well.
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
    DestroyMenu(menu);

    HMENU extended = LoadMenuW(module, MAKEINTRESOURCEW(2));
    ASSERT_NE(extended, nullptr);
    HMENU view = GetSubMenu(extended, 0);
    ASSERT_EQ(GetMenuItemCount(view), 2);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // The text is not asked for, so the same structure can serve both reads below without a
    // buffer.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoW(view, 0, TRUE, &info));
    EXPECT_EQ(info.wID, 201u);
    EXPECT_EQ(info.fType, static_cast<UINT>(MFT_RADIOCHECK));
    EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));
    // The extended template gives the popup itself an id. GetMenuItemID would answer -1 for an
    // item with a submenu, so 200 is read through the item information.
    ASSERT_TRUE(GetMenuItemInfoW(extended, 0, TRUE, &info));
    EXPECT_EQ(info.wID, 200u);
    DestroyMenu(extended);
    // The script defines menus 1 and 2, so asking for 3 gives null.
    EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(3)), nullptr);
    FreeLibrary(module);
}

TEST(Menus, DamagedTemplatesAreRefused)
{
    // Cut short, without an end mark, and an unknown version.
    const std::vector<std::vector<uint8_t>> templates{
        {0, 0, 0x10, 0, 'F', 0},
        {0, 0, 0, 0, 1, 0, 'a', 0, 0, 0},
        {7, 0, 0, 0},
    };
    std::vector<BundleEntry> entries;
    for (size_t i = 0; i < templates.size(); ++i) {
        // The resource ids start at 1, one above the index; the loading loop below adds the same 1
        // to find each template again.
        entries.push_back({ResourceKey::Id(kTypeMenu), ResourceKey::Id(static_cast<uint16_t>(i + 1)),
                           0x409, templates[i]});
    }
    const std::vector<uint8_t> bytes = WriteBundle(entries);
    const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/damaged64.dll",
                                               std::string(bytes.begin(), bytes.end()));
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
    // The bundle around the templates is well formed and must load. Each null below then comes
    // from reading the template, not from a module that failed to open.
    ASSERT_NE(module, nullptr);
    for (size_t i = 0; i < templates.size(); ++i) {
        EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(i + 1)), nullptr) << i;
    }
    FreeLibrary(module);
}

TEST(Menus, MainMenuOfTheEnglishBundle)
{
    // This test reads a language bundle from the build output, so that bundle has to be built
    // before the test runs.
    const std::string path = std::string(QV_BIN_DIR) + "/lang/quorvel_en64.dll";
    HMODULE english = LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
    ASSERT_NE(english, nullptr);
    HMENU menu = LoadMenuW(english, MAKEINTRESOURCEW(IDM_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    // Follows the first popup of the bar to its first item, which ties the compiled menu to the id
    // constants that the code shares with it.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(ID_SAMPLE_FILE_OPEN));
    DestroyMenu(menu);
    FreeLibrary(english);
}
