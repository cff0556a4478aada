// The two print dialogs over a started program, driven with messages as a
// user's clicks and drags would send them: the page preview of the graph
// dialog (its geometry, the drags and the cursor), and the choices of the
// print dialog for data and results. The printers are the layer's test
// printers, A4 pages at 300 dots per inch.
#include "app/base/dialog_runner.h"
#include "app/base/page_setup.h"
#include "app/shell/context_help.h"
#include "app/shell/graph_print_dialog.h"
#include "app/shell/print_dialog.h"
#include "app/shell/printing.h"
#include "common/balloons.h"
#include "common/window_picture.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/testing.h"
#include "shell_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

std::function<void(HWND)> g_inside;
void RunInside(HWND dialog, void*)
{
    auto inside = std::move(g_inside);
    g_inside = nullptr;
    if (inside) inside(dialog);
}
void AnswerWith(UINT templateId, std::function<void(HWND)> inside)
{
    QvAnswerDialog(templateId);
    g_inside = std::move(inside);
    QvAnswerCall(RunInside, nullptr);
}

void Press(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Checks one radio button of a group and clicks it.
void Choose(HWND dialog, int first, int last, int id)
{
    CheckRadioButton(dialog, first, last, id);
    Press(dialog, id);
}
bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::u16string Text(HWND dialog, int id)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, id, text, 300);
    return text;
}

