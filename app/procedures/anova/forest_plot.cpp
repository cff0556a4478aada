/*
 * Builds a forest plot from worksheet rows: it compiles the label, estimate, limit and filter
 * texts, evaluates them row by row into a linked list of cases, and draws that list on one value
 * axis. kForestPlotSpec describes the dialog, storage and computation, and kForestPlotGraph adds
 * the window's callbacks; the run, re-run and window functions hand these two tables to the shared
 * graph procedure code. ComputeForestPlot has to fill the list and its extremes first, because the
 * titles, scales and drawing read them from the ForestPlotParams record. The record owns the cases
 * until FreeCases deletes them.
 */
#include "app/procedures/anova/forest_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/procedure_spec.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

using R = ForestPlotParams;
namespace B = ForestPlotBlock;

constexpr int32_t kNoEffectColour = -160;
constexpr int32_t kNoEffectStyleEntry = 161;
constexpr int32_t kNoEffectWidthEntry = 162;
constexpr int32_t kLabelColour = 248;
// Series element codes name series entries 0..99 only.
constexpr int32_t kSeriesEntries = 100;

R& Of(void* record) { return *static_cast<R*>(record); }

// Leaves an empty list and a zero count behind, so it may be called again on the same record:
// ComputeForestPlot calls it before reading and on its failure paths, and the procedure's release
// step calls it once more.
void FreeCases(R& r)
{
    for (ForestPlotCase* c = r.cases; c != nullptr;) {
        // The link is read before the delete, since the case that holds it is gone afterwards.
        ForestPlotCase* next = c->next;
        delete c;
        c = next;
    }
    r.cases = nullptr;
    r.n = 0;
}

// The common style is the remembered one at the start of a run, but only
// the log scale is written back after the dialog: the style's choice lasts
// for one run.
void StartRecord(R& r, ProcedureRoad, int32_t)
{
    r.commonStyle = static_cast<uint8_t>(ReadScriptSetting(ScriptSetting::ForestPlotCommonStyle) != 0);
}

void ComposeForestName(const R& r, WideSpan name)
{
    // The name is made of the label and estimate variables and the filter; the two limit variables
    // do not appear in it.
    ComposeVariablePairTitle(name, WideView(r.label), false, WideView(r.estimate), false, WideView(), WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeForestPlot(r); }

void ReleaseCases(R& r) { FreeCases(r); }

// Ties each field to its dialog slot and its offset in the stored block. Only logScale is also
// tied to a remembered setting, which is why StartRecord has to fetch the common style itself. A
// new field needs a row here, or it is neither asked for nor stored.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::label>().Dialog(DialogSlot::Name1).Stored(B::Label),
    Option<&R::estimate>().Dialog(DialogSlot::Name2).Stored(B::Estimate),
    Option<&R::lower>().Dialog(DialogSlot::Name3).Stored(B::Lower),
    Option<&R::upper>().Dialog(DialogSlot::Name4).Stored(B::Upper),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&R::logScale>().Dialog(DialogSlot::Flag1).Stored(B::LogScale).Remembered(ScriptSetting::ForestPlotLogScale),
    Option<&R::commonStyle>().Dialog(DialogSlot::Flag2).Stored(B::CommonStyle),
};

// Blanks alone count as no text, so a field holding only spaces is treated like an empty one.
bool IsUsed(WideView text)
{
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.at(i) != u' ') return true;
    return false;
}

// Formula code with its length. A length of 0 stands for "nothing given", and the row loop tests
// that length before it evaluates the code.
struct Compiled {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
};

// An empty text gives empty code (every row passes it as a filter; no row
// reads a number from it).
bool Compile(WideView text, Compiled& compiled)
{
    // Both are cleared before anything else, so an unused text ends as valid empty code and not as
    // whatever the buffer held.
    compiled.length = 0;
    compiled.code[0] = 0;
    return !IsUsed(text) || CompileFormula(0, -1, -1, text, compiled.code, kFormulaCodeCapacity, compiled.length);
}

