/*
 * Turns one variable's values into a bar chart of class counts, from the settings to the painted
 * graph and its results page. ComputeHistogram reads, sorts and sums the values, then lays out and
 * counts the classes on the record's own layout. The reset and restore callbacks copy that X axis
 * to the window's graph record before they settle the Y axis from the highest value. DrawHistogram
 * notes the axis it painted, which the information page later uses for its table. The constant
 * specifications near the end hand these steps to the shared procedure and graph code.
 */
#include "app/procedures/distplots/histogram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/base/ui_strings.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/plot_layout.h"
#include "app/graphs/shapes.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/gdi.h"

namespace {

using R = HistogramParams;
namespace B = HistogramBlock;

// The vector is read from index 1: after the sort x[1] is the smallest value and x[n] the largest.
constexpr int32_t kValuesVector = 1;
// The normal curve is evaluated every this many pixels.
constexpr int32_t kCurveStep = 3;
// The smallest height of a bar with a count.
constexpr int32_t kMinimumBarHeight = 2;
constexpr int32_t kMostTickDecimals = 8;

// The callbacks receive the record as void*, so these casts hold only while the record passed in
// is a HistogramParams.
R& Of(void* record) { return *static_cast<R*>(record); }
const R& Of(const void* record) { return *static_cast<const R*>(record); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.interactive = road == ProcedureRoad::Script ? 0 : 1;
    // A re-run starts with both flags set; the class dialog then opens only if the stored axis
    // turns out not to be usable or the data no longer fit it.
    r.keepAxis = road == ProcedureRoad::Rerun ? 1 : 0;
    // The allocation may fail; ComputeStep reports that, and TakeStoredAxis tests for it too.
    r.layout = NewGraphRecord();
}

// The stored graph record is outside input: it is read through the
// validating reader, and its X axis is kept only when it can be a layout.
void TakeStoredAxis(R& r, SavedAnalysis& item)
{
    // The order of the tests matters: the blob must reach past the whole graph record before its
    // bytes are read, and the axis is judged only after the record has been filled. Any failure
    // just drops the stored axis, so the run goes on with a newly chosen one.
    if (!r.layout || !item.blob || item.blobSize < kGraphRecordBlockOffset + kGraphRecordSize ||
        !ReadGraphRecordBytes(item.blob + kGraphRecordBlockOffset, kGraphRecordSize, *r.layout) ||
        !IsUsableHistogramAxis(*r.layout))
        r.keepAxis = 0;
}

// An edit chooses a new layout.
void BeforeDialog(R& r, bool) { r.keepAxis = 0; }

void ComposeHistogramName(const R& r, WideSpan name)
{
    ComposeVariableTitle(name, WideView(r.variable), false, WideView(r.filter));
}

bool ComputeStep(R& r)
{
    if (!r.layout) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    return ComputeHistogram(r.interactive != 0, r.keepAxis != 0, r, *r.layout);
}

// The record owns its layout. Clearing the pointer makes a second call harmless, since deleting
// null does nothing.
void ReleaseLayout(R& r)
{
    delete r.layout;
    r.layout = nullptr;
}

// Each row ties a field to its dialog slot and its offset in the stored block. The offsets are the
// stored format: moving one would make items saved earlier load wrongly.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    // The dialog's first check box reads "Relative frequency", its fifth
    // "Normal distribution curve".
    Option<&R::relative>().Dialog(DialogSlot::Flag1).Stored(B::Relative).Remembered(ScriptSetting::HistogramRelative),
    Option<&R::normalCurve>()
        .Dialog(DialogSlot::Flag5)
        .Stored(B::NormalCurve)
        .Remembered(ScriptSetting::HistogramNormalCurve),
};

// --- the computation ---

bool ReadValues(R& r)
{
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(r.variable), WideView(r.filter), WideView(), kNoGroupLimit, kValuesVector, r.n,
                              firstNonPositive, r.selected, true))
        return false;
    // With no values left, a page naming the variable and filter is written and the run ends here.
    // The later steps rely on this, as they read x[1] and divide by n.
    if (r.n < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.variable), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kHistogramReportId, IDS_HISTOGRAM_TITLE, r.n, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    return true;
}

