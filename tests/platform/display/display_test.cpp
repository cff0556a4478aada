// The display host on a real X server (run under Xvfb): windows shown as the
// layer paints them, clicks, typing and menus played by another X client
// (xdotool), the desktop clipboard shared with xclip, and the desktop's
// close request. One process holds the display for every case.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "common/test_folder.h"
#include "pump_until.h"
#include "platform/clipboard.h"
#include "platform/common_controls.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/memory.h"
#include "platform/gdi.h"
#include "platform/richedit.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/shell.h"
#include "platform/user.h"

// Each case builds windows through the layer, lets a separate X client act on them or on the
// clipboard, and then compares what the layer or that client reports. FrameProc writes what
// arrives into g_heard, which SetUp empties before a case, while tests poll it, or a control's own
// state, through PumpUntil, because input and replies travel through the X server and arrive only
// while messages are handled. Start launches a client and returns at once; RunProgram adds the
// wait, the pumping and the collecting of output. The cases share one host start, one pointer, one
// keyboard layout and one clipboard, so a case that changes the layout or parks the pointer has to
// leave them fit for the next.
extern char** environ;

namespace {

// A program of the desktop run with an argument vector; its output, and
// optionally text fed to it. Runs while the layer's loop keeps the display
// answered (the program may ask this process for the clipboard).
struct Child {
    // Stays -1 when the program could not be started. Whoever called Start has to reap it with
    // waitpid.
    pid_t pid = -1;
    // The reading end of the program's standard output, set non-blocking so that a read with
    // nothing to fetch returns at once. The caller closes it.
    int out = -1;
};

// Launches the program found on the PATH with both standard streams on pipes and returns without
// waiting. Tests call it directly when the program must act during a blocking call, such as a
// modal dialog, or must stay alive as the clipboard's owner; otherwise RunProgram wraps it.
Child Start(const std::vector<std::string>& argv, const std::string* input = nullptr)
{
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // The child must not keep the writing end of its own input pipe: a program that reads to end
    // of file would then wait for ever, as a writer would still exist.
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument vector of a spawned program has to end with a null pointer.
    args.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the ends that the child uses. While it held the writing end of the
    // output pipe, reading could never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    if (input) {
        // Written in one go before anything is pumped, so the text has to fit the pipe's buffer.
        // The one text fed in this way is 22 bytes long.
        const ssize_t written = write(inPipe[1], input->data(), input->size());
        (void)written;
    }
    // Closing marks the end of the input. It happens without a text too, so a program that reads
    // its standard input finds it empty instead of sharing the test's.
    close(inPipe[1]);
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    child.out = outPipe[0];
    return child;
}

using qvtest::PumpUntil;

// Gives the layer and the display three rounds of flushing and handling, so that what one round's
// handlers cause can go out and be answered in the next. It is a fixed amount of work, not a wait
// for a result: where the moment of arrival is unknown, the tests use PumpUntil.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

// Runs the program to its end while the display is answered; its output.
std::string RunProgram(const std::vector<std::string>& argv, const std::string* input = nullptr, int* status = nullptr)
{
    // A failed start is reported as a test failure but does not end the function; the status then
    // stays at -1, which callers take as failure.
    Child child = Start(argv, input);
    EXPECT_GT(child.pid, 0) << argv[0];
    std::string output;
    int st = -1;
    // The output is drained on every turn before the program is checked for its end. A program
    // that writes more than the pipe holds, such as a picture, would otherwise block on its write
    // and never exit. After ten seconds the wait is given up.
    PumpUntil([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(child.out, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
        return waitpid(child.pid, &st, WNOHANG) == child.pid;
    }, 10000);
    // Bytes written between the last read and the program's exit are still in the pipe, so it is
    // emptied once more.
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.out, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(child.out);
    // This is the raw wait status: 0 means a normal exit with code 0, and the initial -1 remains
    // if no end was seen. Callers that compare it with 0 therefore treat a timeout as a failure
    // too.
    if (status) *status = st;
    return output;
}

std::string Number(int v) { return std::to_string(v); }

// What the test windows heard.
struct Heard {
    // Kept in order of arrival, so a test can check both which control spoke and that it spoke
    // just once.
    std::vector<std::pair<WORD, WORD>> commands; // (id, notification)
    int sysCloses = 0;
    // Taken from InSendMessage while the close command is handled: false means it came out of the
    // message queue.
    bool closeWasSent = false;
    int displayChanges = 0;
    std::vector<UINT> notices;  // WM_NOTIFY codes
    std::vector<WORD> scrolls;  // WM_HSCROLL codes
    std::u16string labelEdit;   // the text a tree's label edit ended with
    std::vector<UINT> sizing;   // WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE
    // Set by a test, not by the window procedure; it switches on the rewriting of the rectangle in
    // WM_SIZING.
    bool widthsOfTen = false;   // WM_SIZING keeps the width a multiple of 10
};
// One record for all windows of the test classes that use FrameProc, so a dialog and its owner
// write to the same lists. SetUp replaces it, and tests reset single counters when they need a
// fresh start.
Heard g_heard;

// Records what the tests ask about and answers it itself; the remaining messages go to
// DefWindowProcW. The return values matter: they decide whether a label edit is kept and whether a
// changed sizing rectangle counts.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: g_heard.commands.emplace_back(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_DISPLAYCHANGE: ++g_heard.displayChanges; return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        g_heard.notices.push_back(header->code);
        // A null text means the edit was cancelled. With a text the answer is TRUE, which makes
        // the tree take it as the item's new label; with 0 the old label would stay.
        if (header->code == TVN_ENDLABELEDITW) {
            const LPCWSTR text = reinterpret_cast<NMTVDISPINFOW*>(lParam)->item.pszText;
            if (text) g_heard.labelEdit = text;
            return text != nullptr;
        }
        return 0;
    }
    case WM_HSCROLL: g_heard.scrolls.push_back(LOWORD(wParam)); return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE: g_heard.sizing.push_back(message); return 0;
    case WM_SIZING:
        g_heard.sizing.push_back(message);
        if (g_heard.widthsOfTen) {
            auto* r = reinterpret_cast<RECT*>(lParam);
            // Integer division cuts the width down to tens and moves only the right edge: a
            // rectangle from 60 to 407 is 347 wide, 347 / 10 * 10 gives 340, and the right edge
            // becomes 400.
            r->right = r->left + (r->right - r->left) / 10 * 10;
        }
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND parameter are used by the system, so they are
        // masked off before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            ++g_heard.sysCloses;
            g_heard.closeWasSent = InSendMessage() != FALSE;
            // Not passing the command on to DefWindowProcW is what keeps the window open after a
            // close request.
            return 0; // the program would ask to save here
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Starts the host once for the whole suite and gives each case a clean record and a list of
// windows to destroy. A case that creates a top-level window without Frame adds it to windows_
// itself.
class DisplayHost : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // If the host does not start, the flag stays false and SetUp skips the cases instead of
        // letting them fail.
        started_ = QvStartDisplayHost() != FALSE;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FrameProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = u"QvDisplayFrame";
        RegisterClassExW(&wc);
    }

    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under run-under-xvfb)";
        g_heard = Heard{};
    }

    void TearDown() override
    {
        // Destroying an owner also destroys the windows it owns, and some cases destroy their
        // window themselves, so each handle is checked before use.
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        // Lets the display take the windows away before the next case puts its own in the same
        // place.
        Settle();
    }

    // The window is created hidden, so a test can add child controls and a menu first and have
    // them all appear with Show. It is noted for TearDown.
    HWND Frame(int x, int y, int w, int h, LPCWSTR title = u"Display test")
    {
        HWND frame = CreateWindowExW(0, u"QvDisplayFrame", title, WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr,
                                     nullptr, nullptr, nullptr);
        windows_.push_back(frame);
        return frame;
    }

    // Shows, paints and activates the window and settles the display, since the input played next
    // goes to what the X server really shows. Returning the handle allows Show(Frame(...)).
    HWND Show(HWND window)
    {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        SetForegroundWindow(window);
        Settle();
        return window;
    }

    // The screen point of a child window's centre.
    static POINT Centre(HWND child)
    {
        // xdotool moves the pointer in coordinates of the whole screen, as GetWindowRect gives
        // them, so no conversion is needed.
        RECT r;
        GetWindowRect(child, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    static bool started_;
    std::vector<HWND> windows_;
};

bool DisplayHost::started_ = false;

TEST_F(DisplayHost, TheDisplayHostIsInstalledAndTakesTheScreenFromTheDisplay)
{
    EXPECT_STREQ(QvHostName(), "gtk");
    // the private X server's screen, as the layer now reports it.
    GdkRectangle g;
    // Monitor 0 alone is compared with the layer's screen size, which fits a server with a single
    // screen.
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &g);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), g.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), g.height);
}