// The page for fewer than two cases. It names the variables and the filter and passes on the count
// reached, 0 or 1, so it must run while r.n still holds that count.
void WriteTooFewCases(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.label), IDS_FOREST_LABEL_VARIABLE};
    rows[1] = {WideView(r.estimate), IDS_FOREST_VALUE_VARIABLE};
    rows[2] = {WideView(r.lower), IDS_FOREST_VALUE_VARIABLE};
    rows[3] = {WideView(r.upper), IDS_FOREST_VALUE_VARIABLE};
    WriteNoDataReport(kForestPlotReportId, IDS_FOREST_PLOT_TITLE, r.n, true, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

} // namespace

// Ties the steps above into one description: StartRecord before the dialog, ComputeStep for the
// cases, ComposeForestName for the title and ReleaseCases for the list the record owns.
constexpr ProcedureSpec kForestPlotSpec = ProcedureSpecOf<ForestPlotParams>()
                                              .Type(kForestPlotType)
                                              .Dialog(ProcedureDialog::Variables, kForestPlotDialogKind)
                                              .Report(kForestPlotReportId, IDS_FOREST_PLOT_TITLE, kForestPlotHelpId)
                                              .Block(kGraphBlobSize)
                                              .Options(kOptions)
                                              .Prepares<StartRecord>()
                                              .Computes<ComputeStep>()
                                              .Names<ComposeForestName>()
                                              .Releases<ReleaseCases>();

namespace {

void RestoreForestScales(void* record, GraphRecord& graph)
{
    R& r = Of(record);
    // Copies are passed on, so the extremes in the record stay as the computation left them.
    double low = r.minimum, high = r.maximum;
    RestoreAxisScales(kAxisArgumentX, r.logScale != 0, false, -1, low, high, graph);
}

} // namespace

// The graph side of the procedure. It points at kForestPlotSpec, so dialog, storage and
// computation are described once and the window only adds its painting, scaling and information
// callbacks.
constexpr GraphProcedureSpec kForestPlotGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kForestPlotSpec;
    g.graphType = kForestPlotGraphCode;
    g.helpId = kForestPlotHelpId;
    g.titleId = IDS_FOREST_PLOT_TITLE;
    g.paint = DrawForestPlot;
    g.freeRecords = FreeForestPlotRecords;
    g.writeGraphInfo = WriteForestPlotGraphInfo;
    g.resetScales = InInterfaceLanguage<SetForestPlotTitles>;
    g.restoreScales = RestoreForestScales;
    return g;
}();

void RunForestPlot() { RunGraphProcedure(kForestPlotGraph, false, nullptr); }

void RunForestPlotEntry(bool, int32_t) { RunForestPlot(); }

HWND RerunForestPlot(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kForestPlotGraph, item, withDialog);
}

// Links the analysis type to its re-run function; the type is the same constant that
// kForestPlotSpec carries, and the two must stay equal for a saved plot to be recalled.
void RegisterForestPlot() { RegisterRecallProc(kForestPlotType, RerunForestPlot); }

bool AskForestPlotVariables(ForestPlotParams& r) { return AskProcedureSettings(kForestPlotSpec, &r, false); }

