// Message boxes: what each button set answers through the test hook and
// through the keyboard, what hooks see of the box, its flags, and a
// reference picture.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/window_picture.h"
#include "dialog_fixture.h"
#include "platform/controls.h"
#include "platform/core.h"

namespace {

using MessageBoxes = qvtest::DialogTest;

struct Set {
    UINT type;
    std::vector<int> buttons;
};

const Set kSets[] = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

TEST_F(MessageBoxes, EachButtonOfEachSetAnswersItsId)
{
    for (const Set& set : kSets) {
        // Each id is pressed in a box of its own, as one press ends the box.
        for (int id : set.buttons) {
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerPress(id);
            EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Title", set.type), id) << "type " << set.type;
        }
    }
}

struct KeyCase {
    UINT type;
    std::vector<std::pair<UINT, UINT>> keys;
    int expected;
};

void PlayKeys(HWND, void* keys)
{
    // The pointer comes untyped through QvAnswerCall, so it has to be a vector of exactly this
    // type that outlives the MessageBoxW call.
    qvtest::PressKeys(*static_cast<std::vector<std::pair<UINT, UINT>>*>(keys));
}

TEST_F(MessageBoxes, TheKeyboardChoosesAsTheSystemDoes)
{
    // The keys of a row go into one box in order: with Tab and Return on MB_YESNO, Tab moves the
    // focus from Yes to No and Return presses No.
    std::vector<KeyCase> cases = {
        {MB_OK, {{VK_RETURN, 0}}, IDOK},
        {MB_OK, {{VK_ESCAPE, 0}}, IDOK},               // Esc answers OK where OK is all there is
        {MB_OKCANCEL, {{VK_ESCAPE, 0}}, IDCANCEL},
        {MB_YESNOCANCEL, {{VK_ESCAPE, 0}}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN, 0}}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {{VK_RETURN, 0}}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, {{VK_RETURN, 0}}, IDYES}, // a default past the buttons is the first
        {MB_YESNO, {{VK_TAB, 0}, {VK_RETURN, 0}}, IDNO},
        {MB_YESNO, {{'N', 0}}, IDNO},                    // the mnemonic of "&No"
        {MB_ABORTRETRYIGNORE, {{'I', 0x100}}, IDIGNORE}, // Alt+I
        {MB_CANCELTRYCONTINUE, {{'T', 0}}, IDTRYAGAIN},
    };
    for (KeyCase& c : cases) {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall(PlayKeys, &c.keys);
        EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Title", c.type), c.expected) << "type " << c.type;
    }
    // Esc does nothing where there is no Cancel button, nor OK alone.
    std::vector<std::pair<UINT, UINT>> escape = {{VK_ESCAPE, 0}};
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(PlayKeys, &escape);
    // The box must still be open for this press. Had Esc closed it, the answer would not be IDNO.
    QvAnswerPress(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Title", MB_YESNO), IDNO);
}

TEST_F(MessageBoxes, ABoxWithoutAnAnswerFailsAtOnceAndIsRecorded)
{
    EXPECT_EQ(MessageBoxW(nullptr, u"Nobody answers", u"Title", MB_OK), 0);
    UINT ids[2] = {};
    ASSERT_EQ(QvTakeFailedDialogs(ids, 2), 1u);
    EXPECT_EQ(ids[0], QV_DIALOG_MESSAGE_BOX);
    // Cleared so that the code read below can only come from the next call.
    SetLastError(0);
    // The button sets run from MB_OK, 0, to MB_CANCELTRYCONTINUE, 6, so 7 is the first value past
    // them.
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Title", 7), 0) << "no such button set";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

// What a box looked like while it was open. CentringHook fills created, dialogClass and activated,
// LookAtBox the rest; both tests that use it reset it first.
struct Seen {
    HWND created = nullptr;
    bool dialogClass = false;
    HWND activated = nullptr;
    RECT atShow{};
    std::u16string text, caption;
    HICON icon = nullptr;
    LONG textStyle = 0;
    LONG exStyle = 0;
    bool defaultIsNo = false;
};
// A CBT hook procedure gets no pointer of the caller's, so the results go through a global.
Seen g_seen;

LRESULT CALLBACK CentringHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        // The dialog class is an atom passed in the pointer, so the pointers are compared, not
        // strings. The box's text and buttons have other classes and are passed over.
        if (cbt->lpcs->lpszClass == WC_DIALOG) {
            g_seen.created = reinterpret_cast<HWND>(wParam);
            g_seen.dialogClass = true;
            // Writing to the creation data moves the box before it is first shown.
            cbt->lpcs->x = 123;
            cbt->lpcs->y = 45;
        }
    } else if (code == HCBT_ACTIVATE && reinterpret_cast<HWND>(wParam) == g_seen.created) {
        g_seen.activated = g_seen.created;
    }
    // A nonzero result here would stop the window's creation or activation.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void LookAtBox(HWND box, void*)
{
    GetWindowRect(box, &g_seen.atShow);
    WCHAR buffer[128] = {};
    // 0xFFFF is the id of the box's text control.
    GetDlgItemTextW(box, 0xFFFF, buffer, 128);
    g_seen.text = buffer;
    GetWindowTextW(box, buffer, 128);
    g_seen.caption = buffer;
    // Asks each child for an icon instead of relying on the icon control's id; with none, icon
    // stays null.
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (HICON icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0))) g_seen.icon = icon;
    }
    g_seen.textStyle = GetWindowLongW(GetDlgItem(box, 0xFFFF), GWL_STYLE);
    g_seen.exStyle = GetWindowLongW(box, GWL_EXSTYLE);
    // The default id is in the low word; the high word only says that there is one. The focus has
    // to be on No as well.
    g_seen.defaultIsNo = LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0)) == IDNO && GetFocus() == GetDlgItem(box, IDNO);
}

