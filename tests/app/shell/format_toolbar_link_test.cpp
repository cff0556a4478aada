// The format toolbar and the active document window: a panel of icon
// buttons and two combo boxes made from a template of the test's own, a
// document child that writes down every format message it gets, and the
// commands as the frame receives them from the panel, the boxes and the
// accelerators.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/icon_buttons.h"
#include "app/document/document_windows.h"
#include "app/shell/format_toolbar_link.h"
#include "app/worksheet/data_window.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/dialog/dialog_fixture.h"
#include "shell_fixture.h"

namespace {

// One format message as the document got it. For a font name the value is only the sender's
// pointer, so the name is read from text, which was copied while the message was being handled.
struct Heard {
    WPARAM command;
    LPARAM value;
    std::u16string text;
};
// A window procedure has no fixture object to write to, so the messages are gathered here. SetUp
// empties the list, and tests empty it again between their steps.
std::vector<Heard> g_heard;

// Stands in for a worksheet window: it answers the kind message as a data window does and takes
// the format messages for itself. Everything else must go to DefMDIChildProcW, which an MDI child
// needs for its activation and sizing.
LRESULT CALLBACK RecordingChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWindowKindMessage) return kDataWindowKind;
    if (message == kFormatToolbarMessage) {
        Heard heard{wParam, lParam, {}};
        if (wParam == ID_FORMAT_FONT_NAME) heard.text = reinterpret_cast<const WCHAR*>(lParam);
        g_heard.push_back(heard);
        return 0;
    }
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// The panel's owner-drawn buttons. 1953 and 1954 exclude each other, and 1955 to 1957 show the
// alignment.
constexpr int kToggles[] = {1950, 1951, 1952, 1953, 1954, 1955, 1956, 1957, 1959, 1983};
// Accelerators, buttons and boxes as the frame hears them.
constexpr WORD kFromAccelerator = 1;
// BN_CLICKED is 0, the same code a menu item sends, so a click can be told from a menu command
// only by the control window in lParam.
constexpr WORD kFromButton = BN_CLICKED;

class FormatToolbar : public qvtest::StartedProgram {
protected:
    void SetUp() override
    {
        // The start comes first, because the child and the panel below are made on its
        // MdiClientWindow and MainWindow.
        StartedProgram::SetUp();
        g_heard.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingChild;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvFormatChild";
        RegisterClassW(&wc);
        child_ = CreateMDIWindowW(u"QvFormatChild", u"document", WS_VISIBLE, 0, 0, 200, 100, MdiClientWindow,
                                  GetModuleHandleW(nullptr), 0);
        ASSERT_NE(child_, nullptr);
        qvtest::TemplateWriter t(WS_POPUP, 0, 0, 300, 20, u"Format");
        short x = 0;
        for (int id : kToggles) {
            // Each button is 12 units wide and begins 14 after the last; ten of them put the font
            // name box at 140 and the size box at 202.
            t.Item(u"Button", u"", static_cast<DWORD>(id), BS_OWNERDRAW, x, 2, 12, 12);
            x += 14;
        }
        t.Item(u"ComboBox", u"", ID_FORMAT_FONT_NAME, CBS_DROPDOWN, x, 2, 60, 80);
        t.Item(u"ComboBox", u"", ID_FORMAT_FONT_SIZE, CBS_DROPDOWN, x + 62, 2, 30, 80);
        panel_ = CreateDialogIndirectParamW(nullptr, t.Get(), MainWindow, PopupPanelProc, 0);
        ASSERT_NE(panel_, nullptr);
        // The buttons are set up once the panel exists and before its handles are passed on, so
        // that they can hold a check state by the time a command arrives.
        for (int id : kToggles) InitHoverButton(panel_, 0, id, kToggleButtonKind);
        names_ = GetDlgItem(panel_, ID_FORMAT_FONT_NAME);
        sizes_ = GetDlgItem(panel_, ID_FORMAT_FONT_SIZE);
        SetFormatToolbarHandles(panel_, names_, sizes_);
    }
    void TearDown() override
    {
        // The link lets go of the handles before their windows are destroyed, and the program is
        // taken down last.
        SetFormatToolbarHandles(nullptr, nullptr, nullptr);
        if (IsWindow(panel_)) DestroyWindow(panel_);
        StartedProgram::TearDown();
    }
    // A button sends its command with its own window, as a control does; a
    // key and a menu item send none.
    void Command(int id, WORD code)
    {
        const LPARAM from = code == kFromButton ? reinterpret_cast<LPARAM>(GetDlgItem(panel_, id)) : 0;
        SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, code), from);
    }
    void MenuCommand(int id) { SendMessageW(MainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    bool Checked(int id)
    {
        // Starts at -1, so a panel that does not answer reads as not checked.
        int32_t checked = -1;
        SendMessageW(panel_, PanelGetButtonCheck, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&checked));
        return checked == 1;
    }
    void Check(int id, bool on) { SendMessageW(panel_, PanelSetButtonCheck, static_cast<WPARAM>(id), on ? 1 : 0); }
    std::u16string Text(HWND box)
    {
        WCHAR text[300] = {};
        GetWindowTextW(box, text, 300);
        return text;
    }
    HWND child_ = nullptr;
    HWND panel_ = nullptr;
    HWND names_ = nullptr;
    HWND sizes_ = nullptr;
};

