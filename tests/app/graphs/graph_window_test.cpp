// The graph window without a display: creation and who frees what, the
// remembered size, the cached and the uncached picture, hit testing, the
// commands and their changed flag, undo through the window, the store
// prompt on closing, and a close that arrives in the middle of a paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_fonts.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "lang/document_ids.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "platform/user.h"
#include "platform/testing.h"
#include "platform/common_controls.h"
#include "support/memory.h"
#include "common/english_bundle.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/test_graph_procedure.h"
#include "tests/common/memory_bitmap.h"

namespace {

// Takes the place of the settings: the row is the size pair, the column is width or height. It is
// a global because the service callbacks are lambdas without captures, and SetUp refills it
// because a resize in one test would otherwise show in the next.
int32_t g_sizes[2][2] = {{512, 420}, {400, 300}};
std::vector<uint32_t> g_notAvailable;
// The text of each store question, in the order asked, so a test can tell by the count whether
// closing asked at all.
std::vector<std::u16string> g_questions;
// The answer AskSaveGraphChanges gives. With IDNO a changed graph closes without being stored, so
// a test that does not care about the prompt is neither held up nor counted in g_stored.
int32_t g_answer = IDNO;
int32_t g_stored = 0;
int32_t g_undoFailures = 0;

// Sets up a frame, recording services and known defaults for each test, and puts the process-wide
// state back afterwards. Tests open windows with Open, drive them with messages and read the
// result from the window state, the record and the globals above. The tests destroy their own
// windows.
class GraphWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // GDI+ has to be started before the first drawing call that uses it; the token is needed
        // again for the shutdown.
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        g_sizes[0][0] = 512;
        g_sizes[0][1] = 420;
        g_sizes[1][0] = 400;
        g_sizes[1][1] = 300;
        g_notAvailable.clear();
        g_questions.clear();
        g_answer = IDNO;
        g_stored = 0;
        g_undoFailures = 0;
        // Counted by the test graph's free function, not by this file, but it also runs on from
        // test to test unless it is set back here.
        g_testGraphFreed = 0;
        // Starts from the services the test frame supplies and replaces just those whose calls the
        // tests watch or answer. Those not assigned below keep the frame's behaviour.
        GraphWindowServices s = qvtest::OpenGraphTestFrame();
        // Uses pair as a row index without a range check, so the window code may pass 0 or 1 and
        // nothing else.
        s.GetRememberedSize = [](int32_t pair, int32_t& w, int32_t& h) {
            w = g_sizes[pair][0];
            h = g_sizes[pair][1];
            return true;
        };
        s.SetRememberedSize = [](int32_t pair, int32_t w, int32_t h) {
            g_sizes[pair][0] = w;
            g_sizes[pair][1] = h;
        };
        s.ShowCommandNotAvailable = [](uint32_t id) { g_notAvailable.push_back(id); };
        s.AskSaveGraphChanges = [](HWND, WideView text, bool) {
            // Builds a string of its own from the view, so the text can still be read after the
            // window has dropped its buffer.
            g_questions.emplace_back(text.view());
            return g_answer;
        };
        s.StoreSavedAnalysis = [](SavedAnalysis&) { ++g_stored; };
        s.ShowUndoFailed = [](HWND) { ++g_undoFailures; };
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        RegisterGraphObjectsClipboardFormat();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        savedFont_ = GetDefaultGraphFont();
    }
    void TearDown() override
    {
        // The frame is closed while the services are still installed; they are taken away after it
        // and after the stored objects.
        qvtest::CloseGraphTestFrame();
        FreeStoredGraphObjects();
        SetGraphWindowServices({});
        ResetGraphRecordDefaults();
        // The font commands make their font the default of new graphs.
        SetDefaultGraphFont(savedFont_);
        // Scripted answers are process-wide. One left over by a test that stopped early could
        // answer a dialog of a later test.
        QvClearDialogAnswers();
        // Comes last, because GDI+ objects must not be used or deleted after the shutdown.
        GdiplusShutdown(token_);
    }

    // Opens a test graph and leaves its parameters in parameters_. With the defaults it has title
    // 0, no saved analysis, no slider and graph type 1. The window frees the parameters when it is
    // destroyed, so parameters_ may be read only until then, and a second Open overwrites it.
    HWND Open(int32_t titleId = 0, SavedAnalysis* item = nullptr, int32_t slider = 0, int32_t graphType = 1)
    {
        HWND window = OpenTestGraph(parameters_, titleId, item, slider, graphType);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a handle.
        EXPECT_NE(window, nullptr);
        return window;
    }

    // The screen rendering of the window into a 32-bit bitmap, as pixels.
    static std::vector<uint32_t> Picture(HWND window)
    {
        int32_t w = 0, h = 0;
        // The bitmap gets exactly the client size, so a picture taken after a resize has a
        // different number of pixels from one taken before it.
        EXPECT_TRUE(GetGraphWindowClientSize(window, w, h));
        HDC screen = GetDC(window);
        std::vector<uint32_t> pixels;
        {
            const qvtest::MemoryBitmap picture(w, h, screen);
            // Paints through the same entry that fills and uses the window's cache, so taking a
            // picture changes state->cacheBitmap and the paint counters. Tests that count paints
            // rely on this.
            PaintGraphToDC(window, picture.dc, GetGraphWindowState(window));
            // The bits belong to the bitmap and go with it at the end of this block, so they are
            // copied out. Rows of 32-bit pixels have no padding, which makes w * h the whole
            // picture.
            pixels.assign(picture.bits, picture.bits + w * h);
        }
        ReleaseDC(window, screen);
        return pixels;
    }

    // Not owned: it points at the parameters of the window opened last.
    TestGraphParameters* parameters_ = nullptr;
    ULONG_PTR token_ = 0;
    // The default graph font as it was before the test, put back in TearDown.
    LOGFONTW savedFont_{};
};

// Follows the identity bytes at the start of the record from opening through a format reset, then
// checks that destroying the window frees the parameters once.
TEST_F(GraphWindow, CreationGivesAZeroGuidAFreshOneAndKeepsItAcrossAReset)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GetGraphWindowType(state), 1);
    EXPECT_TRUE(IsGraphWindow(window));
    uint8_t zero[kGraphGuidBytes] = {};
    uint8_t guid[kGraphGuidBytes];
    // Copied out, because the reset rewrites the record that state->graph points to.
    std::memcpy(guid, state->graph->bytes, kGraphGuidBytes);
    EXPECT_NE(std::memcmp(guid, zero, kGraphGuidBytes), 0);
    EXPECT_EQ(SendMessageW(window, kWindowKindMessage, 0, 0), 4);
    SendMessageW(window, kGraphCommandMessage, kCmdResetFormat, 0);
    EXPECT_EQ(std::memcmp(state->graph->bytes, guid, kGraphGuidBytes), 0) << "the reset keeps the identity";
    // The count covers the whole life of these parameters, so there must be one set-up call in
    // total, opening included.
    EXPECT_EQ(parameters_->setUpCount, 1) << "the procedure re-applied its content";
    EXPECT_EQ(state->changedSinceStored, 1);
    DestroyWindow(window);
    EXPECT_EQ(g_testGraphFreed, 1);
}

