// The frame window: the save question on closing, the timers, the end of
// the session, full screen, the close request of an installer and the
// recovery-copy question of another instance.
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/environment.h"
#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "common/test_folder.h"
#include "app/base/memory_fill.h"
#include "app/base/settings_key.h"
#include "app/base/small_utilities.h"
#include "app/document/modified_flags.h"
#include "app/document/recovery_file.h"
#include "app/framework/navigator_panel.h"
#include "app/shell/application_record.h"
#include "app/shell/mdi_client.h"
#include "app/shell/status_bar.h"
#include "app/worksheet/document_hooks.h"
#include "platform/testing.h"
#include "app/shell/toolbars.h"
#include "platform/common_dialogs.h"
#include "shell_fixture.h"

// POSIX leaves the declaration of environ to the program. RunInstallerProbe passes it on so that
// the probe runs with this process's environment.
extern char** environ;

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::Ui;

// The tests work on the program's own globals, such as MainWindow and RecoveryFileName, so a test
// that sets one by hand has to leave it fit for the shutdown that follows.
class Frame : public qvtest::StartedProgram {};

TEST_F(Frame, AnUnmodifiedDocumentClosesWithoutAQuestion)
{
    // SendMessageW returns after the handler has finished, so the boxes and MainWindow can be
    // checked at once, without pumping messages.
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(SeenBoxes().empty());
    EXPECT_EQ(MainWindow, nullptr) << "the window was destroyed";
    MSG msg{};
    // The filter picks out WM_QUIT alone, and PM_REMOVE takes it off the queue so that no later
    // message loop in this process ends on it.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop is told to end";
}

// One way of closing a modified document: an empty path stands for an untitled one, and closes
// tells whether MainWindow is null afterwards.
struct QuestionRow {
    const char16_t* path;
    int answer;
    bool closes;
};

// All rows run in one started program, so the row that closes it has to stay last: after it there
// is no window left to send WM_CLOSE to.
TEST_F(Frame, AModifiedDocumentAsksAndCancelOrAFailedSaveKeepsTheProgram)
{
    const QuestionRow rows[] = {
        {u"", IDCANCEL, false},
        {u"/data/trial.qv1", IDCANCEL, false},
        {u"/data/trial.qv1", IDYES, false}, // the save's dialog is cancelled
        {u"", IDNO, true},
    };
    for (const QuestionRow& row : rows) {
        // Emptied for each row, so that index 0 and the count of 1 below speak of this row's
        // question.
        SeenBoxes().clear();
        SetDocumentModified(true);
        CopyString(WideSpan(AppRecord.DocumentPath), WideView(row.path));
        AnswerBox(row.answer);
        // Yes leads on to the save dialog, whose answer must be queued before WM_CLOSE is sent,
        // because question and dialog both run inside that one call.
        if (row.answer == IDYES) {
            QvAnswerDialog(QV_DIALOG_SAVE_FILE);
            QvAnswerCancel();
        }
        SendMessageW(MainWindow, WM_CLOSE, 0, 0);
        ASSERT_FALSE(SeenBoxes().empty());
        // A named document's question is put together from the string, the path and a closing
        // mark, so the second row expects the string followed by "/data/trial.qv1 ?".
        const std::u16string expected = row.path[0] == 0
                                            ? Ui(kSaveUntitledString)
                                            : Ui(kSaveNamedString) + row.path + u" ?";
        EXPECT_EQ(SeenBoxes()[0], expected);
        // Exactly one box also shows that a cancelled save dialog brings up no message of its own.
        EXPECT_EQ(SeenBoxes().size(), 1u);
        EXPECT_EQ(MainWindow == nullptr, row.closes);
    }
}

TEST_F(Frame, ClosingMinimisedStoresNoWindowPlace)
{
    ShowWindow(MainWindow, SW_MINIMIZE);
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    // The default passed is 0, so reading -1 proves that the close wrote -1 and did not merely
    // leave the setting out.
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), 0), -1);
    EXPECT_EQ(ReadSettingInt(WideView(u"windoww"), 0), -1);
}

TEST_F(Frame, ClosingShownStoresTheLeftEdgeAndWidth)
{
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    // The arguments are left, top, width and height; the left edge 40 and the width 800 are the
    // two values looked for in the settings.
    MoveWindow(MainWindow, 40, 30, 800, 600, TRUE);
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), 0), 40);
    EXPECT_EQ(ReadSettingInt(WideView(u"windoww"), 0), 800);
    EXPECT_EQ(AppRecord.WindowPlacement.length, kPlacementLength);
}

