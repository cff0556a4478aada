/*
 * Paints the two columns of dots with the cut-off line and its texts, and moves the line when the
 * user points at another height. The cut-off itself is kept in the graph record as the value of
 * element 181. A full paint leaves the plot rectangle, the columns and the text position in the
 * parameters, and the tracking works from these without painting the graph again, so a paint has
 * to come first. The piece of screen under the line is saved in the view and put back before the
 * line is drawn elsewhere.
 */
#include "app/procedures/roctables/dot_diagram_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/shapes.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/roctables/dot_diagram_compute.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/user.h"

namespace {

using P = DotDiagramParams;

constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
constexpr int32_t kCutoffStyle = 182, kCutoffWidth = 183, kCutoffColour = -181;
constexpr int32_t kTextColour = 9;
constexpr int32_t kBackgroundColour = 7;
// The texts' column is this many average character widths wide.
constexpr int32_t kTextColumnChars = 17;

P& Of(void* record) { return *static_cast<P*>(record); }

bool RightToLeft()
{
    const GraphWindowServices& services = GetGraphWindowServices();
    return services.RightToLeftUi && services.RightToLeftUi();
}

// The direction is "<=" or ">", so the first character decides: with "<" the low values are the
// ones called positive.
bool IsTurned(const P& p) { return p.directionText[0] == u'<'; }

double AxisMinimum(const GraphRecord& g) { return GetRecordDouble(g, kYStartOffset); }
double AxisMaximum(const GraphRecord& g) { return GetRecordDouble(g, kYEndOffset); }

// Pixels per axis unit: a plot from 420 up to 20 over an axis of 0 to 100 gives 4. An empty range
// gives 0, which callers must test before dividing.
double VerticalScale(int32_t bottom, int32_t top, const GraphRecord& g)
{
    const double range = AxisMaximum(g) - AxisMinimum(g);
    return range != 0.0 ? (bottom - top) / range : 0.0;
}

// The strip under the line on the screen: the saved bitmap is the view's
// paint object, its rectangle the view's paint values.
RECT StripRect(const GraphViewState& view)
{
    return RECT{view.paintValues[0], view.paintValues[1], view.paintValues[2], view.paintValues[3]};
}

void ForgetStrip(GraphViewState& view)
{
    if (view.paintObject) DeleteObject(view.paintObject);
    view.paintObject = nullptr;
    std::memset(view.paintValues, 0, sizeof view.paintValues);
}

void PutStripBack(DrawContext* context, GraphViewState& view)
{
    if (!view.paintObject) return;
    const RECT rect = StripRect(view);
    if (RestoreScreenRect(context->dc, static_cast<HBITMAP>(view.paintObject), rect)) {
        // The restore released the bitmap.
        view.paintObject = nullptr;
    } else if (context->window) {
        InvalidateRect(context->window, &rect, FALSE);
    }
    // After a successful restore the pointer is already null, so the bitmap is not deleted twice;
    // after a failed one it is deleted here, and the invalidated rectangle gets repainted by the
    // window.
    ForgetStrip(view);
}

void SaveStrip(DrawContext* context, GraphViewState& view, const P& p, int32_t y)
{
    const int32_t w = GetDeviceLineWidth(context);
    RECT rect{p.plotLeft, y - w, p.plotRight + 1, y + w};
    // The screen is mirrored here, so left and right change places, with 2 pixels to spare on both
    // sides. In a drawing 800 wide, a plot from 100 to 600 gives a strip from 198 to 702.
    if (RightToLeft()) {
        rect.left = context->drawingWidth - p.plotRight - 2;
        rect.right = context->drawingWidth - p.plotLeft + 2;
    }
    view.paintObject = SaveScreenRect(context->dc, rect);
    view.paintValues[0] = rect.left;
    view.paintValues[1] = rect.top;
    view.paintValues[2] = rect.right;
    view.paintValues[3] = rect.bottom;
}

void FormatPercent(uint32_t id, int32_t part, int32_t whole, WideSpan text)
{
    WCHAR number[kNameCapacity] = {};
    // An empty group gives 0 instead of a division by zero. The factor 100.0 makes the division a
    // real one: 45 of 60 gives 75, not 0.
    FormatReal(2, whole > 0 ? 100.0 * part / whole : 0.0, 1, WideSpan(number));
    WCHAR format[kNameCapacity] = {};
    LoadUiString(id, WideSpan(format));
    FormatWithText(text, WideView(format), WideView(number));
}

void DrawGroup(DrawContext* context, const GraphRecord& g, const double* values, int32_t n, int32_t x, int32_t width)
{
    if (!values || n < 1) return;
    DrawStackedMarkers(context, g, 0, n, x, width, values, true, false, 1, n, kMissingReal, kMissingReal, 0);
}

// The two columns at 2/7 of the plot from either side, and the texts'
// column beside the plot (left of it in a right-to-left interface).
void PlaceColumns(DrawContext* context, const GraphRecord& g, P& p)
{
    const int32_t left = context->clipLeft, right = context->clipRight;
    // A plot from 100 to 800 puts the columns at 300 and 600, which leaves 3/7 of the width
    // between them.
    p.negativeColumnX = left + 2 * (right - left) / 7;
    p.positiveColumnX = right - 2 * (right - left) / 7;
    const int32_t W = GetAverageCharWidth(context);
    if (RightToLeft()) {
        p.textX = left - (3 * W) / 2;
        return;
    }
    p.textX = right + (3 * W) / 2;
    if ((GraphStyleTable(g)[1] & kFrameInsetBit) == 0) p.textX += context->tickUnit;
}

// The ticks, grid lines and group labels of the two columns.
void DrawCategoryAxis(DrawContext* context, const GraphRecord& g, GraphViewState* view, const P& p)
{
    DrawXAxisTick(context, g, p.negativeColumnX);
    DrawXAxisTick(context, g, p.positiveColumnX);
    if (GraphStyleTable(g)[1] & kFrameGridLinesBit) {
        SetElementPen(context, kGridStyle, kGridWidth);
        for (int32_t x : {p.negativeColumnX, p.positiveColumnX})
            DrawLine(context, x, context->clipBottom - 1, x, context->clipTop + 1, kGridColour);
    }
    DrawRichLabel(context, g, view, p.negativeColumnX, context->tickLabelLine, WideView(p.negativeLabel));
    DrawRichLabel(context, g, view, p.positiveColumnX, context->tickLabelLine, WideView(p.positiveLabel));
}

// A cut-off below the data lowers the range the defaults scale over; one
// above it goes back to the highest value.
double CutoffInRange(GraphRecord& g, P& p)
{
    // With data from 10 to 50, a cut-off of 6 makes 6 the new overall minimum for good, while one
    // of 57 is set back to 50 in the graph record. Tracking does not pass through here, so a line
    // dragged above the highest value returns to it at the next full paint.
    double cutoff = GetRecordDouble(g, kElement181ValueOffset);
    if (cutoff < p.overallMinimum) {
        p.overallMinimum = cutoff;
    } else if (cutoff > p.overallMaximum) {
        cutoff = p.overallMaximum;
        SetRecordDouble(g, kElement181ValueOffset, cutoff);
    }
    return cutoff;
}

} // namespace