// The balloon the dialog shows points at the box of that id.
void ExpectBalloonAt(HWND dialog, int id)
{
    HWND balloon = qvtest::FindBalloon();
    ASSERT_NE(balloon, nullptr) << "no balloon for box " << id;
    RECT at{}, box{};
    GetWindowRect(balloon, &at);
    GetWindowRect(GetDlgItem(dialog, id), &box);
    EXPECT_EQ(at.left, box.right - 10) << "box " << id;
    EXPECT_EQ(at.top, box.top - 4) << "box " << id;
    DestroyWindow(balloon);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The printers the tests print on, all A4; the first is the default.
const QvTestPrinter kTestPrinters[] = {
    {u"Colour Laser", TRUE, FALSE, TRUE, 300, nullptr},
    {u"Mono Laser", TRUE, FALSE, FALSE, 300, nullptr},
    {u"No Resolution", TRUE, FALSE, TRUE, 0, nullptr},
};
constexpr int kColourLaser = 0;
constexpr int kMonoLaser = 1;
constexpr int kNoResolution = 2;

// The program started with the test printers.
class WithTestPrinters : public qvtest::StartedProgram
{
protected:
    void SetUp() override
    {
        QvSetTestPrinters(kTestPrinters, 3, kColourLaser);
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        QvReleaseTestPrinters();
    }
    // The default printer from now on, read again as a dialog does when
    // no printer is known.
    static void UseDefaultPrinter(int index)
    {
        QvSetTestPrinters(kTestPrinters, 3, static_cast<UINT>(index));
        PrinterName[0] = 0;
    }
    // Inside a dialog: the Printer button, and the printer chosen in the
    // print set-up.
    static void ChoosePrinterIn(HWND dialog, int index)
    {
        QvAnswerDialog(QV_DIALOG_PRINT_SETUP);
        QvAnswerChooseItem(cmb1, index);
        QvAnswerPress(IDOK);
        Press(dialog, IDC_PRINT_CHOOSE_PRINTER);
    }
};

// --- The page geometry ------------------------------------------------------

// Rows worked by hand from the fitting rule: a margin of a seventeenth of
// the width, the height from the ratio, refitted to the height (with a
// seventeenth of it as margin) when it does not fit.
TEST(FitPageRect, FitsByWidthOrRefitsByHeight)
{
    struct Row
    {
        bool centre;
        RECT area;
        float ratio;
        RECT expected;
    } const rows[] = {
        // An A4 page in landscape in a frame of 340 x 250 below an 11-pixel
        // caption: 300 x 212, centred.
        {true, {0, 11, 340, 261}, 2480.0f / 3508.0f, {20, 30, 320, 242}},
        // The default graph on a 300 x 400 page: three quarters as high.
        {false, {17, 40, 317, 440}, 0.75f, {17, 17, 283, 216}},
        // On a 300 x 212 page it would be too high (199 + 17 > 212).
        {false, {0, 0, 300, 212}, 0.75f, {25, 12, 275, 200}},
        // A portrait page in a wide, low area: the height decides.
        {true, {0, 0, 400, 200}, 1.4142f, {137, 11, 262, 189}},
    };
    for (const Row& row : rows) {
        RECT got{};
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        FitPageRect(row.centre, row.area.left, row.area.top, row.area.right, row.area.bottom,
                    row.ratio, x1, y1, x2, y2);
        got = {x1, y1, x2, y2};
        EXPECT_TRUE(SameRect(got, row.expected)) << Show(row.area) << " gave " << Show(got);
    }
}

TEST(DefaultGraphRect, StaysInTheFrameTheUpperHalfInPortraitAndKeepsTheWindowsShape)
{
    struct Row
    {
        int32_t width, height;
        bool portrait, keep;
        int32_t windowWidth, windowHeight;
        RECT expected;
    } const rows[] = {
        // (17, 17, 283, 216), its bottom cut to 17 + (400 - 34) / 2.
        {300, 400, true, false, 0, 0, {17, 17, 283, 200}},
        // Refitted to (25, 12, 275, 200), then clamped to the frame.
        {300, 212, false, false, 0, 0, {25, 17, 275, 195}},
        // A window twice as wide as high: 266 wide, 133 high.
        {300, 400, true, true, 200, 100, {17, 17, 283, 150}},
        // A tall window reaches the frame's bottom: the width follows,
        // 178 x 100 / 400.
        {300, 212, false, true, 100, 400, {25, 17, 69, 195}},
        // A minimised window has no shape: the default rectangle.
        {300, 400, true, true, 0, 0, {17, 17, 283, 200}},
        {300, 212, false, true, 0, 150, {25, 17, 275, 195}},
        {300, 212, false, true, 150, 0, {25, 17, 275, 195}},
    };
    for (const Row& row : rows) {
        const RECT got = DefaultGraphRect(row.width, row.height, row.portrait, row.keep,
                                          row.windowWidth, row.windowHeight);
        EXPECT_TRUE(SameRect(got, row.expected))
            << row.width << " x " << row.height << " window " << row.windowWidth << " x "
            << row.windowHeight << " gave " << Show(got);
    }
}

// --- The graph print dialog -------------------------------------------------

struct GraphPrintOutcome
{
    bool ok = false;
    bool colour = true;
    bool portrait = true;
    int32_t pageWidth = -1, pageHeight = -1;
    RECT graph{-1, -1, -1, -1};
    HDC dc = nullptr;
};

class GraphPrintDialog : public WithTestPrinters
{
protected:
    void SetUp() override
    {
        WithTestPrinters::SetUp();
        graphWindow_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200,
                                       MainWindow, nullptr, nullptr, nullptr);
        ASSERT_NE(graphWindow_, nullptr);
    }
    void TearDown() override
    {
        if (outcome_.dc) DeleteDC(outcome_.dc);
        WithTestPrinters::TearDown();
    }
    GraphPrintOutcome& Run(bool colourAllowed, bool colour, bool portrait, const WCHAR* title = u"")
    {
        outcome_.colour = colour;
        outcome_.portrait = portrait;
        int32_t l = -1, t = -1, r = -1, b = -1;
        outcome_.ok = RunGraphPrintDialog(
            graphWindow_, colourAllowed, outcome_.colour, outcome_.portrait, outcome_.pageWidth,
            outcome_.pageHeight, l, t, r, b, outcome_.dc, WideView(title));
        outcome_.graph = {l, t, r, b};
        return outcome_;
    }
    static HWND Preview(HWND dialog)
    {
        return FindWindowExW(GetDlgItem(dialog, IDC_PRINT_PREVIEW_FRAME), nullptr,
                             kPreviewClassName, nullptr);
    }
    // Gives the preview frame a client area of 340 x 261 and rebuilds the
    // preview in landscape: an A4 page of 300 x 212 at (20, 30), whose
    // default graph is (25, 17, 275, 195) in the frame (17, 17, 283, 195).
    static HWND LandscapePage(HWND dialog)
    {
        HWND frame = GetDlgItem(dialog, IDC_PRINT_PREVIEW_FRAME);
        SetWindowPos(frame, nullptr, 0, 0, 340, 261, SWP_NOMOVE | SWP_NOZORDER);
        Choose(dialog, IDC_PRINT_PORTRAIT, IDC_PRINT_LANDSCAPE, IDC_PRINT_LANDSCAPE);
        return Preview(dialog);
    }
    static void Mouse(HWND preview, UINT message, int x, int y)
    {
        SendMessageW(preview, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Drag(HWND preview, POINT from, POINT to)
    {
        Mouse(preview, WM_LBUTTONDOWN, from.x, from.y);
        Mouse(preview, WM_MOUSEMOVE, to.x, to.y);
        Mouse(preview, WM_LBUTTONUP, to.x, to.y);
    }
    HWND graphWindow_ = nullptr;
    GraphPrintOutcome outcome_;
};

TEST_F(GraphPrintDialog, ShowsThePrinterAndTheTitleAndCancelChangesNothing)
{
    int32_t helpId = -1;
    AnswerWith(IDD_GRAPH_PRINT, [&](HWND dialog) {
        helpId = CurrentHelpId;
        WCHAR caption[300] = {};
        GetWindowTextW(dialog, caption, 300);
        EXPECT_EQ(std::u16string(caption), u"Print Graph - Weight by age");
        EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), std::u16string(PrinterName));
        EXPECT_FALSE(Text(dialog, IDC_PRINT_PRINTER_NAME).empty());
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_PORTRAIT));
        EXPECT_FALSE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE))
            << "a colour printer, colour allowed";
        EXPECT_TRUE(Enabled(dialog, IDC_PRINT_BLACK_AND_WHITE));
        EXPECT_NE(Preview(dialog), nullptr);
        Press(dialog, IDCANCEL);
    });
    const GraphPrintOutcome& got = Run(true, true, true, u"Weight by age");
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(helpId, kGraphPrintHelpId);
    EXPECT_EQ(got.pageWidth, -1);
    EXPECT_EQ(got.graph.left, -1);
    EXPECT_EQ(got.dc, nullptr);
}