TEST_F(Frame, TheRecoveryTimerRunsEveryIntervalOfMinutes)
{
    // The test clock is set before the timer starts, so that the whole interval is counted on it
    // and no real time has to pass.
    QvSetTestClock(1000, nullptr);
    AutoRecoveryOn = true;
    AutoRecoveryMinutes = 10;
    StartRecoveryTimer(MainWindow);
    EXPECT_NE(RecoveryTimerRunning(), 0u);
    // Ten minutes are 600,000 ms. This stops 1 ms short, and the later step of 1 ms reaches the
    // interval exactly.
    QvAdvanceTestClock(599999);
    QvHostRunPending();
    EXPECT_TRUE(SeenBoxes().empty());
    // Due after a change: the recovery copy is written, silently.
    SetDocumentModified(true);
    QvAdvanceTestClock(1);
    QvHostRunPending();
    EXPECT_TRUE(SeenBoxes().empty());
    EXPECT_NE(RecoveryFileName[0], 0);
    EXPECT_TRUE(DiskFileExists(WideView(RecoveryFileName)));
    DeleteRecoveryFile();

    AutoRecoveryOn = false;
    // Calling the start function with the option off also stops a timer that is already running:
    // the identifier checked above as non-zero becomes 0.
    StartRecoveryTimer(MainWindow);
    EXPECT_EQ(RecoveryTimerRunning(), 0u);
    // A full interval passes with the timer off, to show that nothing comes due any more.
    QvAdvanceTestClock(600000);
    QvHostRunPending();
    EXPECT_TRUE(SeenBoxes().empty());
    QvReleaseTestClock();
}

TEST_F(Frame, TheIndicatorTimerRunsFromTheStart)
{
    // The test starts no timer itself, so a non-zero value can come only from the program's own
    // start.
    EXPECT_NE(IndicatorTimerRunning(), 0u);
}

// The answer to WM_QUERYENDSESSION decides: 0 holds the session up, 1 lets it end. The message
// itself leaves the window in place, so several queries can follow one another in this test.
TEST_F(Frame, EndingTheSessionAsksLikeClosingAndCancelBlocksIt)
{
    SetDocumentModified(true);
    AnswerBox(IDCANCEL);
    EXPECT_EQ(SendMessageW(MainWindow, WM_QUERYENDSESSION, 0, 0), 0);
    // Closing for a restart writes no copy here (there is no restart
    // service), so the user is asked as well.
    AnswerBox(IDCANCEL);
    EXPECT_EQ(SendMessageW(MainWindow, WM_QUERYENDSESSION, 0, 1), 0);
    // A refused query must not leave the program believing that it is shutting down.
    EXPECT_FALSE(ShuttingDownFlag);
    ASSERT_EQ(SeenBoxes().size(), 2u);
    EXPECT_EQ(SeenBoxes()[1], Ui(kSaveUntitledString));
    AnswerBox(IDNO);
    // No lets the session end although the document is still modified; the earlier refusals do not
    // stick.
    EXPECT_EQ(SendMessageW(MainWindow, WM_QUERYENDSESSION, 0, 1), 1);
    EXPECT_EQ(SendMessageW(MainWindow, WM_ENDSESSION, 1, 0), 0);
    // With nothing to save the query is granted without a question, so no answer is queued here.
    SetDocumentModified(false);
    EXPECT_EQ(SendMessageW(MainWindow, WM_QUERYENDSESSION, 0, 0), 1);
}