// Creation takes the parameters, the record and the item by address. When it fails it must free
// them itself and null the caller's three pointers, so that the caller cannot free them again.
TEST_F(GraphWindow, AFailedCreationFreesTheRecordsOnceAndClearsThePointers)
{
    // The MDI client is withheld in both places it can be asked for, the document windows here and
    // the graph services below, so there is no parent to create the window in.
    SetDocumentMdiClient(nullptr);
    GraphWindowServices s = GetGraphWindowServices();
    s.MdiClient = [] { return HWND(nullptr); };
    SetGraphWindowServices(s);
    // The failure shows a message box. Its answer is queued beforehand, since CreateGraphWindow
    // does not return until the box is closed.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    void* parameters = new TestGraphParameters{};
    GraphRecord* graph = NewGraphRecord();
    SavedAnalysis* item = NewTestGraphItem();
    // The last argument tells whether the graph is recalled from a stored analysis; here it is a
    // new run.
    HWND window = CreateGraphWindow(1, 0, 0, PaintTestGraph, &parameters, &graph, FreeTestGraphParameters, nullptr,
                                    nullptr, nullptr, SetUpTestGraph, &item, false);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(g_testGraphFreed, 1);
    EXPECT_EQ(parameters, nullptr);
    EXPECT_EQ(graph, nullptr);
    EXPECT_EQ(item, nullptr);
}

// Opens one window per slider kind and looks for the bar. Kinds 3 and -1 stand for values outside
// the known range, which must behave like 0 and give no bar.
TEST_F(GraphWindow, TheStatusBarComesOnlyWithSliderKindsOneAndTwo)
{
    const struct {
        int32_t kind;
        bool bar;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        HWND window = Open(0, nullptr, c.kind);
        GraphWindowState* state = GetGraphWindowState(window);
        EXPECT_EQ(state->statusBar != nullptr, c.bar) << "kind " << c.kind;
        if (state->statusBar) {
            HWND slider = GetDlgItem(state->statusBar, kGraphSliderId);
            ASSERT_NE(slider, nullptr);
            // A new trackbar stands at 0, so a position of 40 shows that the window moved it to
            // the graph's value.
            EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 40);
            EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 100);
        }
        DestroyWindow(window);
    }
}

// The status bar's background is white inside a one-pixel outline in the
// interface's frame colour.
TEST_F(GraphWindow, TheStatusBarIsWhiteInsideAnOutlineOfTheFrameColour)
{
    // A colour far from white and from the usual greys, so that a border painted with a default
    // colour would be noticed.
    DialogShellServices shell{};
    shell.FaceColour = [] { return RGB(10, 120, 200); };
    SetDialogShellServices(shell);
    HWND window = Open(0, nullptr, 1);
    HWND bar = GetGraphWindowState(window)->statusBar;
    ASSERT_NE(bar, nullptr);
    RECT client{};
    GetClientRect(bar, &client);
    HDC screen = GetDC(bar);
    // The background is erased into a bitmap of the test's own, so the pixels do not depend on
    // whether the window is visible or covered.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // An answer of 1 tells Windows that the background is done; with 0 the window would still
    // count as needing an erase.
    EXPECT_EQ(SendMessageW(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 120, 200));
    // The client rectangle's right edge is exclusive, so right - 1 is the last column and must
    // belong to the outline.
    EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom / 2), RGB(10, 120, 200));
    EXPECT_EQ(GetPixel(dc, client.right / 2, client.bottom / 2), RGB(255, 255, 255));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(bar, screen);
    DestroyWindow(window);
    // The fixture does not touch the dialog shell's services, so this test has to take its colour
    // away again itself.
    SetDialogShellServices({});
}

// Works through title kSecondSizeTitle and the second row of g_sizes: open at 400 by 300, resize,
// reopen at what the resize left. Then it puts impossible values in the first row and checks the
// limits.
TEST_F(GraphWindow, TheRememberedSizeIsReadAndWrittenUnderOnePairAndClamped)
{
    // Title 307 uses the second pair both ways; a reopen takes the size the
    // resize left.
    HWND window = Open(kSecondSizeTitle);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 400);
    EXPECT_EQ(outer.bottom - outer.top, 300);
    MoveWindow(window, 0, 0, 600, 500, TRUE);
    // The message carries 0 for the new width and height, so the values checked below cannot come
    // from its lParam; the remembered size must have grown from the window's real one.
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, 0);
    // Copied before the reopen, because creating the second window may write to the same row. The
    // checks are lower bounds, as a remembered size moves only part of the way to a new one.
    const int32_t w = g_sizes[1][0], h = g_sizes[1][1];
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
    EXPECT_EQ(g_sizes[0][0], 512) << "the first pair is not touched";
    DestroyWindow(window);
    window = Open(kSecondSizeTitle);
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, w);
    EXPECT_EQ(outer.bottom - outer.top, h);
    DestroyWindow(window);
    // A size from the settings far outside the screen is fitted to it.
    g_sizes[0][0] = 1000000;
    // With a width of 1000000 and a height of -5, one call tests both directions: the width must
    // come down to the screen and the height must come up to at least 90.
    g_sizes[0][1] = -5;
    int32_t cw = 0, ch = 0;
    RememberedGraphWindowSize(0, cw, ch);
    EXPECT_LE(cw, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(ch, 90);
}

TEST_F(GraphWindow, TheRememberedSizeMovesHalfwayTowardEachNewSize)
{
    EXPECT_EQ(BlendRememberedSize(800, 600), 700);
    EXPECT_EQ(BlendRememberedSize(700, 600), 650);
    // 801 / 2 gives 400 and 601 / 2 gives 300, together 700. Adding first and halving afterwards
    // would give 701.
    EXPECT_EQ(BlendRememberedSize(801, 601), 700) << "each half truncated";
}

