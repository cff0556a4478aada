/*
 * Holds helpers for regression text, legends, series styles and the selection frame. The legend
 * and style routines work on plain values or on the graph record passed in, and the module keeps
 * no state between calls. The frame routines belong together: erasing invalidates the same border
 * and corner squares that drawing covers, so their sizes must change together.
 */
#include "app/graphs/shared_routines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/framework/report_text.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/graph_record.h"
#include "lang/graphs_ids.h"

namespace {

constexpr int32_t kEquationDigits = 3;
constexpr COLORREF kSelectionGrey = RGB(128, 128, 128);
// Half the side of a corner handle, and the margin of the erased strips.
constexpr int32_t kHandleHalf = 2;
// Must be at least kHandleHalf, or parts of the corner squares would remain after erasing.
constexpr int32_t kEraseMargin = 2;

void AppendNumber(WideSpan text, double x)
{
    NameString number;
    FormatSignificant(x, kEquationDigits, number);
    AppendString(text, number);
}

RECT Normalised(RECT r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

} // namespace

// Builds the text in the order intercept, slope, then the quadratic term for kind 1 alone. Kinds 4
// and 5 take the log label for y, kinds 3 and 5 the one for x, so kind 5 has both. A buffer
// without capacity is left empty.
void FormatRegressionEquation(int32_t kind, double slope, double intercept, double quadratic, WideSpan text)
{
    text.terminate(0);
    if (text.capacity() == 0) return;
    AppendUiString(text, kind == 4 || kind == 5 ? IDS_GRAPH_EQUATION_LOG_Y : IDS_GRAPH_EQUATION_Y);
    AppendNumber(text, intercept);
    AppendUiString(text, IDS_GRAPH_EQUATION_PLUS);
    AppendNumber(text, slope);
    AppendUiString(text, kind == 3 || kind == 5 ? IDS_GRAPH_EQUATION_LOG_X : IDS_GRAPH_EQUATION_X);
    if (kind == 1) {
        AppendUiString(text, IDS_GRAPH_EQUATION_QUADRATIC_PLUS);
        AppendNumber(text, quadratic);
        AppendString(text, u" x\u00B2");
    }
    // The legend copies the text up to its terminator: a full buffer keeps
    // one for it.
    if (text.length() == text.capacity()) text.terminate(text.capacity() - 1);
}

// Picks the corner whose quarter of the plot holds the fewest points: 1 upper left, 2 upper right,
// 3 lower left, 4 lower right. Points on a centre line count as right or upper, and points with a
// NaN coordinate are skipped.
int32_t PickLegendCorner(int32_t n, double xMinimum, double xMaximum, double yMinimum, double yMaximum,
                         const LegendPoint* points)
{
    const double cx = (xMinimum + xMaximum) / 2;
    const double cy = (yMinimum + yMaximum) / 2;
    // Counts per corner 1..4.
    int64_t counts[5] = {};
    if (points != nullptr) {
        for (int32_t i = 0; i < n; ++i) {
            const LegendPoint& p = points[i];
            if (std::isnan(p.x) || std::isnan(p.y)) continue;
            const bool left = p.x < cx;
            const bool lower = p.y < cy;
            counts[lower ? (left ? 3 : 4) : (left ? 1 : 2)] += 1;
        }
    }
    // Only a strictly smaller count moves the choice, so ties favour 2, then 3, 1 and 4. On a plot
    // from 0 to 10 both ways, points (8, 8) and (2, 2) give counts of 1 for corners 2 and 3, and
    // corner 1 wins with 0.
    int32_t best = 2;
    for (int32_t corner : {3, 1, 4})
        if (counts[corner] < counts[best]) best = corner;
    return best;
}

void InitLegendSpec(GraphRecord& record, WideView text, uint8_t placement, uint8_t anchor)
{
    SetRecordText(record, kLegendFreeTextOffset, kLegendFreeTextCapacity, text);
    SetRecordByte(record, kLegendPresentOffset, 1);
    SetRecordByte(record, kLegendTextModeOffset, text.length() > 0 ? 1 : 0);
    SetRecordByte(record, kLegendInitialisedOffset, 1);
    SetRecordDouble(record, kLegendXFractionOffset, 0);
    SetRecordDouble(record, kLegendYFractionOffset, 0);
    SetRecordByte(record, kLegendPlacementOffset, placement);
    SetRecordByte(record, kLegendAnchorOffset, anchor);
}

// Returns the lowest style whose bit is clear: with styles 0, 1 and 3 used it gives 2. When the
// round is full it clears the mask and starts again at 0. The caller must mark the returned style
// itself.
int32_t NextUnusedSeriesStyle(uint32_t& used)
{
    constexpr uint32_t kAll = (1u << kSeriesStyleRound) - 1;
    if ((used & kAll) == kAll) {
        used = 0;
        return 0;
    }
    int32_t value = 0;
    while (used & (1u << value)) ++value;
    return value;
}

// Keeps the first use of a style and replaces repeats: entries 5, 5, 0 become 5, 0, 1, because the
// 0 given to the second entry makes the third a repeat.
void MakeSeriesStylesDistinct(GraphRecord& record)
{
    uint8_t* table = GraphStyleTable(record);
    uint32_t used = 0;
    for (uint32_t entry = 500; entry < 600; ++entry) {
        // Values of 24 and more stand outside the rounds of 24 the mask
        // covers: a shift by them would be undefined and marking them would
        // spoil the round, so they are left as the scheme set them.
        if (table[entry] >= kSeriesStyleRound) continue;
        if (used & (1u << table[entry])) table[entry] = static_cast<uint8_t>(NextUnusedSeriesStyle(used));
        used |= 1u << table[entry];
    }
}

// Draws on the graphics when there are any, else directly on the window. The handles are outlines
// in GDI+ but filled squares in GDI.
void DrawSelectionFrame(HWND window, Gdiplus::GpGraphics* graphics, RECT rectangle)
{
    const RECT r = Normalised(rectangle);
    const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    if (graphics != nullptr) {
        DrawRectangleGdiplus(graphics, r.left, r.top, r.right, r.bottom, 1, 0, kSelectionGrey, kNoColour);
        for (const POINT& c : corners)
            DrawRectangleGdiplus(graphics, c.x - kHandleHalf, c.y - kHandleHalf, c.x + kHandleHalf, c.y + kHandleHalf, 1,
                                 0, kSelectionGrey, kNoColour);
        return;
    }
    HDC dc = GetDC(window);
    if (dc == nullptr) return;
    HPEN dotted = CreatePen(PS_DOT, 1, kSelectionGrey);
    HPEN solid = CreatePen(PS_SOLID, 1, kSelectionGrey);
    HBRUSH grey = CreateSolidBrush(kSelectionGrey);
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, solid);
    SelectObject(dc, grey);
    for (const POINT& c : corners) Rectangle(dc, c.x - kHandleHalf, c.y - kHandleHalf, c.x + kHandleHalf, c.y + kHandleHalf);
    // The original pen and brush return first, since the created ones must not be selected when
    // they are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(dotted);
    DeleteObject(solid);
    DeleteObject(grey);
    ReleaseDC(window, dc);
}

void EraseSelectionFrame(HWND window, RECT rectangle)
{
    const RECT r = Normalised(rectangle);
    // Four strips along the sides are invalidated instead of the whole rectangle, so the inside
    // need not be repainted. A right side at 100 gives the columns 98 to 101.
    const RECT strips[4] = {
        {r.left - kEraseMargin, r.top - kEraseMargin, r.right + kEraseMargin, r.top + kEraseMargin},
        {r.left - kEraseMargin, r.bottom - kEraseMargin, r.right + kEraseMargin, r.bottom + kEraseMargin},
        {r.left - kEraseMargin, r.top - kEraseMargin, r.left + kEraseMargin, r.bottom + kEraseMargin},
        {r.right - kEraseMargin, r.top - kEraseMargin, r.right + kEraseMargin, r.bottom + kEraseMargin},
    };
    for (const RECT& strip : strips) InvalidateRect(window, &strip, TRUE);
    // Makes the window repaint at once instead of when its message queue runs empty.
    UpdateWindow(window);
}
