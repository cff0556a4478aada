/*
 * Exercises modal and modeless dialogs end to end: creation from a template in memory, focus,
 * keys, default buttons, control values, dialog units and colours. Form builds the usual template,
 * and TestDialogProc records each message in g_seen before passing it to the g_proc of the current
 * test. A modal call blocks, so a test first queues an answer with the QvAnswer functions, and the
 * dialog works through its steps in place of a user. A modeless dialog leaves the test in control,
 * which queues keys and then lets RunLoop deliver them. The fixture resets the two globals between
 * tests.
 */
#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/gdi.h"

namespace {

using qvtest::DialogTest;
using qvtest::TemplateWriter;

// WS_VISIBLE is left out; tests that press keys in a modeless dialog add it themselves.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr int kName = 100, kLabel = 101, kApply = 102, kHidden = 103, kDisabled = 104;

// The procedure of the dialog under test: what a test puts in g_proc, or
// EndDialog with the command id for every command.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> g_proc;
// Messages in the order they reached TestDialogProc. Dialogs open at the same time share this one
// list.
std::vector<UINT> g_seen;

INT_PTR CALLBACK TestDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp)
{
    g_seen.push_back(m);
    if (g_proc) {
        // A test's procedure decides the focus rule of WM_INITDIALOG.
        const INT_PTR r = g_proc(d, m, wp, lp);
        // A zero from g_proc falls through to the defaults below, except for WM_INITDIALOG, where
        // zero is itself an answer about the focus. A test that wants a command to leave the
        // dialog open must therefore return non-zero for it.
        if (r || m == WM_INITDIALOG) return r;
    }
    if (m == WM_INITDIALOG) return TRUE;
    // BN_CLICKED is 0, which is also the high word of the commands that Enter and Escape produce,
    // so these end the dialog like a click. Notifications with another code do not.
    if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        EndDialog(d, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

// A form with a label, an edit, OK (the default), Cancel, Apply and two
// controls that Tab skips.
TemplateWriter Form(DWORD extraStyle = 0)
{
    TemplateWriter t(kPopup | extraStyle, 10, 10, 200, 100, u"Form");
    // The order of the items is the tab order, and the label must stay directly before the edit
    // for its mnemonic to lead there. "Off" is disabled by its style, but "Hidden" is an ordinary
    // tab stop until a test hides it with ShowWindow.
    t.Item(u"QvTestLabel", u"&Name:", kLabel, 0, 5, 5, 40, 10)
        .Item(u"QvTestEdit", u"", kName, WS_TABSTOP | WS_GROUP, 50, 5, 100, 12)
        .Item(u"QvTestButton", u"OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 10, 80, 50, 14)
        .Item(u"QvTestButton", u"Cancel", IDCANCEL, WS_TABSTOP, 70, 80, 50, 14)
        .Item(u"QvTestButton", u"&Apply", kApply, WS_TABSTOP, 130, 80, 50, 14)
        .Item(u"QvTestButton", u"Hidden", kHidden, WS_TABSTOP, 10, 60, 50, 14)
        .Item(u"QvTestButton", u"Off", kDisabled, WS_TABSTOP | WS_DISABLED, 70, 60, 50, 14);
    return t;
}

// Gives each test an empty g_proc and g_seen on top of the set-up of DialogTest.
class Dialogs : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        g_proc = nullptr;
        g_seen.clear();
    }
    void TearDown() override
    {
        // By now the locals that g_proc captured by reference are gone, so it is dropped before
        // the base class tears down, in case a late message still reaches TestDialogProc.
        g_proc = nullptr;
        DialogTest::TearDown();
    }
};

// What the dialog looked like at a point of its answer.
struct Snapshot {
    // Control ids in the order of the RecordFocus calls.
    std::vector<int> focus;
};

// Runs as a step of a queued answer, because the focus inside a modal dialog can be read only
// while the call that opened it is still blocked. The context is a Snapshot that must outlive that
// call.
void RecordFocus(HWND, void* context)
{
    static_cast<Snapshot*>(context)->focus.push_back(GetDlgCtrlID(GetFocus()));
}

TEST_F(Dialogs, AModalDialogRunsItsInitialisationAndReturnsTheEndDialogValue)
{
    TemplateWriter t = Form();
    std::u16string typed;
    // Captures typed by reference, so the text can be checked after the dialog and its controls
    // are gone.
    g_proc = [&](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            EXPECT_EQ(lp, 77);
            EXPECT_EQ(reinterpret_cast<HWND>(wp), GetDlgItem(d, kName)) << "the first tab stop";
            SetDlgItemTextW(d, kName, u"start");
            ShowWindow(GetDlgItem(d, kHidden), SW_HIDE);
            return TRUE;
        }
        if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
            WCHAR buffer[64];
            GetDlgItemTextW(d, kName, buffer, 64);
            typed = buffer;
            // 42 is no command id here, so the result cannot come from the default EndDialog in
            // TestDialogProc. Returning TRUE keeps that default from running as well.
            EndDialog(d, 42);
            return TRUE;
        }
        return FALSE;
    };
    HWND owner = CreateWindowExW(0, u"QvTestButton", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, nullptr, nullptr);
    // The answer is queued before the dialog opens, since DialogBoxIndirectParamW returns only
    // once the dialog has ended. Its steps run after WM_INITDIALOG, so the typed text replaces
    // "start".
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerSetText(kName, u"typed by the test");
    QvAnswerPress(IDOK);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), owner, TestDialogProc, 77), 42);
    EXPECT_EQ(typed, u"typed by the test");
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0], static_cast<UINT>(WM_SETFONT)) << "the font comes before WM_INITDIALOG";
    EXPECT_EQ(g_seen[1], static_cast<UINT>(WM_INITDIALOG));
    // A modal dialog disables its owner while it runs; leaving it disabled would lock the user out
    // of the window.
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u);
}