// Mean, SD and the distinct values of the sorted values; false on a stop.
bool SumValues(R& r)
{
    // Needs the sorted vector: the extremes are taken from its two ends, and equal values must be
    // neighbours to be counted once. For 1, 2, 2, 4 this gives 3 distinct values, mean 2.25 and SD
    // sqrt(4.75 / 3), about 1.26.
    const double* x = GetWorkVector(kValuesVector);
    r.minimum = x[1];
    r.maximum = x[r.n];
    double sum = 0;
    r.distinct = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        sum += x[i];
        if (i == 1 || x[i] != x[i - 1]) ++r.distinct;
    }
    r.mean = sum / r.n;
    r.sd = 0;
    r.sdUsable = 0;
    if (r.n > 1) {
        double squares = 0;
        for (int32_t i = 1; i <= r.n; ++i) {
            if (PollThrottleStep()) return false;
            const double d = x[i] - r.mean;
            squares += d * d;
        }
        r.sd = std::sqrt(squares / (r.n - 1));
        // One value, or values that are all equal, give an SD of 0. The flag then turns the normal
        // curve off, because the density divides by the SD.
        r.sdUsable = r.sd != 0 ? 1 : 0;
    }
    return true;
}

int32_t Ticks(const GraphRecord& g) { return GetRecordInt32(g, kXTickCountOffset); }
double Width(const GraphRecord& g) { return GetRecordDouble(g, kXStepOffset); }

void SetTicks(GraphRecord& g, int32_t ticks) { SetRecordInt32(g, kXTickCountOffset, ticks); }

// Index 0 of the counts is not used, so the scan starts at 1; the upper limit keeps it inside the
// table whatever tick count the axis holds.
int32_t HighestCount(const R& r, const GraphRecord& g)
{
    int32_t highest = 0;
    const int32_t last = std::min(Ticks(g) - 1, kHistogramClassLimit);
    for (int32_t i = 1; i <= last; ++i) highest = std::max(highest, r.counts[i]);
    return highest;
}

// The class dialog's module state: the two records while it is open.
R* g_dialogParams = nullptr;
GraphRecord* g_dialogGraph = nullptr;

void ShowClassEntries(HWND dialog)
{
    const R& r = *g_dialogParams;
    const GraphRecord& g = *g_dialogGraph;
    SendDlgItemMessageW(dialog, IDC_HISTOGRAM_START, EM_LIMITTEXT, 16, 0);
    SendDlgItemMessageW(dialog, IDC_HISTOGRAM_END, EM_LIMITTEXT, 16, 0);
    SendDlgItemMessageW(dialog, IDC_HISTOGRAM_CLASSES, EM_LIMITTEXT, 4, 0);
    SetDlgItemTextW(dialog, IDC_HISTOGRAM_VARIABLE, r.variable);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_MEAN, r.mean, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_SD, r.sd, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_MINIMUM, r.minimum, kAutomaticDecimals);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_MAXIMUM, r.maximum, kAutomaticDecimals);
    double first = GetRecordDouble(g, kXStartOffset), last = GetRecordDouble(g, kXEndOffset);
    OrderReals(first, last);
    const int32_t decimals = GetRecordInt32(g, kXDecimalsOffset);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_START, first, decimals);
    SetDialogItemReal(dialog, IDC_HISTOGRAM_END, last, decimals);
    // The axis stores ticks, the dialog shows classes: 6 boundaries enclose 5 classes.
    SetDialogItemInt(dialog, IDC_HISTOGRAM_CLASSES, Ticks(g) - 1);
}

// Works in two stages: all three entries must be readable as numbers, then
// CheckHistogramClassEntries judges them together. The graph record is written only after both
// succeed, so a refused entry leaves the layout as it was.
bool AcceptClassEntries(HWND dialog)
{
    double start = 0, end = 0;
    int32_t classes = 0;
    const struct {
        int32_t item;
        bool ok;
    } reads[] = {{IDC_HISTOGRAM_START, GetDialogItemReal(dialog, IDC_HISTOGRAM_START, start)},
                 {IDC_HISTOGRAM_END, GetDialogItemReal(dialog, IDC_HISTOGRAM_END, end)},
                 {IDC_HISTOGRAM_CLASSES, GetDialogItemInt(dialog, IDC_HISTOGRAM_CLASSES, classes)}};
    // All three entries have been read by now; the alert goes to the first one that failed, in
    // dialog order.
    for (const auto& read : reads) {
        if (read.ok) continue;
        AlertDialogItem(dialog, read.item, IDS_PROC_NOT_A_NUMBER, 0);
        return false;
    }
    int32_t item = 0;
    const uint32_t alert = CheckHistogramClassEntries(*g_dialogParams, start, end, classes, item);
    if (alert != 0) {
        AlertDialogItem(dialog, item, static_cast<int32_t>(alert), 0);
        return false;
    }
    GraphRecord& g = *g_dialogGraph;
    // The checks above guarantee at least one class and an end above the start, so the step is
    // positive. A start of 0, an end of 50 and 5 classes give a step of 10 and 6 ticks.
    const double step = (end - start) / classes;
    SetRecordDouble(g, kXStartOffset, start);
    SetRecordDouble(g, kXStepOffset, step);
    SetTicks(g, classes + 1);
    SetRecordDouble(g, kXEndOffset, start + step * classes);
    return true;
}

