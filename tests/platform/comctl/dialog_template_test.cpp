// Dialog templates that name the common controls by class, as the
// program's dialog scripts do.
#include "comctl_fixture.h"
#include "platform/dialog.h"

namespace {

// One control for TemplateWith. Position and size are in dialog units, and WS_CHILD and WS_VISIBLE
// are added when the item is written.
struct NamedItem
{
    DWORD style;
    short x, y, cx, cy;
    DWORD id;
    const char16_t* className;
};

// A DLGTEMPLATEEX in the 8-point shell font with controls named by class.
std::vector<BYTE> TemplateWith(const std::vector<NamedItem>& items)
{
    // The template is built byte by byte, low byte first: word(0xFFFE) would append FE, then FF.
    // This keeps compiler padding out of the layout.
    std::vector<BYTE> b;
    auto word = [&](WORD v) {
        b.push_back(static_cast<BYTE>(v)), b.push_back(static_cast<BYTE>(v >> 8));
    };
    auto dword = [&](DWORD v) { word(static_cast<WORD>(v)), word(static_cast<WORD>(v >> 16)); };
    auto text = [&](const char16_t* s) {
        for (; *s; ++s)
            word(*s);
        word(0);
    };
    word(1), word(0xFFFF), dword(0), dword(0);
    dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
    word(static_cast<WORD>(items.size()));
    word(0), word(0), word(200), word(120);
    word(0), word(0), text(u"Format");
    // Size, weight, italic, character set and face name belong in the header because DS_SETFONT is
    // in the style; without that flag a reader would take them for the first item.
    word(8), word(FW_NORMAL), b.push_back(0), b.push_back(1), text(u"MS Shell Dlg");
    for (const NamedItem& i : items) {
        // Each item must start on a 4-byte boundary. The "Edit" item takes 38 bytes from offset
        // 136 and ends at 174, so two zeros move the next one to 176.
        while (b.size() % 4)
            b.push_back(0);
        dword(0), dword(0), dword(i.style | WS_CHILD | WS_VISIBLE);
        word(static_cast<WORD>(i.x)), word(static_cast<WORD>(i.y)), word(static_cast<WORD>(i.cx)),
            word(static_cast<WORD>(i.cy));
        dword(i.id), text(i.className), text(u""), word(0);
    }
    while (b.size() % 4)
        b.push_back(0);
    return b;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

TEST(CommonControlTemplates, ADialogMakesTheControlsItsTemplateNames)
{
    // The order matters: UDS_AUTOBUDDY takes the control before the up-down as its buddy, so the
    // "Edit" 7053 stands just ahead of 7054.
    const std::vector<BYTE> bytes = TemplateWith({
        {0, 4, 4, 190, 60, 7306, u"SysTabControl32"},
        {ES_NUMBER | WS_BORDER, 4, 70, 40, 12, 7053, u"Edit"},
        {UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 10, 12, 7054, u"msctls_updown32"},
        {0, 60, 70, 80, 10, 7581, u"msctls_progress32"},
        {TBS_AUTOTICKS, 4, 90, 100, 20, 7609, u"msctls_trackbar32"},
        {SBARS_SIZEGRIP, 0, 0, 0, 0, 1, u"msctls_statusbar32"},
    });
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    const struct
    {
        int id;
        const char16_t* className;
    } made[] = {{7306, WC_TABCONTROLW},
                {7054, UPDOWN_CLASSW},
                {7581, PROGRESS_CLASSW},
                {7609, TRACKBAR_CLASSW},
                {1, STATUSCLASSNAMEW}};
    for (const auto& m : made) {
        HWND control = GetDlgItem(dialog, m.id);
        ASSERT_NE(control, nullptr) << m.id;
        WCHAR name[64] = {};
        GetClassNameW(control, name, 64);
        EXPECT_EQ(std::u16string(name), m.className);
    }
    EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageW(dialog, 7054, UDM_GETBUDDY, 0, 0)),
              GetDlgItem(dialog, 7053));
    // The range is 1 to 70. UDS_SETBUDDYINT then makes the position 8 appear as the buddy's text,
    // where GetDlgItemInt reads it.
    SendDlgItemMessageW(dialog, 7054, UDM_SETRANGE32, 1, 70);
    SendDlgItemMessageW(dialog, 7054, UDM_SETPOS32, 0, 8);
    EXPECT_EQ(GetDlgItemInt(dialog, 7053, nullptr, FALSE), 8u);
    DestroyWindow(dialog);
}

} // namespace
