// The document's windows: where new results and graph windows go, how a
// stored placement is fitted into the client area, the frame's caption,
// the close broadcast that spares the navigator, the clean-up of a
// window's children and the clipboard's text left at program end.
#include "app/base/dialog_keyboard.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/worksheet/document_hooks.h"
#include "common/english_bundle.h"
#include "common/utf8.h"
#include "doubles/seam_doubles.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/user.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A child that answers its kind (kept in its user data) and counts the
// closes it heard.
int g_closes = 0;
// Answering WM_CLOSE with 0 keeps it from DefWindowProcW, which would destroy the window. The
// children thus outlive a close broadcast, and a test can send a second one to the same windows
// and add up the counts. The kind message is answered from user data, so a window reports 0 until
// Child has stored its kind.
LRESULT CALLBACK KindChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWindowKindMessage) return GetWindowLongPtrW(window, GWLP_USERDATA);
    if (message == WM_CLOSE) {
        ++g_closes;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Builds a hidden frame with a visible 600 by 400 client in it, and hands the client to the code
// under test through its setter. That setting and the navigator's live outside the fixture, so
// both are set afresh before each test and cleared after it.
class DocumentWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs once per test, but the class stays registered for the whole process. From the
        // second test on the registration fails because the name is taken, and the first one keeps
        // serving, so the result is not looked at.
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = KindChildProc;
        wc.lpszClassName = u"QvTestKindChild";
        RegisterClassExW(&wc);
        frame_ = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
        client_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, frame_,
                                  nullptr, nullptr, nullptr);
        SetDocumentMdiClient(client_);
        SetDocumentNavigatorWindow(nullptr);
        g_closes = 0;
    }
    void TearDown() override
    {
        // The handles are withdrawn before the windows go, so the document code is not left
        // holding dead ones. Destroying the frame also destroys the client and the children made
        // in it; no test has to clean those up.
        SetDocumentMdiClient(nullptr);
        SetDocumentNavigatorWindow(nullptr);
        DestroyWindow(frame_);
    }
    // Makes a 100 by 100 child of the client, which owns it from then on. The kind is stored only
    // after creation, so the messages sent while the window is being made see kind 0. Passing a
    // style replaces the default, so WS_VISIBLE has to be given again where it is wanted.
    HWND Child(LONG_PTR kind, DWORD style = WS_VISIBLE)
    {
        HWND child = CreateWindowExW(0, u"QvTestKindChild", u"", WS_CHILD | style, 0, 0, 100, 100,
                                     client_, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(child, GWLP_USERDATA, kind);
        return child;
    }
    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};

// The place follows from n, the number of counted windows: x is 10 + n * 2 * cx and y is 10 + n *
// cy. Three shown windows therefore give 10 + 6 * cx and 10 + 3 * cy. Kinds other than the graph
// and results children, here 0 and 3, leave the place to the system.
TEST_F(DocumentWindows, NewResultsAndGraphWindowsStepDownForEveryShownDocumentWindow)
{
    // The steps are taken from the system's metrics, so the expected places hold under whatever
    // frame and caption sizes the platform reports. One step down is a caption plus a frame, which
    // leaves the caption of the window below in view.
    const int cx = GetSystemMetrics(SM_CXFRAME);
    const int cy = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Not counted: a window of kind 1, a minimised one and the navigator.
    Child(1);
    Child(kResultsWindowKind, WS_VISIBLE | WS_MINIMIZE);
    SetDocumentNavigatorWindow(Child(kResultsWindowKind));
    struct Case
    {
        int shown;
        int32_t kind;
        int32_t x;
        int32_t y;
    };
    // Rows must stay in rising order of shown windows, because the loop only adds windows and does
    // not take any away. The count may not pass 3 here, since kinds has three entries and is
    // indexed without a wrap.
    const Case cases[] = {
        {0, kGraphChildKind, 10, 10},
        {1, kResultsChildKind, 10 + 2 * cx, 10 + cy},
        {3, kGraphChildKind, 10 + 6 * cx, 10 + 3 * cy},
        {3, 0, CW_USEDEFAULT, CW_USEDEFAULT},
        {3, 3, CW_USEDEFAULT, CW_USEDEFAULT},
    };
    // Counts only the windows that should matter; the three made above are left out. If the code
    // counted one of them, the first row would already miss its 10, 10.
    int shown = 0;
    const int32_t kinds[] = {kDataWindowKind, kGraphWindowKind, kResultsWindowKind};
    for (const Case& c : cases) {
        while (shown < c.shown)
            Child(kinds[shown++]);
        int32_t x = 0;
        int32_t y = 0;
        GetNewChildPosition(c.kind, x, y);
        EXPECT_EQ(x, c.x) << c.shown << " shown, kind " << c.kind;
        EXPECT_EQ(y, c.y) << c.shown << " shown, kind " << c.kind;
    }
    // The client is 400 high: a window may begin down to its middle, at
    // 200 - 10 from the cascade's first place; the next one goes back to
    // the top.
    const int places = (400 / 2 - 10) / cy + 1;
    while (shown < places) Child(kinds[shown++ % 3]);
    // The division drops the rest. Were cy 27, 190 / 27 + 1 would give 8 places: with 0 to 7
    // windows shown y runs from 10 to 199, and an eighth would push the next one to 226, past the
    // middle at 200, so it starts at 10 again.
    int32_t x = 0;
    int32_t y = 0;
    GetNewChildPosition(kResultsChildKind, x, y);
    EXPECT_EQ(x, 10) << places << " shown: the cascade starts again";
    EXPECT_EQ(y, 10);
    // One window beyond a full cascade gives the second place, so the count wraps round and does
    // not stick at the top.
    Child(kResultsWindowKind);
    GetNewChildPosition(kResultsChildKind, x, y);
    EXPECT_EQ(y, 10 + cy);
    // The children still exist, but without a client there is nothing to count them in, so the
    // result is that of an empty document.
    SetDocumentMdiClient(nullptr);
    GetNewChildPosition(kGraphChildKind, x, y);
    EXPECT_EQ(x, 10) << "no client, nothing to step over";
}