INT_PTR CALLBACK ClassDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // The common handler sees each message first; what it deals with does not reach the switch
    // below.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kHistogramClassDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: ShowClassEntries(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A refused entry keeps the dialog open. The result 1 is what
            // EditHistogramGraphOptions takes as OK.
            if (AcceptClassEntries(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: {
            const VariableDialogServices& help = GetVariableDialogServices();
            if (help.ShowHelpTopic) help.ShowHelpTopic(kHistogramClassDialogHelpId);
            return TRUE;
        }
        default: return FALSE;
        }
    default: return FALSE;
    }
}

} // namespace

// Guards the divisions by the class width and the sizes derived from the tick count. A tick count
// of 51 means 50 classes and passes; 52 does not.
bool IsUsableHistogramAxis(const GraphRecord& g)
{
    const double step = Width(g);
    const int32_t classes = Ticks(g) - 1;
    return std::isfinite(step) && step > 0 && std::isfinite(GetRecordDouble(g, kXStartOffset)) &&
           std::isfinite(GetRecordDouble(g, kXEndOffset)) && classes >= 1 && classes <= kHistogramDialogClassLimit;
}

uint32_t CheckHistogramClassEntries(const HistogramParams& r, double start, double end, int32_t classes,
                                    int32_t& item)
{
    // The item is set before each test, so on a refusal it already names the entry at fault; it
    // returns to 0 only when everything passes.
    item = IDC_HISTOGRAM_START;
    if (start > r.minimum) return IDS_HISTOGRAM_START_ABOVE_MINIMUM;
    item = IDC_HISTOGRAM_END;
    // A class needs a positive width: an end equal to the start is refused
    // as one below the maximum is.
    if (end < r.maximum || !(end > start)) return IDS_HISTOGRAM_END_BELOW_MAXIMUM;
    item = IDC_HISTOGRAM_CLASSES;
    if (classes < 1 || classes > kHistogramDialogClassLimit) return IDS_HISTOGRAM_CLASS_COUNT;
    item = 0;
    return 0;
}

bool EditHistogramGraphOptions(HistogramParams& r, GraphRecord& g)
{
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kHistogramClassDialogHelpId);
    const DialogShellServices& shell = GetDialogShellServices();
    // The dialog procedure reaches both records through these globals, so they must be set before
    // the dialog runs, and two such dialogs cannot be open at once. They are cleared afterwards so
    // that no pointer outlives the call.
    g_dialogParams = &r;
    g_dialogGraph = &g;
    const int32_t answer =
        RunDialog(shell.MainWindow ? shell.MainWindow() : nullptr, ClassDialogProc, IDD_HISTOGRAM_CLASSES, 0, 0);
    g_dialogParams = nullptr;
    g_dialogGraph = nullptr;
    return answer == 1;
}