TEST_F(Dialogs, AfterANestedDialogTheFocusIsBackWhereItWas)
{
    // OK opens a second dialog over the first (as a check that finds a
    // mistake does); once it is gone, the keys reach the first again.
    TemplateWriter outer = Form();
    TemplateWriter inner = Form();
    bool opened = false;
    g_proc = [&](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) return TRUE;
        // Both dialogs run this same procedure, so opened is set before the nested call and keeps
        // an OK from opening yet another dialog. IDCANCEL is not handled here and ends the dialog
        // in question through TestDialogProc.
        if (m == WM_COMMAND && LOWORD(wp) == IDOK && !opened) {
            opened = true;
            // Blocks inside the command handler of the outer dialog, whose remaining steps wait
            // until the inner one has ended.
            DialogBoxIndirectParamW(nullptr, inner.Get(), d, TestDialogProc, 0);
            return TRUE;
        }
        return FALSE;
    };
    HWND owner = CreateWindowExW(0, u"QvTestButton", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, nullptr, nullptr);
    Snapshot snap;
    // Two answers, used in the order the dialogs open. The outer one presses OK, which opens the
    // inner dialog; that takes the second answer and cancels; then the outer one records its focus
    // and cancels.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerPress(IDOK);
    QvAnswerCall(RecordFocus, &snap);
    QvAnswerPress(IDCANCEL);
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerPress(IDCANCEL);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, outer.Get(), owner, TestDialogProc, 0), IDCANCEL);
    EXPECT_TRUE(opened);
    ASSERT_EQ(snap.focus.size(), 1u);
    EXPECT_EQ(snap.focus[0], kName) << "the edit that had the focus when the second dialog opened";
    DestroyWindow(owner);
}

TEST_F(Dialogs, TheFocusRuleOfInitDialog)
{
    // TRUE: the first tab stop gets the focus. FALSE after SetFocus: the
    // dialog's own choice stands.
    struct Case {
        bool returnTrue;
        // Zero stands for no SetFocus call in WM_INITDIALOG.
        int ownChoice;
        int expected;
    } cases[] = {{true, 0, kName}, {false, kApply, kApply}};
    for (const Case& c : cases) {
        TemplateWriter t = Form();
        g_proc = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
            if (m != WM_INITDIALOG) return FALSE;
            if (c.ownChoice) SetFocus(GetDlgItem(d, c.ownChoice));
            // The second case yields 0, that is FALSE. TestDialogProc hands it on unchanged for
            // WM_INITDIALOG; its default TRUE would put the focus back on the first tab stop.
            return c.returnTrue ? TRUE : 2 * 0;
        };
        Snapshot snap;
        QvAnswerDialog(QV_DIALOG_IN_MEMORY);
        QvAnswerCall(RecordFocus, &snap);
        QvAnswerCancel();
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), IDCANCEL);
        EXPECT_EQ(snap.focus, std::vector<int>{c.expected}) << "returnTrue " << c.returnTrue;
    }
}

