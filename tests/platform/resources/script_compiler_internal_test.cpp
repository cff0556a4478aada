// The resource-script compiler: the binary layouts it writes for each kind
// of statement, its preprocessor, and the errors it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_folder.h"
#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"

using namespace qvplatform::resources;

namespace {

// A failed compile is only recorded as a test failure and the entries are still returned, so
// callers check the size or the pointer before reading on. The script is handed over as text;
// `file` supplies the name used in messages and, when a folder is given, the place where the files
// the script names are found.
std::vector<BundleEntry> Compile(const std::string& script, const std::string& folder = "")
{
    const std::string file = folder.empty() ? "test.rc" : folder + "/test.rc";
    CompileResult result = CompileScriptText(script, file, {});
    EXPECT_TRUE(result.ok) << result.error;
    return result.entries;
}

// The language plays no part in the match, and the first hit wins. The pointer aims into
// `entries`, so it lasts no longer than that vector; null means no such resource.
const BundleEntry* Find(const std::vector<BundleEntry>& entries, uint16_t type, uint16_t id)
{
    for (const BundleEntry& entry : entries) {
        if (entry.type == ResourceKey::Id(type) && entry.name == ResourceKey::Id(id)) return &entry;
    }
    return nullptr;
}

// Low byte first, as resource data is stored. `at()` throws beyond the end, so a layout that comes
// out too short fails the test instead of reading stray memory.
uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return d.at(at) | (d.at(at + 1) << 8); }
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

// Reads a zero-ended UTF-16 text at `at`, moving `at` past it.
std::u16string Text(const std::vector<uint8_t>& d, size_t& at)
{
    std::u16string out;
    // The ending zero is read as the loop's condition, so `at` still points at it when the loop
    // stops. An empty text therefore yields an empty string and moves `at` by two bytes.
    while (char16_t c = U16(d, at)) {
        out += c;
        at += 2;
    }
    at += 2;
    return out;
}

// Splits each value into low byte, then high byte, so that expected data can be written as the
// 16-bit units of the format and compared with raw bytes.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> out;
    for (uint16_t w : words) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

} // namespace

