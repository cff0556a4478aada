// The painted grid and the marks over it: three reviewed pictures of a
// small sheet (the default grid with frame and selection; dotted coloured
// lines in a split, scrolled view; a right-to-left interface), the marks
// undoing themselves to the pixel in every highlight mode, a dragged block
// changing only the cells that entered or left it, and a paint evaluating
// only the cells it shows.
#include <set>
#include <utility>
#include <vector>

#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/colour_swap.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/grid_marks.h"
#include "app/worksheet/grid_paint.h"
#include "common/utf8.h"
#include "common/window_picture.h"
#include "platform/controls.h"
#include "tests/app/worksheet/window_parts_fixture.h"

namespace worksheet_test {
namespace {

bool gRightToLeft = false;
bool gHighContrast = false;

// The swap as the graph framework does it, pixel by pixel.
bool SwappingDouble(HDC dc, const RECT& rect, COLORREF first, COLORREF second)
{
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (c == first) SetPixelV(dc, x, y, second);
            else if (c == second) SetPixelV(dc, x, y, first);
        }
    return true;
}

// Every cell the paint asked for.
std::set<std::pair<int32_t, int32_t>> gEvaluated;
uint8_t (*gRealEvaluate)(bool, bool, int32_t, int32_t, bool&, bool&, double&, WideSpan) = nullptr;
uint8_t CountingEvaluate(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                         bool& fromColumnFormula, double& value, WideSpan text)
{
    gEvaluated.insert({column, row});
    return gRealEvaluate(display, topLevel, column, row, excluded, fromColumnFormula, value, text);
}

void Put(int32_t column, int32_t row, std::u16string_view text)
{
    std::u16string copy(text);
    copy.push_back(0);
    SetCellText(column, row, WideSpan(copy.data(), static_cast<uint32_t>(copy.size())));
}

class GridPaint : public WindowPartsTest {
protected:
    void SetUp() override
    {
        WindowPartsTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        gRightToLeft = false;
        gHighContrast = false;
        DataWindowServices services = DataWindowServicesTable();
        services.RightToLeftUi = [] { return gRightToLeft; };
        services.IsHighContrast = [] { return gHighContrast; };
        SetDataWindowServices(services);
        SetGridColours(kDefaultColours);
        SetSwapColorsInRect(nullptr);
        DataWindowSettings.width = 420;
        DataWindowSettings.height = 260;
        DataWindowSettings.gridLines = true;
        DataWindowSettings.showEntryBar = true;
    }
    void TearDown() override
    {
        SetSwapColorsInRect(nullptr);
        SetGridColours(kDefaultColours);
        WindowPartsTest::TearDown();
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
    }