void TabAround(HWND, void*)
{
    // Four presses match the four usable tab stops, so the focus comes full circle. If the hidden
    // button still counted, the fourth press would stop at kHidden instead.
    qvtest::PressKeys({{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}});
}
void TabBack(HWND, void*)
{
    qvtest::PressKeys({{VK_TAB, MK_SHIFT}, {VK_TAB, MK_SHIFT}});
}

TEST_F(Dialogs, TabMovesInTemplateOrderOverUsableTabStopsAndShiftTabGoesBack)
{
    TemplateWriter t = Form();
    g_proc = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
        // The button is hidden before the first step of the answer runs, so it is out of the tab
        // order for the whole sequence.
        if (m == WM_INITDIALOG) ShowWindow(GetDlgItem(d, kHidden), SW_HIDE);
        return m == WM_INITDIALOG;
    };
    Snapshot snap;
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerCall(RecordFocus, &snap);
    QvAnswerCall(TabAround, nullptr);
    QvAnswerCall(RecordFocus, &snap);
    QvAnswerCall(TabBack, nullptr);
    QvAnswerCall(RecordFocus, &snap);
    QvAnswerCancel();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), IDCANCEL);
    // name -> OK -> Cancel -> Apply -> (hidden and disabled skipped) name;
    // then back twice: Apply, Cancel.
    EXPECT_EQ(snap.focus, (std::vector<int>{kName, kName, IDCANCEL}));
}

void PressEnter(HWND, void*)
{
    QvHostPressKey(VK_RETURN, 0);
}
void PressEscape(HWND, void*)
{
    QvHostPressKey(VK_ESCAPE, 0);
}
void FocusApply(HWND d, void*)
{
    // With TRUE as the last argument the message takes a window handle, not a direction. Unlike a
    // bare SetFocus, it also moves the default button style along with the focus.
    SendMessageW(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, kApply)), TRUE);
}
void MakeCancelDefault(HWND d, void*)
{
    SendMessageW(d, DM_SETDEFID, IDCANCEL, 0);
}
void DisableCancel(HWND d, void*)
{
    // The button keeps its id and stays in the dialog, so Escape still finds it but must not press
    // it.
    EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case {
        const char* what;
        // Steps run in this order inside the open dialog. None of them uses its context, so null
        // is passed for it.
        std::vector<QvDialogAnswerCall> calls;
        INT_PTR expected;
    } cases[] = {
        {"Enter in the edit: the default button", {PressEnter}, IDOK},
        {"Enter on a push button: that button", {FocusApply, PressEnter}, kApply},
        {"Enter after DM_SETDEFID", {MakeCancelDefault, PressEnter}, IDCANCEL},
        {"Escape", {PressEscape}, IDCANCEL},
        // With Cancel disabled Escape does nothing; Enter then ends it.
        {"Escape with Cancel disabled", {DisableCancel, PressEscape, PressEnter}, IDOK},
    };
    for (const Case& c : cases) {
        // g_proc is empty here, so the dialog ends with the id of whichever button was pressed,
        // and the return value alone tells which one it was.
        TemplateWriter t = Form();
        QvAnswerDialog(QV_DIALOG_IN_MEMORY);
        for (QvDialogAnswerCall call : c.calls) QvAnswerCall(call, nullptr);
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), c.expected)
            << c.what;
        // An answer that runs out with the dialog still open is recorded as failed, so zero means
        // that the keys themselves ended it.
        EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u) << c.what;
    }
}