// Sorts each value into a class by its distance from the axis start, and finds out whether the
// values all sit on lower class boundaries. It can only clear r.discrete, so the caller must set
// it to 1 first. It may also raise the tick count.
bool CountHistogramClasses(HistogramParams& r, GraphRecord& g)
{
    const double* x = GetWorkVector(kValuesVector);
    const double first = GetRecordDouble(g, kXStartOffset);
    const double width = Width(g);
    // Distances of the lower boundaries from the axis start: bounds[j] belongs to class j + 1.
    double bounds[kHistogramClassLimit + 1];
    bounds[0] = 0;
    for (int32_t j = 1; j <= kHistogramClassLimit; ++j) bounds[j] = bounds[j - 1] + width;
    std::memset(r.counts, 0, sizeof r.counts);
    int32_t highestClass = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        const double d = x[i] - first;
        // A value on a boundary belongs to the class above it. The small addition protects that
        // rule from rounding: 0.3 / 0.1 comes out just under 3 in binary arithmetic and would
        // otherwise fall one class too low.
        const double position = std::trunc(d / width + 1e-9);
        // The index comes from the data: it stays within the table.
        const int32_t j = position < 0 ? 0
                          : position > kHistogramClassLimit - 1 ? kHistogramClassLimit - 1
                                                                 : static_cast<int32_t>(position);
        ++r.counts[j + 1];
        highestClass = std::max(highestClass, j + 1);
        // With start 0 and width 2, the value 5 lands in class 3, whose lower boundary is 4, so
        // the data are not discrete; the value 4 would leave the flag alone.
        if (!IsAlmostEqual(d, bounds[j])) r.discrete = 0;
    }
    // A maximum exactly on the last boundary opens one more class, which needs an upper boundary
    // of its own. With 50 classes of width 1 from 0, the value 50 goes to class 51 and the ticks
    // rise from 51 to 52. Discrete data need no extra tick, because there each tick carries a bar.
    if (highestClass + 1 > Ticks(g) && !r.discrete) SetTicks(g, highestClass + 1);
    return true;
}

// Widens the bounds, takes the stored axis or chooses a new one, then counts the values, if
// possible with one class fewer. The bounds are changed in the caller's variables. On success the
// axis and r.counts belong together; false means the user stopped the count.
bool LayoutHistogramClasses(bool interactive, bool keepAxis, HistogramParams& r, GraphRecord& g,
                            int32_t wantedClasses, bool normalCurve, double& lower, double& upper)
{
    r.discrete = 1;
    int32_t k = wantedClasses;
    // Without a curve, more classes than distinct values would only add empty ones.
    if (!normalCurve) k = std::min(wantedClasses, r.distinct);
    // Adds half a class at the top: bounds of 0 and 10 with 5 classes become 0 and 11.
    if (k > 1) upper += (upper - lower) / (2.0 * k);
    if (normalCurve) {
        // The curve needs room for three SDs on both sides of the mean, even where there are no
        // data.
        lower = std::fmin(lower, r.mean - 3 * r.sd);
        upper = std::fmax(upper, r.mean + 3 * r.sd);
    }
    // The stored axis must cover the widened bounds, not just the data, so turning on the curve or
    // a new extreme value can lead to a new axis.
    const bool kept = keepAxis && IsUsableHistogramAxis(g) && lower >= GetRecordDouble(g, kXStartOffset) &&
                      upper <= GetRecordDouble(g, kXEndOffset);
    if (!kept) {
        ChooseNiceAxisScale(kHistogramGraphType, kAxisArgumentX, false, false, k, lower, upper, g);
        SetRecordInt32(g, kXMinorTickCodeOffset, 0);
        if (interactive) {
            // The long operation is suspended while the dialog waits for the user and resumed
            // before counting, which polls for a stop.
            EndLongOperation();
            // The answer is not needed: Cancel leaves the axis chosen above in place.
            EditHistogramGraphOptions(r, g);
            BeginLongOperation(-1, true);
        }
    }
    // Whatever came in, at most the table's classes.
    if (Ticks(g) - 1 > kHistogramClassLimit) SetTicks(g, kHistogramClassLimit + 1);
    // At least one class must remain, because the code below and the painting work with ticks - 1.
    if (Ticks(g) < 2) SetTicks(g, 2);
    const double width = Width(g);
    if (Ticks(g) - 1 >= 2) {
        // The trial with one class fewer over the same span.
        const int32_t ticks = Ticks(g) - 1;
        SetTicks(g, ticks);
        // The span stays the same while one class goes: 6 ticks of width 2 cover 10, so the trial
        // has 5 ticks of width 10 / 4 = 2.5. The test above ensures that ticks - 1 is at least 1
        // here.
        SetRecordDouble(g, kXStepOffset, width * ticks / (ticks - 1));
        if (!CountHistogramClasses(r, g)) return false;
        // The wider classes stay only if every value lies on a lower boundary. Otherwise the
        // former width returns and everything is counted again, with the flag set anew because the
        // trial cleared it.
        if (!r.discrete) {
            SetTicks(g, std::min(Ticks(g) + 1, kHistogramClassLimit + 1));
            SetRecordDouble(g, kXStepOffset, width);
            r.discrete = 1;
            if (!CountHistogramClasses(r, g)) return false;
        }
    } else if (!CountHistogramClasses(r, g)) {
        return false;
    }
    if (Ticks(g) - 1 > kHistogramClassLimit) SetTicks(g, kHistogramClassLimit + 1);
    // Counting may have changed ticks and width, so the end is derived again from the final
    // figures.
    SetRecordDouble(g, kXEndOffset, GetRecordDouble(g, kXStartOffset) + Width(g) * (Ticks(g) - 1));
    return true;
}