TEST_F(DisplayHost, AClickOnAButtonOfADialogReachesItsOwnerAsClicked)
{
    HWND frame = Show(Frame(40, 40, 360, 240));
    HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, u"QvDisplayFrame", u"Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  120, 100, 240, 140, frame, nullptr, nullptr, nullptr);
    windows_.push_back(dialog);
    // For a child window the menu parameter carries the control's id; 101 comes back in the low
    // word of WM_COMMAND. The dialog is the parent and shares FrameProc with the frame, so the
    // command lands in g_heard.
    HWND button = CreateWindowExW(0, u"BUTTON", u"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 90, 28,
                                  dialog, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    Show(dialog);
    const POINT at = Centre(button);
    RunProgram({"xdotool", "mousemove", Number(at.x), Number(at.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([] { return !g_heard.commands.empty(); }));
    // Exactly one command: the press and the release together must give a single click notice.
    ASSERT_EQ(g_heard.commands.size(), 1u);
    EXPECT_EQ(g_heard.commands[0], std::make_pair(WORD{101}, WORD{BN_CLICKED}));
}

TEST_F(DisplayHost, AGripDraggedOnTheDesktopSizesItsWindowThroughTheLoop)
{
    HWND frame = Frame(60, 60, 300, 200);
    RECT client{};
    GetClientRect(frame, &client);
    // The grip is given the whole client area, and the alignment style places it in the bottom
    // right corner of that area at its standard size. The test therefore asks for its real
    // rectangle before aiming.
    HWND grip = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                                0, 0, client.right, client.bottom, frame, reinterpret_cast<HMENU>(8564), nullptr,
                                nullptr);
    Show(frame);
    g_heard.widthsOfTen = true;
    RECT g{};
    GetWindowRect(grip, &g);
    // Three pixels in from the corner, so the press falls inside the grip. The drag by 47 and 30
    // pixels would turn 300 by 200 into 347 by 230, and the window procedure cuts the width to
    // 340. The pauses leave time for the sizing loop to start and to see the movement before the
    // button is released.
    const int x = g.right - 3, y = g.bottom - 3;
    RunProgram({"xdotool", "mousemove", Number(x), Number(y), "mousedown", "1", "sleep", "0.3", "mousemove",
                Number(x + 47), Number(y + 30), "sleep", "0.3", "mouseup", "1"});
    EXPECT_TRUE(PumpUntil([] { return !g_heard.sizing.empty() && g_heard.sizing.back() == WM_EXITSIZEMOVE; }));
    // At least three, because a drag may give several WM_SIZING messages between the entering and
    // the leaving one.
    ASSERT_GE(g_heard.sizing.size(), 3u);
    EXPECT_EQ(g_heard.sizing.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(g_heard.sizing[1], static_cast<UINT>(WM_SIZING));
    RECT r{};
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.right - r.left, 340) << "347 wide, cut to tens in WM_SIZING";
    EXPECT_EQ(r.bottom - r.top, 230);
    // Keys go where the pointer is on a desktop without a window manager:
    // it goes back over the place the other cases' windows take.
    RunProgram({"xdotool", "mousemove", "200", "140"});
}

TEST_F(DisplayHost, TheDesktopsResizeRunsTheSizingLoopAndTheWindowKeepsWhatItWroteBack)
{
    HWND frame = Show(Frame(60, 60, 300, 200, u"Desktop resize"));
    g_heard.widthsOfTen = true;
    // Here the X client resizes the window itself, without pointer or button. In xdotool's chain
    // %1 stands for the first window that the search found.
    RunProgram({"xdotool", "search", "--name", "Desktop resize", "windowsize", "%1", "347", "230"});
    EXPECT_TRUE(PumpUntil([] { return !g_heard.sizing.empty() && g_heard.sizing.back() == WM_EXITSIZEMOVE; }));
    // One resize by the desktop is one step: entering, a single WM_SIZING, leaving. The dragged
    // grip may give more.
    ASSERT_EQ(g_heard.sizing.size(), 3u);
    EXPECT_EQ(g_heard.sizing[1], static_cast<UINT>(WM_SIZING));
    RECT r{};
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.right - r.left, 340) << "347 wide, cut to tens in WM_SIZING";
    EXPECT_EQ(r.bottom - r.top, 230);
    // The desktop's window follows the rectangle kept: asked again, it
    // answers that width.
    std::string shown;
    // The layer's rectangle is already right at this point, but the X server applies the corrected
    // size in its own time, so the question is repeated up to 20 times.
    for (int tries = 0; tries < 20 && shown.find("340x230") == std::string::npos; ++tries) {
        Settle();
        shown = RunProgram({"xdotool", "search", "--name", "Desktop resize", "getwindowgeometry", "%1"});
    }
    EXPECT_NE(shown.find("340x230"), std::string::npos) << shown;
}

TEST_F(DisplayHost, TypedTextArrivesInAnEditControl)
{
    HWND frame = Frame(60, 60, 360, 160);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 26,
                                frame, reinterpret_cast<HMENU>(102), nullptr, nullptr);
    Show(frame);
    // The focus is set explicitly, because the typed keys reach the program's window and the layer
    // then passes them to the control that has the focus.
    SetFocus(edit);
    Settle();
    RunProgram({"xdotool", "type", "--delay", "5", "Hello, World! 42"});
    WCHAR text[64] = {};
    // The characters arrive one by one, so the text is compared again on every turn until it is
    // complete. The check after the loop shows the text that did arrive if the wait ran out.
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowTextW(edit, text, 64);
        return std::u16string(text) == u"Hello, World! 42";
    }));
    EXPECT_EQ(std::u16string(text), u"Hello, World! 42");
}