// The inverse of DotDiagramLineY: with a bottom of 420, a top of 20 and an axis of 0 to 100, y =
// 220 gives 200 / 4 + 0 = 50. On an axis without range the answer is its minimum.
double DotDiagramCutoffAt(int32_t bottom, int32_t top, const GraphRecord& g, int32_t y)
{
    const double scale = VerticalScale(bottom, top, g);
    if (scale == 0.0) return AxisMinimum(g);
    return (bottom - y) / scale + AxisMinimum(g);
}

int32_t DotDiagramLineY(int32_t bottom, double scale, const GraphRecord& g, double cutoff)
{
    // The subtraction is done in 64 bits and clamped afterwards, so a cut-off far off the axis
    // cannot overflow the coordinate.
    return ClampDeviceUnits(static_cast<int64_t>(bottom) - DeviceUnits((cutoff - AxisMinimum(g)) * scale + 0.5));
}

void CountClassifiedAtCutoff(const P& p, int32_t group, double cutoff, int32_t& calledPositive,
                             int32_t& calledNegative)
{
    const double* values = group == 1 ? p.positiveValues : p.negativeValues;
    const int32_t n = group == 1 ? p.positiveCount : p.negativeCount;
    calledPositive = calledNegative = 0;
    if (!values || n < 1) return;
    // k: the values at or below the cut-off.
    const int32_t k = static_cast<int32_t>(std::upper_bound(values + 1, values + n + 1, cutoff) - (values + 1));
    // A value equal to the cut-off is in k, so it is called positive under "<=" and negative under
    // ">". For 2, 4, 4, 7 and a cut-off of 4, k is 3: three are positive under "<=", one under
    // ">".
    calledPositive = IsTurned(p) ? k : n - k;
    calledNegative = n - calledPositive;
}