// Works in one pass over the worksheet: a row must pass the filter and give three numbers to
// become a case. Stopping, running out of memory or a value without a logarithm frees the list and
// returns false. With fewer than two cases the result is false as well, but the list stays with
// the record until it is released.
bool ComputeForestPlot(ForestPlotParams& r)
{
    BeginLongOperation(-1, true);
    AddVariableOrFilter(1, WideView(r.label));
    AddVariableOrFilter(1, WideView(r.estimate));
    AddVariableOrFilter(1, WideView(r.lower));
    AddVariableOrFilter(1, WideView(r.upper));
    AddVariableOrFilter(2, WideView(r.filter));
    auto filter = std::make_unique<Compiled>();
    auto label = std::make_unique<Compiled>();
    Compiled values[3];
    const WCHAR* names[3] = {r.estimate, r.lower, r.upper};
    Compile(WideView(r.filter), *filter);
    Compile(WideView(r.label), *label);
    for (int32_t v = 0; v < 3; ++v) Compile(WideView(names[v]), values[v]);
    // Looked up once, as the label's column type is the same for every row.
    const uint8_t labelType = static_cast<uint8_t>(GetColumnTypeByName(WideView(r.label)));
    // Cases of an earlier computation go first; the appending below also needs r.cases to be null.
    FreeCases(r);
    // The extremes start the wrong way round so that the first case replaces both. This relies on
    // kMissingReal being no smaller than any value read.
    r.minimum = kMissingReal;
    r.maximum = -kMissingReal;
    // Points at the link to be filled next, first r.cases and then the last case's next. Appending
    // so keeps worksheet order without walking the list.
    ForestPlotCase** tail = &r.cases;
    for (int32_t row = 1; row <= LastUsedRow; ++row) {
        if (PollThrottleStep()) {
            FreeCases(r);
            return false;
        }
        // Without a filter the length is 0 and the test is skipped, so every row goes on to the
        // values.
        if (filter->length != 0 && !EvaluateCondition(row, filter->length, filter->code, kFormulaCodeCapacity))
            continue;
        double value[3] = {};
        bool numbers = true;
        for (int32_t v = 0; v < 3 && numbers; ++v) {
            WCHAR text[kNameCapacity] = {};
            // An empty variable has code of length 0 and yields no number, so no row is taken and
            // the run ends in the page for too few cases. The loop stops at the first of the three
            // that is not a number.
            numbers = values[v].length != 0 && EvaluateNumber(row, values[v].length, values[v].code,
                                                               kFormulaCodeCapacity, value[v], WideSpan(text));
        }
        if (!numbers) continue;
        // The logarithms replace the values before the extremes are taken, so axis, line and
        // marker all work in logarithms. A row with 1, 0.1 and 10 is kept as 0, -1 and 1: a ratio
        // of 1 lands on the no-effect line at 0.
        if (r.logScale) {
            for (int32_t v = 0; v < 3; ++v) {
                const double original = value[v];
                // Cleared before each logarithm, so that an error left by an earlier calculation
                // is not charged to this value.
                ClearMathError();
                value[v] = CheckedLog10(original);
                // Written as "not greater than 0" so that it catches zero, negatives and NaN
                // alike. One such value ends the whole run with a page naming its variable and
                // row; the row is not just skipped.
                if (!IsMathOk() || !(original > 0.0)) {
                    ClearMathError();
                    WriteInvalidRowReportFor(1, kForestPlotReportId, IDS_FOREST_PLOT_TITLE, WideView(names[v]),
                                             WideView(), row);
                    FreeCases(r);
                    return false;
                }
            }
        }
        // The braces zero the case, so its next is null and its label empty. The list is therefore
        // properly ended after each append, even when no label text is found.
        auto* item = new (std::nothrow) ForestPlotCase{};
        if (!item) {
            FreeCases(r);
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        item->estimate = value[0];
        item->lower = value[1];
        item->upper = value[2];
        item->row = row;
        // A label that cannot be had leaves the row in, unlabelled.
        if (label->length != 0)
            EvaluateToText(labelType, row, label->length, label->code, kFormulaCodeCapacity,
                           WideSpan(item->label, kNameCapacity - 1));
        *tail = item;
        tail = &item->next;
        ++r.n;
        for (double v : value) {
            r.minimum = std::fmin(r.minimum, v);
            r.maximum = std::fmax(r.maximum, v);
        }
    }
    // The limit is two: a single case gives the short page, not a plot.
    if (r.n < 2) {
        WriteTooFewCases(r);
        return false;
    }
    // Reached only with at least two cases, so both extremes are real values here and no longer
    // the starting ones.
    FixAxisRange(r.minimum, r.maximum);
    return true;
}

void PackForestPlotAnalysis(WideSpan name, uint8_t* block, const ForestPlotParams& r)
{
    // The offsets come from the option rows of kForestPlotSpec, so a stored block and a re-run
    // agree as long as both use that table.
    StoreProcedureSettings(kForestPlotSpec, name, block, kParameterAreaSize, &r);
}

HWND CreateForestPlotWindow(ForestPlotParams*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kForestPlotGraph, record, graph);
}

void FreeForestPlotRecords(void* record) { FreeGraphProcedureRecord(kForestPlotGraph, record); }

// Sets the graph's texts and its first scale. One label gets the estimate's name with the filter
// appended, the other two are emptied, and the value axis is chosen from the extremes of the
// computation.
void SetForestPlotTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    ApplyFirstSeriesLineWidth(GraphStyleTable(g));
    WCHAR title[kLabelTextCapacity] = {};
    CopyString(WideSpan(title, kLabelTextCapacity - 1), WideView(r.estimate));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView());
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    double low = r.minimum, high = r.maximum;
    ChooseNiceAxisScale(0, kAxisArgumentX, r.logScale != 0, false, -1, low, high, g);
}