TEST_F(GraphPrintDialog, ColourNotAllowedDisablesBlackAndWhiteAndIsNeverReturned)
{
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        EXPECT_FALSE(Enabled(dialog, IDC_PRINT_BLACK_AND_WHITE));
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Run(false, true, true).ok);
    EXPECT_FALSE(outcome_.colour);
}

TEST_F(GraphPrintDialog, TheLandscapePageAndItsDefaultGraphComeBackWithALandscapeContext)
{
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        HWND preview = LandscapePage(dialog);
        ASSERT_NE(preview, nullptr);
        RECT at{};
        GetWindowRect(preview, &at);
        MapWindowPoints(nullptr, GetDlgItem(dialog, IDC_PRINT_PREVIEW_FRAME),
                        reinterpret_cast<POINT*>(&at), 2);
        EXPECT_TRUE(SameRect(at, RECT{20, 30, 320, 242})) << Show(at);
        Press(dialog, IDOK);
    });
    const GraphPrintOutcome& got = Run(true, true, true);
    ASSERT_TRUE(got.ok);
    EXPECT_FALSE(got.portrait);
    EXPECT_TRUE(got.colour);
    EXPECT_EQ(got.pageWidth, 300);
    EXPECT_EQ(got.pageHeight, 212);
    EXPECT_TRUE(SameRect(got.graph, RECT{25, 17, 275, 195})) << Show(got.graph);
    ASSERT_NE(got.dc, nullptr);
    EXPECT_GT(GetDeviceCaps(got.dc, HORZRES), GetDeviceCaps(got.dc, VERTRES))
        << "the page lies on its side";
}

