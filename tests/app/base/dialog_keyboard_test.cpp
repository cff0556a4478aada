// The dialog keyboard filter and the program's message boxes on the
// headless host: keys played into a modal dialog, the box's place before
// the main window exists, and what the box gives back when it closes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_placement.h"
#include "app/base/number_format.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/testing.h"

namespace {

// Plays keys into a modal dialog built in memory, or opens a message box, and checks what came out
// of it. Answers are queued first, because the dialog call returns only when the dialog has
// closed; a queued callback does the work that needs the open window. The dialog procedure, the
// shell services and the box callbacks write what they see to file-level variables, which the
// tests read afterwards. A test that counts or lists calls has to clear these variables first, as
// they outlive a test.
constexpr int kEditId = 100;

// Command ids and message numbers share this one list. They stay apart because the private
// messages start at WM_APP, 0x8000, while a command such as 8507 lies below that.
std::vector<UINT> g_dialogMessages; // private messages and commands the dialog saw

INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // The keys go to the window with the focus, so it must be the edit field. FALSE on the
        // next line tells the dialog manager to leave this focus alone instead of setting its own.
        SetFocus(GetDlgItem(dialog, kEditId));
        return FALSE;
    }
    // Handled before the recording below, so the cancel that closes each run does not show up in
    // the list.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    // Controls send their notifications as WM_COMMAND too, so the list can hold a control's id
    // beside the commands. The tests therefore ask whether a value is present and do not compare
    // the whole list.
    if (message == WM_COMMAND) g_dialogMessages.push_back(LOWORD(wParam));
    if (message >= WM_APP) g_dialogMessages.push_back(message);
    return FALSE;
}

// Each pair is a virtual key and its MK_ modifier flags. In a call such as {{{VK_F1, 0}}} the
// braces stand for this struct, the vector and one pair, in that order.
struct Keys {
    std::vector<std::pair<UINT, UINT>> keys;
};

// Runs while the dialog is open. The context pointer leads to the parameter of RunWithKeys, which
// lives until the modal call has returned.
void Play(HWND dialog, void* keys)
{
    // The filter finds the dialog of the focus window by its class.
    GetClassNameW(dialog, DialogClassName, kNameCapacity);
    // The class name has to be in place before the first key: with an empty DialogClassName the
    // ancestor search finds no dialog, as the last test here shows.
    qvtest::PressKeys(static_cast<Keys*>(keys)->keys);
}

class DialogKeyboard : public qvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        g_dialogMessages.clear();
        // A global that keeps its value between tests, so a request left by an earlier test would
        // count here.
        KeyboardHelpRequested = 0;
        InstallDialogMessageHook();
        ASSERT_NE(DialogMessageHook, nullptr);
    }
    void TearDown() override
    {
        // This call is what takes the message hook away; the next line checks that it is gone
        // before the services are emptied and the base fixture ends.
        ExitControlsModule();
        EXPECT_EQ(DialogMessageHook, nullptr);
        SetDialogShellServices({});
        DialogTest::TearDown();
    }
    // Runs the dialog with the keys played into its edit field.
    void RunWithKeys(Keys keys)
    {
        qvtest::TemplateWriter t(DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 160, 60, u"Keys");
        t.Item(u"QvTestEdit", u"", kEditId, WS_TABSTOP, 10, 10, 100, 14);
        // The three answers are used in the order they are queued: recognise the in-memory dialog,
        // play the keys, cancel. Without the cancel nothing would end the modal call below.
        QvAnswerDialog(QV_DIALOG_IN_MEMORY);
        QvAnswerCall(Play, &keys);
        QvAnswerCancel();
        // IDCANCEL shows that the dialog really opened and took the queued cancel, since a dialog
        // that cannot be created returns 0 or -1.
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, RecordingDialog, 0), IDCANCEL);
    }
    // Finds a value wherever it stands in the list, so neither order nor repetition matters.
    static bool Saw(UINT message)
    {
        for (UINT m : g_dialogMessages)
            if (m == message) return true;
        return false;
    }
};

TEST_F(DialogKeyboard, F1AsksForTheHelpTopicAndShiftF1DoesNot)
{
    RunWithKeys({{{VK_F1, 0}}});
    EXPECT_EQ(KeyboardHelpRequested, 1);
    EXPECT_TRUE(Saw(kDialogHelpKeyMessage)) << "posted to the focus window's parent, the dialog";

    // Both records still hold the first run's results and must be emptied, or the checks for
    // Shift+F1 would read those of plain F1.
    KeyboardHelpRequested = 0;
    g_dialogMessages.clear();
    RunWithKeys({{{VK_F1, MK_SHIFT}}});
    EXPECT_EQ(KeyboardHelpRequested, 0);
    EXPECT_FALSE(Saw(kDialogHelpKeyMessage));
}

