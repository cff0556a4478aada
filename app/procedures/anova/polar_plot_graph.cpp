/*
 * Paints the polar plot, finds the case under the mouse, writes the information page and sets the
 * scale and caption. The paint and the pop-up both place a case through PolarPlotPixel, which
 * reads the axis start from the graph record, so a click is compared with the position the marker
 * was drawn at. Spokes are first worked out as plain numbers by ListPolarSpokes and MakeSpoke and
 * then drawn by DrawSpoke. Those numbers count upwards from the plot's bottom while device rows
 * count downwards, hence the subtractions from bottom.
 */
#include "app/procedures/anova/polar_plot_graph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/polar_frame.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/procedures/anova/polar_plot.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

using R = PolarPlotParams;

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;
// The tolerance, in radians, for rounding in angles. It is far below the smallest step between
// spokes, pi/10 or about 0.314, so it cannot confuse two neighbours.
constexpr double kNear = 0.0001;

// Element codes of the paint.
constexpr int32_t kSpokeStyleEntry = 33;
constexpr int32_t kSpokeWidthEntry = 34;
constexpr int32_t kMinorSpokeColour = 32;
constexpr int32_t kSpokeLabelColour = 248;
constexpr int32_t kMarkerSymbol = 500;
constexpr int32_t kMarkerColour = 600;
constexpr int32_t kLineColour = 177;
constexpr int32_t kLineStyleEntry = 178;
constexpr int32_t kLineWidthEntry = 179;
// Bit 0 of style entry 1: the grid, here the minor spokes.
constexpr uint8_t kGridBit = 1;

// The cast is unchecked: the callbacks must be given the polar plot's own parameter record.
R& Of(void* record) { return *static_cast<R*>(record); }

int32_t Round(double value) { return DeviceUnits(value + 0.5); }

bool Near(double a, double b) { return std::fabs(a - b) < kNear; }

// The spokes of a unit: how many, the angle between two, the label step and
// the full turn in the unit, and every how many a major one (on an axis).
struct SpokeKind {
    int32_t count;
    double step;
    double labelStep;
    double fullTurn;
    int32_t majorEvery;
};

// Returns false for an unknown unit and leaves kind as it was. In each row count times labelStep
// is a full turn in the unit, and majorEvery times step is a quarter turn: for degrees 12 * 30 =
// 360 and 3 * 30 = 90, so every third spoke lies on an axis.
bool SpokeKindOf(int32_t unit, SpokeKind& kind)
{
    switch (unit) {
    case kPolarRadians: kind = {8, kPi / 4, kPi / 4, kTurn, 2}; return true;
    case kPolarDegrees: kind = {12, kPi / 6, 30, 360, 3}; return true;
    case kPolarHundredths: kind = {20, kPi / 10, 5, 100, 5}; return true;
    default: return false;
    }
}

PolarSpoke MakeSpoke(const R& r, double position, double labelValue, double fullTurn, bool major, double outer,
                     double scale, int32_t h, int32_t w)
{
    PolarSpoke s{};
    // Clockwise labels count the other way round.
    s.labelValue = r.counterclockwise ? labelValue : fullTurn - labelValue;
    s.major = major;
    const double alpha = position + ZeroDirectionOffset(r.zeroDirection);
    const double reduced = CheckedMod(alpha, kTurn);
    // Adding outer moves the origin from the circle's centre to the plot's lower left corner. With
    // outer 10 and scale 20, the spoke at angle 0 ends 400 units to the right and 200 up.
    s.endX = Round((std::cos(alpha) * outer + outer) * scale);
    s.endY = Round((std::sin(alpha) * outer + outer) * scale);
    const bool top = Near(reduced, kPi / 2);
    const bool bottom = Near(reduced, 3 * kPi / 2);
    if (top || bottom) {
        s.alignment = kTextAlignCentre;
    } else {
        const int32_t quadrant = AngleQuadrant(alpha);
        // In the right half the text starts at its anchor and in the left half it ends there, so
        // labels grow away from the circle.
        s.alignment = quadrant == 0 || quadrant == 3 ? kTextAlignLeft : kTextAlignRight;
    }
    // The label anchor drops by up to one line height, in proportion to how steep the spoke is,
    // and the branches below correct it. With h = 16 the top label ends up about 4 units above the
    // spoke's end and the bottom one about 20 below it.
    int32_t y = s.endY - DeviceUnits(std::fabs(std::sin(alpha)) * h + 0.499);
    if (top) {
        y += 5 * h / 4;
    } else if (bottom) {
        y -= h / 4;
    } else if (Near(reduced, 0) || Near(reduced, kPi)) {
        y -= h / 2;
    } else {
        // The distance from straight up. The nearer a spoke is to the top, the more its label is
        // raised to clear the circle: with h = 20 a spoke at 72 degrees gets 16 units, at 54
        // degrees 12, at 36 degrees 8 and at 18 degrees none. Spokes in the lower half are more
        // than pi/2 away and get none.
        const double d = std::fabs(reduced - kPi / 2);
        if (d < kPi / 6)
            y += 4 * h / 5;
        else if (d < kPi / 4)
            y += 3 * h / 5;
        else if (d < kPi / 3)
            y += 2 * h / 5;
    }
    int32_t x = s.endX;
    if (!top && !bottom) {
        if (reduced < kPi / 2 || reduced > 3 * kPi / 2)
            x += 5 * w / 4;
        else
            x -= w;
    }
    s.labelX = x;
    s.labelY = y;
    return s;
}