TEST_F(DisplayHost, AMenuOfTheMenuBarOpensOnAClickAndReturnsTheChosenCommand)
{
    HWND frame = Frame(80, 80, 400, 260, u"Menu test");
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 201, u"&Open");
    AppendMenuW(file, MF_STRING, 202, u"&Save");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    SetMenu(frame, bar);
    Show(frame);
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &item));
    const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
    // The second item of the opened menu lies below the first; the click on
    // it comes while the menu's own loop runs.
    Child child = Start({"xdotool", "mousemove", Number(x), Number(y), "click", "1", "sleep", "0.4", "mousemove",
                         Number(item.left + 20), Number(item.bottom + 30), "click", "1"});
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(PumpUntil([] { return !g_heard.commands.empty(); }));
    int status = 0;
    // The command has come, so the last click has been played and the program is about to exit;
    // the blocking wait is short.
    waitpid(child.pid, &status, 0);
    close(child.out);
    ASSERT_EQ(g_heard.commands.size(), 1u);
    EXPECT_EQ(g_heard.commands[0].first, 202);
}

TEST_F(DisplayHost, ADeadKeyAndTheLetterAfterItTypeOneAccentedLetter)
{
    // A keyboard with dead accents (the US international layout).
    int status = -1;
    // This changes the layout of the whole X server, not just of this window. The plain US layout
    // is set again at the end, so later cases type on the keyboard they expect.
    RunProgram({"setxkbmap", "us", "-variant", "intl"}, nullptr, &status);
    if (status != 0) GTEST_SKIP() << "setxkbmap cannot set the layout";
    HWND frame = Frame(60, 60, 360, 160);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 26,
                                frame, reinterpret_cast<HMENU>(103), nullptr, nullptr);
    Show(frame);
    SetFocus(edit);
    Settle();
    RunProgram({"xdotool", "key", "--delay", "20", "dead_acute", "e", "dead_grave", "a"});
    WCHAR text[16] = {};
    // Four keys make two letters, so two characters are the sign that all have arrived. The result
    // of the wait is not used, as the comparison below reports any difference.
    PumpUntil([&] {
        GetWindowTextW(edit, text, 16);
        return std::u16string(text).size() >= 2;
    }, 3000);
    EXPECT_EQ(std::u16string(text), u"\u00e9\u00e0");
    RunProgram({"setxkbmap", "us"});
}

// Keys typed into a rich-edit control (a dead key and its letter among
// them) arrive as its text, and its selection copied comes out in another
// client.
TEST_F(DisplayHost, TextTypedInARichEditArrivesAndItsSelectionCopiesOut)
{
    int status = -1;
    RunProgram({"setxkbmap", "us", "-variant", "intl"}, nullptr, &status);
    if (status != 0) GTEST_SKIP() << "setxkbmap cannot set the layout";
    HWND frame = Frame(60, 60, 360, 200);
    HWND edit = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 10, 10,
                                300, 120, frame, reinterpret_cast<HMENU>(104), nullptr, nullptr);
    Show(frame);
    SetFocus(edit);
    Settle();
    RunProgram({"xdotool", "type", "--delay", "5", "Notes 1"});
    RunProgram({"xdotool", "key", "--delay", "20", "dead_acute", "e", "Return", "x"});
    auto text = [&] {
        WCHAR buffer[64] = {};
        GetWindowTextW(edit, buffer, 64);
        return std::u16string(buffer);
    };
    // Ten characters are expected: seven of "Notes 1", the accented letter, one carriage return
    // for the paragraph break and the x.
    PumpUntil([&] { return text().size() >= 10; }, 3000);
    EXPECT_EQ(text(), u"Notes 1\u00e9\rx");
    RunProgram({"setxkbmap", "us"});
    // Positions 0 to 7 cover "Notes 1" and leave out the accented letter, so the copied text shows
    // that the selection, not the whole content, is taken.
    SendMessageW(edit, EM_SETSEL, 0, 7);
    RunProgram({"xdotool", "key", "ctrl+c"});
    std::string copied;
    // The copy key may still be on its way when xclip first asks, so xclip is run again until it
    // gives the new text.
    PumpUntil([&] {
        copied = RunProgram({"xclip", "-o", "-selection", "clipboard"});
        return copied == "Notes 1";
    }, 3000);
    EXPECT_EQ(copied, "Notes 1");
}