// A run of drags on the 300 x 212 page, each from the rectangle the one
// before left (the frame is (17, 17, 283, 195)): only a drag that sizes
// the graph clears the proportions box.
TEST_F(GraphPrintDialog, DragsInARowAndTheProportionsBox)
{
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        HWND preview = LandscapePage(dialog);
        ASSERT_NE(preview, nullptr);
        struct Step
        {
            POINT from, to;
            bool sizes;
            const char* what; // and the rectangle it leaves
        } const steps[] = {
            {{275, 100}, {10, 100}, true, "the right edge stops 20 wide: (25, 17, 45, 195)"},
            {{35, 100},
             {5, 100},
             false,
             "a move against the left keeps the size: (17, 17, 37, 195)"},
            {{27, 100},
             {1000, 1000},
             false,
             "a move past the corner keeps the size: (263, 17, 283, 195)"},
            {{265, 28},
             {200, 60},
             true,
             "10 pixels below the top-left corner grabs it: (200, 60, 283, 195)"},
            {{290, 200},
             {250, 150},
             true,
             "outside the bottom-right corner grabs it: (200, 60, 250, 150)"},
            {{225, 60}, {225, 10}, true, "the top edge stops at the frame: (200, 17, 250, 150)"},
        };
        for (const Step& step : steps) {
            CheckDlgButton(dialog, IDC_PRINT_KEEP_PROPORTIONS, BST_CHECKED);
            Drag(preview, step.from, step.to);
            EXPECT_EQ(Checked(dialog, IDC_PRINT_KEEP_PROPORTIONS), !step.sizes) << step.what;
            EXPECT_EQ(GetCapture(), nullptr) << step.what;
        }
        Press(dialog, IDOK);
    });
    const GraphPrintOutcome& got = Run(true, true, true);
    ASSERT_TRUE(got.ok);
    EXPECT_TRUE(SameRect(got.graph, RECT{200, 17, 250, 150})) << Show(got.graph);
}

// Each drag alone, from the default graph (25, 17, 275, 195).
TEST_F(GraphPrintDialog, EachDragFromTheDefaultGraph)
{
    struct Row
    {
        POINT from, to;
        RECT expected;
        const char* what;
    } const rows[] = {
        {{275, 100}, {10, 100}, {25, 17, 45, 195}, "right edge stops 20 wide"},
        {{25, 100}, {400, 100}, {255, 17, 275, 195}, "left edge stops 20 wide"},
        {{100, 194}, {100, -50}, {25, 17, 275, 37}, "bottom edge stops 20 high"},
        {{100, 100},
         {90, 90},
         {17, 17, 267, 195},
         "a move against the top-left corner keeps the size"},
        {{35, 27}, {60, 40}, {60, 40, 275, 195}, "9 pixels inside the top-left corner grabs it"},
        {{284, 28}, {200, 60}, {25, 60, 200, 195}, "outside the top-right corner grabs it"},
        {{30, 200}, {0, 150}, {17, 17, 275, 150}, "the bottom-left corner stops at the frame"},
        {{10, 100}, {100, 100}, {25, 17, 275, 195}, "a press outside the graph drags nothing"},
    };
    for (const Row& row : rows) {
        AnswerWith(IDD_GRAPH_PRINT, [&](HWND dialog) {
            HWND preview = LandscapePage(dialog);
            ASSERT_NE(preview, nullptr);
            Drag(preview, row.from, row.to);
            Press(dialog, IDOK);
        });
        const GraphPrintOutcome& got = Run(true, true, true);
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(SameRect(got.graph, row.expected)) << row.what << ": " << Show(got.graph);
        if (outcome_.dc) DeleteDC(outcome_.dc);
        outcome_.dc = nullptr;
    }
}

TEST_F(GraphPrintDialog, TheCursorSaysWhatAPressThereWouldDrag)
{
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        HWND preview = LandscapePage(dialog);
        ASSERT_NE(preview, nullptr);
        struct Row
        {
            POINT at;
            LPCWSTR cursor;
            const char* what;
        } const rows[] = {
            {{26, 18}, IDC_SIZENWSE, "top-left corner"},
            {{275, 195}, IDC_SIZENWSE, "bottom-right corner"},
            {{275, 18}, IDC_SIZENESW, "top-right corner"},
            {{26, 195}, IDC_SIZENESW, "bottom-left corner"},
            {{27, 100}, IDC_SIZEWE, "left edge"},
            {{100, 193}, IDC_SIZENS, "bottom edge"},
            {{100, 100}, IDC_SIZEALL, "inside"},
            {{35, 27}, IDC_SIZEALL, "near a corner, which a press grabs"},
            {{284, 28}, IDC_ARROW, "outside, near a corner, which a press grabs"},
            {{10, 100}, IDC_ARROW, "outside"},
        };
        for (const Row& row : rows) {
            Mouse(preview, WM_MOUSEMOVE, row.at.x, row.at.y);
            EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, row.cursor)) << row.what;
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(Run(true, true, true).ok);
}