TEST_F(FormatToolbar, AnAcceleratorInvertsTheButtonAndSendsItsNewState)
{
    // The button starts unchecked: the first key checks it and sends 1, the second clears it and
    // sends 0.
    Command(ID_FORMAT_BOLD, kFromAccelerator);
    EXPECT_TRUE(Checked(ID_FORMAT_BOLD));
    Command(ID_FORMAT_BOLD, kFromAccelerator);
    EXPECT_FALSE(Checked(ID_FORMAT_BOLD));
    // A click on the panel has already inverted the button: it is sent as
    // it stands.
    Check(ID_FORMAT_ITALIC, true);
    Command(ID_FORMAT_ITALIC, kFromButton);
    EXPECT_TRUE(Checked(ID_FORMAT_ITALIC));
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].command, static_cast<WPARAM>(ID_FORMAT_BOLD));
    EXPECT_EQ(g_heard[0].value, 1);
    EXPECT_EQ(g_heard[1].value, 0);
    EXPECT_EQ(g_heard[2].command, static_cast<WPARAM>(ID_FORMAT_ITALIC));
    EXPECT_EQ(g_heard[2].value, 1);
}

TEST_F(FormatToolbar, AMenuItemInvertsTheButtonAsAKeyDoes)
{
    // The command has code 0 as a click has, but no control window. If it were taken for a click,
    // the button would be sent as it stands and stay unchecked.
    MenuCommand(ID_FORMAT_UNDERLINE);
    EXPECT_TRUE(Checked(ID_FORMAT_UNDERLINE));
    MenuCommand(ID_FORMAT_UNDERLINE);
    EXPECT_FALSE(Checked(ID_FORMAT_UNDERLINE));
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].command, static_cast<WPARAM>(ID_FORMAT_UNDERLINE));
    EXPECT_EQ(g_heard[0].value, 1);
    EXPECT_EQ(g_heard[1].value, 0);
}

TEST_F(FormatToolbar, ThePairThatExcludeEachOtherClearsItsPartnerAndIsNeverInverted)
{
    // Any other button would be inverted by the accelerator. These two stay checked when their own
    // command comes, whichever way it arrives, and send 1 both times.
    for (WORD code : {kFromButton, kFromAccelerator}) {
        SCOPED_TRACE(code);
        g_heard.clear();
        Check(1953, true);
        // Both are checked at first, which the toolbar itself would not show, so that clearing the
        // partner can be seen.
        Check(1954, true);
        Command(1953, code);
        EXPECT_TRUE(Checked(1953));
        EXPECT_FALSE(Checked(1954));
        Check(1954, true);
        Command(1954, code);
        EXPECT_FALSE(Checked(1953));
        ASSERT_EQ(g_heard.size(), 2u);
        EXPECT_EQ(g_heard[0].command, 1953u);
        EXPECT_EQ(g_heard[0].value, 1);
        EXPECT_EQ(g_heard[1].command, 1954u);
        EXPECT_EQ(g_heard[1].value, 1);
    }
}

TEST_F(FormatToolbar, OnlyPositiveWholeSizesAndNonEmptyNamesAreSent)
{
    const struct {
        const char16_t* typed;
        bool sent;
        LPARAM size;
    } sizes[] = {{u"12", true, 12}, {u"9", true, 9}, {u"12x", false, 0}, {u"", false, 0},
                 {u"0", false, 0},  {u"-3", false, 0}, {u"1.5", false, 0}, {u"abc", false, 0}};
    for (const auto& c : sizes) {
        // The typed texts are plain ASCII, so narrowing them character by character is enough for
        // the trace.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        g_heard.clear();
        SetWindowTextW(sizes_, c.typed);
        // A typed entry is sent when its box loses the focus. The whole text has to be a number:
        // "12x" sends nothing, not 12.
        Command(ID_FORMAT_FONT_SIZE, CBN_KILLFOCUS);
        ASSERT_EQ(g_heard.size(), c.sent ? 1u : 0u);
        if (c.sent) { EXPECT_EQ(g_heard[0].value, c.size); }
    }
    g_heard.clear();
    SetWindowTextW(names_, u"");
    Command(ID_FORMAT_FONT_NAME, CBN_KILLFOCUS);
    EXPECT_TRUE(g_heard.empty());
    SetWindowTextW(names_, u"Liberation Serif");
    Command(ID_FORMAT_FONT_NAME, CBN_KILLFOCUS);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].text, u"Liberation Serif");
}