// Uses the two running counters to tell a full drawing from a copy of the cache, and compares
// pixels to show that both give the same picture. An edit and a new size must each lead to a full
// drawing.
TEST_F(GraphWindow, CachedAndUncachedPaintsGiveOnePictureAndAChangeDiscardsTheCache)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    // Opening and moving may already have painted and left a cache; without this the first picture
    // could be a copy and the counts below would be off.
    DiscardGraphCache(state);
    // The counters run for the whole process, so the checks compare differences from these
    // starting values.
    const uint32_t full = GraphFullPaintCount(), copies = GraphCacheCopyCount();
    const std::vector<uint32_t> first = Picture(window);
    size_t inked = 0;
    // Counts the pixels that differ from the top left one, taken as background. The mask drops the
    // high byte, which is not part of the colour and which GDI drawing does not keep in a defined
    // state.
    for (uint32_t pixel : first) inked += (pixel & 0xFFFFFF) != (first[0] & 0xFFFFFF);
    EXPECT_GT(inked, 200u) << "the graph is drawn";
    EXPECT_EQ(GraphFullPaintCount(), full + 1);
    ASSERT_NE(state->cacheBitmap, nullptr);
    const std::vector<uint32_t> cached = Picture(window);
    EXPECT_EQ(GraphFullPaintCount(), full + 1) << "a repaint at the same size is a copy";
    // One copy for two pictures: the first paint filled the cache and does not count as a copy.
    EXPECT_EQ(GraphCacheCopyCount(), copies + 1);
    EXPECT_EQ(first, cached);
    DiscardGraphCache(state);
    EXPECT_EQ(Picture(window), first);
    EXPECT_EQ(GraphFullPaintCount(), full + 2);
    // An edit discards the cache: the next paint draws afresh and differs.
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    // Looked at before another picture is taken, so the command itself must have dropped the
    // cache.
    EXPECT_EQ(state->cacheBitmap, nullptr);
    const std::vector<uint32_t> larger = Picture(window);
    EXPECT_NE(larger, first);
    // A new size discards it too.
    MoveWindow(window, 0, 0, 380, 300, TRUE);
    // Read after the move, so the next picture must be the full drawing that is counted. A cache
    // of the old size, if kept, would show here as a missing paint.
    const uint32_t before = GraphFullPaintCount();
    Picture(window);
    EXPECT_EQ(GraphFullPaintCount(), before + 1);
    DestroyWindow(window);
}

// A white 32-bit bitmap to render or play into, and the box of its ink.
struct WhiteBitmap : qvtest::MemoryBitmap {
    // Starts out white because Ink finds the drawing by what is not white.
    WhiteBitmap(int32_t w, int32_t h) : MemoryBitmap(w, h) { Fill(RGB(255, 255, 255)); }
    RECT Ink() const
    {
        RECT box{};
        // On a blank bitmap this fails the test but lets it run on, so a comparison with the
        // returned box may fail as well.
        EXPECT_TRUE(FindInkBoundsOnWhite(dc, bitmap, width, height, box)) << "something was drawn";
        return box;
    }
};

// Compares two ink boxes edge by edge. The three pixels of slack allow for the rounding of
// coordinates when a metafile is recorded and played back.
void ExpectNear(const RECT& got, const RECT& want, const char* what)
{
    EXPECT_NEAR(got.left, want.left, 3) << what;
    EXPECT_NEAR(got.top, want.top, 3) << what;
    EXPECT_NEAR(got.right, want.right, 3) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 3) << what;
}

// Bitmaps, both metafiles and a metafile recorded through GDI+ all come from
// the one rendering routine and show the same graph; a rendering of no
// size or at a point of a graph that paints no point draws nothing; none
// of them makes or drops the screen's cached picture.
TEST_F(GraphWindow, EveryOutputKindRendersTheSameGraphThroughOneRoutine)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    Picture(window);
    // Kept as a handle to compare with at the end: an output that dropped or rebuilt the screen's
    // cache would leave a null or different handle in the state.
    const HBITMAP cache = state->cacheBitmap;
    ASSERT_NE(cache, nullptr);
    constexpr int32_t w = 400, h = 300;
    // Builds a request that differs only in target and output kind, so a difference between the
    // pictures must come from the kind.
    const auto request = [&](HDC dc, uint8_t kind) {
        RenderRequest r{};
        r.window = window;
        r.dc = dc;
        r.colour = true;
        r.outputKind = kind;
        r.width = w;
        r.height = h;
        return r;
    };
    int32_t hit = 0;
    WhiteBitmap drawn(w, h);
    int32_t paints = parameters_->paintCount;
    EXPECT_EQ(RenderGraph(request(drawn.dc, kOutputBitmap), state, hit), nullptr);
    // One request must run the paint callback once; a separate measuring pass through the callback
    // would show up here.
    EXPECT_EQ(parameters_->paintCount, paints + 1);
    const RECT ink = drawn.Ink();
    // The box of this bitmap is the standard for the metafiles below, so it has to be a real graph
    // and not a stray mark.
    EXPECT_GT(ink.right - ink.left, w / 2);

    // Without a file name the recording stays in memory, and without a frame rectangle GDI takes
    // the frame from what is drawn.
    HDC emf = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(emf, nullptr);
    RenderGraph(request(emf, kOutputEmf), state, hit);
    HENHMETAFILE enhanced = CloseEnhMetaFile(emf);
    ASSERT_NE(enhanced, nullptr);
    WhiteBitmap playedEmf(w, h);
    RECT frame{0, 0, w, h};
    // The metafile's frame is what was drawn: played into the place it came from.
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(enhanced, sizeof header, &header);
    // rclBounds includes its last row and column while a RECT excludes them, hence the + 1: bounds
    // from 10 to 19 become a rectangle from 10 to 20. Without it the playback would be squeezed by
    // a pixel.
    frame = RECT{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1, header.rclBounds.bottom + 1};
    PlayEnhMetaFile(playedEmf.dc, enhanced, &frame);
    DeleteEnhMetaFile(enhanced);
    ExpectNear(playedEmf.Ink(), ink, "EMF");

    HDC wmf = CreateMetaFileW(nullptr);
    ASSERT_NE(wmf, nullptr);
    RenderGraph(request(wmf, kOutputWmf), state, hit);
    HMETAFILE windows = CloseMetaFile(wmf);
    ASSERT_NE(windows, nullptr);
    WhiteBitmap playedWmf(w, h);
    // A Windows metafile is played without a target rectangle: its records run with their own
    // coordinates, so the ink lands in the right place only if they were recorded at the requested
    // size.
    PlayMetaFile(playedWmf.dc, windows);
    DeleteMetaFile(windows);
    ExpectNear(playedWmf.Ink(), ink, "WMF");

    WhiteBitmap reference(w, h);
    // For this kind the request's device context is a reference and the recording is the return
    // value. The caller owns that handle, which is why it is deleted below; the bitmap request
    // above returned null.
    HANDLE recorded = RenderGraph(request(reference.dc, kOutputEmfPlus), state, hit);
    ASSERT_NE(recorded, nullptr) << "a GDI+ recording in memory hands back its metafile";
    WhiteBitmap playedPlus(w, h);
    GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(recorded), sizeof header, &header);
    frame = RECT{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1, header.rclBounds.bottom + 1};
    PlayEnhMetaFile(playedPlus.dc, static_cast<HENHMETAFILE>(recorded), &frame);
    DeleteEnhMetaFile(static_cast<HENHMETAFILE>(recorded));
    ExpectNear(playedPlus.Ink(), ink, "EMF+");

    // Taken afresh, since the three metafile renderings have run the callback in the meantime.
    paints = parameters_->paintCount;
    RenderRequest none = request(drawn.dc, kOutputBitmap);
    none.width = 0;
    EXPECT_EQ(RenderGraph(none, state, hit), nullptr);
    RenderRequest atPoint = request(drawn.dc, kOutputScreen);
    // Asks for a single point instead of the whole graph. The test graph has no drawing for a
    // point, so the request must end before the paint callback.
    atPoint.atPoint = true;
    atPoint.pointX = 100;
    atPoint.pointY = 100;
    RenderGraph(atPoint, state, hit);
    EXPECT_EQ(parameters_->paintCount, paints) << "neither ran the paint callback";
    EXPECT_EQ(state->cacheBitmap, cache) << "the screen's cached picture is untouched";
    DestroyWindow(window);
}