TEST_F(MessageBoxes, TheCentringHookSeesTheBoxCreatedAndActivated)
{
    g_seen = Seen{};
    HHOOK hook = SetWindowsHookExW(WH_CBT, CentringHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    // Yes, not the default No, so that the answer is known to come from the press.
    QvAnswerPress(IDYES);
    // EXPECT, not ASSERT, as an early return would leave the hook installed for the tests that
    // follow.
    EXPECT_EQ(MessageBoxW(nullptr, u"Save the changes?", u"Quorvel", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2),
              IDYES);
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(g_seen.dialogClass) << "the box is made in the dialog class";
    EXPECT_EQ(g_seen.activated, g_seen.created);
    EXPECT_EQ(g_seen.atShow.left, 123) << "the hook moved it";
    EXPECT_EQ(g_seen.atShow.top, 45);
    EXPECT_EQ(g_seen.text, u"Save the changes?");
    EXPECT_EQ(g_seen.caption, u"Quorvel");
    EXPECT_EQ(g_seen.icon, LoadIconW(nullptr, IDI_WARNING));
    EXPECT_TRUE(g_seen.defaultIsNo) << "the second button is the default and has the focus";
}

TEST_F(MessageBoxes, FlagsForReadingOrderAndPlace)
{
    g_seen = Seen{};
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", nullptr, MB_OK | MB_RIGHT | MB_RTLREADING | MB_TOPMOST), IDOK);
    // The mask leaves only the control's kind, free of WS_CHILD and the other style bits.
    EXPECT_EQ(g_seen.textStyle & SS_TYPEMASK, SS_RIGHT);
    EXPECT_TRUE(g_seen.exStyle & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(g_seen.exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(g_seen.caption, u"Error") << "a box without a caption is titled Error";
    EXPECT_EQ(g_seen.icon, nullptr);
}

HWND g_other = nullptr;
// Starts true, so the test fails if LookAtOther never runs.
bool g_otherEnabledDuringBox = true;

void LookAtOther(HWND, void*)
{
    g_otherEnabledDuringBox = IsWindowEnabled(g_other) != FALSE;
}

TEST_F(MessageBoxes, ATaskModalBoxHoldsTheProgramsWindowsStill)
{
    g_other = CreateWindowExW(0, u"QvTestLabel", u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtOther, nullptr);
    QvAnswerPress(IDOK);
    // With no owner given, MB_TASKMODAL disables the thread's top-level windows while the box is
    // open, and they are enabled again after it.
    EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Title", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_FALSE(g_otherEnabledDuringBox);
    EXPECT_TRUE(IsWindowEnabled(g_other));
}

std::vector<DWORD_PTR> g_helpContexts;

void CALLBACK HelpCallback(LPHELPINFO info)
{
    g_helpContexts.push_back(info->dwContextId);
}

TEST_F(MessageBoxes, TheHelpButtonAsksForHelpAndLeavesTheBoxOpen)
{
    g_helpContexts.clear();
    MSGBOXPARAMSW params{};
    params.cbSize = sizeof params;
    params.lpszText = u"Text";
    params.lpszCaption = u"Title";
    params.dwStyle = MB_OKCANCEL | MB_HELP;
    // This number travels through HELPINFO to HelpCallback and is read back below.
    params.dwContextHelpId = 4711;
    params.lpfnMsgBoxCallback = HelpCallback;
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDHELP);
    // Help leaves the box open, so a second press has to end it.
    QvAnswerPress(IDCANCEL);
    EXPECT_EQ(MessageBoxIndirectW(&params), IDCANCEL);
    ASSERT_EQ(g_helpContexts.size(), 1u);
    EXPECT_EQ(g_helpContexts[0], 4711u);
}

void MatchReference(HWND box, void*)
{
    // The box exists only during the call, so the picture is compared from inside it.
    qvtest::ExpectWindowMatchesReference(box, std::string(QV_TEST_DATA_DIR) + "/message_box.png");
}

TEST_F(MessageBoxes, ABoxMatchesTheReferencePicture)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(MatchReference, nullptr);
    QvAnswerPress(IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr,
                          u"The data have changed since they were saved.\nSave the changes before closing?",
                          u"Quorvel", MB_YESNOCANCEL | MB_ICONWARNING),
              IDCANCEL);
}

} // namespace