TEST_F(DisplayHost, TheScreenShowsWhatTheLayerPaints)
{
    HWND frame = Frame(30, 50, 320, 200, u"Picture");
    CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 26, frame,
                    reinterpret_cast<HMENU>(1), nullptr, nullptr);
    CreateWindowExW(0, u"STATIC", u"What the layer paints", WS_CHILD | WS_VISIBLE, 20, 60, 220, 20, frame,
                    reinterpret_cast<HMENU>(2), nullptr, nullptr);
    Show(frame);
    Settle();
    const std::string screen = qvtest::ConfigFolder() + "/screen.png";
    const std::string own = qvtest::ConfigFolder() + "/own.png";
    // The layer's own picture of the window is the reference for the screenshot. The path is
    // widened byte by byte, which is right for ASCII paths only.
    ASSERT_TRUE(QvSaveWindowPicture(frame, std::u16string(own.begin(), own.end()).c_str()));
    HBITMAP picture = QvLoadBitmapFile(std::u16string(own.begin(), own.end()).c_str());
    ASSERT_NE(picture, nullptr);
    BITMAP p{};
    GetObjectW(picture, sizeof p, &p);
    RECT r;
    GetWindowRect(frame, &r);
    // The picture must cover the whole window, frame included, since its pixel (0, 0) is compared
    // with the screen at the window's top left corner.
    ASSERT_EQ(p.bmWidth, r.right - r.left);
    HDC dp = CreateCompatibleDC(nullptr);
    HGDIOBJ op = SelectObject(dp, picture);
    // The server maps and draws the window in its own time: a busy machine
    // may need a second screenshot before the window is on it.
    std::vector<std::string> differences;
    const auto screenMatches = [&] {
        Settle();
        // Emptied for each attempt, so that only the differences of the last screenshot are
        // reported, at most three of them.
        differences.clear();
        int status = -1;
        // The png24: prefix makes ImageMagick write plain 24-bit colour instead of choosing a
        // palette for a picture with few colours.
        RunProgram({"import", "-window", "root", "png24:" + screen}, nullptr, &status);
        if (status != 0) {
            differences.push_back("import failed");
            return false;
        }
        HBITMAP shot = QvLoadBitmapFile(std::u16string(screen.begin(), screen.end()).c_str());
        if (!shot) {
            differences.push_back("no screenshot");
            return false;
        }
        HDC ds = CreateCompatibleDC(nullptr);
        HGDIOBJ os = SelectObject(ds, shot);
        for (int y = 0; y < p.bmHeight && differences.size() < 3; ++y)
            for (int x = 0; x < p.bmWidth && differences.size() < 3; ++x)
                if (GetPixel(ds, r.left + x, r.top + y) != GetPixel(dp, x, y))
                    differences.push_back("pixel " + std::to_string(x) + "," + std::to_string(y) + " differs");
        // A bitmap has to be taken out of its device context before it can be deleted. This runs
        // on every attempt, so a leftover would add up.
        SelectObject(ds, os);
        DeleteDC(ds);
        DeleteObject(shot);
        return differences.empty();
    };
    EXPECT_TRUE(PumpUntil(screenMatches, 10000));
    for (const std::string& difference : differences) ADD_FAILURE() << difference;
    SelectObject(dp, op);
    DeleteDC(dp);
    DeleteObject(picture);
}

// A splash screen shown before the main window stays over it.
TEST_F(DisplayHost, ATopmostPopupStaysOverAWindowShownAfterIt)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = u"QvDisplayTopmost";
    RegisterClassW(&wc);
    HWND popup = CreateWindowExW(WS_EX_TOPMOST, u"QvDisplayTopmost", u"", WS_POPUP, 120, 120, 100, 60, nullptr,
                                 nullptr, nullptr, nullptr);
    windows_.push_back(popup);
    ShowWindow(popup, SW_SHOWNA);
    UpdateWindow(popup);
    Settle();
    // The later frame spans 40 to 400 across and 40 to 280 down and so covers the popup's place
    // completely; only the topmost style can keep the popup visible.
    Show(Frame(40, 40, 360, 240, u"Shown later"));
    const std::string screen = qvtest::ConfigFolder() + "/topmost.png";
    COLORREF seen = CLR_INVALID;
    const auto popupOnTop = [&] {
        Settle();
        int status = -1;
        RunProgram({"import", "-window", "root", "png24:" + screen}, nullptr, &status);
        HBITMAP shot = status == 0 ? QvLoadBitmapFile(std::u16string(screen.begin(), screen.end()).c_str()) : nullptr;
        if (!shot) return false;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        // The popup spans 120 to 220 across and 120 to 180 down, so (170, 150) is its centre. Red
        // there means the popup is on top; the frame would show its own colours.
        seen = GetPixel(dc, 170, 150);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        return seen == RGB(255, 0, 0);
    };
    EXPECT_TRUE(PumpUntil(popupOnTop, 10000)) << std::hex << seen;
}

TEST_F(DisplayHost, TextCopiedInTheProgramIsPastedInAnotherClientAndTheReverse)
{
    HWND frame = Show(Frame(50, 50, 200, 120));
    const std::u16string text = u"Mean\t4.5\r\nStd. deviation\t\u00b11.25";
    ASSERT_TRUE(OpenClipboard(frame));
    EmptyClipboard();
    // The size counts the closing zero, at two bytes a character. After SetClipboardData the block
    // belongs to the clipboard and must not be freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    // The desktop gets UTF-8 with plain line feeds in place of CR LF. The literal is split after
    // \xb1 because the digit that follows would otherwise be read as part of the hexadecimal
    // escape.
    EXPECT_EQ(RunProgram({"xclip", "-o", "-selection", "clipboard"}), "Mean\t4.5\nStd. deviation\t\xc2\xb1" "1.25");

    // Another client takes the clipboard; the program reads its text.
    const std::string theirs = "from another\nclient \xc3\xa9";
    // With -quiet xclip stays in the foreground, so this pid is the clipboard's owner and can be
    // ended below. It has to stay alive while the text is read, because an X selection is served
    // by its owner on request.
    Child owner = Start({"xclip", "-quiet", "-i", "-selection", "clipboard"}, &theirs);
    ASSERT_GT(owner.pid, 0);
    std::u16string got;
    // Until xclip has taken the selection, the clipboard still gives this program's own text, so
    // the loop waits for the expected one. The line feed comes back as CR LF.
    PumpUntil([&] {
        if (!OpenClipboard(frame)) return false;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            got = static_cast<const char16_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return got == u"from another\r\nclient \u00e9";
    });
    EXPECT_EQ(got, u"from another\r\nclient \u00e9");
    kill(owner.pid, SIGTERM);
    waitpid(owner.pid, nullptr, 0);
    close(owner.out);
}

TEST_F(DisplayHost, TheProgramsHtmlIsOfferedAsHtmlWithoutTheFragmentMarkers)
{
    HWND frame = Show(Frame(50, 50, 200, 120));
    // An "HTML Format" record: its header's offsets count bytes from the start.
    const std::string html = "<html><body><!--StartFragment--><b>Mean</b> 4.5<!--EndFragment--></body></html>";
    // The offsets follow from the lengths. The header is 105 bytes, so the HTML starts there; 12
    // bytes of tags and a 20-byte marker put the fragment at 137, its 15 bytes end at 152, and the
    // 18-byte marker with 14 bytes of closing tags ends the record at 184. Any change to the texts
    // means counting again.
    const std::string header = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000184\r\n"
                               "StartFragment:0000000137\r\nEndFragment:0000000152\r\n";
    ASSERT_EQ(header.size(), 105u);
    const std::string record = header + html;
    ASSERT_EQ(record.size(), 184u);
    ASSERT_TRUE(OpenClipboard(frame));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, record.size() + 1);
    std::memcpy(GlobalLock(block), record.c_str(), record.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(RegisterClipboardFormatW(u"HTML Format"), block);
    // A plain text is put beside the HTML, so one clipboard content must serve two targets, each
    // with its own data.
    const std::u16string text = u"Mean 4.5";
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(textBlock), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(textBlock);
    SetClipboardData(CF_UNICODETEXT, textBlock);
    CloseClipboard();
    EXPECT_EQ(RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "text/html"}),
              "<html><body><b>Mean</b> 4.5</body></html>");
    EXPECT_EQ(RunProgram({"xclip", "-o", "-selection", "clipboard"}), "Mean 4.5");
}