TEST_F(GraphWindow, AHitTestFindsTheElementUnderThePointWithoutTheCache)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    Picture(window);
    HBITMAP cache = state->cacheBitmap;
    // The positions are worked out from state->view, the view state the paint callback receives,
    // so they fit the size of the picture just painted.
    const POINT p = TestSeriesPoint(state->view, 2);
    const POINT q = TestSeriesPoint(state->view, 3);
    // Halfway between two neighbouring points of the series, so the hit has to come from the line
    // joining them and not from a point itself.
    const POINT mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    EXPECT_EQ(HitTestGraph(window, state, mid.x, mid.y), kTestSeriesCode);
    EXPECT_EQ(HitTestGraph(window, state, state->view.plot.left, (state->view.plot.top + state->view.plot.bottom) / 2),
              kTestFrameCode);
    // A point in the corner margin lies on no element, which the hit test reports as 0.
    EXPECT_EQ(HitTestGraph(window, state, 2, 2), 0);
    EXPECT_EQ(state->cacheBitmap, cache) << "hit testing neither makes nor drops the cache";
    DestroyWindow(window);
}

// Every command that changes the graph marks it changed, so that closing
// asks to store it; an unavailable one changes nothing.
TEST_F(GraphWindow, EveryChangingCommandSetsTheChangedFlag)
{
    // One message to send and whether it must change the graph. The one flag is held against the
    // changed mark, the record's bytes and the undo state, which must agree with each other.
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool changes;
    };
    static const WCHAR face[] = u"DejaVu Serif";
    const Case cases[] = {
        {"larger text", kGraphCommandMessage, kCmdLargerText, 0, true},
        {"smaller text", kGraphCommandMessage, kCmdSmallerText, 0, true},
        {"grid lines", kGraphCommandMessage, kCmdToggleGridLines, 0, true},
        {"graph option", kGraphCommandMessage, kCmdGraphTypeOption, 0, true},
        {"reset", kGraphCommandMessage, kCmdResetFormat, 0, true},
        {"toolbar bold", kGraphFormatToolbarMessage, kFormatBold, 1, true},
        {"toolbar italic", kGraphFormatToolbarMessage, kFormatItalic, 1, true},
        {"toolbar underline", kGraphFormatToolbarMessage, kFormatUnderline, 1, true},
        {"toolbar shadow", kGraphFormatToolbarMessage, kFormatShadow, 1, true},
        {"toolbar size", kGraphFormatToolbarMessage, kFormatSize, 24, true},
        {"toolbar face", kGraphFormatToolbarMessage, kFormatFace, reinterpret_cast<LPARAM>(face), true},
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, true},
        {"toolbar unknown", kGraphFormatToolbarMessage, 1234, 1, false},
        {"print", kGraphCommandMessage, kCmdPrintGraph, 0, false},
        // No answer for the dialog: it is cancelled, and leaves no step.
        {"format dialog cancelled", kGraphCommandMessage, kCmdFormatGraph, 0, false},
    };
    // Each case gets a window of its own, so it starts with an unchanged record and an empty undo
    // history.
    for (const Case& c : cases) {
        HWND window = Open();
        GraphWindowState* state = GetGraphWindowState(window);
        // A full copy, so the comparison covers the whole record, identity bytes included, and not
        // just the field a command is known for.
        GraphRecord before = *state->graph;
        SendMessageW(window, c.message, c.wParam, c.lParam);
        EXPECT_EQ(state->changedSinceStored != 0, c.changes) << c.name;
        EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes) != 0, c.changes) << c.name;
        EXPECT_EQ(CanUndoGraph(state->undo), c.changes) << c.name;
        if (c.changes) {
            // One Undo must bring back every byte, even after the reset, which rewrites much more
            // than a single field.
            SendMessageW(window, WM_UNDO, 0, 0);
            EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0) << c.name << " undone";
        }
        DestroyWindow(window);
    }
    // Even the print command and the unknown toolbar code must pass without being reported as not
    // available.
    EXPECT_TRUE(g_notAvailable.empty());
    QvClearDialogAnswers();
}

// Graph type 50 keeps the expression it plots: its option command edits it
// in the expression editor; OK stores the new text as an edit Undo takes
// back, Cancel changes nothing and leaves no snapshot.
void TypeExpression(HWND editor, void* text)
{
    // Runs while the editor is open, as one of the queued dialog answers; text is the string
    // handed to QvAnswerCall.
    SetDlgItemTextW(editor, IDC_EDITOR_EXPRESSION, static_cast<const WCHAR*>(text));
    // Sends the change notification that typing would cause. A multiline edit control does not
    // send EN_CHANGE when its text is set from code, and the editor might then miss the new text.
    SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_EDITOR_EXPRESSION, EN_CHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(editor, IDC_EDITOR_EXPRESSION)));
}

TEST_F(GraphWindow, TheFunctionGraphsOptionEditsItsExpression)
{
    static WCHAR typed[] = u"2*x+1";
    HMODULE english = qvtest::LoadEnglishBundle();
    ASSERT_NE(english, nullptr);
    // The address of the handle is handed over, not the handle, so english has to stay alive until
    // the source is cleared at the end.
    SetUiStringLibrarySource(&english);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        HWND window = Open(0, nullptr, 0, 50);
        GraphWindowState* state = GetGraphWindowState(window);
        // Written straight into the record, past the commands, so it sets no changed flag and
        // leaves no undo step. The copy on the next line therefore includes x^2.
        SetRecordText(*state->graph, kExpressionTextOffset, kShortTextCapacity, u"x^2");
        const GraphRecord before = *state->graph;
        // The answers are queued in the order they are used: which dialog to expect, what to type,
        // then the button. The command below opens the editor and uses them up. The text is typed
        // in the Cancel case too, so that there is something to throw away.
        QvAnswerDialog(IDD_PLOT_EDITOR);
        QvAnswerCall(TypeExpression, typed);
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
        SendMessageW(window, kGraphCommandMessage, kCmdGraphTypeOption, 0);
        // Nothing left in the queue means the editor came up; otherwise the Cancel case would pass
        // without any dialog.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the editor opened";
        WCHAR expression[kShortTextCapacity] = {};
        GetRecordText(*state->graph, kExpressionTextOffset, kShortTextCapacity, WideSpan(expression));
        EXPECT_EQ(std::u16string(expression), ok ? u"2*x+1" : u"x^2");
        EXPECT_EQ(GetRecordByte(*state->graph, kGraphTypeOptionOffset), 0) << "no option byte for this type";
        EXPECT_EQ(state->changedSinceStored, ok ? 1 : 0);
        EXPECT_EQ(CanUndoGraph(state->undo), ok);
        if (ok) {
            SendMessageW(window, WM_UNDO, 0, 0);
            EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0);
        }
        EXPECT_TRUE(g_notAvailable.empty());
        DestroyWindow(window);
    }
    // The string source has to let go of the module before the module is unloaded.
    SetUiStringLibrarySource(nullptr);
    FreeLibrary(english);
}