TEST_F(FormatToolbar, AChosenListEntryIsSentAndShownInTheBox)
{
    SendMessageW(names_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"DejaVu Sans"));
    SendMessageW(names_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Liberation Mono"));
    SendMessageW(names_, CB_SETCURSEL, 1, 0);
    // The box text is overwritten after the choice, so the name that arrives must come from the
    // list entry; the box has to show that entry afterwards.
    SetWindowTextW(names_, u"typed");
    Command(ID_FORMAT_FONT_NAME, CBN_SELCHANGE);
    SendMessageW(sizes_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"14"));
    SendMessageW(sizes_, CB_SETCURSEL, 0, 0);
    Command(ID_FORMAT_FONT_SIZE, CBN_SELCHANGE);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].text, u"Liberation Mono");
    EXPECT_EQ(Text(names_), u"Liberation Mono");
    EXPECT_EQ(g_heard[1].value, 14);
    // Nothing chosen: nothing sent.
    g_heard.clear();
    // An index of -1 takes the selection away, so the command finds no entry to send.
    SendMessageW(sizes_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Command(ID_FORMAT_FONT_SIZE, CBN_SELCHANGE);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(FormatToolbar, TheWindowsFormatIsShownAsTheMaskSays)
{
    // With all nine mask bits set everything is shown, and the checked and unchecked values are
    // mixed so that a swapped pair of buttons would be noticed.
    UpdateFormatToolbar(0x1FF, u"Liberation Sans", 11, 1, true, false, true, true, true, false, true);
    EXPECT_EQ(Text(names_), u"Liberation Sans");
    EXPECT_EQ(Text(sizes_), u"11");
    const struct {
        int id;
        bool checked;
    } all[] = {{1950, true}, {1951, false}, {1952, true}, {1983, true}, {1953, true},
               {1954, false}, {1955, true}, {1956, false}, {1957, false}, {1959, true}};
    for (const auto& c : all) EXPECT_EQ(Checked(c.id), c.checked) << c.id;

    // Alignment codes: 1 left (1955), 2 right (1957), 3 centred (1956),
    // anything else none.
    const struct {
        int32_t alignment;
        bool left, centre, right;
    } alignments[] = {{2, false, false, true}, {3, false, true, false}, {1, true, false, false},
                      {0, false, false, false}, {7, false, false, false}};
    for (const auto& a : alignments) {
        SCOPED_TRACE(a.alignment);
        // Only the alignment bit is set. The false values passed for the other buttons must not
        // reach them, which 1950 and 1959, still checked from the first call, show below.
        UpdateFormatToolbar(0x080, u"", 0, a.alignment, false, false, false, false, false, false, false);
        EXPECT_EQ(Checked(1955), a.left);
        EXPECT_EQ(Checked(1956), a.centre);
        EXPECT_EQ(Checked(1957), a.right);
    }
    // Bits left clear: the boxes are emptied, the buttons kept.
    EXPECT_EQ(Text(names_), u"");
    EXPECT_EQ(Text(sizes_), u"");
    EXPECT_TRUE(Checked(1950));
    EXPECT_TRUE(Checked(1959));
    EXPECT_TRUE(g_heard.empty()) << "showing a format sends none";
}

TEST_F(FormatToolbar, WithoutAPanelOrAWindowNothingHappens)
{
    // The panel and the document still exist here; only the link no longer knows the panel.
    // Neither a command nor a format to show may then do anything.
    SetFormatToolbarHandles(nullptr, nullptr, nullptr);
    for (int id : kToggles) Command(id, kFromAccelerator);
    Command(ID_FORMAT_FONT_SIZE, CBN_KILLFOCUS);
    Command(ID_FORMAT_FONT_NAME, CBN_SELCHANGE);
    UpdateFormatToolbar(0x1FF, u"Arial", 10, 1, true, true, true, true, true, true, true);
    EXPECT_TRUE(g_heard.empty());
    // The panel is asked directly through the fixture's own handle, so this shows that its button
    // was really left alone.
    EXPECT_FALSE(Checked(1950));

    // Now the other way round: the panel is known again but the document is gone, so the key
    // changes the button and no window hears of it.
    SetFormatToolbarHandles(panel_, names_, sizes_);
    DestroyWindow(child_);
    Command(ID_FORMAT_BOLD, kFromAccelerator);
    EXPECT_TRUE(Checked(ID_FORMAT_BOLD)) << "the button still answers the key";
    EXPECT_TRUE(g_heard.empty());
}

} // namespace