TEST_F(Dialogs, TheDefaultIdAndTheDefaultButtonStyleFollowTheFocus)
{
    TemplateWriter t = Form();
    // A modeless dialog needs no queued answer and returns at once, which lets the test look at
    // the button styles between messages.
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // DM_GETDEFID packs two values: the id in the low word and DC_HASDEFID in the high word when
    // there is a default button.
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // The kind of a button sits in the low bits of its style, so the other style bits have to be
    // masked off before comparing.
    auto type = [&](int id) { return GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK; };
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kApply)), TRUE);
    EXPECT_EQ(type(kApply), BS_DEFPUSHBUTTON) << "the focused push button shows as the default";
    EXPECT_EQ(type(IDOK), BS_PUSHBUTTON);
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kName)), TRUE);
    EXPECT_EQ(type(kApply), BS_PUSHBUTTON);
    EXPECT_EQ(type(IDOK), BS_DEFPUSHBUTTON) << "and gives it back when the focus leaves";
    // The focus is in the edit at this point, so the new default shows at once: Cancel takes the
    // style and OK loses it.
    EXPECT_TRUE(SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0));
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(type(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(type(IDOK), BS_PUSHBUTTON);
}

TEST_F(Dialogs, ADialogWithoutAnAnswerFailsAtOnceAndIsRecorded)
{
    TemplateWriter t = Form();
    // Clears the error first, so that a code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
    UINT ids[4] = {};
    // Taking the list also empties it, which is why the later calls return 1 again and not 2 or 3.
    EXPECT_EQ(QvTakeFailedDialogs(ids, 4), 1u);
    EXPECT_EQ(ids[0], QV_DIALOG_IN_MEMORY);
    // An answer that leaves the dialog open ends it with -1 rather than
    // waiting for a user.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    QvAnswerSetText(kName, u"only text");
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(QvTakeFailedDialogs(ids, 4), 1u);
    // Pressing a disabled button does nothing, as for a user.
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    // The press is the last step and has no effect, so the answer runs out with the dialog open
    // and the call gives -1.
    QvAnswerPress(kDisabled);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(QvTakeFailedDialogs(ids, 4), 1u);
}

TEST_F(Dialogs, ADialogNamedByIdThatTheModuleLacksFails)
{
    SetLastError(0);
    // The modal call reports the missing template as -1 and the modeless one as a null handle,
    // since 0 is a result EndDialog could give.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, TestDialogProc, 0), nullptr);
    EXPECT_TRUE(g_seen.empty()) << "no procedure ran";
}

TEST_F(Dialogs, ADamagedOrUnmakeableTemplateFails)
{
    TemplateWriter bad = Form();
    // The other controls of the form are valid; a single item with an unknown class is enough to
    // make the whole dialog fail.
    bad.Item(u"NoSuchClass", u"", 999, 0, 0, 0, 10, 10);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, bad.Get(), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // DS_NOFAILCREATE leaves the control out instead.
    TemplateWriter tolerant = Form(DS_NOFAILCREATE);
    tolerant.Item(u"NoSuchClass", u"", 999, 0, 0, 0, 10, 10);
    HWND dialog = CreateDialogIndirectParamW(nullptr, tolerant.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    EXPECT_NE(GetDlgItem(dialog, kApply), nullptr);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The failure list is for dialogs that opened and found no complete answer. A dialog that
    // could not be made is reported through its return value and GetLastError alone.
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u) << "failures to make a dialog need no answer";
}

// The program's own loop for a modeless dialog.
void RunLoop(HWND dialog)
{
    MSG msg;
    // PeekMessageW returns FALSE on an empty queue where GetMessageW would wait, so the loop hands
    // control back to the test once the pending messages are done.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // TRUE means the message has already been dealt with; dispatching it again would make one
        // key act twice.
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST_F(Dialogs, AModelessDialogIsDrivenThroughIsDialogMessage)
{
    TemplateWriter t = Form(WS_VISIBLE);
    std::vector<int> commands;
    g_proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
        // Claiming the commands keeps TestDialogProc from calling EndDialog, so one dialog can
        // take all three of them.
        return m == WM_COMMAND || m == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kName));
    QvHostPressKey(VK_TAB, 0);
    RunLoop(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    // Both keys are queued before the loop runs. The focus is on OK after the Tab, so Enter gives
    // IDOK and Escape gives IDCANCEL.
    QvHostPressKey(VK_RETURN, 0);
    QvHostPressKey(VK_ESCAPE, 0);
    RunLoop(dialog);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    // Runs the loop once more, so a command that WM_CLOSE posts instead of sending is counted too.
    RunLoop(dialog);
    EXPECT_EQ(commands, (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}))
        << "Enter, Escape and closing the window";
    EXPECT_TRUE(IsWindow(dialog)) << "a modeless dialog stays until it is destroyed";
    // A null window is neither the dialog nor one of its children, so the message must be left to
    // the caller's loop.
    MSG other{};
    other.hwnd = nullptr;
    other.message = WM_KEYDOWN;
    EXPECT_FALSE(IsDialogMessageW(dialog, &other)) << "a message of another window";
}