TEST_F(DocumentWindows, AStoredPlacementIsFittedIntoTheClientArea)
{
    // The expected numbers below are worked out from a client of exactly 600 by 400. A different
    // size stops the test here, where the cause is plain, and not in a row of the table.
    RECT area{};
    GetClientRect(client_, &area);
    ASSERT_EQ(area.right, 600);
    ASSERT_EQ(area.bottom, 400);
    const int tooNarrow = GetSystemMetrics(SM_CYMINIMIZED);
    const int tooLow = GetSystemMetrics(SM_CXMINIMIZED);
    // Stands in all four fields of a refused placement: position and size are then both left to
    // the system, not just the one that was too small.
    constexpr int32_t D = CW_USEDEFAULT;
    struct Case
    {
        bool atMargin;
        ChildPlacement stored;
        ChildPlacement fitted;
    };
    // The margin is 5, so the largest fitted size is 600 - 2 * 5 = 590 by 400 - 2 * 5 = 390. A
    // window over the right or bottom edge keeps its size and is moved: 600 - 5 - 300 = 295 and
    // 400 - 5 - 200 = 195. Negative corners become 1, not the margin. The last three rows fix the
    // lower limit: a width or height equal to it is refused, one more in both is kept unchanged.
    const Case cases[] = {
        {false, {20, 30, 300, 200}, {20, 30, 300, 200}},
        {true, {20, 30, 300, 200}, {5, 5, 300, 200}},    // stored maximised
        {false, {-40, -1, 300, 200}, {1, 1, 300, 200}},  // off the top left
        {false, {20, 30, 900, 700}, {5, 5, 590, 390}},   // wider and higher than the client
        {false, {500, 350, 300, 200}, {295, 195, 300, 200}}, // off the lower right: moved in whole
        {false, {20, 30, 590, 390}, {5, 5, 590, 390}},   // as large as the client, moved in
        {true, {0, 0, 900, 700}, {5, 5, 590, 390}},      // stored maximised larger than the client
        {false, {20, 30, tooNarrow, 200}, {D, D, D, D}}, // not wider than a minimised window
        {false, {20, 30, 300, tooLow}, {D, D, D, D}},
        {false, {20, 30, tooNarrow + 1, tooLow + 1}, {20, 30, tooNarrow + 1, tooLow + 1}},
    };
    for (const Case& c : cases) {
        const ChildPlacement got = FitChildWindowRect(client_, c.atMargin, 5, c.stored);
        EXPECT_EQ(got.x, c.fitted.x) << c.stored.x << "," << c.stored.width;
        EXPECT_EQ(got.y, c.fitted.y) << c.stored.y << "," << c.stored.height;
        EXPECT_EQ(got.width, c.fitted.width) << c.stored.width;
        EXPECT_EQ(got.height, c.fitted.height) << c.stored.height;
    }
}