// The stored size code runs against the size of the text: a larger text has a smaller code. So
// kCmdLargerText stops at kMinimumTextSize and kCmdSmallerText at kMaximumTextSize.
TEST_F(GraphWindow, TextSizeStepsStopAtTheEndsOfTheRange)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    SetRecordInt32(*state->graph, kTextSizeOffset, kMinimumTextSize);
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    EXPECT_EQ(GetRecordInt32(*state->graph, kTextSizeOffset), kMinimumTextSize) << "already the largest text";
    EXPECT_EQ(state->changedSinceStored, 0);
    EXPECT_FALSE(CanUndoGraph(state->undo)) << "a refused step leaves no snapshot";
    SendMessageW(window, kGraphCommandMessage, kCmdSmallerText, 0);
    // Away from the limit the same window must still step, and a smaller text shows as a larger
    // code.
    EXPECT_GT(GetRecordInt32(*state->graph, kTextSizeOffset), kMinimumTextSize);
    EXPECT_EQ(GetGraphRecordDefaults().textSize, GetRecordInt32(*state->graph, kTextSizeOffset))
        << "new graphs take the size over";
    SetRecordInt32(*state->graph, kTextSizeOffset, kMaximumTextSize);
    // Cleared by hand because the accepted step above has set it. That step also left a snapshot,
    // so the undo state is not checked at this end.
    state->changedSinceStored = 0;
    SendMessageW(window, kGraphCommandMessage, kCmdSmallerText, 0);
    EXPECT_EQ(GetRecordInt32(*state->graph, kTextSizeOffset), kMaximumTextSize);
    DestroyWindow(window);
}

// Makes three edits of different kinds, then three undos. The record must equal its first state
// and no fourth step may be on offer.
TEST_F(GraphWindow, UndoThroughTheWindowGoesBackStepByStepToTheStart)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    // A copy of the record's bytes, since state->graph keeps pointing at the record being edited.
    const GraphRecord start = *state->graph;
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    SendMessageW(window, kGraphFormatToolbarMessage, kFormatBold, 1);
    SendMessageW(window, kGraphCommandMessage, kCmdToggleGridLines, 0);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window, kUndoOperationMessage, 0, 0), 50);
    for (int i = 0; i < 3; ++i) SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(start.bytes, state->graph->bytes, kGraphRecordBytes), 0);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 0);
    DestroyWindow(window);
}

// Undo reads its snapshot back from a file. When that read fails, the graph must stay as edited
// and the history is given up, not tried again.
TEST_F(GraphWindow, AFailingUndoFileTellsTheUserOnceAndOffersNoMoreUndo)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    const GraphRecord changed = *state->graph;
    // The fault is on for the first Undo alone, so other file reads of the test are not hit.
    QvFailFileCall(QV_FAULT_READFILE, 1);
    SendMessageW(window, WM_UNDO, 0, 0);
    QvFailFileCall(QV_FAULT_READFILE, 0);
    // Reading works again here, but the history is already given up: the record must stay as
    // edited and the user must not be told a second time.
    SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(changed.bytes, state->graph->bytes, kGraphRecordBytes), 0);
    EXPECT_EQ(g_undoFailures, 1);
    EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 0);
    DestroyWindow(window);
}

// A snapshot that cannot be written does not stop the edit, but undo stops
// there and the user is told at once, once, whichever edit met the fault.
TEST_F(GraphWindow, AnEditWhoseSnapshotCannotBeWrittenTellsTheUserAtOnce)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"larger text", kGraphCommandMessage, kCmdLargerText, 0},
        {"toolbar bold", kGraphFormatToolbarMessage, kFormatBold, 1},
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0},
    };
    for (const Case& c : cases) {
        // The three cases share one fixture, so the count has to start from 0 for each of them.
        g_undoFailures = 0;
        HWND window = Open();
        GraphWindowState* state = GetGraphWindowState(window);
        const GraphRecord before = *state->graph;
        // Makes the write of the snapshot fail while the edit is carried out. The fault is off
        // again before the later edit, which must not bring undo back to life.
        QvFailFileCall(QV_FAULT_WRITEFILE, 1);
        SendMessageW(window, c.message, c.wParam, c.lParam);
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        EXPECT_NE(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0) << c.name << ": the edit is made";
        EXPECT_EQ(state->changedSinceStored, 1) << c.name;
        EXPECT_EQ(g_undoFailures, 1) << c.name << ": told at once";
        EXPECT_EQ(SendMessageW(window, kCanUndoMessage, 0, 0), 0) << c.name;
        // A second edit and an Undo after the fault. Either could report the failure again, and
        // the count must stay at 1.
        SendMessageW(window, kGraphCommandMessage, kCmdToggleGridLines, 0);
        SendMessageW(window, WM_UNDO, 0, 0);
        EXPECT_EQ(g_undoFailures, 1) << c.name << ": told once";
        DestroyWindow(window);
    }
}