// Command 1998 is a switch: the first one enters full screen, the second one leaves it. Style and
// placement are taken beforehand and compared after the round trip.
TEST_F(Frame, FullScreenComesBackToTheExactPlaceAndStyle)
{
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    MoveWindow(MainWindow, 50, 60, 640, 480, TRUE);
    const LONG_PTR style = GetWindowLongPtrW(MainWindow, GWL_STYLE);
    WINDOWPLACEMENT before{};
    // GetWindowPlacement needs the length filled in before the call.
    before.length = sizeof before;
    GetWindowPlacement(MainWindow, &before);

    SendMessageW(MainWindow, WM_COMMAND, 1998, 0);
    EXPECT_EQ(FullScreenMode, 1);
    // WS_MAXIMIZE and WS_VISIBLE follow the window's state, so they are masked out on both sides.
    // The cast brings the signed LONG_PTR down to the 32 bits of a style.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongPtrW(MainWindow, GWL_STYLE)) & ~WS_MAXIMIZE & ~WS_VISIBLE,
              kFullScreenStyle & ~WS_MAXIMIZE & ~WS_VISIBLE);
    EXPECT_TRUE(IsZoomed(MainWindow));

    SendMessageW(MainWindow, WM_COMMAND, 1998, 0);
    EXPECT_EQ(FullScreenMode, 0);
    EXPECT_EQ(GetWindowLongPtrW(MainWindow, GWL_STYLE), style);
    WINDOWPLACEMENT after{};
    after.length = sizeof after;
    GetWindowPlacement(MainWindow, &after);
    // rcNormalPosition is the restored rectangle, which must survive the maximising done for full
    // screen.
    EXPECT_EQ(after.rcNormalPosition.left, before.rcNormalPosition.left);
    EXPECT_EQ(after.rcNormalPosition.top, before.rcNormalPosition.top);
    EXPECT_EQ(after.rcNormalPosition.right, before.rcNormalPosition.right);
    EXPECT_EQ(after.rcNormalPosition.bottom, before.rcNormalPosition.bottom);
    EXPECT_FALSE(IsZoomed(MainWindow));
}

// Another program's top-level window that hears the cancelled close.
std::vector<UINT> g_heard;
// Notes the cancel notice and hands every message on to DefWindowProcW, which the window needs to
// be created and destroyed properly.
LRESULT CALLBACK Listener(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CloseCancelledMessage) g_heard.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The same request is sent twice. Cancel gives the negative acknowledgement, a notice to other
// windows and a living program; No gives the positive one and the window goes.
TEST_F(Frame, ADeclinedCloseRequestIsBroadcastAndAnsweredNegatively)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = Listener;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"QvCloseListener";
    RegisterClassW(&wc);
    // Without a parent this is a top-level window, and those are the ones a broadcast reaches,
    // even when they are not shown.
    HWND listener = CreateWindowExW(0, u"QvCloseListener", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
    g_heard.clear();
    // Zero is WM_NULL, so with an unset identifier the request below would mean nothing to the
    // frame.
    ASSERT_NE(CloseRequestMessage, 0u);
    SetDocumentModified(true);
    AnswerBox(IDCANCEL);
    EXPECT_EQ(SendMessageW(MainWindow, CloseRequestMessage, 0, 0), -kCloseAcknowledgement);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    // The reason for closing and the save question share one box, in this order.
    EXPECT_EQ(SeenBoxes()[0], Ui(kClosingQuestionString) + Ui(kSaveUntitledString));
    // Pending messages are run before counting, so that a notice still in the queue reaches
    // Listener.
    QvHostRunPending();
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_NE(MainWindow, nullptr);

    AnswerBox(IDNO);
    EXPECT_EQ(SendMessageW(MainWindow, CloseRequestMessage, 0, 0), kCloseAcknowledgement);
    // The window outlives its answer to the sender and is destroyed while the pending messages
    // run.
    QvHostRunPending();
    EXPECT_EQ(MainWindow, nullptr) << "the window goes once it has answered";
    // Still one notice: a granted request is not announced as cancelled.
    EXPECT_EQ(g_heard.size(), 1u);
    // The listener does not belong to the frame, so the frame's end does not destroy it.
    DestroyWindow(listener);
}

// The asking instance sends no path, just a sum over its characters in lParam, and the frame
// compares that with the sum of its own recovery name.
TEST_F(Frame, AnotherInstanceLearnsWhetherARecoveryCopyIsStillOurs)
{
    ASSERT_NE(DocumentOpenQueryMessage, 0u);
    const std::u16string path = u"/home/u/recover/QV3A.tmp";
    // With no recovery name yet, a sum of 0 must not count as a match for the empty name.
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, 0), 0) << "no copy yet";
    CopyString(WideSpan(RecoveryFileName), WideView(path));
    const LPARAM sum = static_cast<LPARAM>(SumUpperCharCodes(WideView(path)));
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, sum), 1);
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, sum + 1), 0);
    // A normal close deletes the file named here, and this name was made up by the test, so it is
    // cleared first.
    RecoveryFileName[0] = 0;
}