TEST_F(DisplayHost, TheDesktopsCloseRequestIsPostedAndTheWindowStays)
{
    HWND frame = Show(Frame(70, 70, 300, 200));
    // What a window manager sends for the title bar's close button.
    GdkDisplay* display = gdk_display_get_default();
    Display* x = gdk_x11_display_get_xdisplay(display);
    GList* tops = gtk_window_list_toplevels();
    Window target = 0;
    RECT r;
    GetWindowRect(frame, &r);
    for (GList* l = tops; l; l = l->next) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(l->data));
        // A toplevel that GTK has not realised yet has no GDK window, and a hidden one cannot be
        // the frame.
        if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        gint gx, gy;
        gdk_window_get_origin(gdk, &gx, &gy);
        // GTK's list does not say which toplevel belongs to which HWND, so the window is
        // recognised by its position on the screen.
        if (gx == r.left && gy == r.top) target = gdk_x11_window_get_xid(gdk);
    }
    g_list_free(tops);
    ASSERT_NE(target, 0u);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which is this
    // process. The flush is needed because Xlib would otherwise keep the request in its buffer.
    XSendEvent(x, target, False, NoEventMask, &event);
    XFlush(x);
    EXPECT_TRUE(PumpUntil([] { return g_heard.sysCloses > 0; }));
    EXPECT_EQ(g_heard.sysCloses, 1);
    // The close command must be posted, not sent: a program may then open its question about
    // saving from its own message loop instead of inside the display's event handler.
    EXPECT_FALSE(g_heard.closeWasSent);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(IsWindowVisible(frame));
}

// An MDI child has to pass its messages to DefMDIChildProcW; DefWindowProcW would not do the
// child's part in activating and maximising.
LRESULT CALLBACK DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// The screen point in the middle of the part of a window's caption that
// the hit test names (the first run of it along the caption's middle row).
POINT PartOfCaption(HWND window, LRESULT part)
{
    RECT r;
    GetWindowRect(window, &r);
    const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    int first = -1, last = -1;
    for (int x = r.left; x < r.right; ++x) {
        if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) != part) {
            // The first run has ended, so a later stretch with the same answer is not mixed in.
            if (first >= 0) break;
            continue;
        }
        if (first < 0) first = x;
        last = x;
    }
    return POINT{(first + last) / 2, first < 0 ? -1 : y};
}

TEST_F(DisplayHost, TheCaptionsButtonsActWhenClickedAndAGreyedOneDoesNothing)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DocumentProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"QvDisplayDocument";
    RegisterClassExW(&wc);
    HWND frame = Frame(40, 40, 460, 320, u"Caption buttons");
    CLIENTCREATESTRUCT ccs{nullptr, 3000};
    RECT area;
    GetClientRect(frame, &area);
    HWND client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, area.right,
                                  area.bottom, frame, nullptr, nullptr, &ccs);
    MDICREATESTRUCTW mcs{u"QvDisplayDocument", u"Data", nullptr, 20, 20, 240, 150, 0, 0};
    HWND document = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    ASSERT_NE(document, nullptr);
    Show(frame);
    // A box that minimises only: its maximise box is greyed.
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, u"QvDisplayFrame", u"Minimises only",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 560, 80, 260, 120, frame, nullptr,
                               nullptr, nullptr);
    windows_.push_back(box);
    Show(box);
    const POINT greyed = PartOfCaption(box, HTMAXBUTTON);
    ASSERT_GE(greyed.y, 0);
    RunProgram({"xdotool", "mousemove", Number(greyed.x), Number(greyed.y), "click", "1"});
    // The condition never holds, so this simply handles messages for 300 ms: time enough for a
    // wrong reaction to the greyed button to show itself.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(IsZoomed(box));
    EXPECT_EQ(g_heard.sysCloses, 0);
    const POINT close = PartOfCaption(box, HTCLOSE);
    RunProgram({"xdotool", "mousemove", Number(close.x), Number(close.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([] { return g_heard.sysCloses > 0; }));
    // The document window's own close button closes it, not the frame.
    SetForegroundWindow(frame);
    Settle();
    const POINT closeDocument = PartOfCaption(document, HTCLOSE);
    ASSERT_GE(closeDocument.y, 0);
    RunProgram({"xdotool", "mousemove", Number(closeDocument.x), Number(closeDocument.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([document] { return !IsWindow(document); }));
    // Still the one close command from the box: closing the document must not reach the frame as a
    // close command.
    EXPECT_EQ(g_heard.sysCloses, 1);
    EXPECT_TRUE(IsWindow(frame));
}

// The user presses a key in the desktop's dialog of that title, again while
// the dialog is still there (a busy machine may show it before it takes
// keys).
std::vector<std::string> KeepPressing(const std::string& key, const std::string& title = "Choose data")
{
    // The first search waits until the dialog appears, so the script can be started before the
    // dialog is opened. The loop then focuses it and presses the key every half second until no
    // window has that title. The key is not quoted, so "Return Return" plays two presses; the
    // title stands in single quotes and must not contain one.
    const std::string script = "xdotool search --sync --name '" + title + "' >/dev/null; "
                               "while xdotool search --name '" + title + "' >/dev/null; do "
                               "xdotool search --name '" + title + "' windowfocus --sync key " + key + "; sleep 0.5; done";
    return {"sh", "-c", script};
}

TEST_F(DisplayHost, TheDesktopsOpenDialogAnswersThePathAndFilterAndCancellingChangesNothing)
{
    HWND frame = Show(Frame(20, 20, 300, 200));
    const std::string folder = qvtest::ConfigFolder();
    std::ofstream(folder + "/picked.csv") << "x\n";
    const std::u16string folderWide(folder.begin(), folder.end());
    WCHAR file[261] = u"picked.csv";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame;
    // The filter list is pairs of description and pattern, each ended by a zero, with one more
    // zero at the end, which the literal supplies. The index counts pairs from 1, so 2 is the text
    // files.
    ofn.lpstrFilter = u"Quorvel file (*.qv1)\0*.qv1\0Text file (*.prn;*.csv;*.txt)\0*.prn;*.csv;*.txt\0";
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = folderWide.c_str();
    ofn.lpstrTitle = u"Choose data";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;

    // The user presses Esc in the desktop's dialog.
    Child cancel = Start(KeepPressing("Escape"));
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // Zero after a FALSE answer tells a cancelled dialog from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(file), u"picked.csv");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    waitpid(cancel.pid, nullptr, 0);
    close(cancel.out);

    // The user takes the proposed file, which the dialog shows chosen in
    // the start folder, with Enter.
    const std::string path = folder + "/picked.csv";
    Child choose = Start(KeepPressing("Return"));
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), std::u16string(path.begin(), path.end()));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // The file name "picked.csv" has 10 characters, so its offset is the length of the path less
    // 10.
    EXPECT_EQ(ofn.nFileOffset, path.size() - 10);
    waitpid(choose.pid, nullptr, 0);
    close(choose.out);
}

// Ctrl+O opens the desktop's dialog, and the Ctrl key is let go while the
// dialog has the keyboard. Back in the program, the next key tells the layer
// that Ctrl is up, so Alt opens the menus again.
TEST_F(DisplayHost, AModifierLetGoInADesktopDialogIsUpForTheNextKey)
{
    HWND frame = Show(Frame(20, 20, 300, 200, u"Modifier test"));
    SetFocus(frame);
    Settle();
    // The key is pressed but not released: the X server keeps it down after xdotool has exited.
    RunProgram({"xdotool", "search", "--name", "Modifier test", "windowfocus", "--sync", "keydown", "ctrl"});
    ASSERT_TRUE(PumpUntil([] { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }));
    WCHAR file[261] = u"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = frame;
    ofn.lpstrFilter = u"Quorvel file (*.qv1)\0*.qv1\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrTitle = u"Choose data";
    ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
    // Ctrl is released once the dialog has the focus, so the program's own window does not see the
    // release. The third element of KeepPressing's vector is its shell script, which then closes
    // the dialog with a plain Escape.
    const std::string script = "xdotool search --sync --name 'Choose data' windowfocus --sync keyup ctrl; "
                               "sleep 0.3; " + KeepPressing("Escape")[2];
    Child cancel = Start({"sh", "-c", script});
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    waitpid(cancel.pid, nullptr, 0);
    close(cancel.out);
    Settle();
    SetFocus(frame);
    // This ordinary key carries the server's modifier state, in which Ctrl is up; from that the
    // layer has to correct its own.
    RunProgram({"xdotool", "search", "--name", "Modifier test", "windowfocus", "--sync", "key", "x"});
    EXPECT_TRUE(PumpUntil([] { return (GetKeyState(VK_CONTROL) & 0x8000) == 0; }))
        << "Ctrl is still held down by the layer";
}

// A packed 24-bit DIB of 3 by 2 pixels, bottom row first.
std::string SmallDib(const COLORREF (&top)[3], const COLORREF (&bottom)[3])
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    std::string dib(reinterpret_cast<const char*>(&h), sizeof h);
    // A positive height means that the bottom row is stored first.
    for (const COLORREF* row : {bottom, top}) {
        for (int x = 0; x < 3; ++x) {
            dib += static_cast<char>(GetBValue(row[x]));
            dib += static_cast<char>(GetGValue(row[x]));
            dib += static_cast<char>(GetRValue(row[x]));
        }
        // Three pixels take 9 bytes and rows are filled up to a multiple of four, so 3 zero bytes
        // make 12. With the 40-byte header the whole block is 64 bytes.
        dib += std::string(3, '\0'); // rows fill whole words
    }
    return dib;
}

