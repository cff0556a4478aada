/*
 * Gives the ROC pages and graphs common rules for area intervals, criterion texts and the way from
 * a sensitivity and specificity to a device position. For drawing, RocMappingOf first gathers the
 * plot rectangle and axis ranges into a RocPlotMapping; RocDevicePoint turns fractions into
 * positions with it, and the line and marker functions apply that to the curve's records. The
 * records count from 1, so element 0 of a points array is not read. Nothing is kept between calls:
 * the drawing functions allocate and free their own buffers.
 */
#include "app/procedures/roctables/roc_shared.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/probability/incomplete_gamma.h"
#include "app/statsupport/roc_curve.h"

// Method 0 ignores the standard error, and any other value ignores n. With the second formula an
// area of 0.95 and a standard error of 0.04 give 0.8716 and 1.0284, the latter then held at 1.
void RocAreaInterval(int32_t method, double area, double standardError, int32_t n, double& lower, double& upper)
{
    if (method == 0) {
        BinomialExactConfidenceInterval(95.0, static_cast<double>(n), area, lower, upper);
        if (upper < area) upper = 1.0;
        return;
    }
    lower = std::max(0.0, area - 1.96 * standardError);
    upper = std::min(1.0, area + 1.96 * standardError);
}

void WriteRocCriterionText(double criterion, double lowestValue, WideView direction)
{
    if (criterion == kMissingReal) {
        WriteReportText(kResultText, WideView(u"-"));
        return;
    }
    const bool turned = direction.at(0) == u'<' && direction.at(1) == u'=';
    double value = criterion;
    const char16_t* sign = turned ? u"&le;" : u">";
    // This criterion has no value of its own to print, so the lowest value is shown with the sign
    // that selects the same cases. For a lowest value of 12.5, the rule ">" gives "at least 12.5",
    // which is every case, and the rule "<=" gives "below 12.5", which is none.
    if (criterion == kBelowAllCriterion) {
        value = lowestValue;
        sign = turned ? u"&lt;" : u"&ge;";
    }
    WriteReportText(kResultText, WideView(sign));
    WCHAR text[kNameCapacity] = {};
    FormatReal(2, value, kAutomaticDecimals, WideSpan(text, kNameCapacity));
    TrimTrailingZeros(WideSpan(text, kNameCapacity));
    WriteReportText(kResultText, WideView(text));
}

// --- the drawing the ROC graphs share ------------------------------------

namespace {

// A device coordinate from a whole-number product that may be far outside
// the plot (an axis range the curve does not fill).
int32_t ClampToDevice(double units)
{
    // The negated test also catches NaN, for which every comparison is false, so the cast at the
    // end gets only values that fit an int32_t.
    if (!(units > -1e9)) return -1000000000;
    if (units > 1e9) return 1000000000;
    return static_cast<int32_t>(units);
}

// The fraction of an axis (0 at its minimum, 1 at its maximum) that a
// percentage lies at. At the axis 0..100 the percent's own fraction is
// taken as it is, so the product with the plot's extent is truncated
// exactly as a product of the extent and the fraction.
double AxisFraction(double fraction, double minimum, double maximum)
{
    // The range is in percent and the argument a fraction, hence the division by 100. On an axis
    // of 20 to 80 the span is 0.6, and a fraction of 0.5 lies at (0.5 - 0.2) / 0.6 = 0.5. Values
    // outside the range give results below 0 or above 1.
    const double span = (maximum - minimum) / 100.0;
    if (span == 0.0) return 0.0;
    return (fraction - minimum / 100.0) / span;
}

} // namespace

void SetRocPercentAxis(GraphRecord& g, GraphAxis axis, const RememberedAxisSettings& kept)
{
    // The axis is read first so that the fields not set below keep what the record holds.
    GraphAxisFields f = ReadGraphAxis(g, axis);
    f.dataMinimum = f.start = 0.0;
    f.dataMaximum = f.end = 100.0;
    f.step = kept.step;
    f.decimals = kept.decimals;
    f.tickCount = kept.tickCount;
    f.minorTickCode = kept.minorTickCode;
    f.scaleKind = kScaleLinear;
    WriteGraphAxis(g, axis, f);
}

RocPlotMapping RocMappingOf(int32_t left, int32_t right, int32_t bottom, int32_t top, const GraphRecord& graph)
{
    return RocPlotMapping{left,
                          right,
                          bottom,
                          top,
                          GetRecordDouble(graph, kXStartOffset),
                          GetRecordDouble(graph, kXEndOffset),
                          GetRecordDouble(graph, kYStartOffset),
                          GetRecordDouble(graph, kYEndOffset)};
}

RocPlotMapping RocMappingOf(const DrawContext* context, const GraphRecord& graph)
{
    return RocMappingOf(context->clipLeft, context->clipRight, context->clipBottom, context->clipTop, graph);
}

// On a plot 400 units wide an axis of 0 to 100 gives 4 units per percent, and one of 50 to 100
// gives 8.
double RocHorizontalScale(const RocPlotMapping& m)
{
    return m.xMaximum != m.xMinimum ? (m.right - m.left) / (m.xMaximum - m.xMinimum) : 0.0;
}

double RocVerticalScale(const RocPlotMapping& m)
{
    return m.yMaximum != m.yMinimum ? (m.bottom - m.top) / (m.yMaximum - m.yMinimum) : 0.0;
}