TEST(ScriptCompiler, StringTablesAreBlocksOfSixteen)
{
    // The comma after an id is optional, a doubled quote stands for one quote, and a backslash
    // with n for a line feed. A string lands in block id / 16 + 1, slot id % 16: id 1 goes to
    // block 1, ids 17 and 31 both to block 2, hence two entries from three strings.
    const auto entries = Compile(
        "STRINGTABLE\nBEGIN\n 1, \"One\"\n 17 \"Seventeen \"\"quoted\"\"\\n\"\n 31 \"\"\nEND\n");
    ASSERT_EQ(entries.size(), 2u);
    const BundleEntry* first = Find(entries, kTypeString, 1);
    ASSERT_NE(first, nullptr);
    // The script names no language, so this is the default, US English.
    EXPECT_EQ(first->language, 0x0409);
    // Id 1 is the second slot of block 1: an empty slot, then "One", then 14 empty slots.
    std::vector<uint8_t> expected = Words({0, 3, u'O', u'n', u'e'});
    for (int i = 0; i < 14; ++i) expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(first->data, expected);
    const BundleEntry* second = Find(entries, kTypeString, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(U16(second->data, 2), 19u); // slot 1 (id 17), after the empty slot 0
    // The characters start at byte 4, after the two length words. "Seventeen " takes indexes 0 to
    // 9, so the opening quote is at 10; the six letters and the closing quote follow, and the line
    // feed is at 18, which makes the 19 counted above.
    EXPECT_EQ(U16(second->data, 4 + 2 * 10), u'"');
    EXPECT_EQ(U16(second->data, 4 + 2 * 18), u'\n');
    EXPECT_EQ(second->data.size(), 2u + 2u + 2u * 19u + 14u * 2u); // id 31 is empty
}

// Walks through an extended dialog template by hand: fixed header, texts of varying length, then
// the items, with `at` carrying the position from one part to the next. A wrong size early on
// shifts everything checked after it.
TEST(ScriptCompiler, DialogTemplateLayout)
{
    const auto entries = Compile(R"(
#define IDD_TEST 300
#define IDC_NAME 1002
IDD_TEST DIALOGEX 10, 20, 200, 100
STYLE DS_MODALFRAME | WS_POPUP
EXSTYLE WS_EX_CONTROLPARENT
CAPTION "Test é"
FONT 8, "MS Shell Dlg", 400, 1, 1
BEGIN
    LTEXT "&Name:", IDC_STATIC, 7, 7, 40, 8
    EDITTEXT IDC_NAME, 50, 5, 100, 12, ES_AUTOHSCROLL | NOT WS_BORDER
    CONTROL "Check", 1003, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 30, 60, 10, WS_EX_STATICEDGE
    CONTROL "", 1004, "SysListView32", 0, 7, 50, 60, 30
    ICON 7, 1005, 150, 30
END
)");
    const BundleEntry* dialog = Find(entries, kTypeDialog, 300);
    ASSERT_NE(dialog, nullptr);
    const auto& d = dialog->data;
    // Version 1 followed by 0xFFFF is what tells an extended template from the older kind, whose
    // first four bytes are the style.
    EXPECT_EQ(U16(d, 0), 1u);
    EXPECT_EQ(U16(d, 2), 0xFFFFu);
    EXPECT_EQ(U32(d, 8), 0x00010000u);                               // WS_EX_CONTROLPARENT
    // The STYLE statement gives only the popup and modal frame bits; the FONT statement adds 0x40
    // and CAPTION adds 0x00C00000.
    EXPECT_EQ(U32(d, 12), 0x80000000u | 0x80u | 0x40u | 0x00C00000u); // + DS_SETFONT, WS_CAPTION
    // One for each control statement between BEGIN and END.
    EXPECT_EQ(U16(d, 16), 5u);
    EXPECT_EQ(U16(d, 18), 10u);
    EXPECT_EQ(U16(d, 20), 20u);
    EXPECT_EQ(U16(d, 22), 200u);
    EXPECT_EQ(U16(d, 24), 100u);
    EXPECT_EQ(U16(d, 26), 0u); // no menu
    EXPECT_EQ(U16(d, 28), 0u); // default class
    // From here on offsets depend on the texts. The caption has six characters and a zero, 14
    // bytes, so the font's size is at 44, its weight at 46, italic and character set at 48 and 49,
    // and its name at 50.
    size_t at = 30;
    EXPECT_EQ(Text(d, at), u"Test é");
    EXPECT_EQ(U16(d, at), 8u);
    EXPECT_EQ(U16(d, at + 2), 400u);
    EXPECT_EQ(d[at + 4], 1u);
    EXPECT_EQ(d[at + 5], 1u);
    at += 6;
    EXPECT_EQ(Text(d, at), u"MS Shell Dlg");

    // What one control should come out as. A class or text is stored either as 0xFFFF and a number
    // or as a zero-ended text; a nonzero ordinal here selects the first form.
    struct Item {
        uint32_t exStyle, style;
        int16_t x, y, cx, cy;
        uint32_t id;
        uint16_t classOrdinal; // 0 when named
        std::u16string className, text;
        uint16_t textOrdinal;
    };
    // Each style is the statement's default joined with what the script adds. EDITTEXT starts with
    // a border and a tab stop; NOT WS_BORDER takes the border out, and ES_AUTOHSCROLL adds 0x80,
    // giving 0x50010080. IDC_STATIC is -1, stored as 0xFFFFFFFF. ICON takes its picture's number
    // in place of a text, and without a size it gets 0 by 0.
    const Item items[] = {
        {0, 0x50020000, 7, 7, 40, 8, 0xFFFFFFFF, 0x82, u"", u"&Name:", 0},
        {0, 0x50010080, 50, 5, 100, 12, 1002, 0x81, u"", u"", 0},
        {0x20000, 0x50010003, 7, 30, 60, 10, 1003, 0x80, u"", u"Check", 0},
        {0, 0x50000000, 7, 50, 60, 30, 1004, 0, u"SysListView32", u"", 0},
        {0, 0x50000003, 150, 30, 0, 0, 1005, 0x82, u"", u"", 7},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.id);
        // Items start on multiples of four, counted from the start of the template. The check box
        // ends at 194, so the list view begins at 196.
        at = (at + 3) & ~size_t{3};
        EXPECT_EQ(U32(d, at), 0u);
        EXPECT_EQ(U32(d, at + 4), item.exStyle);
        EXPECT_EQ(U32(d, at + 8), item.style);
        EXPECT_EQ(static_cast<int16_t>(U16(d, at + 12)), item.x);
        EXPECT_EQ(static_cast<int16_t>(U16(d, at + 14)), item.y);
        EXPECT_EQ(static_cast<int16_t>(U16(d, at + 16)), item.cx);
        EXPECT_EQ(static_cast<int16_t>(U16(d, at + 18)), item.cy);
        EXPECT_EQ(U32(d, at + 20), item.id);
        // The fixed part of an item: help id, extended style, style, four 16-bit coordinates and a
        // 32-bit id, 24 bytes in all.
        at += 24;
        if (item.classOrdinal) {
            EXPECT_EQ(U16(d, at), 0xFFFFu);
            EXPECT_EQ(U16(d, at + 2), item.classOrdinal);
            at += 4;
        } else {
            EXPECT_EQ(Text(d, at), item.className);
        }
        if (item.textOrdinal) {
            EXPECT_EQ(U16(d, at), 0xFFFFu);
            EXPECT_EQ(U16(d, at + 2), item.textOrdinal);
            at += 4;
        } else {
            EXPECT_EQ(Text(d, at), item.text);
        }
        EXPECT_EQ(U16(d, at), 0u); // no creation data
        at += 2;
    }
    // Nothing follows the last item, not even padding: it ends at 286, which is no multiple of
    // four.
    EXPECT_EQ(at, d.size());
}