    // Numbers, texts, a formula, a date column, an excluded row, a bold
    // and a centred cell and a text longer than its cell.
    static void FillFixture()
    {
        SetColumnName(0, WideView(u"Weight"));
        SetColumnName(1, WideView(u"Name"));
        SetColumnName(2, WideView(u"Sum"));
        SetColumnName(3, WideView(u"Visit"));
        Put(0, 1, u"1.5");
        Put(0, 2, u"2");
        Put(0, 3, u"-3.25");
        Put(0, 4, u"12");
        Put(1, 1, u"apple");
        Put(1, 2, u"pear");
        Put(1, 3, u"a text far longer than its cell");
        Put(1, 4, u"fig");
        Put(2, 1, u"=A1+A2");
        SetColumnType(3, 2);
        SetCellNumber(3, 1, 81521, -1);
        SetCellNumber(3, 2, 81522, -1);
        SetRowExcluded(4, true);
        SetCellAttributes(0, 2, kAttrBold);
        SetCellAttributes(1, 2, kAttrAlignCentre);
    }
    // The pictures are of the grid: the scroll bars, whose thumbs follow
    // the used extent and the view, are given one fixed state first.
    static void ExpectGridMatches(const char* reference)
    {
        SCROLLINFO fixed{};
        fixed.cbSize = sizeof fixed;
        fixed.fMask = SIF_ALL;
        fixed.nMax = 99;
        fixed.nPage = 20;
        for (HWND bar : {DataWin.vScrollBar, DataWin.hScrollBar})
            if (bar != nullptr) SetScrollInfo(bar, SB_CTL, &fixed, TRUE);
        if (DataWin.rightPane != nullptr) SetScrollInfo(DataWin.rightPane, SB_HORZ, &fixed, TRUE);
        UpdateWindow(DataWin.dataWindow);
        qvtest::ExpectWindowMatchesReference(DataWin.dataWindow, std::string(QV_TEST_DATA_DIR "/") + reference);
    }
    static void Select(int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        SelectionStandIn() = {true, 0, c1, r1, c2, r2};
    }
    static std::vector<COLORREF> Pixels(HWND pane)
    {
        RECT rc{};
        GetClientRect(pane, &rc);
        HDC dc = GetDC(pane);
        std::vector<COLORREF> pixels;
        pixels.reserve(static_cast<size_t>(rc.right * rc.bottom));
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(pane, dc);
        return pixels;
    }
    static size_t Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
    {
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }
    static constexpr GridColours kDefaultColours = {RGB(0, 0, 0),   RGB(0, 0, 255), RGB(255, 0, 0),
                                                    RGB(0, 128, 0), RGB(0, 0, 255), RGB(0, 0, 0),
                                                    true};
};

// Reviewed by eye: the letters and row numbers, the header row in the
// number colour, 1.5 / bold 2 / -3.25, the texts with the long one cut at
// the cell, the formula's 3.5 in green, two dates in blue, row 4 and its
// number in red; the frame on A1, B2:C3 highlighted with its letters and
// row numbers.
TEST_F(GridPaint, TheDefaultGridWithFrameAndSelection)
{
    FillFixture();
    Select(1, 2, 2, 3);
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    ExpectGridMatches("grid_default.png");
}

// Reviewed by eye: dotted red grid lines; two panes, the left one from
// row 3, the right one starting at column C with no row numbers and its
// horizontal lines from x = 1 beside the divider.
TEST_F(GridPaint, DottedColouredLinesInASplitScrolledView)
{
    FillFixture();
    GridColours colours = kDefaultColours;
    colours.grid = RGB(255, 0, 0);
    colours.gridUsesSystemColour = false;
    SetGridColours(colours);
    DocumentSplitPosition = 200;
    DocumentSplitOn = true;
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(DataWin.rightPane, nullptr);
    RestoreGridView(3, -1, 0, 0, 2, -2);
    RefreshGridPanes(kRefreshAll);
    ExpectGridMatches("grid_split_dotted.png");
}

// Reviewed by eye: the grid mirrored, row numbers at the right, columns
// running leftwards; texts and numbers (alignment code 0) still end at
// their cells' right side as the reader sees it; A1:A2 selected.
TEST_F(GridPaint, ARightToLeftInterfaceMirrorsTheGrid)
{
    FillFixture();
    gRightToLeft = true;
    Select(0, 1, 0, 2);
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    ExpectGridMatches("grid_right_to_left.png");
}

// Each mark drawn twice, and a block grown then shrunk, gives back every
// pixel; in colour-swap mode with the swap done, with the seam unset
// (inversion), and in high contrast (swap mode switched off).
TEST_F(GridPaint, EveryMarkUndoesItselfInEveryHighlightMode)
{
    FillFixture();
    struct Mode {
        const char* name;
        bool swap;
        bool highContrast;
    };
    const Mode modes[] = {{"colour swap", true, false}, {"swap seam unset", false, false}, {"high contrast", true, true}};
    for (const Mode& mode : modes) {
        SetSwapColorsInRect(mode.swap ? SwappingDouble : nullptr);
        gHighContrast = mode.highContrast;
        ASSERT_NE(Open(), nullptr);
        UpdateWindow(DataWin.dataWindow);
        const HWND pane = DataWin.leftPane;
        const std::vector<COLORREF> start = Pixels(pane);

        ToggleCurrentCellFrame(pane, nullptr, true);
        EXPECT_GT(Differing(start, Pixels(pane)), 0u) << mode.name << ": the frame shows";
        ToggleCurrentCellFrame(pane, nullptr, true);
        EXPECT_EQ(Differing(start, Pixels(pane)), 0u) << mode.name << ": frame twice";

        InvertSelection(0, 0, 2, 3);
        EXPECT_GT(Differing(start, Pixels(pane)), 0u) << mode.name << ": the selection shows";
        InvertSelection(2, 3, 0, 0);
        EXPECT_EQ(Differing(start, Pixels(pane)), 0u) << mode.name << ": selection twice";

        InvertSelection(0, 1, 1, 2);
        const std::vector<COLORREF> small = Pixels(pane);
        InvertSelectionChange(0, 1, 1, 2, 0, 1, 3, 5);
        InvertSelectionChange(0, 1, 3, 5, 0, 1, 1, 2);
        EXPECT_EQ(Differing(small, Pixels(pane)), 0u) << mode.name << ": grown then shrunk";
        InvertSelection(0, 1, 1, 2);
        EXPECT_EQ(Differing(start, Pixels(pane)), 0u) << mode.name;
        DestroyWindow(DataWin.dataWindow);
    }
}

// The swap puts the selection colour where the window colour was, where
// inversion would put black; an unset seam inverts.
TEST_F(GridPaint, TheSelectionIsSwappedOnlyWhenTheSwapIsDone)
{
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    const HWND pane = DataWin.leftPane;
    const int32_t x = GridColumnLeft(pane, 1) + 6;
    const int32_t y = GridBandTop(3) + 4;
    HDC dc = GetDC(pane);
    const COLORREF window = GetPixel(dc, x, y);
    ASSERT_EQ(window, GetSysColor(COLOR_WINDOW));
    SetSwapColorsInRect(SwappingDouble);
    InvertSelection(1, 3, 1, 3);
    EXPECT_EQ(GetPixel(dc, x, y), GetSelectionColour());
    InvertSelection(1, 3, 1, 3);
    SetSwapColorsInRect(nullptr);
    InvertSelection(1, 3, 1, 3);
    EXPECT_EQ(GetPixel(dc, x, y), RGB(255 - GetRValue(window), 255 - GetGValue(window), 255 - GetBValue(window)));
    InvertSelection(1, 3, 1, 3);
    // High contrast switches the swap off until the window opens again.
    SetSwapColorsInRect(SwappingDouble);
    gHighContrast = true;
    InvertSelection(1, 3, 1, 3);
    EXPECT_EQ(GetPixel(dc, x, y), RGB(255 - GetRValue(window), 255 - GetGValue(window), 255 - GetBValue(window)));
    EXPECT_FALSE(DataWin.colourSwapMode);
    InvertSelection(1, 3, 1, 3);
    EXPECT_EQ(GetPixel(dc, x, y), window);
    ReleaseDC(pane, dc);
}

// Dragging one row further changes the pixels of that row's cells only;
// a block wholly above the first shown row, or left of the pane, draws
// nothing.
TEST_F(GridPaint, ADraggedBlockChangesOnlyTheCellsThatEnteredOrLeftIt)
{
    FillFixture();
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    const HWND pane = DataWin.leftPane;
    InvertSelection(0, 1, 2, 2);
    const std::vector<COLORREF> before = Pixels(pane);
    InvertSelectionChange(0, 1, 2, 2, 0, 1, 2, 3);
    const std::vector<COLORREF> after = Pixels(pane);
    RECT rc{};
    GetClientRect(pane, &rc);
    const int32_t top = GridBandTop(3);
    const int32_t bottom = GridBandTop(4);
    const int32_t left = GridColumnLeft(pane, 0);
    const int32_t right = GridColumnLeft(pane, 3);
    size_t inside = 0, outside = 0;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) {
            const size_t i = static_cast<size_t>(y * rc.right + x);
            if (before[i] == after[i]) continue;
            (y >= top && y <= bottom && x > left && x < right ? inside : outside)++;
        }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(outside, 0u);
    InvertSelectionChange(0, 1, 2, 3, 0, 1, 2, 2);
    InvertSelection(0, 1, 2, 2);