TEST_F(DisplayHost, AnImageCopiedInTheProgramIsPastedAsPngInAnotherClientAndTheReverse)
{
    HWND frame = Show(Frame(50, 50, 200, 120));
    const COLORREF top[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    const COLORREF bottom[3] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(18, 52, 86)};
    const std::string dib = SmallDib(top, bottom);
    ASSERT_TRUE(OpenClipboard(frame));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
    // A private format beside the picture, used to check that announcing the content to the
    // desktop does not make the layer drop what only this program understands.
    const UINT own = RegisterClipboardFormatW(u"Quorvel cells");
    HGLOBAL cells = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(cells), "A1:", 4);
    GlobalUnlock(cells);
    SetClipboardData(own, cells);
    CloseClipboard();
    // The desktop hears of the new owner; the program's own formats stay.
    Settle();
    ASSERT_TRUE(OpenClipboard(frame));
    EXPECT_TRUE(IsClipboardFormatAvailable(own));
    CloseClipboard();
    const std::string png = RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_GT(png.size(), 8u);
    // The PNG signature has these three letters in its second to fourth bytes.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr));
    gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this picture, so it is released only after the picture has been compared and
    // saved to the file below.
    GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(picture), 3);
    ASSERT_EQ(gdk_pixbuf_get_height(picture), 2);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Rows in a pixbuf may be padded and pixels may carry an alpha byte, so the address is
            // worked out from the row stride and the channel count.
            const guchar* p = pixels + y * stride + x * channels;
            EXPECT_EQ(RGB(p[0], p[1], p[2]), (y == 0 ? top : bottom)[x]) << x << "," << y;
        }

    // Another client offers a PNG (the same picture, written by GTK); the
    // program reads it as a DIB.
    const std::string file = qvtest::ConfigFolder() + "/offered.png";
    ASSERT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
    g_object_unref(loader);
    Child owner = Start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "image/png", file});
    ASSERT_GT(owner.pid, 0);
    std::string got;
    PumpUntil([&] {
        if (!OpenClipboard(frame)) return false;
        if (HANDLE data = GetClipboardData(CF_DIB)) {
            got.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return !got.empty();
    });
    ASSERT_GE(got.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER h{};
    std::memcpy(&h, got.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2); // bottom-up: the rows compare as written
    EXPECT_EQ(h.biBitCount, 24);
    // Only the pixel rows are compared, each taken from behind its own header. The padding bytes
    // are part of the comparison and have to be zero as well.
    EXPECT_EQ(got.substr(h.biSize), dib.substr(sizeof h));
    kill(owner.pid, SIGTERM);
    waitpid(owner.pid, nullptr, 0);
    close(owner.out);
}

// A format registered by name goes to the desktop as a target of that
// name, its bytes as they are; bytes another client offers under the name
// come back as the format.
TEST_F(DisplayHost, AFormatRegisteredByNameIsOfferedUnderItsNameAndTakenFromAnotherClient)
{
    HWND frame = Show(Frame(50, 50, 200, 120));
    const UINT format = RegisterClipboardFormatW(u"Quorvel Test Records");
    // The length is given because the record contains zero bytes, at which a plain string literal
    // would stop. The bytes show that nothing is converted as text or cut at a zero.
    const std::string bytes("\x01\x00\xFFrecord\x00\x7F", 11);
    ASSERT_TRUE(OpenClipboard(frame));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
    Settle();
    const std::string targets = RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(targets.find("Quorvel Test Records\n"), std::string::npos) << targets;
    EXPECT_EQ(RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "Quorvel Test Records"}), bytes);

    const std::string file = qvtest::ConfigFolder() + "/offered.records";
    // 19 letters and spaces and two bytes, the first of them a zero, make 21.
    const std::string theirs("from another client\x00\x02", 21);
    qvtest::WriteFile(file, theirs);
    Child owner = Start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "Quorvel Test Records", file});
    ASSERT_GT(owner.pid, 0);
    std::string got;
    PumpUntil([&] {
        if (!OpenClipboard(frame)) return false;
        if (HANDLE data = GetClipboardData(format)) {
            got.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        // Until the other client owns the clipboard, it holds our own.
        return got == theirs;
    });
    EXPECT_EQ(got, theirs);
    kill(owner.pid, SIGTERM);
    waitpid(owner.pid, nullptr, 0);
    close(owner.out);
}