// The proportions box rebuilds the preview with the graph window's shape;
// a minimised window (no client area) keeps the default rectangle.
TEST_F(GraphPrintDialog, KeepingProportionsFollowsTheGraphWindowUnlessItHasNoSize)
{
    struct Row
    {
        int width, height;
        RECT expected;
    } const rows[] = {
        {400, 200, {25, 17, 275, 142}},
        {0, 0, {25, 17, 275, 195}},
    };
    for (const Row& row : rows) {
        SetWindowPos(graphWindow_, nullptr, 0, 0, row.width, row.height, SWP_NOMOVE | SWP_NOZORDER);
        AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
            LandscapePage(dialog);
            CheckDlgButton(dialog, IDC_PRINT_KEEP_PROPORTIONS, BST_CHECKED);
            Press(dialog, IDC_PRINT_KEEP_PROPORTIONS);
            Press(dialog, IDOK);
        });
        const GraphPrintOutcome& got = Run(true, true, true);
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(SameRect(got.graph, row.expected))
            << row.width << " x " << row.height << ": " << Show(got.graph);
        if (outcome_.dc) DeleteDC(outcome_.dc);
        outcome_.dc = nullptr;
    }
}

// A black-and-white printer checks black and white; a colour printer
// clears it again only when colour is allowed. The page is drawn again for
// each printer.
TEST_F(GraphPrintDialog, ChoosingAPrinterSetsBlackAndWhiteByItsColours)
{
    for (const bool allowed : {true, false}) {
        AnswerWith(IDD_GRAPH_PRINT, [&](HWND dialog) {
            EXPECT_EQ(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE), !allowed);
            ChoosePrinterIn(dialog, kMonoLaser);
            EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), u"Mono Laser");
            EXPECT_TRUE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE)) << "allowed " << allowed;
            EXPECT_NE(Preview(dialog), nullptr);
            ChoosePrinterIn(dialog, kColourLaser);
            EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), u"Colour Laser");
            EXPECT_EQ(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE), !allowed)
                << "allowed " << allowed;
            Press(dialog, IDOK);
        });
        const GraphPrintOutcome& got = Run(allowed, true, true);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.colour, allowed);
        if (outcome_.dc) DeleteDC(outcome_.dc);
        outcome_.dc = nullptr;
    }
}

// A printer that reports no resolution gives no page to preview; OK still
// works and returns the empty page of no preview.
TEST_F(GraphPrintDialog, APrinterWithoutResolutionGetsNoPreview)
{
    UseDefaultPrinter(kNoResolution);
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), u"No Resolution");
        EXPECT_EQ(Preview(dialog), nullptr);
        Press(dialog, IDOK);
    });
    const GraphPrintOutcome& got = Run(true, true, true);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.pageWidth, 0);
    EXPECT_EQ(got.pageHeight, 0);
    EXPECT_TRUE(SameRect(got.graph, RECT{0, 0, 0, 0})) << Show(got.graph);
}

// The dialog as the user sees it, in both orientations: the printer, the
// choices, and the page with its margins, middle lines and the graph.
TEST_F(GraphPrintDialog, LooksAsReviewedInBothOrientations)
{
    AnswerWith(IDD_GRAPH_PRINT, [](HWND dialog) {
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/graph_print_portrait.png");
        Choose(dialog, IDC_PRINT_PORTRAIT, IDC_PRINT_LANDSCAPE, IDC_PRINT_LANDSCAPE);
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/graph_print_landscape.png");
        Press(dialog, IDCANCEL);
    });
    Run(true, true, true);
}

// --- The print dialog for data and results ---------------------------------

struct PrintOutcome
{
    bool ok = false;
    bool colour = false;
    int32_t rangeKind = 0, firstPage = 0, lastPage = 0;
    PageSetup setup{};
    HDC dc = nullptr;
};