// Writer handed to SaveRecoveryCopy, which supplies the path; its result tells whether the copy
// counts as made.
bool WriteRecoveryCopy(WideView path)
{
    FileRecord* file = CreateDiskFile(path, false);
    WriteFileBytes(file, reinterpret_cast<const uint8_t*>("copy"), 4);
    return CloseDiskFile(file);
}
bool FailRecoveryCopy(WideView) { return false; }

TEST_F(Frame, TheOpenQueryAnswersForTheRecoveryCopyThatWasWritten)
{
    EXPECT_EQ(RecoveryFileName[0], 0);
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, 0), 0) << "no copy before the first";
    SetDocumentModified(true);
    ASSERT_TRUE(SaveRecoveryCopy(WriteRecoveryCopy));
    // A copy of the text, so the later comparison does not depend on the program's buffer.
    const std::u16string written = RecoveryFileName;
    ASSERT_FALSE(written.empty());
    const LPARAM sum = static_cast<LPARAM>(SumUpperCharCodes(WideView(written)));
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, sum), 1);

    SetDocumentModified(true);
    EXPECT_FALSE(SaveRecoveryCopy(FailRecoveryCopy));
    EXPECT_EQ(std::u16string(RecoveryFileName), written) << "a failed copy leaves the name as it was";
    // The earlier copy is still this instance's, so its sum must go on matching after a failed
    // attempt.
    EXPECT_EQ(SendMessageW(MainWindow, DocumentOpenQueryMessage, 0, sum), 1);
    DeleteRecoveryFile();
}

TEST_F(Frame, TheMdiClientFillsTheClientAreaAndShowsTheWorkspaceColour)
{
    ASSERT_NE(MdiClientWindow, nullptr);
    EXPECT_EQ(GetParent(MdiClientWindow), MainWindow);
    RECT client{};
    GetClientRect(MainWindow, &client);
    RECT mdi{};
    GetWindowRect(MdiClientWindow, &mdi);
    // GetWindowRect gives screen coordinates; a null source window means the screen, and the RECT
    // is converted as its two corner points.
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&mdi), 2);
    // A first start shows the navigator at the left edge below the
    // toolbars, 224 pixels wide at 100 %; the workspace starts beside it.
    HWND panel = GetNavigatorPanelWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(GetNavigatorPanelWidth(), 224);
    RECT pane{};
    GetWindowRect(panel, &pane);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&pane), 2);
    EXPECT_EQ(pane.left, client.left);
    EXPECT_EQ(pane.top, client.top + GetToolbarsHeight());
    EXPECT_EQ(pane.right, client.left + GetNavigatorPanelWidth());
    EXPECT_EQ(mdi.left, client.left + GetNavigatorPanelWidth());
    // The toolbars of a first start lie above the workspace.
    EXPECT_EQ(mdi.top, client.top + GetToolbarsHeight());
    EXPECT_EQ(mdi.right, client.right);
    // The status bar lies along the bottom; the workspace overlaps its top line.
    EXPECT_EQ(mdi.bottom, client.bottom - (GetStatusBarHeight() - 1));
    // Without a background picture there is no brush, and naming a file that does not exist must
    // leave it that way.
    EXPECT_EQ(MdiBackgroundBrush(), nullptr);
    SetMdiBackground(WideView(u"/no/such/picture.bmp"));
    EXPECT_EQ(MdiBackgroundBrush(), nullptr);

    // Insets are kept; -1 keeps an inset as it is.
    ResizeMdiClient(30, 20, 10);
    // The three values are the left, top and bottom insets. This call would move the edges if -1
    // were taken as a size.
    ResizeMdiClient(-1, -1, -1);
    GetWindowRect(MdiClientWindow, &mdi);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&mdi), 2);
    EXPECT_EQ(mdi.left, client.left + 30);
    EXPECT_EQ(mdi.top, client.top + 20);
    EXPECT_EQ(mdi.bottom, client.bottom - 10);
    // No right inset is passed, so the right edge is compared with the program's own calculation.
    const RECT expected = MdiClientRectangle(MainWindow);
    EXPECT_EQ(mdi.right, expected.right);
}

} // namespace