TEST(ScriptCompiler, DefaultStylesOfControlStatements)
{
    // WS_CHILD | WS_VISIBLE and each statement's own default.
    const std::pair<const char*, uint32_t> cases[] = {
        {"RTEXT \"t\", 1, 0, 0, 1, 1", 0x50020002},
        {"CTEXT \"t\", 1, 0, 0, 1, 1", 0x50020001},
        {"PUSHBUTTON \"t\", 1, 0, 0, 1, 1", 0x50010000},
        {"DEFPUSHBUTTON \"t\", 1, 0, 0, 1, 1", 0x50010001},
        {"CHECKBOX \"t\", 1, 0, 0, 1, 1", 0x50010002},
        {"AUTOCHECKBOX \"t\", 1, 0, 0, 1, 1", 0x50010003},
        {"RADIOBUTTON \"t\", 1, 0, 0, 1, 1", 0x50010004},
        {"AUTORADIOBUTTON \"t\", 1, 0, 0, 1, 1", 0x50010009},
        {"STATE3 \"t\", 1, 0, 0, 1, 1", 0x50010005},
        {"AUTO3STATE \"t\", 1, 0, 0, 1, 1", 0x50010006},
        {"GROUPBOX \"t\", 1, 0, 0, 1, 1", 0x50000007},
        {"COMBOBOX 1, 0, 0, 1, 1, CBS_DROPDOWNLIST | WS_VSCROLL", 0x50210003},
        {"COMBOBOX 1, 0, 0, 1, 1, CBS_DROPDOWN | WS_VSCROLL", 0x50210002},
        {"COMBOBOX 1, 0, 0, 1, 1, CBS_SORT", 0x50010101},
        {"LISTBOX 1, 0, 0, 1, 1", 0x50800001},
        {"SCROLLBAR 1, 0, 0, 1, 1, SBS_VERT", 0x50000001},
        {"AUTORADIOBUTTON \"t\", 1, 0, 0, 1, 1, WS_GROUP | NOT WS_TABSTOP", 0x50020009},
    };
    // Most defaults are simply joined with the given style, but a combo box keeps its default type
    // 1 only if the script names none: CBS_SORT alone gives 0x101, while CBS_DROPDOWN gives type
    // 2, not 3. In the last case NOT removes the default tab stop 0x10000 while WS_GROUP adds
    // 0x20000.
    for (const auto& [statement, style] : cases) {
        SCOPED_TRACE(statement);
        const auto entries = Compile(std::string("1 DIALOGEX 0, 0, 10, 10\nBEGIN\n") + statement +
                                     "\nEND\n");
        ASSERT_EQ(entries.size(), 1u);
        const auto& d = entries[0].data;
        // Skips the 26-byte fixed header to reach the menu and class words, both 0 here. With no
        // FONT statement there are no font fields, so after the empty caption the only item starts
        // at 32.
        size_t at = 26;
        EXPECT_EQ(U16(d, at), 0u);
        at += 4;
        Text(d, at); // caption
        at = (at + 3) & ~size_t{3};
        EXPECT_EQ(U32(d, at + 8), style);
    }
}