// The order is fixed: the sums need sorted values, the layout needs minimum, maximum, mean, SD and
// the number of distinct values, and the highest bar is known only after the classes are counted.
bool ComputeHistogram(bool interactive, bool keepAxis, HistogramParams& r, GraphRecord& g)
{
    BeginLongOperation(-1, true);
    if (!ReadValues(r)) return false;
    if (!SortWorkVectorValuesOnly(kValuesVector, r.n)) return false;
    if (!SumValues(r)) return false;
    r.lower = r.minimum;
    r.upper = r.maximum;
    FixAxisRange(r.lower, r.upper);
    const bool normal = r.normalCurve && r.sdUsable;
    if (!LayoutHistogramClasses(interactive, keepAxis, r, g, kHistogramWantedClasses, normal, r.lower, r.upper))
        return false;
    r.highest = HighestCount(r, g);
    if (normal) {
        double density = 0;
        if (HistogramNormalDensity(r.mean, r.mean, r.sd, density)) {
            // The curve's top in counts is n x width x density at the mean. For n = 100, width 1
            // and SD 2 the density is about 0.1995, giving 20. The Y axis must reach this if it
            // exceeds the tallest bar; the upper limit keeps the conversion to int32_t valid.
            const double peak = std::trunc(r.n * Width(g) * density + 0.5);
            if (peak > r.highest && peak < 2147483647.0) r.highest = static_cast<int32_t>(peak);
        }
    }
    // Must come after the peak comparison, which is in counts. MulDiv rounds to the nearest whole
    // per cent: 7 of 30 becomes 23.
    if (r.relative) r.highest = MulDiv(r.highest, 100, r.n);
    r.layoutPending = 1;
    return true;
}

// The SD must not be 0; the callers check sdUsable first. The maths error state is cleared
// beforehand so that an older error is not blamed on this point, and afterwards so that a failure
// here does not reach later calculations. On false the density must not be used.
bool HistogramNormalDensity(double x, double mean, double sd, double& density)
{
    ClearMathError();
    const double z = x - mean;
    density = CheckedExp(-(z * z) / (2 * sd * sd)) / (sd * std::sqrt(2 * M_PI));
    const bool ok = IsMathOk() && std::isfinite(density);
    ClearMathError();
    return ok;
}

void SetHistogramYAxis(const HistogramParams& r, GraphRecord& g)
{
    SetRecordDouble(g, kYStartOffset, 0);
    // Small counts get one tick per case, so no fractional counts appear on the axis: a highest
    // count of 7 gives 0 to 7 with 8 ticks. Percentages and counts from 11 upwards take a scale
    // chosen for them.
    if (!r.relative && r.highest < 11) {
        // An axis from 0 to 0 would have no height, so it reaches at least 1.
        const int32_t highest = std::max(r.highest, 1);
        GraphAxisFields y = ReadGraphAxis(g, GraphAxis::Y);
        y.step = 1;
        y.start = 0;
        y.end = highest;
        y.tickCount = highest + 1;
        y.decimals = 0;
        y.dataMinimum = 0;
        y.dataMaximum = highest;
        y.minorTickCode = 0;
        y.scaleKind = kScaleLinear;
        WriteGraphAxis(g, GraphAxis::Y, y);
        return;
    }
    double low = 0, high = r.highest;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, kDefaultYIntervals, low, high, g);
}

// The window's graph record takes the layout the compute step chose.
void TakeLayout(HistogramParams& r, GraphRecord& g)
{
    // Copies the X axis once per computation. Clearing the flag lets later changes to the window's
    // axis survive, as a second call no longer overwrites them.
    if (!r.layoutPending || !r.layout) return;
    WriteGraphAxis(g, GraphAxis::X, ReadGraphAxis(*r.layout, GraphAxis::X));
    r.layoutPending = 0;
}