void DrawSpoke(DrawContext* context, const GraphRecord& graph, const PolarSpoke& s, int32_t unit, double outer,
               double scale, bool grid)
{
    const int32_t left = context->clipLeft;
    const int32_t bottom = context->clipBottom;
    const int32_t centre = Round(outer * scale);
    // The major spokes lie on the frame's axes.
    if (grid && !s.major)
        DrawLine(context, left + centre, bottom - centre, left + s.endX, bottom - s.endY, kMinorSpokeColour);
    // Radians are written as fractions of Π, which the number format of a tick label cannot give.
    // The longest of them has four characters and fits the buffer.
    if (unit == kPolarRadians) {
        WCHAR text[8] = {};
        RadianSpokeLabel(s.labelValue, WideSpan(text));
        DrawTextAt(context, s.alignment, left + s.labelX, bottom - s.labelY, WideView(text), kSpokeLabelColour);
    } else {
        DrawTickLabel(true, kTickLabelFree, context, graph, s.alignment, left + s.labelX, bottom - s.labelY, 0,
                      s.labelValue, kSpokeLabelColour);
    }
}

void DrawPoints(DrawContext* context, const R& r, const GraphRecord& graph)
{
    // One element more than n, so that the request is never of size zero and null means that
    // memory ran out. The picture then keeps its frame and spokes but has no markers.
    POINT* pixels = static_cast<POINT*>(std::calloc(static_cast<size_t>(r.n) + 1, sizeof(POINT)));
    if (!pixels) return;
    // A paint always ends, so it does not poll for Stop: a poll would only
    // let other messages in while the picture is half drawn.
    for (int32_t i = 1; i <= r.n; ++i) {
        // The points count from 1 and the pixels from 0.
        pixels[i - 1] = PolarPlotPixel(graph, context->clipLeft, context->clipBottom, context->xScale, r.points[i].x,
                                       r.points[i].y);
    }
    DrawMarkers(context, pixels, r.n, kMarkerSymbol, kMarkerColour);
    if (r.connectPoints) {
        SetElementPen(context, kLineStyleEntry, kLineWidthEntry);
        // The line follows the array's order, so it relies on the cases having been sorted by
        // radius beforehand.
        DrawPolyline(context, pixels, r.n, kLineColour);
    }
    std::free(pixels);
}

} // namespace

int32_t AngleQuadrant(double angle)
{
    const int32_t quadrant = static_cast<int32_t>(CheckedMod(angle, kTurn) / (kPi / 2));
    // Keeps the result in 0..3 when rounding puts the quotient just outside. An angle of 3.5 gives
    // 3.5 / 1.571 = 2.23 and so quadrant 2.
    return quadrant < 0 ? 0 : quadrant > 3 ? 3 : quadrant;
}

void RadianSpokeLabel(double value, WideSpan text)
{
    static const char16_t* const kLabels[8] = {u"0", u"Π/4", u"Π/2", u"3Π/4", u"Π", u"5Π/4", u"3Π/2", u"7Π/4"};
    for (int32_t k = 0; k < 8; ++k) {
        // The value may come from a subtraction from the full turn, so it is matched with a
        // tolerance: 2.3562 is taken as k = 3. A full turn itself matches no entry.
        if (Near(value, k * kPi / 4)) {
            CopyString(text, WideView(kLabels[k]));
            return;
        }
    }
    CopyString(text, WideView());
}