TEST_F(DialogKeyboard, FunctionKeysAndControlLetters)
{
    // All four keys go into one open dialog, so this also shows that none of them closes it or
    // stops the keys after it.
    RunWithKeys({{{'P', MK_CONTROL}, {VK_F7, 0}, {VK_F9, 0}, {'W', MK_CONTROL}}});
    EXPECT_TRUE(Saw(kPrintDialogCommand)) << "Ctrl+P presses command 8507";
    EXPECT_TRUE(Saw(kCtrlWDialogCommand));
    EXPECT_TRUE(Saw(kDialogF7Message));
    EXPECT_TRUE(Saw(kDialogF9Message));

    g_dialogMessages.clear();
    RunWithKeys({{{'P', 0}}});
    EXPECT_FALSE(Saw(kPrintDialogCommand)) << "P alone is typed";
}

// What the frame was asked to do.
std::vector<std::string> g_shellCalls;
HWND g_captured = nullptr;

// The callbacks write to file-level variables, so the record is still there when the dialog and
// this local struct are gone.
DialogShellServices RecordingServices()
{
    DialogShellServices services{};
    services.UpdateKeyIndicators = [](bool) { g_shellCalls.push_back("indicators"); };
    services.ShowMenuItemHint = [](WPARAM, LPARAM, int32_t kind) {
        g_shellCalls.push_back("hint " + std::to_string(kind));
    };
    // Answers false and writes no file; the window handle is kept so that a test can see what
    // would have been captured.
    services.CaptureWindowToFile = [](HWND window) {
        g_shellCalls.push_back("capture");
        g_captured = window;
        return false;
    };
    return services;
}

TEST_F(DialogKeyboard, LockKeysRefreshTheIndicatorsAndF11CapturesTheDialog)
{
    g_shellCalls.clear();
    SetDialogShellServices(RecordingServices());
    // F11 comes last on purpose: the check on the last recorded call depends on it.
    RunWithKeys({{{VK_CAPITAL, 0}, {VK_NUMLOCK, 0}, {VK_INSERT, 0}, {VK_F11, 0}}});
    // A key the filter lets through may be offered to it again by the
    // dialog manager; each lock key asks at least once.
    ASSERT_GE(g_shellCalls.size(), 4u);
    EXPECT_EQ(std::count(g_shellCalls.begin(), g_shellCalls.end(), "capture"), 1);
    EXPECT_EQ(g_shellCalls.back(), "capture");
    EXPECT_NE(g_captured, nullptr) << "the dialog of the focus window";
    // Caps Lock and Num Lock are consumed, Insert goes on to the control.
    bool insertReached = false;
    // Looks for the key-down among the messages the test controls recorded. Had the filter
    // consumed Insert, the edit field would have no such event.
    for (const auto& event : qvtest::ControlEvents()) {
        insertReached |= event.message == WM_KEYDOWN && event.wParam == VK_INSERT;
    }
    EXPECT_TRUE(insertReached);
}

// Both messages are sent, not posted, so each is handled before the next line runs and the
// recorded order is fixed. The menu message needs no real menu.
void HintAndCapture(HWND box, void*)
{
    SendMessageW(box, WM_MENUSELECT, 0, 0);
    SendMessageW(box, WM_KEYDOWN, VK_F11, 0);
}

TEST_F(DialogKeyboard, AMessageBoxShowsMenuHintsAndCapturesOnF11)
{
    g_shellCalls.clear();
    g_captured = nullptr;
    SetDialogShellServices(RecordingServices());
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(HintAndCapture, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, WideView(u"Hints"), MB_OK), IDOK);
    // The whole list is compared, so an extra hint, a second capture or an indicator refresh would
    // fail the test as well.
    EXPECT_EQ(g_shellCalls, (std::vector<std::string>{"hint 2", "capture"}));
}

TEST_F(DialogKeyboard, TheKeypadDecimalKeyTypesTheDecimalSymbolInEffect)
{
    // The locale must be chosen before LoadNumberFormatSettings reads the symbols. The ASSERT on
    // the comma then stops the test early if the German setting did not take effect.
    ASSERT_TRUE(QvSetLocalePreset("de-DE"));
    UseSystemNumberSymbols = 1;
    LoadNumberFormatSettings();
    ASSERT_EQ(NumberFormat.DecimalSymbol, u',');
    RunWithKeys({{{VK_DECIMAL, 0}}});
    std::u16string typed;
    for (const auto& event : qvtest::ControlEvents()) {
        // Gathers every typed character, so a result of exactly one comma also rules out a full
        // stop typed beside it.
        if (event.message == WM_CHAR) typed += static_cast<char16_t>(event.wParam);
    }
    EXPECT_EQ(typed, u",");
    QvSetLocalePreset(nullptr);
}

// The message box's place and what it saw of the program.
RECT g_boxRect{};
std::vector<std::pair<uint32_t, int32_t>> g_statusCalls;
LONG g_boxExStyle = 0;