void ComposeDotDiagramCutoffTexts(const P& p, const GraphRecord& g, double cutoff, WideSpan criterion,
                                  WideSpan sensitivity, WideSpan specificity)
{
    WCHAR number[kNameCapacity] = {};
    if (p.logTransform) {
        FormatAxisNumber(cutoff, true, GetRecordByte(g, kThousandsSeparatorsOffset) != 0,
                         GetRecordDouble(g, kYStepOffset), GetRecordInt32(g, kYDecimalsOffset) + 1,
                         WideSpan(number));
    } else {
        FormatReal(0, cutoff, 4, WideSpan(number));
        TrimTrailingZeros(WideSpan(number));
    }
    CopyString(criterion, WideView(p.directionText, 4));
    AppendString(criterion, WideView(number));
    int32_t truePositive = 0, falseNegative = 0, falsePositive = 0, trueNegative = 0;
    // Sensitivity is the share of group 1 called positive, specificity the share of group 2 called
    // negative; the other two counts are filled but not shown.
    CountClassifiedAtCutoff(p, 1, cutoff, truePositive, falseNegative);
    CountClassifiedAtCutoff(p, 2, cutoff, falsePositive, trueNegative);
    FormatPercent(IDS_DOT_DIAGRAM_SENSITIVITY, truePositive, p.positiveCount, sensitivity);
    FormatPercent(IDS_DOT_DIAGRAM_SPECIFICITY, trueNegative, p.negativeCount, specificity);
}

void DrawDotDiagramCutoffLine(DrawContext* context, GraphViewState* view, double cutoff, P& p, GraphRecord& g,
                              bool restore)
{
    // A hit test draws nothing and keeps the strip of the line shown.
    const bool screen = context->outputKind == kOutputScreen && context->hitTestFlag == 0;
    // Tracking sets the scale beforehand. A scale still at 0 is worked out from the plot rectangle
    // of the last paint.
    if (screen && context->yScale == 0.0) context->yScale = VerticalScale(p.plotBottom, p.plotTop, g);
    const int32_t y = DotDiagramLineY(p.plotBottom, context->yScale, g, cutoff);
    SetElementPen(context, kCutoffStyle, kCutoffWidth);
    if (screen && view) {
        // Tracking asks for the old strip to be put back. After a full paint that strip shows an
        // outdated picture, so it is dropped without being drawn.
        if (restore)
            PutStripBack(context, *view);
        else
            ForgetStrip(*view);
        // This has to stand between the restore and the new line. Saved earlier, the strip could
        // include the old line where the two overlap; saved later, it would include the new one,
        // and putting it back would erase nothing.
        SaveStrip(context, *view, p, y);
    }
    DrawLine(context, p.plotLeft + 1, y, p.plotRight, y, kCutoffColour);

    WCHAR criterion[kNameCapacity] = {}, sensitivity[kNameCapacity] = {}, specificity[kNameCapacity] = {};
    ComposeDotDiagramCutoffTexts(p, g, cutoff, WideSpan(criterion), WideSpan(sensitivity), WideSpan(specificity));
    const int32_t h = GetTextLineHeight(context);
    const int32_t alignment = RightToLeft() ? kTextAlignRight : kTextAlignLeft;
    // The three texts stand one line height apart: with h = 16 they are placed at y + 4, y + 20
    // and y + 36.
    DrawTextAt(context, alignment, p.textX, y + h / 2 - 4, WideView(criterion), kTextColour);
    DrawTextAt(context, alignment, p.textX, y + 3 * h / 2 - 4, WideView(sensitivity), kTextColour);
    DrawTextAt(context, alignment, p.textX, y + 5 * h / 2 - 4, WideView(specificity), kTextColour);
    p.cutoffLineY = y;
}

void DrawInteractiveDotDiagram(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    PaintGraphFrame(kDotDiagramGraphType, context, g, view, {false, false, false}, {true, true, p.logTransform != 0},
                    layout);
    // The frame must be painted before this, because the columns are placed by the clip rectangle
    // in the context.
    PlaceColumns(context, g, p);
    DrawCategoryAxis(context, g, view, p);
    const int32_t distance = p.positiveColumnX - p.negativeColumnX;
    DrawGroup(context, g, p.negativeValues, p.negativeCount, p.negativeColumnX, distance);
    DrawGroup(context, g, p.positiveValues, p.positiveCount, p.positiveColumnX, distance);
    DrawGraphInfoBox(context, g, view);
    // The rectangle is stored before the line is drawn, since the line takes its ends and its zero
    // height from these fields and not from the context.
    p.plotLeft = context->clipLeft;
    p.plotBottom = context->clipBottom;
    p.plotRight = context->clipRight;
    p.plotTop = context->clipTop;
    // The line comes last, so the strip saved under it already contains the dots and the info box.
    DrawDotDiagramCutoffLine(context, view, CutoffInRange(g, p), p, g, false);
}