class PrintDialog : public WithTestPrinters
{
protected:
    void TearDown() override
    {
        Forget();
        WithTestPrinters::TearDown();
    }
    void Forget()
    {
        if (outcome_.dc) DeleteDC(outcome_.dc);
        outcome_.dc = nullptr;
    }
    PrintOutcome& Run(int32_t kind, bool colourAllowed, int32_t rangeKind, int32_t first = 1,
                      int32_t last = 1, PageSetup setup = DefaultPageSetup(kPageSetupSpreadsheet))
    {
        Forget();
        outcome_.colour = false;
        outcome_.rangeKind = rangeKind;
        outcome_.firstPage = first;
        outcome_.lastPage = last;
        outcome_.setup = setup;
        outcome_.ok =
            RunPrintDialog(kind, colourAllowed, outcome_.colour, outcome_.rangeKind,
                           outcome_.firstPage, outcome_.lastPage, outcome_.setup, outcome_.dc);
        return outcome_;
    }
    PrintOutcome outcome_;
};

// One row per entry a user can make on the page range and a margin: what
// OK returns, or the box it points at and keeps the dialog open for.
TEST_F(PrintDialog, PageRangesAndMarginsAsTyped)
{
    struct Row
    {
        const char16_t* first;
        const char16_t* last;
        const char16_t* leftMargin;
        int balloonAt; // 0: the dialog closes
        int32_t firstOut, lastOut;
        uint32_t leftOut;
    } const rows[] = {
        {u"5", u"3", u"20", 0, 3, 5, 20},
        {u"4", u"4", u"20", 0, 4, 4, 20},
        {u"7", u"", u"20", 0, 7, 7, 20},
        {u"2", u"x", u"20", 0, 2, 2, 20},
        {u"0", u"3", u"20", IDC_PRINT_FIRST_PAGE, 0, 0, 0},
        {u"", u"3", u"20", IDC_PRINT_FIRST_PAGE, 0, 0, 0},
        {u"x", u"3", u"20", IDC_PRINT_FIRST_PAGE, 0, 0, 0},
        {u"5", u"0", u"20", IDC_PRINT_LAST_PAGE, 0, 0, 0},
        {u"1", u"2", u"", 0, 1, 2, 0},
        {u"1", u"2", u"80", 0, 1, 2, 80},
        {u"1", u"2", u"mm", 0, 1, 2, 0},
    };
    for (const Row& row : rows) {
        const std::string what =
            "pages '" + std::string(row.first, row.first + std::u16string_view(row.first).size()) +
            "' to '" + std::string(row.last, row.last + std::u16string_view(row.last).size()) + "'";
        AnswerWith(IDD_PRINT_DATA, [&](HWND dialog) {
            Choose(dialog, IDC_PRINT_RANGE_ALL, IDC_PRINT_RANGE_PAGES, IDC_PRINT_RANGE_PAGES);
            EXPECT_TRUE(Enabled(dialog, IDC_PRINT_FIRST_PAGE));
            SetDlgItemTextW(dialog, IDC_PRINT_FIRST_PAGE, row.first);
            SetDlgItemTextW(dialog, IDC_PRINT_LAST_PAGE, row.last);
            SetDlgItemTextW(dialog, IDC_PRINT_MARGIN_LEFT, row.leftMargin);
            Press(dialog, IDOK);
            if (row.balloonAt != 0) {
                ExpectBalloonAt(dialog, row.balloonAt);
                EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
                Press(dialog, IDCANCEL);
            }
        });
        const PrintOutcome& got = Run(kDataPrintKind, true, kPrintRangeAll, 9, 9);
        EXPECT_EQ(got.ok, row.balloonAt == 0) << what;
        if (!got.ok) {
            EXPECT_EQ(got.rangeKind, kPrintRangeAll) << what << ": Cancel returns nothing";
            EXPECT_EQ(got.firstPage, 9) << what;
            continue;
        }
        EXPECT_EQ(got.rangeKind, kPrintRangePages) << what;
        EXPECT_EQ(got.firstPage, row.firstOut) << what;
        EXPECT_EQ(got.lastPage, row.lastOut) << what;
        EXPECT_EQ(got.setup.left, row.leftOut) << what;
        EXPECT_EQ(got.setup.top, 20u) << what;
        EXPECT_EQ(got.setup.right, 15u) << what;
        EXPECT_EQ(got.setup.bottom, 25u) << what;
    }
}