    RestoreGridView(10, 0, 3, 0, 0, 0);
    RefreshGridPanes(kRefreshAll);
    const std::vector<COLORREF> scrolled = Pixels(pane);
    InvertSelection(0, 2, 5, 8);
    InvertSelection(0, 10, 2, 12);
    EXPECT_EQ(Differing(scrolled, Pixels(pane)), 0u);
    InvertSelection(0, 0, 4, 2);
    EXPECT_GT(Differing(scrolled, Pixels(pane)), 0u) << "row 0 is always on screen";
}

// The current row 0 is framed only when the view starts at row 1, and
// named by its column's letters.
TEST_F(GridPaint, TheHeaderRowIsFramedOnlyAtTheTopOfTheSheet)
{
    ASSERT_NE(Open(), nullptr);
    UpdateWindow(DataWin.dataWindow);
    const HWND pane = DataWin.leftPane;
    const struct {
        int32_t firstRow;
        bool framed;
    } cases[] = {{1, true}, {5, false}};
    for (const auto& c : cases) {
        RestoreGridView(c.firstRow, -1, 0, 0, 0, 0);
        RefreshGridPanes(kRefreshAll);
        const std::vector<COLORREF> before = Pixels(pane);
        ToggleCurrentCellFrame(pane, nullptr, false);
        EXPECT_EQ(Differing(before, Pixels(pane)) > 0, c.framed) << c.firstRow;
        ToggleCurrentCellFrame(pane, nullptr, false);
    }
    // The heading row's name is its column's letters alone.
    RestoreGridView(1, -1, 0, 1, 0, 1);
    ToggleCurrentCellFrame(pane, nullptr, false);
    WCHAR name[16] = {};
    ASSERT_NE(DataWin.entryLabel, nullptr);
    GetWindowTextW(DataWin.entryLabel, name, 16);
    EXPECT_EQ(std::u16string(name), u"B");
    ToggleCurrentCellFrame(pane, nullptr, false);
}