// Device y grows downward, so the vertical distance is taken off the bottom. With left 100, right
// 500, top 100, bottom 400 and both axes 0 to 100, sensitivity 0.5 and specificity 0.75 land at
// (200, 250).
POINT RocDevicePointUnclipped(const RocPlotMapping& m, double sensitivity, double specificity)
{
    const double fx = AxisFraction(1.0 - specificity, m.xMinimum, m.xMaximum);
    const double fy = AxisFraction(sensitivity, m.yMinimum, m.yMaximum);
    const double dx = std::trunc(static_cast<double>(m.right - m.left) * fx);
    const double dy = std::trunc(static_cast<double>(m.bottom - m.top) * fy);
    return POINT{ClampToDevice(m.left + dx), ClampToDevice(m.bottom - dy)};
}

POINT RocDevicePoint(const RocPlotMapping& m, double sensitivity, double specificity)
{
    POINT at = RocDevicePointUnclipped(m, sensitivity, specificity);
    // std::clamp needs its lower bound first, so the edges are put in order in case the rectangle
    // is mirrored.
    at.x = std::clamp(at.x, std::min(m.left, m.right), std::max(m.left, m.right));
    at.y = std::clamp(at.y, std::min(m.top, m.bottom), std::max(m.top, m.bottom));
    return at;
}

void RocBandInterval(double fraction, int32_t n, double& lower, double& upper)
{
    BinomialExactConfidenceInterval(98.73, static_cast<double>(n), fraction, lower, upper);
}

// The corner passes through RocDevicePoint like any other point, so on a narrowed axis it moves to
// the edge of the plot.
POINT RocStartCorner(const RocPlotMapping& m, WideView direction)
{
    const bool turned = direction.at(0) == u'<';
    return turned ? RocDevicePoint(m, 0.0, 1.0) : RocDevicePoint(m, 1.0, 0.0);
}

void AppendRocPosition(POINT* buffer, int32_t& count, POINT at)
{
    // Only the last position is compared, so a pixel the curve comes back to later is kept again.
    // The buffer's size is not checked here; the caller has to provide the room.
    if (count > 0 && buffer[count - 1].x == at.x && buffer[count - 1].y == at.y) return;
    buffer[count++] = at;
}

int32_t FillRocCurvePositions(const RocPlotMapping& m, const WorkPair* points, int32_t pointCount, int32_t n1,
                              int32_t n2, WideView direction, POINT* buffer)
{
    // n1 and n2 are the divisors of the fractions below, so an empty group has to be turned away
    // first.
    if (!points || pointCount < 1 || n1 < 1 || n2 < 1) return 0;
    int32_t count = 0;
    AppendRocPosition(buffer, count, RocStartCorner(m, direction));
    for (int32_t i = 1; i <= pointCount; ++i)
        AppendRocPosition(buffer, count,
                          RocDevicePoint(m, RocPointSensitivity(points[i], n1), RocPointSpecificity(points[i], n2)));
    return count;
}

bool DrawRocCurveLine(DrawContext* context, const RocPlotMapping& m, const WorkPair* points, int32_t pointCount,
                      int32_t n1, int32_t n2, WideView direction, int32_t colourCode)
{
    if (!points || pointCount < 1 || n1 < 1 || n2 < 1) return false;
    // The start corner and one position per record are the most that can be filled. The cast comes
    // before the addition so that the sum is not formed in 32 bits.
    POINT* buffer = static_cast<POINT*>(std::malloc((static_cast<size_t>(pointCount) + 2) * sizeof(POINT)));
    if (!buffer) return false;
    const int32_t count = FillRocCurvePositions(m, points, pointCount, n1, n2, direction, buffer);
    DrawClippedPolyline(context, buffer, -count, colourCode);
    std::free(buffer);
    return true;
}

void DrawRocMarkers(DrawContext* context, const RocPlotMapping& m, const WorkPair* points, int32_t pointCount,
                    int32_t n1, int32_t n2, int32_t symbolCode, int32_t colourCode)
{
    if (!points || pointCount < 1 || n1 < 1 || n2 < 1) return;
    POINT* buffer = static_cast<POINT*>(std::malloc(static_cast<size_t>(pointCount) * sizeof(POINT)));
    // Without a buffer each marker is drawn at once, so a shortage of memory loses none. Record i
    // goes to buffer[i - 1] because the buffer counts from 0.
    for (int32_t i = 1; i <= pointCount; ++i) {
        const POINT at = RocDevicePoint(m, RocPointSensitivity(points[i], n1), RocPointSpecificity(points[i], n2));
        if (buffer)
            buffer[i - 1] = at;
        else
            DrawMarker(context, at.x, at.y, symbolCode, colourCode);
    }
    if (!buffer) return;
    DrawMarkers(context, buffer, pointCount, symbolCode, colourCode);
    std::free(buffer);
}

void DrawRocOptimalPointMarker(DrawContext* context, const RocPlotMapping& m, double sensitivity,
                               double specificity, int32_t symbolCode, int32_t colourCode)
{
    const POINT at = RocDevicePoint(m, sensitivity, specificity);
    // The shift comes after the clipping, so at the right or top edge the marker's centre lies one
    // unit beyond the plot rectangle.
    DrawMarker(context, at.x + 1, at.y - 1, symbolCode, colourCode);
}