TEST(ScriptCompiler, MenuTemplateLayout)
{
    const auto entries = Compile(R"(
5 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 101, CHECKED
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 102, GRAYED
    END
    MENUITEM "&Help", 103, HELP
END
)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, ResourceKey::Id(kTypeMenu));
    // Each item is flags, id, text, but a popup has no id and its own items follow it directly.
    // Flag 0x80 closes a level, so it is joined to the last item of the popup (0x80 | 0x01 for
    // grayed) and of the bar (0x80 | 0x4000 for help). The popup itself carries plain 0x10, as
    // "Help" comes after it.
    const std::vector<uint8_t> expected = Words({
        0, 0,                                   // header
        0x10, u'&', u'F', u'i', u'l', u'e', 0,  // popup
        0x08, 101, u'&', u'O', u'p', u'e', u'n', 0,
        0, 0, 0,                                // separator
        0x81, 102, u'E', u'&', u'x', u'i', u't', 0, // last of the popup
        0x4080, 103, u'&', u'H', u'e', u'l', u'p', 0, // last of the bar
    });
    EXPECT_EQ(entries[0].data, expected);
}

TEST(ScriptCompiler, ExtendedMenuTemplateLayout)
{
    const auto entries = Compile(R"(
6 MENUEX
BEGIN
    POPUP "&View", 200, MFT_STRING, MFS_ENABLED, 77
    BEGIN
        MENUITEM "&Grid", 201, MFT_RADIOCHECK, MFS_CHECKED
    END
    MENUITEM "", 0, MFT_SEPARATOR
END
)");
    ASSERT_EQ(entries.size(), 1u);
    const auto& d = entries[0].data;
    EXPECT_EQ(U16(d, 0), 1u);
    // The distance from the end of this header to the first item; the four bytes hold the menu's
    // help id, so items start at 8.
    EXPECT_EQ(U16(d, 2), 4u);
    EXPECT_EQ(U32(d, 4), 0u);
    // An item is type, state and id in 32 bits each, a flag word and the text, padded to a
    // multiple of four.
    size_t at = 8;
    EXPECT_EQ(U32(d, at), 0u);
    EXPECT_EQ(U32(d, at + 4), 0u);
    EXPECT_EQ(U32(d, at + 8), 200u);
    EXPECT_EQ(U16(d, at + 12), 0x01u); // has items, not last
    at += 14;
    EXPECT_EQ(Text(d, at), u"&View");
    at = (at + 3) & ~size_t{3};
    // Only an item that opens a popup has a help id, after the padded text. "&View" ends at 34, so
    // the id stands at 36 and the first inner item at 40.
    EXPECT_EQ(U32(d, at), 77u);
    at += 4;
    EXPECT_EQ(U32(d, at), 0x200u);
    EXPECT_EQ(U32(d, at + 4), 0x8u);
    EXPECT_EQ(U32(d, at + 8), 201u);
    EXPECT_EQ(U16(d, at + 12), 0x80u);
    at += 14;
    EXPECT_EQ(Text(d, at), u"&Grid");
    at = (at + 3) & ~size_t{3};
    // The separator follows "&Grid" directly after the padding, without a help id. Both carry
    // 0x80, each being the last of its own level.
    EXPECT_EQ(U32(d, at), 0x800u);
    EXPECT_EQ(U16(d, at + 12), 0x80u);
}