// The children survive WM_CLOSE, so the counts add up: the first broadcast reaches two of the
// three, the second, with no navigator set, reaches all three and makes 5. A null client must
// leave the count alone.
TEST_F(DocumentWindows, ClosingAllDocumentWindowsSparesTheNavigator)
{
    Child(kDataWindowKind);
    Child(kGraphWindowKind);
    SetDocumentNavigatorWindow(Child(kResultsWindowKind));
    EnumMdiChildren(client_, WM_CLOSE, 0);
    EXPECT_EQ(g_closes, 2);
    SetDocumentNavigatorWindow(nullptr);
    EnumMdiChildren(client_, WM_CLOSE, 0);
    EXPECT_EQ(g_closes, 5);
    EnumMdiChildren(nullptr, WM_CLOSE, 0);
    EXPECT_EQ(g_closes, 5);
}

// The button stands for the kinds that are kept. The edit field is destroyed, and the static
// control goes with it because it is the field's child, not the parent's. The parent itself must
// stay, since only what is inside it is cleared. The last call, with no parent, just has to
// return.
TEST_F(DocumentWindows, DestroyingChildWindowsKeepsStatusBarsTrackBarsAndButtons)
{
    HWND parent = Child(kDataWindowKind);
    HWND button = CreateWindowExW(0, u"button", u"", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                  nullptr, nullptr);
    HWND edit =
        CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    HWND inner =
        CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, edit, nullptr, nullptr, nullptr);
    DestroyChildWindows(parent);
    EXPECT_TRUE(IsWindow(button));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_TRUE(IsWindow(parent));
    DestroyChildWindows(nullptr);
}

// The first two calls use a handle whose window has been destroyed and only have to return. The
// rest checks the rectangle on a live window.
TEST_F(DocumentWindows, InvalidatingAWindowThatWentAwayDoesNothing)
{
    HWND gone = Child(kGraphWindowKind);
    DestroyWindow(gone);
    InvalidateWindow(gone, nullptr, true);
    InvalidateWindowRect(gone, RECT{50, 40, 10, 5});
    // Empties the client's update region first; a fresh window may still be waiting to be painted
    // whole, and that would hide the rectangle under test. RECT{50, 40, 10, 5} has its corners
    // swapped: put in order it is 10, 5, 50, 40, grown by 20 it is -10, -15, 70, 60, and the
    // client's edge cuts the negative sides to 0.
    ValidateRect(client_, nullptr);
    InvalidateWindowRect(client_, RECT{50, 40, 10, 5});
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(client_, &update, FALSE));
    // Corners in either order, grown by 20 on every side, cut to the client.
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 70);
    EXPECT_EQ(update.bottom, 60);
}

TEST(DocumentGuids, AreEqualOnlyInAllSixteenBytes)
{
    const GUID a{0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
    GUID b = a;
    EXPECT_TRUE(IsSameGuid(a, b));
    // Flips the lowest bit of the last byte, 0xD9 to 0xD8. A comparison that stopped one byte
    // short would still call the two equal.
    b.Data4[7] ^= 1;
    EXPECT_FALSE(IsSameGuid(a, b));
}

// The caption, with the English strings and the program title start-up
// reads.
class DocumentCaption : public ::testing::Test
{
protected:
    // The string source gets the address of english_, and the caption source gets spans over path_
    // and title_. The code under test works on the fixture's own members, so a test sets the
    // document's path by writing to path_ and reads the title back from title_.
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        CopyString(WideSpan(ProgramTitle), WideView(u"Quorvel"));
        SetDocumentCaptionSource(WideSpan(path_), WideSpan(title_));
    }
    void TearDown() override
    {
        // The spans are withdrawn before the buffers die with the fixture, and the strings are
        // switched away from the bundle before it is unloaded. In the other order a later caption
        // or string lookup would reach freed memory.
        SetDocumentCaptionSource(WideSpan(), WideSpan());
        UseTestStrings();
        FreeLibrary(english_);
    }
    HMODULE english_ = nullptr;
    WCHAR path_[kPathCapacity + 1] = {};
    WCHAR title_[kNameCapacity] = {};
};