void ResetHistogramGraph(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // Comes first, so that the fields set below are not overwritten by the copied axis.
    TakeLayout(r, g);
    NameString text;
    LoadUiString(r.relative ? IDS_HISTOGRAM_RELATIVE_AXIS : IDS_HISTOGRAM_COUNT_AXIS, text);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    SetRecordInt32(g, kXScaleKindOffset, 0);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    // The spans handed out are one character shorter than the zeroed buffer, so the last character
    // stays zero and ends the text.
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    SetHistogramYAxis(r, g);
}

namespace {

// A re-run without edit: the graph record is the stored one; the X axis
// is the layout (the stored one where it was kept), and the stored Y axis
// stays while the highest class value lies on it.
void RestoreHistogramScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    TakeLayout(r, g);
    const GraphAxisFields y = ReadGraphAxis(g, GraphAxis::Y);
    // A stored axis from 0 with step 5 and 5 ticks reaches 20: a highest value of 18 keeps it, 23
    // has it rebuilt. A step that is zero, negative or not a number also leads to a new axis.
    if (!(y.step > 0) || r.highest < y.start || r.highest > y.start + y.step * (y.tickCount - 1))
        SetHistogramYAxis(r, g);
}

} // namespace

void MakeTickLabelsDistinct(double first, double step, int32_t ticks, int32_t& decimals)
{
    // With a step of 0 the labels could never differ, and a single tick has no neighbour.
    if (step == 0 || ticks < 2) return;
    if (decimals < 0) decimals = 0;
    NameString previous, current;
    for (;;) {
        bool distinct = true;
        FormatReal(0, first, decimals, previous);
        for (int32_t i = 2; i <= ticks && distinct; ++i) {
            FormatReal(0, first + (i - 1) * step, decimals, current);
            distinct = WideView(previous).view() != WideView(current).view();
            previous = current;
        }
        if (distinct || decimals >= kMostTickDecimals) return;
        ++decimals;
    }
}

// Splits the plot width among the bars. Normally a bar fills the space between two ticks: 600
// units and 7 ticks give 6 bars of 100 less a gap on both sides. In class mode there are as many
// bars as ticks, so the spacing shrinks to make room for one more.
RECT HistogramBarRect(const RECT& plot, int32_t ticks, bool classMode, int32_t drawingWidth, int32_t i)
{
    const double w = plot.right - plot.left;
    const int32_t classes = std::max(ticks - 1, 1);
    const double half = classMode ? w / classes / 2 : 0;
    const double spacing = (w - 2 * half) / classes;
    // Centres the bars in class mode. With 600 units and 7 ticks, half is 50 and the spacing 83.3;
    // seven bars take about 583, and the shift of 50 / 6, about 8, is half of what is left.
    const int32_t shift = DeviceUnits(half + 0.5) / classes;
    // The gap grows with the drawing width, 3 units at 640, so the proportions hold at other
    // sizes.
    const int32_t gap = MulDiv(3, drawingWidth, 640);
    RECT bar;
    bar.left = plot.left + DeviceUnits((i - 1) * spacing + 0.5) + gap + shift;
    bar.right = plot.left + DeviceUnits(i * spacing + 0.5) - gap + shift;
    bar.top = plot.top;
    bar.bottom = plot.bottom;
    return bar;
}