TEST_F(Dialogs, ArrowKeysMoveWithinAGroupAndClickAutomaticRadioButtons)
{
    constexpr int kRed = 200, kGreen = 201, kBlue = 202, kAfter = 203;
    TemplateWriter t(kPopup | WS_VISIBLE, 0, 0, 100, 100, u"Colours");
    // WS_GROUP on Red starts the group and the one on After ends it, so the arrows stay among the
    // three colours. Only Red is a tab stop, which also gives it the first focus.
    t.Item(u"QvTestButton", u"Red", kRed, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 5, 50, 10)
        .Item(u"QvTestButton", u"Green", kGreen, BS_AUTORADIOBUTTON, 5, 20, 50, 10)
        .Item(u"QvTestButton", u"Blue", kBlue, BS_AUTORADIOBUTTON, 5, 35, 50, 10)
        .Item(u"QvTestButton", u"After", kAfter, WS_TABSTOP | WS_GROUP, 5, 60, 50, 10);
    g_proc = [&](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
        return m == WM_COMMAND || m == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // Starting from Red, the third step wraps forward from Blue to Red and the fourth wraps back
    // from Red to Blue. Right acts like Down and Left like Up.
    struct Step {
        UINT key;
        int focus;
    } steps[] = {{VK_DOWN, kGreen}, {VK_RIGHT, kBlue}, {VK_DOWN, kRed}, {VK_UP, kBlue}, {VK_LEFT, kGreen}};
    for (const Step& s : steps) {
        QvHostPressKey(s.key, 0);
        RunLoop(dialog);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focus) << "key " << s.key;
        // Moving with an arrow also clicks the automatic radio button that gets the focus, so
        // focus and check have to agree after each step.
        EXPECT_EQ(IsDlgButtonChecked(dialog, s.focus), static_cast<UINT>(BST_CHECKED));
    }
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kAfter), FALSE), GetDlgItem(dialog, kAfter))
        << "a group of one";
    // Tab ignores the rest of the group: Blue lies between the two but is no tab stop.
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kGreen), FALSE), GetDlgItem(dialog, kAfter));
    // Without a starting control, going backwards begins at the end and finds the last tab stop.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), GetDlgItem(dialog, kAfter));
}

TEST_F(Dialogs, MnemonicsMoveToTheirControl)
{
    TemplateWriter t = Form(WS_VISIBLE);
    std::vector<int> commands;
    g_proc = [&](HWND, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND) commands.push_back(LOWORD(wp));
        return m == WM_COMMAND || m == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The edit has the focus from the start, so it is moved away first; otherwise the check after
    // N would pass without any mnemonic at work.
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    // With 0x100 the letter acts as a mnemonic, even in the edit; with 0, as at the end of the
    // test, it is ordinary typing.
    QvHostPressKey('N', 0x100);
    RunLoop(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kName)) << "a label's mnemonic: the control after it";
    QvHostPressKey('A', 0x100);
    RunLoop(dialog);
    // A single entry also shows that N moved the focus without producing a command.
    EXPECT_EQ(commands, std::vector<int>{kApply}) << "a button's mnemonic presses it";
    // Plain letters typed into the edit are its own.
    SetFocus(GetDlgItem(dialog, kName));
    QvHostPressKey('A', 0);
    RunLoop(dialog);
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(Dialogs, TabEntersTheControlsOfAChildPage)
{
    TemplateWriter outer = Form(WS_VISIBLE);
    HWND dialog = CreateDialogIndirectParamW(nullptr, outer.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    TemplateWriter page(DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, 40, 100, 30, u"");
    page.Item(u"QvTestEdit", u"", 300, WS_TABSTOP, 0, 0, 40, 12)
        .Item(u"QvTestEdit", u"", 301, WS_TABSTOP, 50, 0, 40, 12);
    HWND child = CreateDialogIndirectParamW(nullptr, page.Get(), dialog, TestDialogProc, 0);
    ASSERT_NE(child, nullptr);
    // The test never asked for this style; DS_CONTROL brings it. Without it the tab search would
    // treat the page as one control and not look inside.
    EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // The page is the dialog's last child: after Apply come its controls.
    ShowWindow(GetDlgItem(dialog, kHidden), SW_HIDE);
    HWND apply = GetDlgItem(dialog, kApply);
    EXPECT_EQ(GetNextDlgTabItem(dialog, apply, FALSE), GetDlgItem(child, 300));
    // From the last control of the page the order wraps round to the first tab stop of the outer
    // dialog.
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(child, 301), FALSE), GetDlgItem(dialog, kName));
    SetFocus(GetDlgItem(child, 300));
    QvHostPressKey(VK_TAB, MK_SHIFT);
    // The loop knows the outer dialog alone, so its IsDialogMessageW has to handle keys for
    // controls inside the page as well.
    RunLoop(dialog);
    EXPECT_EQ(GetFocus(), apply);
}