TEST_F(PrintDialog, ShowsTheMarginsAndTheRangeKindPassedIn)
{
    struct Row
    {
        int32_t rangeKind;
        bool selectionEnabled, pagesEnabled;
    } const rows[] = {
        {kPrintRangeAll, false, false},
        {kPrintRangeSelection, true, false},
        {kPrintRangeCurrentPage, false, false},
        {kPrintRangePages, false, true},
    };
    for (const Row& row : rows) {
        int32_t helpId = -1;
        AnswerWith(IDD_PRINT_DATA, [&](HWND dialog) {
            helpId = CurrentHelpId;
            for (int32_t k = kPrintRangeAll; k <= kPrintRangePages; ++k)
                EXPECT_EQ(Checked(dialog, IDC_PRINT_RANGE_BASE + k), k == row.rangeKind)
                    << "kind " << row.rangeKind;
            EXPECT_EQ(Enabled(dialog, IDC_PRINT_RANGE_SELECTION), row.selectionEnabled)
                << "kind " << row.rangeKind;
            EXPECT_EQ(Enabled(dialog, IDC_PRINT_FIRST_PAGE), row.pagesEnabled)
                << "kind " << row.rangeKind;
            EXPECT_EQ(Enabled(dialog, IDC_PRINT_LAST_PAGE), row.pagesEnabled)
                << "kind " << row.rangeKind;
            EXPECT_EQ(Text(dialog, IDC_PRINT_FIRST_PAGE), row.pagesEnabled ? u"3" : u"");
            EXPECT_EQ(Text(dialog, IDC_PRINT_MARGIN_LEFT), u"20");
            EXPECT_EQ(Text(dialog, IDC_PRINT_MARGIN_RIGHT), u"15");
            EXPECT_EQ(Text(dialog, IDC_PRINT_MARGIN_TOP), u"20");
            EXPECT_EQ(Text(dialog, IDC_PRINT_MARGIN_BOTTOM), u"25");
            EXPECT_EQ(
                SendDlgItemMessageW(dialog, IDC_PRINT_MARGIN_SPIN_FIRST + 3, UDM_GETRANGE, 0, 0),
                MAKELONG(50, 0));
            Press(dialog, IDOK);
        });
        const PrintOutcome& got = Run(kDataPrintKind, true, row.rangeKind, 3, 8);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(helpId, kDataPrintHelpId);
        EXPECT_EQ(got.rangeKind, row.rangeKind);
        EXPECT_EQ(got.firstPage, 3);
        EXPECT_EQ(got.lastPage, 8);
    }
}

// Leaving the page range for another kind disables the page boxes, and the
// pages passed in come back unchanged.
TEST_F(PrintDialog, AnotherKindThanPagesLeavesThePagesAlone)
{
    AnswerWith(IDD_PRINT_DATA, [](HWND dialog) {
        EXPECT_TRUE(Enabled(dialog, IDC_PRINT_FIRST_PAGE));
        Choose(dialog, IDC_PRINT_RANGE_ALL, IDC_PRINT_RANGE_PAGES, IDC_PRINT_RANGE_CURRENT_PAGE);
        EXPECT_FALSE(Enabled(dialog, IDC_PRINT_FIRST_PAGE));
        EXPECT_FALSE(Enabled(dialog, IDC_PRINT_LAST_PAGE));
        SetDlgItemTextW(dialog, IDC_PRINT_FIRST_PAGE, u"0");
        Press(dialog, IDOK);
    });
    const PrintOutcome& got = Run(kDataPrintKind, true, kPrintRangePages, 2, 6);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.rangeKind, kPrintRangeCurrentPage);
    EXPECT_EQ(got.firstPage, 2);
    EXPECT_EQ(got.lastPage, 6);
}