// The values follow the field order of ForestCaseStyle. With the common style off, case 103 has s
// = 3 and gets 903, 303, 703, 503 and 603, the same as case 3. k must not be negative, as the
// remainder would then be negative too.
ForestCaseStyle ForestPlotCaseStyle(bool commonStyle, int32_t k)
{
    if (commonStyle) return {169, 170, -168, 165, 164};
    const int32_t s = k % kSeriesEntries;
    return {900 + s, 300 + s, 700 + s, 500 + s, 600 + s};
}

// Multiplies before dividing, in 64 bits, so no precision is lost early and large counts do not
// overflow. Four rows on a height of 200 are centred at 25, 75, 125 and 175. Without rows it gives
// 0 and avoids a division by zero.
int32_t ForestPlotRowCentre(int32_t k, int32_t n, int64_t plotHeight)
{
    if (n < 1) return 0;
    return static_cast<int32_t>((2 * int64_t{k} + 1) * plotHeight / (2 * int64_t{n}));
}

int32_t ForestPlotX(const GraphRecord& graph, int32_t left, double scale, double value)
{
    // The distance from the axis start is scaled and half a unit added. On an axis starting at -1
    // with scale 100, the value 0.5 gives 150.5, which DeviceUnits converts before left is added.
    return left + DeviceUnits((value - GetRecordDouble(graph, kXStartOffset)) * scale + 0.5);
}

void DrawForestPlotCase(DrawContext* context, const ForestPlotParams& r, const GraphRecord& graph, int32_t k,
                        int32_t centre, const ForestPlotCase& item, int32_t labelX)
{
    const int32_t left = context->clipLeft;
    const int32_t y = context->clipTop + centre;
    // The label's bottom half a line below the row's centre; none when
    // asked for none (rows closer than a line of text).
    if (labelX != kNoForestLabel)
        DrawTextAt(context, IsAxisRightToLeft() ? kTextAlignRight : kTextAlignLeft, labelX,
                   y + GetTextLineHeight(context) / 2, WideView(item.label), kLabelColour);
    const ForestCaseStyle style = ForestPlotCaseStyle(r.commonStyle != 0, k);
    // The pen applies to the line drawn next, so it has to be set for each case; the marker comes
    // after the line and lies on top of it.
    SetElementPen(context, style.penStyle, style.penWidth);
    DrawLine(context, ForestPlotX(graph, left, context->xScale, item.lower), y,
             ForestPlotX(graph, left, context->xScale, item.upper), y, style.lineColour);
    DrawMarker(context, ForestPlotX(graph, left, context->xScale, item.estimate), y, style.markerSymbol,
               style.markerColour);
}

namespace {

// Right to left the band lies beyond the plot's right edge.
int32_t RightToLeftLabelEdge(DrawContext* context, const ForestPlotParams& r)
{
    // One average character is added to each label's width, which leaves a gap between the widest
    // label and the plot's edge.
    const int32_t w = GetAverageCharWidth(context);
    int32_t widest = 0;
    for (const ForestPlotCase* c = r.cases; c != nullptr; c = c->next) {
        int32_t width = 0, height = 0;
        MeasureText(context, WideView(c->label), width, height);
        widest = std::max(widest, width + w);
    }
    return context->clipRight + widest;
}

} // namespace