// Runs through the three things that decide a close: whether the graph belongs to a saved
// analysis, whether it was changed, and the answer given. A graph without an item has nothing to
// be stored in, so it closes without a question.
TEST_F(GraphWindow, ClosingAsksOnlyForAChangedGraphOfASavedAnalysis)
{
    struct Case {
        const char* name;
        bool item;
        bool change;
        int32_t answer;
        bool asks;
        bool closes;
        int32_t stored;
    };
    const Case cases[] = {
        {"unchanged", true, false, IDYES, false, true, 0},
        {"changed, no item", false, true, IDYES, false, true, 0},
        {"changed, Yes", true, true, IDYES, true, true, 1},
        {"changed, No", true, true, IDNO, true, true, 0},
        {"changed, Cancel", true, true, IDCANCEL, true, false, 0},
    };
    for (const Case& c : cases) {
        g_questions.clear();
        g_stored = 0;
        g_answer = c.answer;
        HWND window = Open(0, c.item ? NewTestGraphItem() : nullptr);
        GraphWindowState* state = GetGraphWindowState(window);
        if (c.change) SendMessageW(window, kGraphFormatToolbarMessage, kFormatItalic, 1);
        const GraphRecord edited = *state->graph;
        // Sent, not posted, so the question has been asked and answered and the window is gone or
        // kept when the call returns.
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(g_questions.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(IsWindow(window) == FALSE, c.closes) << c.name;
        EXPECT_EQ(g_stored, c.stored) << c.name;
        // The state belongs to the window and goes with it, so it may be read only in the case
        // where the window stayed open.
        if (!c.closes) {
            EXPECT_EQ(std::memcmp(edited.bytes, state->graph->bytes, kGraphRecordBytes), 0) << c.name;
            EXPECT_EQ(state->changedSinceStored, 1) << c.name;
            // DestroyWindow does not go through WM_CLOSE, so the still changed graph does not ask
            // again.
            DestroyWindow(window);
        }
    }
}

TEST_F(GraphWindow, StoringCopiesTheRecordIntoTheItemsBlob)
{
    SavedAnalysis* item = NewTestGraphItem();
    HWND window = Open(0, item);
    GraphWindowState* state = GetGraphWindowState(window);
    SendMessageW(window, kGraphFormatToolbarMessage, kFormatBold, 1);
    // Storing on command asks no question; it clears the changed mark, so a close right after it
    // would have nothing to ask about.
    SendMessageW(window, kGraphCommandMessage, kCmdStoreAnalysis, 0);
    EXPECT_EQ(g_stored, 1);
    EXPECT_EQ(state->changedSinceStored, 0);
    // The record lies 33112 bytes into the item's blob and must match the window's record in full,
    // the bold setting included.
    EXPECT_EQ(std::memcmp(state->savedAnalysis->blob + 33112, state->graph->bytes, kGraphRecordBytes), 0);
    DestroyWindow(window);
}

// A close that a poll inside the paint served waits for the paint to end:
// the paint never sees its records go, and the window closes after it.
TEST_F(GraphWindow, ACloseDuringAPaintWaitsForThePaintToEnd)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    TestGraphParameters* test = parameters_;
    // Makes the test graph's paint look into the message queue three times while it draws, which
    // is how the posted close can arrive in the middle.
    test->pollsPerPaint = 3;
    DiscardGraphCache(state);
    // Posted, so both messages lie in the queue until a poll inside the paint finds them. The edit
    // behind the close is a second message that could disturb the records during the drawing.
    PostMessageW(window, WM_CLOSE, 0, 0);
    PostMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    InvalidateRect(window, nullptr, FALSE);
    // Sent directly, so the paint starts before anything has taken the close out of the queue.
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_FALSE(test->sawRecordsGone);
    MSG msg;
    // The number of rounds is limited, so a close that gets lost fails the check below instead of
    // keeping this loop going.
    for (int i = 0; i < 50 && IsWindow(window); ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_FALSE(IsWindow(window)) << "the deferred close ran";
    EXPECT_EQ(g_testGraphFreed, 1);
}

TEST_F(GraphWindow, ACancelledPaintLeavesNoHalfDrawnCache)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    DiscardGraphCache(state);
    // A reference into the window's own state, so assigning to paint takes effect with the next
    // drawing.
    GraphWindowCallbacks& callbacks = state->callbacks;
    callbacks.paint = [](DrawContext* context, void* p, GraphRecord* g, GraphViewState* v) {
        PaintTestGraph(context, p, g, v);
        // Set after the whole graph is drawn. The window must go by the request and not by how
        // much was painted, and keep no picture even so.
        LongOperation.CancelRequested = true;
    };
    Picture(window);
    EXPECT_EQ(state->cacheBitmap, nullptr);
    // The flag is global; left on, it would cancel the paints of later tests too.
    LongOperation.CancelRequested = false;
    DestroyWindow(window);
}

// Stop during the repaint that follows an edit stops the drawing, not the
// edit: the graph keeps its change and its snapshot, so Undo still takes
// it back.
TEST_F(GraphWindow, AnEditWhoseRepaintIsCancelledKeepsItsChangeAndItsUndo)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    Picture(window);
    const std::vector<uint8_t> before(state->graph->bytes, state->graph->bytes + kGraphRecordBytes);
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    // Static because the lambda below has to convert to a plain function pointer and so cannot
    // capture anything.
    static int32_t cancelledPaints = 0;
    // The initialiser of a static runs once per process, so the count is set back here for a
    // repeated run of the test.
    cancelledPaints = 0;
    // Kept to be put back before the Undo, whose own repaint must not be cancelled.
    const GraphPaintProc paint = state->callbacks.paint;
    state->callbacks.paint = [](DrawContext* context, void* p, GraphRecord* g, GraphViewState* v) {
        PaintTestGraph(context, p, g, v);
        ++cancelledPaints;
        LongOperation.CancelRequested = true;
    };
    SendMessageW(window, kGraphCommandMessage, kCmdLargerText, 0);
    // The command may only mark the window for repainting. In that case this picture brings about
    // the cancelled paint, so the checks below do not pass for want of one.
    if (cancelledPaints == 0) Picture(window);
    LongOperation.CancelRequested = false;
    state->callbacks.paint = paint;
    EXPECT_GT(cancelledPaints, 0);
    EXPECT_EQ(state->cacheBitmap, nullptr) << "the half-drawn picture is not kept";
    EXPECT_NE(GetRecordInt32(*state->graph, kTextSizeOffset), size);
    EXPECT_EQ(state->changedSinceStored, 1);
    ASSERT_TRUE(CanUndoGraph(state->undo));
    SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), state->graph->bytes));
    // The cancelled edit left exactly one snapshot: after one Undo there is nothing more to take
    // back.
    EXPECT_FALSE(CanUndoGraph(state->undo));
    DestroyWindow(window);
}