namespace {

TEST_F(Frame, ANormalCloseRemovesThisInstancesRecoveryCopy)
{
    const std::string copy = qvtest::WriteFile(qvtest::ConfigFolder() + "/recover/QV7.tmp", "copy");
    // Widening char by char is right only for ASCII, which these test paths are taken to be.
    const std::u16string wide(copy.begin(), copy.end());
    CopyString(WideSpan(RecoveryFileName), WideView(wide));
    SendMessageW(MainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_FALSE(DiskFileExists(WideView(wide)));
    EXPECT_EQ(RecoveryFileName[0], 0);
}

// Three files cover the cases: first.qv1 is on both sides with different contents, second.qv1 is
// missing from the target, and notes.txt does not match the pattern.
TEST(SampleFiles, OnlyMissingSamplesAreCopiedSoEditedOnesSurvive)
{
    const std::string source = qvtest::ConfigFolder() + "/program/Sample files";
    const std::string target = qvtest::ConfigFolder() + "/documents/Quorvel/Sample files";
    qvtest::WriteFile(source + "/first.qv1", "original first");
    qvtest::WriteFile(source + "/second.qv1", "original second");
    qvtest::WriteFile(source + "/notes.txt", "not a document");
    qvtest::WriteFile(target + "/first.qv1", "edited by the user");
    const std::u16string from(source.begin(), source.end());
    const std::u16string to(target.begin(), target.end());
    CopyFolderFiles(WideView(from), WideView(to), WideView(u"*.qv1"), false, false);
    EXPECT_EQ(qvtest::ReadFile(target + "/first.qv1"), "edited by the user");
    EXPECT_EQ(qvtest::ReadFile(target + "/second.qv1"), "original second");
    EXPECT_FALSE(DiskFileExists(WideView(to + u"/notes.txt")));
}

} // namespace

namespace {

// Runs the probe against the main window and pumps the frame's messages
// until the probe has printed both of its lines.
std::string RunInstallerProbe()
{
    int out[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the probe; the duplicate made on its
    // standard output stays open. On failure the empty result fails the caller's comparison.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    char handle[32];
    // A window handle can cross to another process as a number, here written in hexadecimal as a
    // command-line argument.
    std::snprintf(handle, sizeof handle, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(MainWindow)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(QV_CLOSE_PROBE), handle, nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, QV_CLOSE_PROBE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or read would never report the end of the output and the
    // loop would use up all its rounds.
    close(out[1]);
    // A blocking read would deadlock: the probe waits for the frame's answer, which this same
    // thread has to give by pumping messages.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    // The limit keeps a hanging probe from holding the loop for good: 4000 rounds with pauses of 2
    // ms make at least 8 seconds.
    for (int round = 0; round < 4000; ++round) {
        MSG msg{};
        // PeekMessageW also delivers messages sent from other processes while it is called, which
        // is how the probe's request gets to the frame.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
        // Zero means the probe has closed its output. A negative result usually means nothing to
        // read yet, and the loop goes on after a pause.
        if (n == 0) break;
        usleep(2000);
    }
    close(out[0]);
    // Collects the ended child so that it does not stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    return text;
}

// The probe's first line ends with the frame's acknowledgement; its second line is 1 after a
// cancelled close and 0 after a granted one.
TEST_F(Frame, AnInstallerInAnotherProcessIsToldNoAndHearsTheCancel)
{
    SetDocumentModified(true);
    AnswerBox(IDCANCEL);
    const std::string answer = RunInstallerProbe();
    EXPECT_EQ(answer, "1 " + std::to_string(-kCloseAcknowledgement) + "\n1\n");
    EXPECT_NE(MainWindow, nullptr);
}

// No box answer is queued, since an unmodified document closes without a question.
TEST_F(Frame, AnInstallerInAnotherProcessClosesAnUnmodifiedProgram)
{
    const std::string answer = RunInstallerProbe();
    EXPECT_EQ(answer, "1 " + std::to_string(kCloseAcknowledgement) + "\n0\n");
    EXPECT_EQ(MainWindow, nullptr);
}

} // namespace

namespace {

// Runs without the started program, so the hook has to be connected by ConnectProgram before the
// worksheet's side can call it.
TEST(ModifiedFlags, TheWorksheetMarksTheDocumentThroughItsHook)
{
    ConnectProgram();
    InitModifiedFlagsModule();
    ASSERT_NE(DocumentHooks().SetDocumentModified, nullptr);
    EXPECT_FALSE(IsDataModified());
    DocumentHooks().SetDocumentModified(true);
    EXPECT_TRUE(IsDataModified());
    EXPECT_TRUE(IsDocumentModified());
    DocumentHooks().SetDocumentModified(false);
    EXPECT_FALSE(IsDocumentModified());
}

} // namespace