// Paints in layers: the frame first, since it sets the clip rectangle and scale used for
// everything after it, then the no-effect line, the cases and last the information box.
void DrawForestPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // Rows closer than a line of text would write their labels over one
    // another, so only every stride-th row is labelled. The frame, which
    // sizes the label band, is given the labels of a stride worked out on
    // the whole drawing's height (the plot is no taller), and the rows
    // drawn take a multiple of it: every label drawn was measured.
    const int32_t n = std::max(r.n, 1);
    const int32_t h = std::max(GetTextLineHeight(context), 1);
    const int64_t drawing = std::max(context->drawingHeight, 1);
    // The rounded-up quotient of the height all labels need and the height there is. With 100
    // rows, lines of 15 and a drawing of 600, 1500 / 600 gives 3, so the labels of cases 0, 3, 6
    // and so on are measured.
    const int32_t measuredStride = static_cast<int32_t>(std::max<int64_t>(1, (int64_t{h} * n + drawing - 1) / drawing));
    // The trailing parentheses zero the array, so cases left out by the stride have empty labels.
    // Without memory the frame is told of no labels, and the rows are still drawn.
    std::unique_ptr<InfoBoxLabel[]> labels(new (std::nothrow) InfoBoxLabel[static_cast<size_t>(r.n) + 1]());
    int32_t k = 0;
    if (labels)
        for (const ForestPlotCase* c = r.cases; c != nullptr; c = c->next, ++k)
            if (k % measuredStride == 0)
                CopyString(WideSpan(labels[static_cast<size_t>(k)], kInfoBoxLabelCapacity), WideView(c->label));
    const FrameLayoutArguments layout{0, 0, 0, 0, labels ? r.n : 0, labels.get(), 0};
    PaintGraphFrame(kForestPlotGraphCode, context, g, view, {true, false, r.logScale != 0}, {false, false, false},
                    layout);
    labels.reset();
    SetElementPen(context, kNoEffectStyleEntry, kNoEffectWidthEntry);
    const double low = GetRecordDouble(g, kXStartOffset);
    const double high = GetRecordDouble(g, kXEndOffset);
    // Drawn only when 0 lies strictly inside the axis; at an end of it the line would fall on the
    // plot's edge.
    if (0.0 > low && 0.0 < high) {
        const int32_t x = ForestPlotX(g, context->clipLeft, context->xScale, 0.0);
        DrawLine(context, x, context->clipBottom, x, context->clipTop, kNoEffectColour);
    }
    if (r.n > 0) {
        // The labels start together in the band the frame left beside the
        // plot, as wide as the widest label and one character; the frame
        // leaves its outer edge in the context.
        const int32_t labelX = IsAxisRightToLeft() ? RightToLeftLabelEdge(context, r) : context->frameLeftExtent;
        // The absolute value gives the plot's height whichever way the device's y axis runs.
        const int64_t plot = std::abs(context->clipBottom - context->clipTop);
        const int32_t lineHeight = GetTextLineHeight(context);
        const int64_t needed = std::max<int64_t>(1, (int64_t{lineHeight} * r.n + std::max<int64_t>(plot, 1) - 1) /
                                                        std::max<int64_t>(plot, 1));
        // Rounds the stride needed up to a multiple of the measured one. With a plot of 400 in the
        // example above, 1500 / 400 needs 4, and the next multiple of 3 is 6, so cases 0, 6, 12
        // and so on are labelled, all of them measured.
        const int64_t stride = measuredStride * ((needed + measuredStride - 1) / measuredStride);
        k = 0;
        for (const ForestPlotCase* c = r.cases; c != nullptr; c = c->next, ++k) {
            DrawForestPlotCase(context, r, g, k, ForestPlotRowCentre(k, r.n, plot), *c,
                               k % stride == 0 ? labelX : kNoForestLabel);
        }
    }
    DrawGraphInfoBox(context, g, view);
}

// Writes the variable's name and, on a second line in the same cell, its label from the variables
// list if it has one.
void WriteForestPlotInfoRow(uint32_t labelId, WideView name)
{
    WriteHtml("<tr><td>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</td><td>");
    WriteReportText(kResultText, name);
    NameString own;
    GetVariableOrFilterLabel(kVariablesList, false, name, own);
    if (own.view().length() > 0) {
        WriteHtml("<br>");
        WriteReportText(kResultText, own.view());
    }
    WriteHtml("</td></tr>");
}

HWND WriteForestPlotGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    // When the report cannot be begun nothing is written, and the caller gets a null window.
    if (!BeginGraphReport(IDS_FOREST_PLOT_TITLE)) return nullptr;
    WriteForestPlotInfoRow(IDS_FOREST_INFO_LABEL, WideView(r.label));
    WriteForestPlotInfoRow(IDS_FOREST_INFO_ESTIMATE, WideView(r.estimate));
    WriteForestPlotInfoRow(IDS_FOREST_INFO_LOWER, WideView(r.lower));
    WriteForestPlotInfoRow(IDS_FOREST_INFO_UPPER, WideView(r.upper));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    EndGraphInfoTable();
    return EndGraphReport(window);
}