// The font dialog shows the graph's font at the current window size; a
// choice becomes the graph's and the next new graph's, a cancel changes
// nothing and leaves no snapshot.
TEST_F(GraphWindow, TheFontDialogChangesTheGraphAndTheDefaultsOrNothing)
{
    // Static, like choose below, because the service is a lambda without captures.
    static LONG shownHeight = 0;
    static bool choose = false;
    // Keeps the services the fixture installed and replaces the font dialog alone.
    GraphWindowServices s = GetGraphWindowServices();
    s.ChooseFontDialog = [](LOGFONTW& font) {
        shownHeight = font.lfHeight;
        if (!choose) return false;
        // A negative lfHeight asks for a character height of 30 pixels, without internal leading.
        // The size code is later compared with the one for the plain 30.
        font.lfHeight = -30;
        const char16_t face[] = u"DejaVu Serif";
        // sizeof includes the terminator: 13 units of 2 bytes make 26, well inside the 32 units of
        // lfFaceName.
        std::memcpy(font.lfFaceName, face, sizeof(face));
        return true;
    };
    SetGraphWindowServices(s);
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    const GraphRecord before = *state->graph;
    choose = false;
    SendMessageW(window, kGraphCommandMessage, kCmdChooseFont, 0);
    // The dialog must be offered the height that the record's size code gives in this window, not
    // a fixed or default height.
    EXPECT_EQ(shownHeight, SizeCodeToFontHeight(nullptr, window, GetRecordInt32(before, kTextSizeOffset)));
    EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0);
    EXPECT_FALSE(CanUndoGraph(state->undo));
    EXPECT_EQ(state->changedSinceStored, 0);
    choose = true;
    SendMessageW(window, kGraphCommandMessage, kCmdChooseFont, 0);
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    // The chosen height is turned back into a size code for this window, since the record holds
    // the code and not pixels.
    EXPECT_EQ(size, FontHeightToSizeCode(nullptr, window, 30));
    EXPECT_EQ(GetGraphRecordDefaults().textSize, size);
    EXPECT_EQ(std::u16string_view(GetDefaultGraphFont().lfFaceName), u"DejaVu Serif");
    EXPECT_EQ(state->changedSinceStored, 1);
    // Undo gives the graph its old font back. The defaults for new graphs are process-wide, and
    // TearDown restores them.
    SendMessageW(window, WM_UNDO, 0, 0);
    EXPECT_EQ(std::memcmp(before.bytes, state->graph->bytes, kGraphRecordBytes), 0);
    DestroyWindow(window);
}

// What the report window received, as message and wParam in order of arrival.
std::vector<std::pair<UINT, WPARAM>> g_forwarded;
LRESULT CALLBACK ReportWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // 32768 is WM_APP, where the program's own messages start. WM_COPY has a lower number and has
    // to be named. Other system messages, such as those of the window's creation, go to the
    // default handling and are not recorded.
    if (message >= 32768 || message == WM_COPY) {
        g_forwarded.emplace_back(message, wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// While the graph's information page is open, printing, saving, Word,
// copying and select-all go to it, and the wheel leaves the text alone.
TEST_F(GraphWindow, AnOpenInformationPageTakesTheOutputCommandsAndStopsTheWheel)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ReportWindowProc;
    wc.lpszClassName = u"QvTestReportWindow";
    RegisterClassExW(&wc);
    // A window of the test's own that is never shown; it exists to receive what the graph window
    // passes on.
    HWND report = CreateWindowExW(0, u"QvTestReportWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    // Set directly in the state, which is what the graph window goes by when it decides where a
    // command goes.
    state->infoReportWindow = report;
    g_forwarded.clear();
    const int32_t size = GetRecordInt32(*state->graph, kTextSizeOffset);
    SendMessageW(window, kGraphCommandMessage, kCmdPrintGraph, 0);
    SendMessageW(window, kGraphCommandMessage, kCmdSaveGraphAs, 0);
    SendMessageW(window, kGraphCommandMessage, kCmdSaveToWord, 0);
    SendMessageW(window, WM_COPY, 0, 0);
    SendMessageW(window, kSelectAllMessage, 0, 0);
    // The report's procedure does not record the wheel, so its effect is checked by the unchanged
    // text size instead.
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // Compared as a whole list, so a missing, doubled or reordered command fails, as does a
    // changed wParam.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{kGraphCommandMessage, kCmdPrintGraph},
                                                           {kGraphCommandMessage, kCmdSaveGraphAs},
                                                           {kGraphCommandMessage, kCmdSaveToWord},
                                                           {WM_COPY, 0},
                                                           {kSelectAllMessage, 0}};
    EXPECT_EQ(g_forwarded, expected);
    EXPECT_TRUE(g_notAvailable.empty());
    EXPECT_EQ(GetRecordInt32(*state->graph, kTextSizeOffset), size);
    // Tells the graph window that its page is gone. It must forget the handle, so that later
    // commands are its own again and not sent to a window that no longer exists.
    SendMessageW(window, kInfoReportClosedMessage, 0, 0);
    EXPECT_EQ(state->infoReportWindow, nullptr);
    DestroyWindow(window);
    DestroyWindow(report);
}

TEST_F(GraphWindow, F5DrawsAfreshAndTheSliderDrivesTheRecordsValue)
{
    HWND window = Open(0, nullptr, 1);
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    GraphWindowState* state = GetGraphWindowState(window);
    Picture(window);
    HBITMAP cache = state->cacheBitmap;
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_F5, 0), 0);
    // Read after F5, so the full paint counted is the one of the next picture. It can only happen
    // if F5 left no cache behind.
    const uint32_t full = GraphFullPaintCount();
    Picture(window);
    EXPECT_EQ(GraphFullPaintCount(), full + 1) << "F5 dropped the cached picture";
    // Drawing afresh is not an edit: closing after it must not ask to store anything.
    EXPECT_FALSE(state->changedSinceStored);

    HWND slider = GetDlgItem(state->statusBar, kGraphSliderId);
    ASSERT_NE(slider, nullptr);
    // TBM_SETPOS moves the thumb without notifying the parent, so the scroll message that a drag
    // would cause is sent by hand.
    SendMessageW(slider, TBM_SETPOS, TRUE, 75);
    // The wParam is 0 and does not carry the position, so the 75 must be read from the slider
    // named in lParam.
    SendMessageW(state->statusBar, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(GetRecordInt32(*state->graph, kSliderValueOffset), 75);
    EXPECT_EQ(state->cacheBitmap, nullptr) << "the paint procedure reads the new value afresh";
    DestroyWindow(window);
}

// A stored record with damaged contents opens, is made drawable and
// paints.
TEST_F(GraphWindow, ARecalledRecordWithBadContentsIsMadeDrawableOnOpening)
{
    GraphRecord* graph = NewGraphRecord();
    // Fills a good record first, so that the damage is limited to the fields overwritten below.
    SetUpTestGraph(nullptr, graph);
    // Fills the whole text field, two bytes a character, and so leaves no terminator; reading it
    // as a string would run on into the next field.
    std::memset(graph->bytes + kLabelText1Offset, 0x41, kLabelTextCapacity * 2);
    SetRecordInt32(*graph, kLegendCountOffset, 100000);
    SetRecordInt32(*graph, kXTickCountOffset, -7);
    SetRecordInt32(*graph, kTextSizeOffset, -3);
    // A kind outside the known ones must not bring up a status bar, which is checked after
    // opening.
    SetRecordInt32(*graph, kSliderKindOffset, 77);
    SetRecordInt32(*graph, kVersionStampOffset, 200000);
    void* parameters = new TestGraphParameters{};
    SavedAnalysis* item = nullptr;
    // The last argument marks the record as recalled, so the window has to take it as it comes
    // from storage and repair it before use.
    HWND window = CreateGraphWindow(1, 0, 0, PaintTestGraph, &parameters, &graph, FreeTestGraphParameters, nullptr,
                                    nullptr, nullptr, SetUpTestGraph, &item, true);
    ASSERT_NE(window, nullptr);
    GraphWindowState* state = GetGraphWindowState(window);
    EXPECT_LE(GetRecordInt32(*state->graph, kLegendCountOffset), kLegendMaximumEntries);
    EXPECT_GT(GetRecordInt32(*state->graph, kTextSizeOffset), 0);
    EXPECT_EQ(state->statusBar, nullptr);
    // Looks at the low byte of the field's last character, which was 0x41 before opening, so the
    // repair must have cut the text there at the latest.
    EXPECT_EQ(GetRecordByte(*state->graph, kLabelText1Offset + 2 * (kLabelTextCapacity - 1)), 0) << "terminated";
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    // Nothing is compared here; the point is that the drawing gets through with the repaired
    // values.
    Picture(window);
    DestroyWindow(window);
}