namespace {

// Runs up to ticks, not ticks - 1, because discrete data have a bar for each tick. For other data
// the layout leaves no count at that last index.
void DrawBars(DrawContext* context, const R& r, int32_t ticks, const RECT& plot, int32_t base, bool upward)
{
    for (int32_t i = 1; i <= ticks && i <= kHistogramClassLimit; ++i) {
        // Empty classes must be skipped here, or the minimum height below would give them a
        // visible bar.
        if (r.counts[i] <= 0) continue;
        const RECT bar = HistogramBarRect(plot, ticks, r.discrete != 0, context->drawingWidth, i);
        const double value = r.relative ? 100.0 * r.counts[i] / r.n : r.counts[i];
        int32_t far = base - DeviceUnits(context->yScale * value + 0.5);
        if (std::abs(far - base) < kMinimumBarHeight) far = upward ? base - kMinimumBarHeight : base + kMinimumBarHeight;
        DrawPatternRectangle(context, bar.left, base, bar.right, far, 0);
    }
}

// The fitted density scaled to the bars, one point every few pixels; a
// point whose density raised a maths error is left out.
void DrawNormalCurve(DrawContext* context, const R& r, const GraphRecord& g, const RECT& plot, int32_t base)
{
    if (!r.normalCurve || !r.sdUsable || !(context->xScale > 0)) return;
    const int32_t w = plot.right - plot.left;
    if (w < 0) return;
    // Turns density into bar height: n x width gives the expected count per class, and 100 / n
    // makes it a percentage. For n = 50 and width 2 the factor is 100 for counts and 200 for
    // percentages.
    const double scale = r.n * Width(g) * (r.relative ? 100.0 / r.n : 1.0);
    // The loop makes at most w / 3 + 1 points, so the buffer has one to spare: 201 points for a
    // width of 600, with room for 202.
    POINT* points = static_cast<POINT*>(std::calloc(static_cast<size_t>(w / kCurveStep + 2), sizeof(POINT)));
    if (!points) return;
    int32_t count = 0;
    const double first = GetRecordDouble(g, kXStartOffset);
    for (int32_t p = 0; p <= w; p += kCurveStep) {
        double density = 0;
        if (!HistogramNormalDensity(first + p / context->xScale, r.mean, r.sd, density)) continue;
        points[count++] = POINT{plot.left + p, base - DeviceUnits(context->yScale * density * scale + 0.5)};
    }
    SetElementPen(context, 51, 52);
    if (count > 1) DrawPolyline(context, points, count, -50);
    std::free(points);
}

} // namespace

// Adjusts the axis in the graph record, paints the frame, then the bars, and the curve over them,
// and finally notes the axis for the information page.
void DrawHistogram(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    const int32_t ticks = std::min(std::max(Ticks(g), 2), kHistogramClassLimit + 1);
    int32_t decimals = GetRecordInt32(g, kXDecimalsOffset);
    MakeTickLabelsDistinct(GetRecordDouble(g, kXStartOffset), Width(g), ticks, decimals);
    // Written back before the frame is painted, so the axis labels use the decimals just found.
    SetRecordInt32(g, kXDecimalsOffset, decimals);
    // The bars stand on zero.
    const bool upward = GetRecordDouble(g, kYStartOffset) < GetRecordDouble(g, kYEndOffset);
    // On a reversed axis zero belongs at the end instead of the start, and the bars then hang from
    // the top of the plot.
    SetRecordDouble(g, upward ? kYStartOffset : kYEndOffset, 0);
    const FrameLayoutArguments layout{r.discrete ? kAspectEqualSteps : 0, 0.0, 0.0, 0, 0, nullptr, 0};
    PaintGraphFrame(kHistogramGraphType, context, g, view, {true, false, false}, {true, true, false}, layout);
    // The plot rectangle and the scales are taken from the context after the frame is painted,
    // since they depend on its layout.
    const RECT plot{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
    const int32_t base = upward ? plot.bottom : plot.top;
    DrawBars(context, r, ticks, plot, base, upward);
    DrawNormalCurve(context, r, g, plot, base);
    DrawGraphInfoBox(context, g, view);
    // The table on the information page is built from these values, so its classes match the graph
    // on screen.
    r.paintedFirst = GetRecordDouble(g, kXStartOffset);
    r.paintedWidth = Width(g);
    r.paintedTicks = ticks;
    r.paintedDecimals = decimals;
}

// Needs a graph that has been painted, as the class boundaries come from the painted axis. The
// boundaries are found by adding the width repeatedly: from 0 with width 10 the rows read 0 to 10,
// then 10 to 20. A value of exactly 10 is counted in the second.
HWND WriteHistogramGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_HISTOGRAM_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    if (r.filter[0] != 0) WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, r.minimum);
    WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, r.maximum);
    WriteLabelNumberRow(IDS_SUMMARY_ARITHMETIC_MEAN, r.mean);
    if (r.n > 1) WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, r.sd);
    constexpr const char* kHeader = "</th><th style='border: solid 1px lightgray'>";
    constexpr const char* kCell = "</td><td style='text-align:center; border: solid 1px lightgray'>";
    // Closes the table of summary rows so that the class table can stand in a block of its own;
    // the markup at the end opens a table again for the closing part of the report.
    WriteHtml("</table><div style='margin-left: 8px; margin-top: 8px;'>");
    BeginReportTable(-1);
    WriteHtml("<tr><th style='border: solid 1px lightgray'>");
    WriteUiLabel(kNormalText, IDS_HISTOGRAM_CLASS);
    WriteHtml(kHeader);
    WriteUiLabel(kNormalText, IDS_MATCHING_CASES);
    WriteHtml(kHeader);
    WriteHtml("%</th></tr>");
    double lower = r.paintedFirst;
    const int32_t classes = std::min(r.paintedTicks - 1, kHistogramClassLimit);
    for (int32_t i = 1; i <= classes; ++i) {
        const double upper = lower + r.paintedWidth;
        WriteHtml("<tr><td style='text-align:center; border: solid 1px lightgray'>");
        WriteNumberNowrap(lower, r.paintedDecimals);
        WriteUiLabel(kNormalText, IDS_INTERVAL_TO);
        WriteNumberNowrap(upper, r.paintedDecimals);
        WriteHtml(kCell);
        NameString text;
        IntegerToText(r.counts[i], text);
        WriteHtml(WideView(text));
        WriteHtml(kCell);
        // With 100 cases the count is the percentage, so the same text is written again without
        // decimals.
        if (r.n == 100) {
            WriteHtml(WideView(text));
        } else {
            FormatReal(0, 100.0 * r.counts[i] / r.n, 2, text);
            WriteHtml(WideView(text));
        }
        WriteHtml("</td></tr>");
        lower = upper;
    }
    EndReportTable();
    AddReportLineCount(-1);
    WriteHtml("</div><table>");
    return EndGraphReport(window);
}