void TrackDotDiagramCutoff(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                           int32_t y)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const int32_t h = GetTextLineHeight(context);
    if (!(x > p.plotLeft && x < p.plotRight)) return;
    // A third of a line height is allowed beyond both ends, 6 pixels for h = 18, so the ends of
    // the axis are easy to reach; the cut-off may then lie slightly outside the axis.
    if (!(y > p.plotTop - h / 3 && y < p.plotBottom + h / 3)) return;
    if (y == p.cutoffLineY) return;
    if (p.cutoffLineY >= 0) {
        const int32_t W = GetAverageCharWidth(context);
        // Only the texts are cleared here; the line goes when its strip is put back. With textX =
        // 700 and W = 8 the cleared area runs from 700 to 837, and from one line height above the
        // old line to three below it, which takes in the three texts.
        int32_t x1 = p.textX, x2 = p.textX + kTextColumnChars * W + 1;
        if (RightToLeft()) {
            x1 = 0;
            x2 = p.textX - W / 2 + 2;
        }
        FillBackground(context, x1, p.cutoffLineY - h, x2, p.cutoffLineY + 3 * h, kBackgroundColour);
    }
    // Set on each move, because DrawDotDiagramCutoffLine works out the scale only when it finds 0.
    context->yScale = VerticalScale(p.plotBottom, p.plotTop, g);
    const double cutoff = DotDiagramCutoffAt(p.plotBottom, p.plotTop, g, y);
    // The next full paint reads the cut-off from here, so the line stays where the user left it.
    SetRecordDouble(g, kElement181ValueOffset, cutoff);
    DrawDotDiagramCutoffLine(context, view, cutoff, p, g, true);
}

void WriteInteractiveDotDiagramInfoRows(const P& p, int32_t mode)
{
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(p.variableName));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filterText));
    WriteLabelValueRow(false, IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classificationName));
    EndGraphInfoTable();
    WriteSpanningLabelRow(IDS_ROC_POSITIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.positiveCount);
    // Mode 2 adds the lowest and highest value of each group; other modes give the sample sizes
    // alone.
    if (mode == 2) {
        WriteLabelNumberRow(IDS_DOT_DIAGRAM_LOWEST, p.positiveMinimum);
        WriteLabelNumberRow(IDS_DOT_DIAGRAM_HIGHEST, p.positiveMaximum);
    }
    WriteSpanningLabelRow(IDS_ROC_NEGATIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.negativeCount);
    if (mode == 2) {
        WriteLabelNumberRow(IDS_DOT_DIAGRAM_LOWEST, p.negativeMinimum);
        WriteLabelNumberRow(IDS_DOT_DIAGRAM_HIGHEST, p.negativeMaximum);
    }
}

HWND WriteInteractiveDotDiagramGraphInfo(HWND window, void* record)
{
    if (!BeginGraphReport(IDS_DOT_DIAGRAM_TITLE)) return nullptr;
    WriteInteractiveDotDiagramInfoRows(Of(record), 2);
    return EndGraphReport(window);
}

void SetInteractiveDotDiagramDefaults(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const double cutoff = p.optimalCriterion;
    SetRecordDouble(g, kElement181ValueOffset, cutoff);
    WCHAR title[kLabelTextCapacity] = {};
    // The length passed is one short of the buffer, so its last element stays 0 and ends the text.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableName), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(p.filterText));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    // Cleared before it is used again, so nothing of a longer first title can remain behind the
    // second.
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.classificationName),
                             WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView());
    // The range is widened before the axis is chosen, so the axis is scaled over the line as well
    // as the dots: data from 10 to 50 with a cut-off of 6 are scaled over 6 to 50.
    if (cutoff < p.overallMinimum) p.overallMinimum = cutoff;
    if (cutoff > p.overallMaximum) p.overallMaximum = cutoff;
    // The scale gets copies, so the range in the record stays as it is whatever happens to the
    // arguments.
    double low = p.overallMinimum, high = p.overallMaximum;
    ChooseNiceAxisScale(0, kAxisArgumentY, p.logTransform != 0, false, -1, low, high, g);
    // Read again, so value labels changed since the computation show up when the defaults are
    // restored.
    ReadInteractiveDotDiagramGroupLabels(p);
}