int32_t ListPolarSpokes(const PolarPlotParams& r, double outer, double scale, int32_t h, int32_t w,
                        PolarSpoke (&spokes)[21])
{
    SpokeKind kind{};
    if (!SpokeKindOf(r.angleUnit, kind)) return 0;
    // Clockwise the spoke at the zero direction is the last, at a full turn.
    const int32_t first = r.counterclockwise ? 0 : 1;
    // Starting at 1 when clockwise gives the zero spoke the label 0: in degrees k = 12 yields 360
    // - 360, whereas k = 0 would yield 360. The major spokes stay the same, since 12 is a multiple
    // of 3 just as 0 is.
    int32_t count = 0;
    for (int32_t k = first; k < first + kind.count; ++k)
        spokes[count++] = MakeSpoke(r, k * kind.step, k * kind.labelStep, kind.fullTurn, k % kind.majorEvery == 0,
                                    outer, scale, h, w);
    return count;
}

POINT PolarPlotPixel(const GraphRecord& graph, int32_t left, int32_t bottom, double scale, double x, double y)
{
    // The X start serves for y as well, which is right only because both axes run over the same
    // range.
    const double start = GetRecordDouble(graph, kXStartOffset);
    return POINT{left + DeviceUnits((x - start) * scale + 0.5), bottom - DeviceUnits((y - start) * scale + 0.5)};
}

void DrawPolarPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    const FrameLayoutArguments layout{1, 0, 0, 0, 0, nullptr, 0};
    PaintPolarFrame(kPolarPlotGraphType, context, *graph, view, {true, true, false}, {true, true, false}, layout);
    SetElementPen(context, kSpokeStyleEntry, kSpokeWidthEntry);
    // Holds because the axis is symmetric about 0: a start of -10 means an outer radius of 10.
    const double outer = -GetRecordDouble(*graph, kXStartOffset);
    // The grid switch affects the minor spokes only; the labels of all spokes are drawn either
    // way.
    const bool grid = (GraphStyleTable(*graph)[1] & kGridBit) != 0;
    PolarSpoke spokes[21] = {};
    const int32_t count = ListPolarSpokes(r, outer, context->xScale, GetTextLineHeight(context),
                                          GetAverageCharWidth(context), spokes);
    for (int32_t k = 0; k < count; ++k) DrawSpoke(context, *graph, spokes[k], r.angleUnit, outer, context->xScale, grid);
    if (r.points) DrawPoints(context, r, *graph);
    DrawGraphInfoBox(context, *graph, view);
}

HWND WritePolarPlotGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_POLAR_PLOT_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_POLAR_RADIUS, WideView(r.radius));
    WriteLabelValueRow(false, IDS_POLAR_ANGLE, WideView(r.angle));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    return EndGraphReport(window);
}

bool ShowPolarPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    // The pair -1, -1 stands for no mouse position; the call then tries the case remembered in
    // popupRow before that is reset below.
    if (x == -1 && y == -1 && ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.radius))) return true;
    r.popupRow = 0;
    // The old pop-up is closed before the checks, so a click that hits nothing also removes it.
    CloseGraphPopup(r.popup);
    if (!r.points || !r.rows || !IsNewerThanDataChange(r.dataStamp) || !view) return false;
    const RECT& plot = view->plot;
    if (!IsNearPlot(*view, x, y)) return false;
    const double span = GetRecordDouble(*graph, kXEndOffset) - GetRecordDouble(*graph, kXStartOffset);
    if (!(span > 0)) return false;
    const double scale = (plot.right - plot.left) / span;
    const int32_t tolerance = GraphHitTolerance(*view);
    // The first case within the tolerance wins, so of overlapping markers the one earlier in
    // plotting order is named.
    for (int32_t i = 1; i <= r.n; ++i) {
        const POINT at = PolarPlotPixel(*graph, plot.left, plot.bottom, scale, r.points[i].x, r.points[i].y);
        if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
        r.popupRow = std::abs(r.rows[i]);
        ShowCasePopup(window, x, y, r.popupRow, r.popup);
        return true;
    }
    return false;
}

void SetPolarPlotTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    double low = r.xMinimum, high = r.xMaximum;
    // All radii 0: a circle of radius 1 around the centre.
    if (!(high > low)) {
        low = -1;
        high = 1;
    }
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, g);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR caption[kLabelTextCapacity] = {};
    // The caption reads radius ~ angle, followed by the filter's label.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.radius), WideSpan(caption, kLabelTextCapacity - 1));
    AppendString(WideSpan(caption, kLabelTextCapacity - 1), WideView(u" ~ "));
    WCHAR angle[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.angle), WideSpan(angle, kNameCapacity - 1));
    AppendString(WideSpan(caption, kLabelTextCapacity - 1), WideView(angle));
    AppendFilterLabel(WideSpan(caption, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(caption));
}