// A named document gets its file name after the program title, cut at the last backslash, slash or
// drive colon. A recovered one is marked "(recovered)" if named and "(recovered data)" if not. An
// empty title is filled from the file name with its first letter raised, Greek letters included,
// while the caption keeps the letter as typed.
TEST_F(DocumentCaption, NamesTheDocumentAndMarksARecoveredOne)
{
    struct Case
    {
        const char16_t* path;
        bool recovered;
        const char16_t* caption;
        const char16_t* title; // the title property afterwards
    };
    const Case cases[] = {
        {u"", false, u"Quorvel", u""},
        {u"", true, u"Quorvel (recovered data)", u""},
        {u"untitled.QV1", true, u"Quorvel (recovered data)", u""}, // the unnamed document's name
        {u"C:\\Data\\trial.qv1", false, u"Quorvel - trial.qv1", u"Trial.qv1"},
        {u"C:\\Data\\trial.qv1", true, u"Quorvel - trial.qv1 (recovered)", u"Trial.qv1"},
        {u"D:ωmega.qv1", false, u"Quorvel - ωmega.qv1", u"Ωmega.qv1"},
        {u"/home/ann/knees.qv1", false, u"Quorvel - knees.qv1", u"Knees.qv1"},
    };
    for (const Case& c : cases) {
        CopyString(WideSpan(path_), WideView(std::u16string_view(c.path)));
        // Emptied for each row because a title that is already set is kept; otherwise the title
        // from an earlier row would stand in all the later ones.
        title_[0] = 0;
        WCHAR caption[kPathCapacity + 1] = {};
        MakeDocumentCaption(c.recovered, WideSpan(caption));
        EXPECT_EQ(std::u16string(caption), std::u16string(c.caption))
            << qvtest::Utf8(std::u16string(c.path));
        EXPECT_EQ(std::u16string(title_), std::u16string(c.title))
            << qvtest::Utf8(std::u16string(c.path));
    }
    // A title the document already has is kept.
    CopyString(WideSpan(title_), WideView(u"Knee trial"));
    WCHAR caption[kPathCapacity + 1] = {};
    MakeDocumentCaption(false, WideSpan(caption));
    EXPECT_EQ(std::u16string(title_), u"Knee trial");
}

// The first call comes while WorksheetMainWindow is still null and only has to return. The second
// shows that the caption reaches the window's text. The global is cleared before the frame is
// destroyed so that later tests do not find a dead handle.
TEST_F(DocumentCaption, GoesOnTheFrameOnceThereIsOne)
{
    UpdateDocumentTitle(false); // no frame yet: nothing
    HWND frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    WorksheetMainWindow = frame;
    CopyString(WideSpan(path_), WideView(u"C:\\a\\b.qv1"));
    UpdateDocumentTitle(true);
    WCHAR text[100] = {};
    GetWindowTextW(frame, text, 100);
    EXPECT_EQ(std::u16string(text), u"Quorvel - b.qv1 (recovered)");
    WorksheetMainWindow = nullptr;
    DestroyWindow(frame);
}

// Copies the bytes into movable global memory, the kind SetClipboardData asks for. Once the
// clipboard has accepted the block it belongs to the system, so the callers must not free it. The
// size is in bytes and has to include the terminator, as in 6 for "cells".
HGLOBAL TextBlock(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Returns an empty string both when the clipboard cannot be opened and when it holds no text. The
// text is copied before the block is unlocked, and the block is not freed because the clipboard
// still owns it. The system makes Unicode text from 8-bit text on request, so this also reads a
// clipboard that was given only CF_TEXT.
std::u16string ClipboardUnicodeText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const char16_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Runs through three clipboards: Unicode text beside a private format, 8-bit text beside it, and
// an empty one. Each is filled and closed before KeepOnlyClipboardText is called.
TEST(DocumentClipboard, AtTheEndOnlyTheTextStaysAndItsUnicodeSurvives)
{
    const UINT own = RegisterClipboardFormatW(u"Quorvel test cells");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The Greek letters would be lost on a detour through an 8-bit code page that lacks them, so
    // getting them back shows that the Unicode text itself was kept.
    const char16_t text[] = u"Ωσ 12";
    SetClipboardData(CF_UNICODETEXT, TextBlock(text, sizeof text));
    SetClipboardData(own, TextBlock("cells", 6));
    CloseClipboard();

    KeepOnlyClipboardText();
    EXPECT_EQ(ClipboardUnicodeText(), u"Ωσ 12");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(own)) << "a format the program renders is gone";

    // 8-bit text alone stays as it was.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, TextBlock("plain", 6));
    SetClipboardData(own, TextBlock("cells", 6));
    CloseClipboard();
    KeepOnlyClipboardText();
    EXPECT_EQ(ClipboardUnicodeText(), u"plain");
    EXPECT_FALSE(IsClipboardFormatAvailable(own));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    KeepOnlyClipboardText(); // nothing on it: nothing to do
    EXPECT_EQ(CountClipboardFormats(), 0);
}

} // namespace