TEST_F(DisplayHost, AChangeOfTheMonitorsRefreshesTheScreensMetricsAndTellsTheWindows)
{
    Show(Frame(40, 40, 200, 120));
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The layer holds an older picture of the screen than the display.
    QvHostSetScreen(640, 480, 96);
    Settle();
    // Setting the size may itself tell the windows, so the count starts again only after that has
    // been handled.
    g_heard.displayChanges = 0;
    // What GDK says when a monitor is added, removed or resized (the
    // virtual display cannot change its own).
    g_signal_emit_by_name(gdk_display_get_default_screen(gdk_display_get_default()), "monitors-changed");
    // Read straight after the signal, without pumping: the metrics have to be refreshed inside the
    // signal's handler. The windows' message may come later and is waited for.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
    EXPECT_TRUE(PumpUntil([] { return g_heard.displayChanges > 0; }));
    // Nothing changed the second time: nobody is told.
    g_heard.displayChanges = 0;
    g_signal_emit_by_name(gdk_display_get_default_screen(gdk_display_get_default()), "monitors-changed");
    Settle();
    EXPECT_EQ(g_heard.displayChanges, 0);
}

TEST_F(DisplayHost, TheProgramsOwnCursorShowsItsOwnPicture)
{
    // A 16 by 16 red cursor with its hot spot at (3, 4).
    std::vector<uint32_t> red(16 * 16, 0x00FF0000u);
    // In a one-bit mask a row of 16 pixels takes 2 bytes, and a clear bit means that the colour
    // picture is drawn there. The colour pixels have a zero alpha byte, so it is the mask that
    // makes the cursor opaque.
    std::vector<BYTE> clear(16 * 2, 0);
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = 3;
    info.yHotspot = 4;
    info.hbmMask = CreateBitmap(16, 16, 1, 1, clear.data());
    info.hbmColor = CreateBitmap(16, 16, 1, 32, red.data());
    HCURSOR cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals are deleted by their maker.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    ASSERT_NE(cursor, nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FrameProc;
    wc.hCursor = cursor;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"QvDisplayCursorFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvDisplayCursorFrame", u"Cursor", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(frame);
    Show(frame);
    RECT client;
    GetClientRect(frame, &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(frame, &middle);
    RunProgram({"xdotool", "mousemove", Number(middle.x), Number(middle.y)});
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XFixesCursorImage* image = nullptr;
    PumpUntil([&] {
        Settle();
        // The server returns a new image on each call, so the previous one is released before the
        // next is fetched.
        if (image) XFree(image);
        image = XFixesGetCursorImage(x);
        // Until the pointer's arrival is handled the server shows the
        // desktop's cursor, which may be 16 by 16 too.
        return image && image->width == 16 && image->height == 16 && image->xhot == 3 && image->yhot == 4;
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->xhot, 3);
    EXPECT_EQ(image->yhot, 4);
    if (image->width == 16 && image->height == 16) {
        // Row 8, column 8 is index 8 * 16 + 8 = 136, the middle of the picture. The pixels are
        // stored as unsigned long, so the value is cut to 32 bits; the expected one is red with
        // full alpha.
        EXPECT_EQ(image->pixels[8 * 16 + 8] & 0xFFFFFFFFu, 0xFFFF0000u);
    }
    XFree(image);
    // The window goes before the cursor, because its class still uses it. TearDown then finds the
    // handle no longer valid and passes over it.
    DestroyWindow(frame);
    DestroyCursor(cursor);
}

TEST_F(DisplayHost, TheDesktopsColourAndFolderChoosersAnswerWhatTheUserTakes)
{
    HWND frame = Show(Frame(20, 20, 300, 200));
    // The dialog shows the custom colours, the first with the focus: Enter
    // selects it and Enter again takes it.
    COLORREF custom[16] = {RGB(200, 100, 50)};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = frame;
    // The starting colour differs from the custom one, so the result shows that the user's choice
    // was taken and not just handed back.
    cc.rgbResult = RGB(12, 34, 56);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    Child colour = Start(KeepPressing("Return Return", "Colour"));
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    // The player, which keeps pressing while the dialog is there, has done.
    kill(colour.pid, SIGTERM);
    waitpid(colour.pid, nullptr, 0);
    close(colour.out);

    // The folder chooser starts where the program asks; Enter takes it.
    const std::string folder = qvtest::ConfigFolder();
    const std::u16string start(folder.begin(), folder.end());
    BROWSEINFOW info{};
    info.hwndOwner = frame;
    info.lpszTitle = u"Pick a folder";
    info.lpfn = [](HWND browser, UINT message, LPARAM, LPARAM data) {
        // TRUE says that the data is a path as text and not an item list. It is the pointer given
        // in lParam, so the string has to live until the dialog has closed.
        if (message == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
        return 0;
    };
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    Child browse = Start(KeepPressing("Return", "Pick a folder"));
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), start);
    // The returned item list belongs to the caller and was allocated by the shell's task
    // allocator.
    CoTaskMemFree(list);
    kill(browse.pid, SIGTERM);
    waitpid(browse.pid, nullptr, 0);
    close(browse.out);
}

} // namespace

namespace {

// Tells whether a notice code is among those recorded, wherever it stands. The function has the
// same name as the record type, and from here on the plain name means the function; the type would
// have to be written "struct Heard".
bool Heard(const std::vector<UINT>& codes, UINT code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST_F(DisplayHost, ClicksOnATabAndATrackbarGiveTheirNotices)
{
    HWND frame = Show(Frame(40, 40, 400, 300, u"Common controls"));
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 150, frame,
                                reinterpret_cast<HMENU>(7306), nullptr, nullptr);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    for (const char16_t* t : {u"General", u"Entries", u"Box"}) {
        item.pszText = const_cast<LPWSTR>(t);
        // An index past the end appends, so the tabs keep the order of the list and "Box" gets
        // index 2.
        SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    HWND track = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 10, 180, 200, 30, frame,
                                 reinterpret_cast<HMENU>(2), nullptr, nullptr);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELONG(1, 100));
    SendMessageW(track, TBM_SETPOS, TRUE, 10);
    UpdateWindow(frame);
    Settle();

    RECT tab{};
    SendMessageW(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
    POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(tabs, &at);
    RunProgram({"xdotool", "mousemove", Number(at.x), Number(at.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([] { return Heard(g_heard.notices, TCN_SELCHANGE); }));
    EXPECT_TRUE(Heard(g_heard.notices, TCN_SELCHANGING));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);

    RECT channel{};
    SendMessageW(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Near the right end of the channel, well beyond the slider at position 10 of 1 to 100, so the
    // click asks for a page forward and does not grab the slider.
    at = POINT{channel.right - 3, (channel.top + channel.bottom) / 2};
    ClientToScreen(track, &at);
    RunProgram({"xdotool", "mousemove", Number(at.x), Number(at.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([] { return !g_heard.scrolls.empty() && g_heard.scrolls.back() == TB_ENDTRACK; }));
    ASSERT_FALSE(g_heard.scrolls.empty());
    EXPECT_EQ(g_heard.scrolls.front(), TB_PAGEDOWN);
    // One page is 20 here: the slider goes from 10 to 30. Pressing gives the page notice and
    // releasing gives the end of tracking, which is why the test waits for the latter.
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 30);
}

// Whether the X server shows a window of that title.
bool XShows(const std::string& title)
{
    int status = -1;
    RunProgram({"xdotool", "search", "--onlyvisible", "--name", title}, nullptr, &status);
    // xdotool's search exits with a failure code when nothing matches. A search that never ended
    // leaves the status at -1, which does not count as a normal exit, so that gives false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DisplayHost, PointingAtAToolShowsItsTooltipUntilThePointerLeaves)
{
    HWND frame = Show(Frame(40, 40, 300, 200, u"Tooltip owner"));
    // Without SS_NOTIFY a static control lets the mouse through to its parent, and the tooltip
    // would not see the pointer over it.
    HWND tool = CreateWindowExW(0, u"Static", u"tool", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 20, 20, 120, 40, frame,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame, nullptr, nullptr, nullptr);
    windows_.push_back(tip);
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // The tool is named by its window handle, and the tooltip watches that window's mouse messages
    // by itself, so the test relays none.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = frame;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<LPWSTR>(u"Save the document");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    Settle();
    ASSERT_FALSE(XShows("Save the document"));

    const POINT at = Centre(tool);
    // The second small movement makes sure that there is a mouse move over the tool after the
    // pointer has entered it.
    RunProgram({"xdotool", "mousemove", Number(at.x), Number(at.y), "sleep", "0.1", "mousemove", Number(at.x + 2),
                Number(at.y + 1)});
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 3000));
    Settle();
    // The layer's visible flag alone would not prove much, so the X server is asked as well; it
    // knows the tooltip by its text as the window's name.
    EXPECT_TRUE(XShows("Save the document"));

    RunProgram({"xdotool", "mousemove", "1000", "740"});
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip); }, 3000));
    Settle();
    EXPECT_FALSE(XShows("Save the document"));
}

} // namespace