// The header's extern declaration comes first and gives this constant external linkage; without
// it, constexpr would keep it local to this file.
constexpr ProcedureSpec kHistogramSpec = ProcedureSpecOf<HistogramParams>()
                                             .Type(kHistogramType)
                                             .Dialog(ProcedureDialog::OneVariable, kHistogramKind)
                                             .Report(kHistogramReportId, IDS_HISTOGRAM_TITLE, kHistogramHelpId)
                                             .Block(kGraphBlobSize)
                                             .Options(kOptions)
                                             .Prepares<StartRecord>()
                                             .BeforeDialog<BeforeDialog>()
                                             .AfterLoad<TakeStoredAxis>()
                                             .Computes<ComputeStep>()
                                             .Names<ComposeHistogramName>()
                                             .Releases<ReleaseLayout>();

// A lambda called on the spot fills the fields by name and still yields a compile-time constant.
constexpr GraphProcedureSpec kHistogramGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kHistogramSpec;
    g.graphType = kHistogramGraphTypeCode;
    g.helpId = kHistogramHelpId;
    g.titleId = IDS_HISTOGRAM_TITLE;
    g.paint = DrawHistogram;
    g.freeRecords = FreeHistogramRecords;
    g.writeGraphInfo = WriteHistogramGraphInfo;
    g.resetScales = InInterfaceLanguage<ResetHistogramGraph>;
    g.restoreScales = RestoreHistogramScales;
    return g;
}();

void RunHistogram(bool fromScript) { RunGraphProcedure(kHistogramGraph, fromScript, nullptr); }

void RunHistogramEntry(bool fromScript, int32_t) { RunHistogram(fromScript); }

HWND RerunHistogram(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kHistogramGraph, item, withDialog);
}

// Ties the stored type number to the re-run function; until this has run, a saved histogram cannot
// be recalled through the registry.
void RegisterHistogram() { RegisterRecallProc(kHistogramType, RerunHistogram); }

bool AskHistogramVariables(HistogramParams& r) { return AskProcedureSettings(kHistogramSpec, &r, false); }

// The block must have room for kParameterAreaSize bytes, since that size is passed on whatever the
// caller supplied.
void StoreHistogramSettings(WideSpan name, uint8_t* block, const HistogramParams& r)
{
    StoreProcedureSettings(kHistogramSpec, name, block, kParameterAreaSize, &r);
}

void NewHistogramSavedItem(const HistogramParams& r, SavedAnalysis*& item) { item = NewProcedureItem(kHistogramSpec, &r); }

HWND CreateHistogramWindow(HistogramParams*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kHistogramGraph, record, graph);
}

// Must be given a histogram record, because the specification decides how it is released,
// including the layout it owns.
void FreeHistogramRecords(void* record) { FreeGraphProcedureRecord(kHistogramGraph, record); }