TEST_F(Dialogs, ControlsByIdAndNumbers)
{
    TemplateWriter t = Form();
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    // The large numbers come in pairs around the limits: 4294967295 is the last unsigned value and
    // 2147483647 the last signed one, and one more fails instead of wrapping. Negative results
    // come back as their 32-bit pattern, so -5 reads as 4294967291. Spaces around a number are
    // accepted, letters after it are not.
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        bool ok;
        UINT value;
    } cases[] = {
        {u"123", FALSE, true, 123},
        {u"  -5 ", TRUE, true, static_cast<UINT>(-5)},
        {u"+7", TRUE, true, 7},
        {u"-5", FALSE, false, 0},
        {u"12a", TRUE, false, 0},
        {u"", TRUE, false, 0},
        {u"4294967295", FALSE, true, 4294967295u},
        {u"4294967296", FALSE, false, 0},
        {u"2147483647", TRUE, true, 2147483647u},
        {u"2147483648", TRUE, false, 0},
        {u"-2147483648", TRUE, true, 0x80000000u},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dialog, kName, c.text);
        // 2 counts as true, so a failing case passes only if the call really writes FALSE.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, kName, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok != FALSE, c.ok);
    }
    // The same 32 bits are written twice: as signed they give "-42", as unsigned 4294967296 - 42 =
    // 4294967254.
    EXPECT_TRUE(SetDlgItemInt(dialog, kName, static_cast<UINT>(-42), TRUE));
    WCHAR buffer[16];
    // The length leaves out the terminating null: "-42" is 3.
    EXPECT_EQ(GetDlgItemTextW(dialog, kName, buffer, 16), 3u);
    EXPECT_EQ(std::u16string(buffer), u"-42");
    SetDlgItemInt(dialog, kName, static_cast<UINT>(-42), FALSE);
    GetDlgItemTextW(dialog, kName, buffer, 16);
    EXPECT_EQ(std::u16string(buffer), u"4294967254");
    EXPECT_EQ(GetDlgItemTextW(dialog, 9999, buffer, 16), 0u);
    // For a missing control the buffer is emptied, so the text of the previous call is not
    // mistaken for a result.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(SetDlgItemTextW(dialog, 9999, u"x"));

    EXPECT_TRUE(CheckDlgButton(dialog, kApply, BST_INDETERMINATE));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kApply), static_cast<UINT>(BST_INDETERMINATE));
    // The range runs over the ids 1 to 102, so it takes in OK, Cancel and Apply. Cancel gets
    // checked and the others are cleared, including the indeterminate state set just before.
    EXPECT_TRUE(CheckRadioButton(dialog, IDOK, kApply, IDCANCEL));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDOK), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDCANCEL), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kApply), 0u);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDCANCEL, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 9999, BM_GETCHECK, 0, 0), 0);
}