// The window's screen picture of the test graph, held against a reference
// reviewed by eye (QV_WRITE_REFERENCE writes it anew).
// Only a window opened from a stored analysis takes the graph objects
// filed under its item's id and kind, in the order they were stored; it
// opens with none when the item has none.
TEST_F(GraphWindow, ARecalledGraphTakesTheObjectsStoredUnderItsItem)
{
    // Files one rectangle in the stored list under an id and a kind. Its x1 serves as a label by
    // which the test recognises it later. The list owns the object from then on, and TearDown
    // frees it.
    const auto file = [](uint32_t id, uint16_t kind, double x) {
        GraphObject* o = NewGraphObject();
        ASSERT_NE(o, nullptr);
        o->analysisId = id;
        o->itemKind = kind;
        o->kind = kObjectRectangle;
        o->x1 = x;
        AppendStoredGraphObject(o);
    };
    // The stored order is the reverse of the window's: these come back as
    // 0.1, 0.2.
    file(4711, 2, 0.2);
    // This one shares the id but not the kind, and the next shares the kind but not the id;
    // neither may turn up, since both have to match.
    file(4711, 1, 0.9);
    file(99, 2, 0.8);
    file(4711, 2, 0.1);
    struct Case {
        const char* name;
        bool recalled;
        bool withItem;
        uint32_t id;
        std::vector<double> objects;
    } cases[] = {
        {"recalled with an item", true, true, 4711, {0.1, 0.2}},
        {"recalled, nothing filed under the item", true, true, 5, {}},
        {"recalled without an item", true, false, 4711, {}},
        {"a new run with an item", false, true, 4711, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRecord* graph = NewGraphRecord();
        SetUpTestGraph(nullptr, graph);
        void* parameters = new TestGraphParameters{};
        SavedAnalysis* item = c.withItem ? NewTestGraphItem() : nullptr;
        if (item) {
            // Set before the window is created, because the objects are looked up during creation.
            item->id = c.id;
            item->kind = 2;
        }
        HWND window = CreateGraphWindow(1, 0, 0, PaintTestGraph, &parameters, &graph, FreeTestGraphParameters,
                                        nullptr, nullptr, nullptr, SetUpTestGraph, &item, c.recalled);
        ASSERT_NE(window, nullptr);
        std::vector<double> shown;
        // The live list is not divided by window, so the owner has to be checked for each object.
        for (const GraphObject* o = LiveGraphObjects(); o; o = o->next) {
            if (o->owner != window) continue;
            // An object on show belongs to a window and carries no analysis id; that is kept by
            // the stored ones.
            EXPECT_EQ(o->analysisId, 0u);
            shown.push_back(o->x1);
        }
        EXPECT_EQ(shown, c.objects);
        DestroyWindow(window);
        // The handle serves only as a key to search the live objects by, which is why it may be
        // used after the window is gone.
        EXPECT_FALSE(GraphWindowHasObjects(window)) << "closing frees them";
    }
    uint32_t stored = 0;
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next) ++stored;
    // The four objects filed at the start are still there after the recalls, so the windows were
    // given copies. Taking the originals would leave a second recall of the same analysis without
    // objects.
    EXPECT_EQ(stored, 4u) << "the stored list keeps its own";
}

// The picture saved under a value box goes with the window.
TEST_F(GraphWindow, ClosingFreesTheValueBoxBackground)
{
    HWND window = Open();
    GraphWindowState* state = GetGraphWindowState(window);
    EXPECT_EQ(state->valueBoxBackground, nullptr) << "no value box on show at opening";
    HDC screen = GetDC(window);
    HBITMAP saved = CreateCompatibleBitmap(screen, 40, 16);
    ReleaseDC(window, screen);
    ASSERT_NE(saved, nullptr);
    // Shows that GetObjectType knows the handle while the bitmap exists, so the 0 after closing
    // can be put down to its deletion.
    ASSERT_EQ(GetObjectType(saved), static_cast<DWORD>(OBJ_BITMAP));
    // Hands the bitmap over to the window, which is why the test does not delete it.
    state->valueBoxBackground = saved;
    DestroyWindow(window);
    EXPECT_EQ(GetObjectType(saved), 0u);
}

// Copies the window's picture into a bitmap and compares it pixel by pixel with the stored file,
// or writes that file when QV_WRITE_REFERENCE is set.
TEST_F(GraphWindow, TheScreenPictureMatchesTheReference)
{
    HWND window = Open();
    MoveWindow(window, 0, 0, 420, 340, TRUE);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetGraphWindowClientSize(window, w, h));
    const std::vector<uint32_t> pixels = Picture(window);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so the first pixel in memory is the
    // top left one.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // One copy is enough for the whole picture, as rows of 32-bit pixels need no padding.
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
    const std::string reference = std::string(QV_TEST_DATA_DIR) + "/graph_window_picture.png";
    const std::u16string wide(reference.begin(), reference.end());
    // The variable must be set and not empty. The run then saves the picture and compares nothing,
    // so it says nothing about whether the drawing is right.
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        ASSERT_TRUE(QvSaveBitmapFile(bitmap, wide.c_str(), QV_IMAGE_PNG));
    } else {
        HBITMAP expected = QvLoadBitmapFile(wide.c_str());
        ASSERT_NE(expected, nullptr) << reference;
        HDC other = CreateCompatibleDC(nullptr);
        HGDIOBJ oldOther = SelectObject(other, expected);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Counts every differing pixel but reports only the first five by position, so a shifted
        // picture does not flood the output. The count goes up only after the comparison has found
        // a difference.
        int different = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(dc, x, y) != GetPixel(other, x, y) && ++different <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        EXPECT_EQ(different, 0);
        // Both bitmaps are taken out of their device contexts before anything is deleted.
        SelectObject(dc, old);
        SelectObject(other, oldOther);
        DeleteDC(other);
        DeleteObject(expected);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(window);
}

} // namespace