TEST(ScriptCompiler, AcceleratorTable)
{
    const auto entries = Compile(R"(
7 ACCELERATORS
BEGIN
    "o", 40001, VIRTKEY, CONTROL
    VK_F5, 40002, VIRTKEY, SHIFT, ALT, NOINVERT
    "^Z", 40003
    "a", 40004, ASCII
END
)");
    ASSERT_EQ(entries.size(), 1u);
    // Entries are flags, key, command and a padding word. A letter used as a virtual key is stored
    // in upper case, so "o" becomes O, while an ASCII "a" stays as it is. "^Z" means the control
    // character, 90 - 64 = 26. The flags add up: 1 + 2 + 4 + 0x10 = 0x17 for virtual key, no
    // invert, shift and alt. 0x80 marks the last entry.
    const std::vector<uint8_t> expected = Words({
        0x09, u'O', 40001, 0,
        0x17, 0x74, 40002, 0,
        0x00, 26, 40003, 0,
        0x80, u'a', 40004, 0,
    });
    EXPECT_EQ(entries[0].data, expected);
}

TEST(ScriptCompiler, RawDataAndCustomTypes)
{
    const std::string folder = qvtest::ConfigFolder() + "/rc";
    qvtest::WriteFile(folder + "/blob.bin", std::string("\x01\x02\x03", 3));
    const auto entries = Compile(R"(
8 RCDATA
BEGIN
    1, 0x1234, 5L, "ab", L"c"
END
9 300 "blob.bin"
NAMED RCDATA { -1 }
)", folder);
    ASSERT_EQ(entries.size(), 3u);
    // A plain number takes two bytes, one with an L suffix four. "ab" is stored as single bytes
    // and L"c" as UTF-16, neither with an ending zero.
    const std::vector<uint8_t> data{1, 0, 0x34, 0x12, 5, 0, 0, 0, 'a', 'b', 'c', 0};
    EXPECT_EQ(entries[0].data, data);
    EXPECT_EQ(entries[1].type, ResourceKey::Id(300));
    EXPECT_EQ(entries[1].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(entries[2].name, ResourceKey::Name(u"NAMED"));
    EXPECT_EQ(entries[2].data, (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST(ScriptCompiler, DefinesIncludesAndConditions)
{
    const std::string folder = qvtest::ConfigFolder() + "/rc";
    // The guard makes the second include add nothing, the comment runs over a line end, and
    // IDS_ONE is built from another define.
    qvtest::WriteFile(folder + "/ids.h",
                      "#ifndef IDS_H\n#define IDS_H\n/* ids\n   of strings */\n"
                      "#define BASE 0x100 // first\n#define IDS_ONE (BASE + 1)\n#endif\n");
    const auto entries = Compile(R"(
#include "ids.h"
#include "ids.h"
#if 0
this would not compile
#else
STRINGTABLE { IDS_ONE "one" }
#endif
)", folder);
    ASSERT_EQ(entries.size(), 1u);
    // IDS_ONE is 0x101, or 257: block 257 / 16 + 1 = 17, slot 1. That is why the length of "one"
    // is read at byte 2, after the empty slot 0.
    EXPECT_EQ(entries[0].name, ResourceKey::Id(0x101 / 16 + 1));
    EXPECT_EQ(U16(entries[0].data, 2), 3u);
}

TEST(ScriptCompiler, PicturesFromFiles)
{
    const std::string folder = qvtest::ConfigFolder() + "/rc";
    // A 1x1 picture: file header, 40-byte info header, one pixel row.
    std::string info(40, '\0');
    info[0] = 40;
    info[4] = 1;  // width
    info[8] = 2;  // height (picture and mask in icons)
    info[12] = 1; // planes
    info[14] = 24;
    // One 24-bit pixel is three bytes, padded to a row of four; the mask's row takes another four.
    const std::string pixels(8, '\x7f');
    // The first 14 bytes are the file header, which the resource leaves out: the 48 bytes expected
    // below are 40 of info header and 8 of pixels.
    qvtest::WriteFile(folder + "/one.bmp", "BM" + std::string(12, '\0') + info + pixels);
    std::string icon("\0\0\1\0\1\0", 6);
    std::string entry(16, '\0');
    entry[0] = 1;
    entry[1] = 1;
    entry[4] = 1;
    entry[6] = 24;
    entry[8] = static_cast<char>(info.size() + pixels.size());
    // Where the picture starts in the file: 6 bytes of header plus one 16-byte entry.
    entry[12] = 22;
    qvtest::WriteFile(folder + "/one.ico", icon + entry + info + pixels);
    std::string cursor = icon;
    // The file's type word: 1 for icons, 2 for cursors. In a cursor's entry the two words that
    // hold planes and bit depth for an icon hold the hot spot instead.
    cursor[2] = 2;
    std::string cursorEntry = entry;
    cursorEntry[4] = 3; // hot spot x
    cursorEntry[6] = 4; // hot spot y
    qvtest::WriteFile(folder + "/one.cur", cursor + cursorEntry + info + pixels);

    const auto entries = Compile("10 BITMAP \"one.bmp\"\n11 ICON \"one.ico\"\n12 CURSOR \"one.cur\"\n",
                                 folder);
    const BundleEntry* bitmap = Find(entries, kTypeBitmap, 10);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->data.size(), 48u);
    EXPECT_EQ(bitmap->data[0], 40u);

    const BundleEntry* group = Find(entries, kTypeGroupIcon, 11);
    ASSERT_NE(group, nullptr);
    // A group entry is two bytes shorter than the file's, as the 32-bit file offset gives way to
    // the 16-bit id of a separate picture resource, read at byte 18.
    ASSERT_EQ(group->data.size(), 6u + 14u);
    EXPECT_EQ(U16(group->data, 4), 1u);
    EXPECT_EQ(group->data[6], 1u);
    EXPECT_EQ(U16(group->data, 12), 24u);
    EXPECT_EQ(U32(group->data, 14), 48u);
    const BundleEntry* picture = Find(entries, kTypeIcon, U16(group->data, 18));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->data.size(), 48u);

    const BundleEntry* cursorGroup = Find(entries, kTypeGroupCursor, 12);
    ASSERT_NE(cursorGroup, nullptr);
    EXPECT_EQ(U16(cursorGroup->data, 6), 1u); // width
    EXPECT_EQ(U16(cursorGroup->data, 8), 2u); // height of picture and mask
    // The file's entry has the hot spot's 4 in this place, so the depth has to come from the
    // picture's info header.
    EXPECT_EQ(U16(cursorGroup->data, 12), 24u);
    const BundleEntry* cursorPicture = Find(entries, kTypeCursor, U16(cursorGroup->data, 18));
    ASSERT_NE(cursorPicture, nullptr);
    // A cursor's picture is preceded by its hot spot, two words, which makes 48 bytes into 52.
    EXPECT_EQ(U16(cursorPicture->data, 0), 3u);
    EXPECT_EQ(U16(cursorPicture->data, 2), 4u);
    EXPECT_EQ(cursorPicture->data.size(), 52u);
}

TEST(ScriptCompiler, MalformedScriptsNameFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"STRINGTABLE\nBEGIN\n1 \"open", "test.rc(3): string not closed"},
        {"\n\nSTRINGTABLE { 1 \"a\" 1 \"b\" }", "test.rc(3): string 1 defined twice"},
        {"1 DIALOGEX 0, 0, 10\nBEGIN\nEND", "test.rc(2): expected ','"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  WIDGET 1, 2\nEND", "test.rc(3): unknown control statement WIDGET"},
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", IDC_NOPE, 0, 0, 1, 1\nEND",
         "test.rc(3): unknown name IDC_NOPE"},
        {"1 MENU\nBEGIN\nEND", "test.rc(3): empty menu"},
        {"1 MENU\nBEGIN\n MENUITEM \"a\", 1\n", "test.rc(3): menu without END"},
        {"#include \"missing.h\"", "test.rc(1): cannot find file \"missing.h\""},
        {"#ifdef X\n", "test.rc(2): #if without #endif"},
        {"#define A A\nSTRINGTABLE { A \"x\" }", "test.rc(2): #define refers to itself"},
        {"1 ACCELERATORS { \"ab\", 1 }", "test.rc(1): an accelerator key is one character"},
        {"1 ACCELERATORS { \"a\", 1, SOMETIMES }", "test.rc(1): unknown accelerator option SOMETIMES"},
        {"1 BITMAP \"test.rc\"", "cannot find file"},
        {"1 55 { 1 }", "test.rc(1): custom resource types are numbered from 256"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }", "test.rc(2): resource defined twice"},
        {"STRINGTABLE { 70000 \"x\" }", "test.rc(1): string id out of range"},
        {"1 RCDATA { 0x123456789 }", "test.rc(1): number too large"},
        {"1 RCDATA { 1 $ }", "test.rc(1): unexpected character '$'"},
        {"1", "test.rc(1): expected a resource type"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        const CompileResult result = CompileScriptText(script, "test.rc", {});
        EXPECT_FALSE(result.ok);
        // Compared as a part of the message, so a case may leave out the position, as the missing
        // bitmap does.
        EXPECT_NE(result.error.find(error), std::string::npos) << result.error;
    }
}

TEST(ResourceBundle, RoundTripsEntries)
{
    // Covers numbered and named keys, an entry without data, and a size above 255, which needs
    // more than one byte. Entries are expected back in the order written.
    std::vector<BundleEntry> entries{
        {ResourceKey::Id(kTypeString), ResourceKey::Id(1), 0x409, {1, 2, 3}},
        {ResourceKey::Name(u"PICTURES"), ResourceKey::Name(u"LOGO"), 0, {}},
        {ResourceKey::Id(kTypeDialog), ResourceKey::Id(200), 0x407, std::vector<uint8_t>(301, 9)},
    };
    const std::vector<uint8_t> bytes = WriteBundle(entries);
    std::vector<BundleEntry> read;
    std::string error;
    ASSERT_TRUE(ReadBundle(bytes.data(), bytes.size(), read, error)) << error;
    ASSERT_EQ(read.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read[i].type, entries[i].type);
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].language, entries[i].language);
        EXPECT_EQ(read[i].data, entries[i].data);
    }
}