TEST_F(Dialogs, DialogUnitsComeFromTheTemplateFont)
{
    // The two templates differ in point size but not in their measurements, so a difference in
    // pixels comes from the font.
    TemplateWriter small(kPopup, 0, 0, 100, 50, u"Small", 8);
    small.Item(u"QvTestButton", u"OK", IDOK, 0, 10, 20, 40, 14);
    TemplateWriter large(kPopup, 0, 0, 100, 50, u"Large", 16);
    HWND a = CreateDialogIndirectParamW(nullptr, small.Get(), nullptr, TestDialogProc, 0);
    HWND b = CreateDialogIndirectParamW(nullptr, large.Get(), nullptr, TestDialogProc, 0);
    ASSERT_TRUE(a && b);
    // A rectangle of 4 by 8 dialog units maps to exactly the average width and the height of the
    // font, because x is scaled by width / 4 and y by height / 8.
    RECT unitsA{0, 0, 4, 8}, unitsB{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(a, &unitsA));
    ASSERT_TRUE(MapDialogRect(b, &unitsB));
    // An 8-point font at 96 dpi is about 6 pixels wide and 13 high.
    EXPECT_GE(unitsA.right, 4);
    EXPECT_LE(unitsA.right, 9);
    EXPECT_GE(unitsA.bottom, 10);
    EXPECT_LE(unitsA.bottom, 17);
    EXPECT_GT(unitsB.right, unitsA.right);
    EXPECT_GT(unitsB.bottom, unitsA.bottom);
    // The client area and the controls are laid out in those units.
    RECT client, expected{0, 0, 100, 50};
    GetClientRect(a, &client);
    // The template gives the size of the client area, not of the window with its caption. With
    // units of 6 by 13 pixels, 100 by 50 would become 150 by 81.
    MapDialogRect(a, &expected);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    // The item was given as position 10, 20 and size 40 by 14, hence the corners 10 + 40 = 50 and
    // 20 + 14 = 34.
    RECT button, expectedButton{10, 20, 50, 34};
    GetWindowRect(GetDlgItem(a, IDOK), &button);
    // Turns screen coordinates into client coordinates of the dialog. The RECT is passed as two
    // points, its top left and bottom right corners.
    MapWindowPoints(nullptr, a, reinterpret_cast<POINT*>(&button), 2);
    MapDialogRect(a, &expectedButton);
    EXPECT_EQ(button.left, expectedButton.left);
    EXPECT_EQ(button.top, expectedButton.top);
    EXPECT_EQ(button.right, expectedButton.right);
    EXPECT_EQ(button.bottom, expectedButton.bottom);
    EXPECT_EQ(SendMessageW(GetDlgItem(a, IDOK), WM_GETFONT, 0, 0), SendMessageW(a, WM_GETFONT, 0, 0))
        << "the controls get the dialog's font";
    const LONG base = GetDialogBaseUnits();
    // The base units come packed, the width in the low word and the height in the high word.
    EXPECT_GT(LOWORD(base), 0);
    EXPECT_GT(HIWORD(base), LOWORD(base));
    RECT r{};
    EXPECT_FALSE(MapDialogRect(nullptr, &r));
}

TEST_F(Dialogs, TheProcedureAnswersThroughMsgResultAndColoursDefaultToTheDialogFace)
{
    TemplateWriter t = Form();
    g_proc = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
        // For a message like this the TRUE of a dialog procedure just means handled, so the value
        // for the sender has to go through DWLP_MSGRESULT.
        if (m == WM_USER + 50) SetWindowLongPtrW(d, DWLP_MSGRESULT, 1234);
        return m == WM_USER + 50 || m == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageW(dialog, WM_USER + 50, 0, 0), 1234);
    HDC dc = GetDC(dialog);
    // The procedure leaves the colour messages alone, so the brushes compared here are the
    // defaults: the dialog face for the dialog and the window colour for an edit.
    EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
    EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
    ReleaseDC(dialog, dc);
    WCHAR name[32];
    GetClassNameW(dialog, name, 32);
    EXPECT_EQ(std::u16string(name), u"#32770");
}

TEST_F(Dialogs, TheAnswerSetsChecksAndTheProcedureSeesThem)
{
    TemplateWriter t = Form();
    // 99 is no check state, so the test notices if the handler for OK never ran.
    UINT seen = 99;
    int clicks = 0;
    g_proc = [&](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
        // The incremented count is non-zero and so doubles as the handled result; a zero would let
        // TestDialogProc end the dialog on Apply before OK is pressed.
        if (m == WM_COMMAND && LOWORD(wp) == kApply) return ++clicks;
        // Reads the state while the control still exists. The function then returns FALSE for this
        // command, and the default ends the dialog with IDOK.
        if (m == WM_COMMAND && LOWORD(wp) == IDOK) seen = IsDlgButtonChecked(d, kApply);
        return m == WM_INITDIALOG;
    };
    QvAnswerDialog(QV_DIALOG_IN_MEMORY);
    // Setting a check in an answer acts like a user's click, so the dialog also gets the command
    // for it.
    QvAnswerSetCheck(kApply, BST_CHECKED);
    QvAnswerPress(IDOK);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, TestDialogProc, 0), IDOK);
    EXPECT_EQ(seen, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(clicks, 1) << "the dialog heard of the click";
}

} // namespace