// The rectangle and the style have to be read while the box is open, because its window no longer
// exists when ShowMessageBox returns.
void LookAtBox(HWND box, void*)
{
    GetWindowRect(box, &g_boxRect);
    g_boxExStyle = GetWindowLongW(box, GWL_EXSTYLE);
}

TEST_F(DialogKeyboard, ABoxBeforeTheMainWindowSits80PixelsAboveTheScreenCentre)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
    EXPECT_EQ(ShowMessageBox(nullptr, WideView(u"Placed"), MB_OK), IDOK);
    const int width = g_boxRect.right - g_boxRect.left;
    const int height = g_boxRect.bottom - g_boxRect.top;
    ASSERT_GT(width, 0);
    // The two halves are rounded separately, and the order matters for odd sizes: a screen 1600
    // wide and a box 301 wide give 800 - 150 = 650, while (1600 - 301) / 2 would give 649.
    EXPECT_EQ(g_boxRect.left, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2);
    EXPECT_EQ(g_boxRect.top, GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2 - 80);
}

TEST_F(DialogKeyboard, ABoxOverTheMainWindowIsCentredInItsClientArea)
{
    // Static, so that the lambda below can name the window without a capture.
    static HWND main = CreateWindowExW(0, u"QvTestLabel", u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50,
                                       900, 700, nullptr, nullptr, nullptr, nullptr);
    DialogShellServices services{};
    services.MainWindow = [] { return main; };
    SetDialogShellServices(services);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
    ShowMessageBox(main, WideView(u"Centred"), MB_OK);
    RECT client{};
    GetClientRect(main, &client);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    const int width = g_boxRect.right - g_boxRect.left;
    const int height = g_boxRect.bottom - g_boxRect.top;
    // The client rectangle starts at 0, so its right edge is its width; the origin adds the
    // window's place, frame and caption. With an origin of 108, a client width of 884 and a box
    // 301 wide, the left edge is 108 + 442 - 150 = 400.
    EXPECT_EQ(g_boxRect.left, origin.x + client.right / 2 - width / 2);
    EXPECT_EQ(g_boxRect.top, origin.y + client.bottom / 2 - height / 2 - 80);
}

TEST_F(DialogKeyboard, FocusAndStatusComeBackAndRightToLeftMirrors)
{
    HWND owner = CreateWindowExW(0, u"QvTestLabel", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, u"QvTestEdit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    g_statusCalls.clear();
    DialogShellServices services{};
    services.RightToLeftUi = [] { return true; };
    services.SetStatusText = [](uint32_t id, int32_t state) {
        g_statusCalls.push_back({id, state});
        // Plays a status bar that returns the state it showed before. Setting 2 answers 7, so the
        // box must hand 7 back when it closes, which gives the two calls expected below.
        return state == 2 ? int32_t{7} : int32_t{2};
    };
    SetDialogShellServices(services);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
    ShowMessageBox(owner, WideView(u"Mirrored"), MB_OK);
    EXPECT_EQ(GetFocus(), edit) << "the control that had the focus has it again";
    EXPECT_EQ(g_statusCalls, (std::vector<std::pair<uint32_t, int32_t>>{{0, 2}, {0, 7}}))
        << "the state before the box comes back";
    EXPECT_TRUE(g_boxExStyle & WS_EX_LAYOUTRTL);
}

TEST(DialogAncestor, StopsAtTheMainWindowAndFindsTheDialogClass)
{
    qvtest::RegisterTestControls();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The default procedure is enough here, since the search is given windows that only need a
    // parent and a class name.
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"{0441EF26-A83D-464E-ADF9-E402C6B1E454}";
    RegisterClassExW(&wc);
    HWND main = CreateWindowExW(0, wc.lpszClassName, u"main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"QvTestEdit", u"", WS_CHILD, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
    HWND panel = CreateWindowExW(0, u"QvTestLabel", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND inner = CreateWindowExW(0, u"QvTestEdit", u"", WS_CHILD, 0, 0, 10, 10, panel, nullptr, nullptr, nullptr);
    // Written in lower case while the panel's class is QvTestLabel, so a match proves that case is
    // ignored.
    CopyString(WideSpan(DialogClassName), WideView(u"qvtestlabel"));
    EXPECT_EQ(FindDialogAncestor(child), nullptr) << "the main window ends the search";
    EXPECT_EQ(FindDialogAncestor(inner), panel) << "compared ignoring case";
    // With an empty name even the panel that matched a line earlier is no longer found.
    DialogClassName[0] = 0;
    EXPECT_EQ(FindDialogAncestor(inner), nullptr);
    // Destroying a parent destroys its children, so child and inner need no call of their own.
    DestroyWindow(main);
    DestroyWindow(panel);
}

} // namespace