TEST(ResourceBundle, RejectsDamagedBundles)
{
    const std::vector<BundleEntry> entries{
        {ResourceKey::Name(u"T"), ResourceKey::Id(1), 0, {1, 2, 3, 4}}};
    const std::vector<uint8_t> good = WriteBundle(entries);
    // Makes a fresh copy of the good bundle for each case, so every refusal comes from that one
    // change and not from an earlier one.
    auto damaged = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The offsets follow the bundle's layout: a 16-byte header with the version at 8 and the count
    // at 12, then a 20-byte entry for the single resource, then the name's length at 36. A change
    // to the format has to move them along, or a case would damage some other field than its label
    // says.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"magic", damaged([](auto& b) { b[0] = 'X'; })},
        {"version", damaged([](auto& b) { b[8] = 2; })},
        {"count", damaged([](auto& b) { b[12] = 2; })},
        {"data offset", damaged([](auto& b) { b[16 + 12] = 0xF0; })},
        {"data size", damaged([](auto& b) { b[16 + 16] = 0xF0; })},
        {"name offset", damaged([](auto& b) { b[16] = 0xF0; })},
        {"name length", damaged([](auto& b) { b[36] = 0xFF; })},
        {"numeric key", damaged([](auto& b) { b[16 + 6] = 1; })},
        {"truncated", damaged([](auto& b) { b.pop_back(); })},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        std::vector<BundleEntry> read;
        std::string error;
        // A refused bundle must give a reason and leave the list empty, so that a caller cannot
        // mistake part of a bundle for the whole.
        EXPECT_FALSE(ReadBundle(bytes.data(), bytes.size(), read, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read.empty());
    }
}

TEST(ResourceBundle, BuiltLanguageBundlesRead)
{
    // These come from the build, so they must exist under QV_BIN_DIR before the test runs. Despite
    // their endings they are read as plain bytes and parsed as bundles, not loaded as modules.
    for (const char* file : {"/lang/quorvel_en64.dll", "/qvshared64.dll"}) {
        SCOPED_TRACE(file);
        const std::string bytes = qvtest::ReadFile(std::string(QV_BIN_DIR) + file);
        std::vector<BundleEntry> read;
        std::string error;
        EXPECT_TRUE(ReadBundle(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read,
                               error)) << error;
        EXPECT_FALSE(read.empty());
    }
}