namespace {

TEST_F(DisplayHost, ClicksOnAListRowAHeadingAndATreesExpanderAndASlowClickEditingALabel)
{
    HWND frame = Show(Frame(40, 40, 520, 320, u"Lists and trees"));
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 240, 200, frame,
                                reinterpret_cast<HMENU>(8551), nullptr, nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(c == 0 ? u"Name" : u"Value");
        column.cx = 100;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    for (int r = 0; r < 3; ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<LPWSTR>(r == 0 ? u"age" : r == 1 ? u"weight" : u"height");
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                TVS_LINESATROOT | TVS_EDITLABELS, 270, 10, 230, 200, frame, reinterpret_cast<HMENU>(1),
                                nullptr, nullptr);
    auto insert = [tree](HTREEITEM parent, const char16_t* text) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<LPWSTR>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM data = insert(TVI_ROOT, u"Data");
    insert(data, u"Descriptive statistics");
    HTREEITEM results = insert(TVI_ROOT, u"Results");
    UpdateWindow(frame);
    Settle();
    auto heard = [](UINT code) { return Heard(g_heard.notices, code); };
    auto click = [](HWND w, int x, int y) {
        POINT at{x, y};
        ClientToScreen(w, &at);
        RunProgram({"xdotool", "mousemove", Number(at.x), Number(at.y), "click", "1"});
    };

    RECT row{};
    // The message takes its input in the rectangle: top holds the column, here the second, and
    // left holds the code for the part wanted. Both are overwritten by the answer.
    row.top = 1;
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // x = 150 lies in the second column, which spans 100 to 200. The click selects the row only
    // because full-row selection was switched on.
    click(list, 150, (row.top + row.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return heard(static_cast<UINT>(NM_CLICK)); }));
    EXPECT_TRUE(heard(LVN_ITEMCHANGED));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);

    // The headings are a child window of the list. The click goes to that child, but the frame is
    // to hear of it from the list, as LVN_COLUMNCLICK.
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT heading{};
    SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&heading));
    click(header, (heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return heard(LVN_COLUMNCLICK); }));

    RECT label{};
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it then
    // fills. TRUE asks for the label alone, without the lines and the button before it.
    std::memcpy(&label, &data, sizeof data);
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    const int indent = static_cast<int>(SendMessageW(tree, TVM_GETINDENT, 0, 0));
    // The expander button sits in the indent directly left of the label, so half an indent before
    // the label hits its middle.
    click(tree, label.left - indent / 2, (label.top + label.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return heard(TVN_ITEMEXPANDEDW); }));
    EXPECT_TRUE(heard(TVN_ITEMEXPANDINGW));

    std::memcpy(&label, &results, sizeof results);
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    const int x = (label.left + label.right) / 2, y = (label.top + label.bottom) / 2;
    click(tree, x, y);
    EXPECT_TRUE(PumpUntil([&] {
        return SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == reinterpret_cast<LRESULT>(results);
    }));
    // The two clicks must not count as a double click, which would not start an edit. The first
    // selects the item; the second, on an item already selected, opens the label for editing after
    // a delay, hence the long wait below.
    PumpUntil([] { return false; }, static_cast<int>(GetDoubleClickTime()) + 300);
    click(tree, x, y);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0) != 0; }, 4000));
    EXPECT_TRUE(heard(TVN_BEGINLABELEDITW));
    Settle();
    // The edit starts with the old label selected, so the typed word replaces "Results" instead of
    // being added to it.
    RunProgram({"xdotool", "type", "--delay", "20", "Tables"});
    RunProgram({"xdotool", "key", "Return"});
    EXPECT_TRUE(PumpUntil([&] { return heard(TVN_ENDLABELEDITW); }));
    EXPECT_EQ(g_heard.labelEdit, u"Tables");
    WCHAR text[32] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = results;
    item.pszText = text;
    item.cchTextMax = 32;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The tree has kept the new text because FrameProc answered the end of the edit with TRUE.
    EXPECT_EQ(std::u16string(text), u"Tables");
}

} // namespace