// A paint evaluates only the cells it shows: a full paint the visible
// rows and columns (and one band beyond), a one-cell repaint that cell
// (and the one above, whose text may reach the shared line).
TEST_F(GridPaint, APaintEvaluatesOnlyTheCellsItShows)
{
    FillFixture();
    gRealEvaluate = Evaluator().EvaluateCell;
    WorksheetEvaluator counting = Evaluator();
    counting.EvaluateCell = CountingEvaluate;
    SetWorksheetEvaluator(counting);
    ASSERT_NE(Open(), nullptr);
    RestoreGridView(1000, 0, 20, 0, 0, 0);
    gEvaluated.clear();
    RefreshGridPanes(kRefreshAll);
    int32_t vr = 0, vc = 0;
    GetVisibleRowCount(vr);
    GetVisibleColumnCount(DataWin.leftPane, vc);
    ASSERT_FALSE(gEvaluated.empty());
    for (const auto& [c, r] : gEvaluated) {
        EXPECT_TRUE(c >= 20 && c <= 20 + vc + 1) << c;
        EXPECT_TRUE(r == 0 || (r >= 1000 && r <= 1000 + vr + 2)) << r;
    }
    EXPECT_TRUE(gEvaluated.count({20, 1000}) == 1 && gEvaluated.count({20, 0}) == 1);

    gEvaluated.clear();
    RepaintCell(DataWin.leftPane, 20, 1, 2);
    // The band above shares the cell's top line, where its text may reach.
    EXPECT_EQ(gEvaluated.count({21, 1002}), 1u);
    for (const auto& [c, r] : gEvaluated) EXPECT_TRUE(c == 21 && (r == 1002 || r == 1001)) << c << "," << r;
}

} // namespace
} // namespace worksheet_test

namespace worksheet_test {
namespace {

// A number too wide for its column keeps its sign and its first digits:
// fewer decimals first, then the exponent form, then a row of "#". The
// columns are the default grid font's characters wide (width + 1 of them
// between the lines, half of one kept free at each side).
TEST_F(GridPaint, ANumberTooWideForItsColumnShowsInFewerDecimalsThenAsAnExponentThenAsHashes)
{
    struct Case
    {
        double value;
        int32_t decimals; // the cell's; -1 automatic
        int16_t width;    // the column's, in characters
        const char16_t* painted;
    } cases[] = {
        // Room enough: as the cell says.
        {-6.58, 8, 12, u"-6.58000000"},
        {-6.58, -1, 10, u"-6.58"},
        {1234.5, 2, 10, u"1234.50"},
        // Too wide: decimals go first, rounded; the sign and the digits stay.
        {-6.58, 8, 9, u"-6.58000"},
        {-6.58, 8, 5, u"-6.58"},
        {-6.58, 8, 4, u"-6.6"},
        {-6.58, 8, 3, u"-7"},
        {0.123456789, -1, 7, u"0.1235"},
        {-1234567.891, 3, 11, u"-1234567.9"},
        {-1234567.891, 3, 9, u"-1234568"},
        // The integer digits do not fit: the exponent form, whose mantissa
        // loses its decimals in turn.
        {-123456789012.0, 0, 14, u"-123.46E+009"},
        {-123456789012.0, 0, 11, u"-123E+009"},
        {98765432.1, 1, 9, u"99E+006"},
        // Not even that: the cell is filled with hashes.
        {-123456789012.0, 0, 4, u"###"},
        {-6.58, 8, 1, u"#"},
    };
    SetColumnName(1, WideView(u"Values"));
    ASSERT_NE(Open(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.decimals) + " decimals in " +
                     std::to_string(c.width) + " characters");
        SetCellNumber(1, 1, c.value, c.decimals);
        SetColumnWidth(1, c.width);
        WCHAR text[kNameCapacity] = {};
        GetPaintedCellText(DataWin.leftPane, 1, 1, WideSpan(text));
        EXPECT_EQ(std::u16string(text), std::u16string(c.painted));
    }
    // A date column's texts and a text cell are left as they are.
    Put(2, 1, u"a text far longer than its cell");
    SetColumnWidth(2, 4);
    WCHAR text[kNameCapacity] = {};
    GetPaintedCellText(DataWin.leftPane, 2, 1, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"a text far longer than its cell");
}

} // namespace
} // namespace worksheet_test