// The results dialog: colour is not the user's to choose, the printer's
// colour comes back; the record is copied whole with the orientation
// chosen.
TEST_F(PrintDialog, ResultsOnAColourPrinterPrintInColourInTheOrientationChosen)
{
    int32_t helpId = -1;
    AnswerWith(IDD_PRINT_RESULTS, [&](HWND dialog) {
        helpId = CurrentHelpId;
        EXPECT_FALSE(Enabled(dialog, IDC_PRINT_BLACK_AND_WHITE));
        EXPECT_FALSE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_PORTRAIT));
        EXPECT_EQ(GetDlgItem(dialog, IDC_PRINT_RANGE_ALL), nullptr);
        Choose(dialog, IDC_PRINT_PORTRAIT, IDC_PRINT_LANDSCAPE, IDC_PRINT_LANDSCAPE);
        SetDlgItemTextW(dialog, IDC_PRINT_MARGIN_BOTTOM, u"30");
        Press(dialog, IDOK);
    });
    const PrintOutcome& got =
        Run(kResultsPrintKind, false, 0, 0, 0, DefaultPageSetup(kPageSetupResults));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(helpId, kResultsPrintHelpId);
    EXPECT_TRUE(got.colour);
    EXPECT_EQ(got.rangeKind, 0) << "results have no range";
    PageSetup expected = DefaultPageSetup(kPageSetupResults);
    expected.bottom = 30;
    expected.option = 0;
    EXPECT_TRUE(got.setup == expected);
    ASSERT_NE(got.dc, nullptr);
    EXPECT_GT(GetDeviceCaps(got.dc, HORZRES), GetDeviceCaps(got.dc, VERTRES)) << "landscape";
}

TEST_F(PrintDialog, ChoosingAPrinterSetsBlackAndWhiteByItsColours)
{
    AnswerWith(IDD_PRINT_DATA, [](HWND dialog) {
        EXPECT_FALSE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        ChoosePrinterIn(dialog, kMonoLaser);
        EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), u"Mono Laser");
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        ChoosePrinterIn(dialog, kColourLaser);
        EXPECT_FALSE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        Press(dialog, IDOK);
    });
    const PrintOutcome& got = Run(kDataPrintKind, true, kPrintRangeAll);
    ASSERT_TRUE(got.ok);
    EXPECT_TRUE(got.colour);
}

// Results on a black-and-white printer: the box shows it, and no colour
// comes back.
TEST_F(PrintDialog, ResultsOnABlackAndWhitePrinterPrintWithoutColour)
{
    UseDefaultPrinter(kMonoLaser);
    AnswerWith(IDD_PRINT_RESULTS, [](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_PRINT_PRINTER_NAME), u"Mono Laser");
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_BLACK_AND_WHITE));
        Press(dialog, IDOK);
    });
    const PrintOutcome& got =
        Run(kResultsPrintKind, false, 0, 0, 0, DefaultPageSetup(kPageSetupResults));
    ASSERT_TRUE(got.ok);
    EXPECT_FALSE(got.colour);
    EXPECT_NE(got.dc, nullptr);
}

// The spreadsheet's dialog as the user sees it, with a page range.
TEST_F(PrintDialog, LooksAsReviewed)
{
    AnswerWith(IDD_PRINT_DATA, [](HWND dialog) {
        UpdateWindow(dialog);
        qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/print_data.png");
        Press(dialog, IDCANCEL);
    });
    Run(kDataPrintKind, true, kPrintRangePages, 2, 5);
}

TEST_F(PrintDialog, ALandscapeRecordShowsLandscapeAndBlackAndWhiteComesBackAsNoColour)
{
    PageSetup setup = DefaultPageSetup(kPageSetupSpreadsheet);
    setup.option = 0;
    AnswerWith(IDD_PRINT_DATA, [](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, IDC_PRINT_LANDSCAPE));
        EXPECT_TRUE(Enabled(dialog, IDC_PRINT_BLACK_AND_WHITE));
        CheckDlgButton(dialog, IDC_PRINT_BLACK_AND_WHITE, BST_CHECKED);
        Press(dialog, IDOK);
    });
    const PrintOutcome& got = Run(kDataPrintKind, true, kPrintRangeAll, 1, 1, setup);
    ASSERT_TRUE(got.ok);
    EXPECT_FALSE(got.colour);
    EXPECT_EQ(got.setup.option, 0);
    EXPECT_EQ(got.setup.ownerKind, kPageSetupSpreadsheet);
}

} // namespace
