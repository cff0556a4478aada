/*
 * Draws two samples side by side on one value axis and answers clicks on their points.
 * ComputeDataComparisonGraph reads each sample into its own work vector, sorts it, takes its
 * figures and copies the plotted values into the record, while both samples widen one shared
 * minimum and maximum. The axes, the paint, the pop-up and the information page then work from
 * that record, so the compute must have succeeded before they run. Arrays kept in the record count
 * from 1 and belong to it. The two spec tables near the end hand these steps to the framework, and
 * the entry points below them only pass those tables on.
 */
#include "app/procedures/distplots/data_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/probability.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = DataComparisonRecord;
namespace B = DataComparisonBlock;
namespace E = DataComparisonElement;

constexpr int32_t kNoLogarithmReason = 1;
// The stamp of this program's first release (0.1.0).
constexpr uint32_t kFirstOwnGraphVersion = 100;
// Starting value of the range: the minimum begins at this and the maximum at its negative, so the
// first value passed to Widen replaces both. A minimum still above the maximum afterwards means
// that nothing widened the range.
constexpr double kLargest = std::numeric_limits<double>::max();
// The category grid's pen style, width and colour elements; the
// horizontal line's and the joining line's.
constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
constexpr int32_t kLevelStyle = 173, kLevelWidth = 174, kLevelColour = 172;
constexpr int32_t kJoinStyle = 259, kJoinWidth = 260, kJoinColour = 258;

R& Of(void* record) { return *static_cast<R*>(record); }

// True when at least one of the given bits is set, not when all of them are; the three tests below
// rely on this to ask for "either of these".
bool Has(const R& r, int32_t bits) { return (r.elements & bits) != 0; }
// Decides whether the centre and its error bars are computed at all. With a box or the points
// alone both stay missing and do not affect the axis.
bool ShowsCentre(const R& r) { return Has(r, E::Bar | E::JoiningLine | E::CentreMarker | E::HorizontalLine); }
bool ShowsBox(const R& r) { return Has(r, E::Box | E::NotchedBox); }
// True for a box as well as for all points, because the paint calls the stacked markers in both
// cases and tells them apart by a separate argument.
bool ShowsValues(const R& r) { return Has(r, E::Box | E::NotchedBox | E::AllPoints); }

// Infinities and NaN count as missing along with the marker value, so a failed calculation is left
// out of the drawing and of the axis range.
bool IsMissing(double v) { return v == kMissingReal || !std::isfinite(v); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad, int32_t)
{
    r.popupRow = -1;
    // The setting is read as 16 bits and then sign-extended into the 32-bit field. The highest
    // element bit is 256, so the extension does not touch any element.
    r.elements = static_cast<int16_t>(static_cast<uint16_t>(ReadScriptSetting(ScriptSetting::DataComparisonStyle)));
}

void RememberElements(R& r)
{
    // The mask undoes the sign extension of StartRecord, so the same 16 bits go back into the
    // setting.
    WriteScriptSetting(ScriptSetting::DataComparisonStyle, static_cast<uint16_t>(r.elements & 0xFFFF));
}

// A graph stored by a version before the bar element had bit 8 for all
// points.
void UpgradeOldElements(R& r, SavedAnalysis& item)
{
    const uint32_t at = kGraphRecordBlockOffset + kVersionStampOffset;
    // A packed block cannot be read by offset, and one that ends before the four bytes of the
    // stamp has none; both leave the elements as they were loaded.
    if (item.packed || !item.blob || item.blobSize < at + 4) return;
    // The stamp is put together byte by byte, lowest first, so it need not be aligned in the
    // block: the bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000.
    const uint32_t version = static_cast<uint32_t>(item.blob[at]) | (static_cast<uint32_t>(item.blob[at + 1]) << 8) |
                             (static_cast<uint32_t>(item.blob[at + 2]) << 16) |
                             (static_cast<uint32_t>(item.blob[at + 3]) << 24);
    // A record without a stamp carries no version; this program's own
    // stamps (from 0.1.0 on) never had the old meaning, though they count
    // below the old program's 9310.
    const bool old = version != 0 && version < kDataComparisonBarVersion && version < kFirstOwnGraphVersion;
    if (old && (r.elements & E::Bar)) {
        r.elements &= ~E::Bar;
        r.elements |= E::AllPoints;
    }
}

void ComposeDataComparisonName(const R& r, WideSpan name)
{
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable1), WideSpan(label, kNameCapacity - 1));
    CopyString(name, WideView(label));
    AppendString(name, WideView(u", "));
    // The buffer serves both labels, so it is emptied before the second one. The span is one unit
    // shorter than the buffer, which keeps a terminating zero at its end.
    std::memset(label, 0, sizeof label);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable2), WideSpan(label, kNameCapacity - 1));
    AppendString(name, WideView(label));
    if (r.logarithmic) AppendUiString(name, IDS_TITLE_LOG_SUFFIX);
}

// Frees what NewCounted allocated. The pointers are cleared, so a second call, or a call after a
// compute that failed halfway, frees only null pointers.
void ReleaseArrays(R& r)
{
    for (int32_t s = 0; s < 2; ++s) {
        std::free(r.values[s]);
        std::free(r.rows[s]);
        r.values[s] = nullptr;
        r.rows[s] = nullptr;
    }
    // The window closes its pop-up itself.
    r.popup = nullptr;
}

bool ComputeStep(R& r) { return ComputeDataComparisonGraph(r); }

// Each row ties a record field to its dialog slot and its place in the stored block; changing a
// Stored offset would misread items saved earlier. The elements have no remembered setting here
// because RememberElements writes them after the dialog.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable1>().Dialog(DialogSlot::Name1).Stored(B::Variable1),
    Option<&R::variable2>().Dialog(DialogSlot::Name2).Stored(B::Variable2),
    Option<&R::criterion1>().Dialog(DialogSlot::Name9).Stored(B::Criterion1),
    Option<&R::criterion2>().Dialog(DialogSlot::Name10).Stored(B::Criterion2),
    Option<&R::elements>().Dialog(DialogSlot::Choice).Stored(B::Elements),
    Option<&R::logarithmic>().Dialog(DialogSlot::Flag1).Stored(B::Logarithmic),
    Option<&R::centre>().Dialog(DialogSlot::Option1).Stored(B::Centre).Remembered(ScriptSetting::MultipleGraphCentre),
    Option<&R::errorBars>()
        .Dialog(DialogSlot::Option2)
        .Stored(B::ErrorBars)
        .Remembered(ScriptSetting::MultipleGraphErrorBars),
};

// --- the computation ---

template <typename T>
T* NewCounted(int32_t n)
{
    // One element more than n, so that indices 1..n match those of the work vectors and element 0
    // goes unused. The memory is zeroed, and null comes back when there is none, which callers
    // must test.
    return static_cast<T*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(T)));
}

// Extends the shared axis range by one drawn value. Missing values are passed over, so callers may
// hand in bounds that do not exist without testing them first.
void Widen(R& r, double v)
{
    if (IsMissing(v)) return;
    r.minimum = std::fmin(r.minimum, v);
    r.maximum = std::fmax(r.maximum, v);
}

double Percentile(int32_t v, int32_t n, double p)
{
    // Starts as missing, so a call that sets no value yields a missing figure and not an arbitrary
    // number.
    double value = kMissingReal;
    WorkVectorPercentile(v, n, p, value);
    return value;
}

// The error bars around the mean from its SD and SE; a bound made from a
// missing SD or SE stays missing.
void MeanBars(const R& r, int32_t n, double mean, double sd, double se, double first, double last, double& low,
              double& high)
{
    double half = kMissingReal;
    // The codes here are 1 for the 95% interval of the mean, 2 to 4 for one to three SDs, 5 for
    // one SE and 6 for the two ends handed in. MedianBars reads the same field differently, so a
    // code has a meaning only together with the centre.
    switch (r.errorBars) {
    case 1:
        // The t value has n - 1 degrees of freedom, so a single value has no interval.
        if (!IsMissing(se) && n > 1) {
            const double t = TCriticalValue95(n - 1);
            if (!IsMissing(t)) half = t * se;
        }
        break;
    case 2: half = IsMissing(sd) ? kMissingReal : sd; break;
    case 3: half = IsMissing(sd) ? kMissingReal : 2 * sd; break;
    case 4: half = IsMissing(sd) ? kMissingReal : 3 * sd; break;
    case 5: half = IsMissing(se) ? kMissingReal : se; break;
    case 6:
        // These bounds are taken as they are and need not lie at equal distances from the mean,
        // hence the return before the symmetrical step.
        low = first;
        high = last;
        return;
    // Code 0, and a code known only for the median, leave low and high as the caller set them,
    // which is missing.
    default: return;
    }
    if (IsMissing(half)) return;
    // With mean 10, SD 2 and code 3, half is 4 and the bars run from 6 to 14.
    low = mean - half;
    high = mean + half;
}

// Error bars around the median, taken from percentiles of work vector v and so not symmetrical in
// general. Code 2 spans the quartiles here, where MeanBars takes one SD, and code 7 exists only
// here.
void MedianBars(const R& r, int32_t v, int32_t n, double& low, double& high)
{
    const auto range = [&](double p1, double p2) {
        low = Percentile(v, n, p1);
        high = Percentile(v, n, p2);
    };
    switch (r.errorBars) {
    case 1:
        // An interval that cannot be computed clears both bounds, so no half-filled pair is left
        // behind.
        if (!ComputePercentileCI(v, 95, 50, n, true, low, high)) low = high = kMissingReal;
        return;
    case 2: range(25, 75); return;
    case 3: range(10, 90); return;
    case 4: range(5, 95); return;
    case 5: range(1, 99); return;
    case 6: range(0, 100); return;
    case 7: range(2.5, 97.5); return;
    default: return;
    }
}

// Sample s into work vector v: the read, its pages, the sort, the raw
// figures, the rows and the plotted values.
bool ReadSample(R& r, int32_t s)
{
    // Sample 0 goes into work vector 1 and sample 1 into work vector 2.
    const int32_t v = s + 1;
    const WCHAR* variable = s == 0 ? r.variable1 : r.variable2;
    const WCHAR* criterion = s == 0 ? r.criterion1 : r.criterion2;
    // Stays at -1 when the read meets no value of zero or below, which is why the test further
    // down asks for a row above 0.
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(variable), WideView(criterion), WideView(), kNoGroupLimit, v, r.n[s],
                              firstNonPositive, r.selected[s], true))
        return false;
    const int32_t n = r.n[s];
    if (n < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(variable), IDS_LABEL_VARIABLE};
        WriteNoDataReport(kDataComparisonGraphTypeCode, IDS_TTEST_DATA_COMPARISON_LINK, n, false, 0, rows,
                          ShortReportRow{WideView(criterion), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // Zero and negative values have no logarithm. The first such row is reported and the whole
    // graph is given up, so the logarithms below see positive values only.
    if (r.logarithmic && firstNonPositive > 0) {
        WriteInvalidRowReportFor(kNoLogarithmReason, kDataComparisonGraphTypeCode, IDS_TTEST_DATA_COMPARISON_LINK,
                                 WideView(variable), WideView(), firstNonPositive);
        return false;
    }
    // Everything after this needs ascending order: the extremes are read at 1 and n, and the
    // fences are searched from both ends.
    if (!SortWorkVector(v, n)) return false;
    const double* x = GetWorkVector(v);
    // Taken before the logarithms overwrite the vector, because the information page shows the
    // values as read.
    r.raw[s] = DataComparisonRawSummary{x[1], x[n], Percentile(v, n, 50), Percentile(v, n, 25), Percentile(v, n, 75)};
    r.rows[s] = NewCounted<int32_t>(n);
    // WorkRowNumbers is one shared array, so the rows are copied before the other sample is read.
    // Without memory for them the graph still works and loses only its pop-up, while the values
    // below are required.
    if (r.rows[s]) std::memcpy(r.rows[s], WorkRowNumbers, (static_cast<size_t>(n) + 1) * sizeof(int32_t));
    r.values[s] = NewCounted<double>(n);
    if (!r.values[s]) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    if (r.logarithmic) {
        double* w = GetWorkVector(v);
        // Takes the logarithms in place: 1, 10 and 100 become 0, 1 and 2. The logarithm is
        // increasing, so the vector stays sorted and each row number still belongs to its value.
        for (int32_t i = 1; i <= n; ++i) {
            if (PollThrottleStep()) return false;
            ClearMathError();
            w[i] = CheckedLog10(w[i]);
        }
        ClearMathError();
    }
    // Comes after the logarithms so that quartiles, fences, centre and error bars are those of the
    // plotted values.
    if (!ComputeDataComparisonSample(r, s, v, n)) return false;
    CopyWorkVectorOut(v, r.values[s], n);
    return !PollThrottleStep();
}

} // namespace

// Takes the quartiles first, then the notch, the fences with the whiskers, and last the centre
// with its bars. Each part widens the axis range only if it is drawn. The record's elements,
// centre and errorBars must be set before the call.
bool ComputeDataComparisonSample(DataComparisonRecord& r, int32_t s, int32_t v, int32_t n)
{
    DataComparisonSummary& m = r.summary[s];
    const double* x = GetWorkVector(v);
    m.lowerWhisker = x[1];
    m.upperWhisker = x[n];
    m.q1 = Percentile(v, n, 25);
    m.median = Percentile(v, n, 50);
    m.q3 = Percentile(v, n, 75);
    const double iqr = m.q3 - m.q1;
    m.notchLow = m.notchHigh = kMissingReal;
    // The notch may reach beyond the box, so it widens the range, but only for a graph that shows
    // it.
    if (Has(r, E::NotchedBox)) {
        ComputeMedianNotch(iqr, m.median, n, m.notchLow, m.notchHigh);
        Widen(r, m.notchLow);
        Widen(r, m.notchHigh);
    }
    m.lowerFarFence = m.upperFarFence = kMissingReal;
    // One value or equal values: no fences, the whole sample inside.
    r.firstInside[s] = 1;
    r.lastInside[s] = n;
    if (n > 1 && x[1] != x[n]) {
        // With Q1 10 and Q3 20 the IQR is 10: the far fences are -20 and 50 and the inner ones -5
        // and 35. A largest value of 40 lies outside the inner fence, so the upper whisker ends at
        // the largest value not above 35.
        m.lowerFarFence = m.q1 - 3 * iqr;
        m.upperFarFence = m.q3 + 3 * iqr;
        const double lowInner = m.q1 - 1.5 * iqr, highInner = m.q3 + 1.5 * iqr;
        // Both searches rely on the sorted order. The second stops at i, so the inside range keeps
        // at least one value and the whiskers cannot cross.
        int32_t i = 1;
        while (i < n && x[i] < lowInner) ++i;
        int32_t j = n;
        while (j > i && x[j] > highInner) --j;
        r.firstInside[s] = i;
        r.lastInside[s] = j;
        m.lowerWhisker = x[i];
        m.upperWhisker = x[j];
    }
    // The extremes count only when values or a box are drawn; a plain bar graph is scaled by its
    // centres and error bars. Quartiles and whiskers lie between the extremes and need no widening
    // of their own.
    if (ShowsValues(r)) {
        Widen(r, x[1]);
        Widen(r, x[n]);
    }
    // Set before the early return, so a graph without a centre element holds missing values here
    // and not those of an earlier compute.
    m.centre = m.errorLow = m.errorHigh = kMissingReal;
    if (!ShowsCentre(r)) return true;
    if (r.centre == kDataComparisonMedian) {
        m.centre = m.median;
        MedianBars(r, v, n, m.errorLow, m.errorHigh);
    } else {
        double mean = 0, sd = 0, se = 0, first = 0, last = 0;
        if (!ComputeVectorMeanAndSd(v, n, mean, sd, se, first, last)) return false;
        // One value has no SD: the kernel's 0 would give bars of no width.
        if (n < 2) sd = se = kMissingReal;
        m.centre = mean;
        MeanBars(r, n, mean, sd, se, first, last, m.errorLow, m.errorHigh);
    }
    // Error bars are drawn as a pair, so one missing bound removes both and neither stretches the
    // axis.
    if (IsMissing(m.errorLow) || IsMissing(m.errorHigh)) m.errorLow = m.errorHigh = kMissingReal;
    Widen(r, m.errorLow);
    Widen(r, m.errorHigh);
    Widen(r, m.centre);
    return true;
}

// Runs both samples into one range, so that they share an axis. On false the record may hold the
// arrays of one sample; they stay its property until ReleaseArrays.
bool ComputeDataComparisonGraph(DataComparisonRecord& r)
{
    BeginLongOperation(-1, true);
    // The flag may come from a stored byte of any value; from here on it is 0 or 1.
    r.logarithmic = r.logarithmic != 0 ? 1 : 0;
    r.minimum = kLargest;
    r.maximum = -kLargest;
    for (int32_t s = 0; s < 2; ++s)
        if (!ReadSample(r, s)) return false;
    // Marks the state of the data that was read. The pop-up compares it with later changes, since
    // the row numbers kept here hold only for that state.
    r.dataStamp = TakeDataStamp();
    // Without one sample's rows the pop-up answers nothing.
    if (!r.rows[0] || !r.rows[1]) {
        std::free(r.rows[0]);
        std::free(r.rows[1]);
        r.rows[0] = r.rows[1] = nullptr;
    }
    // Nothing widened the range, for instance because no element is chosen. The inverted start
    // values are replaced by 0 before the axis is settled.
    if (r.minimum > r.maximum) r.minimum = r.maximum = 0;
    FixAxisRange(r.minimum, r.maximum);
    return true;
}

// Places the samples by integer division: from 100 to 800 the step is 2 * 700 / 7 = 200, giving
// 300 and 600. The paint and the pop-up both use this, so a click is compared with the places
// where the points were drawn.
void DataComparisonPositions(int32_t left, int32_t right, int32_t& x1, int32_t& x2)
{
    const int32_t step = 2 * (right - left) / 7;
    x1 = left + step;
    x2 = right - step;
}

// --- axes ---

namespace {

void SampleLabel(WideView variable, WideView criterion, WideSpan out)
{
    GetVariableOrFilterLabel(kVariablesList, true, variable, out);
    AppendFilterLabel(out, criterion);
}

} // namespace

// Builds the scales and labels of a new graph. Texts 2 and 3 receive the two sample labels, and
// LabelRoom later reads them back to find the height they need.
void SetDataComparisonAxes(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR text[kLabelTextCapacity] = {};
    SampleLabel(WideView(r.variable1), WideView(r.criterion1), WideSpan(text, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
    std::memset(text, 0, sizeof text);
    SampleLabel(WideView(r.variable2), WideView(r.criterion2), WideSpan(text, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    SetRecordInt32(g, kGraphTypeOptionOffset, 0);
    // Copies, so that the record's own range stays as computed whatever the scale routine does
    // with its arguments.
    double low = r.minimum, high = r.maximum;
    ChooseNiceAxisScale(kDataComparisonGraphTypeCode, kAxisArgumentY, r.logarithmic != 0, false, -1, low, high, g);
}

namespace {

// For a graph whose record was stored: the scales are settled against the new data range, while
// the label texts are left as they were saved.
void RestoreDataComparisonScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    double low = r.minimum, high = r.maximum;
    RestoreAxisScales(kAxisArgumentY, r.logarithmic != 0, false, -1, low, high, g);
}

// Fills the record from a report's link in place of the dialog. The second criterion travels in
// OptionText1; of the numbers, 0 holds the elements, 1 the centre and 2 the error bars, where -1
// keeps the value already in the record.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    CopyString(WideSpan(r.variable1), WideView(context.FirstVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.variable2), WideView(context.SecondVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.criterion1), WideView(context.Criterion, kLinkNameUnits - 1));
    CopyString(WideSpan(r.criterion2), WideView(context.OptionText1, kLinkNameUnits - 1));
    r.logarithmic = context.OptionFlag1 != 0 ? 1 : 0;
    // Only the low 16 bits are elements; bits no element has are ignored.
    r.elements = context.OptionNumber[0] & 0xFFFF;
    if (context.OptionNumber[1] != -1) r.centre = context.OptionNumber[1];
    if (context.OptionNumber[2] != -1) r.errorBars = context.OptionNumber[2];
}

// --- the paint ---

// Device y of a plotted value, as the category elements place theirs.
struct Frame {
    int32_t bottom;
    double yStart, ys;
    int32_t Y(double v) const
    {
        // Device y grows downwards, so the height is subtracted from the bottom. With bottom 400,
        // yStart 10 and ys 20, the value 15 passes 5 * 20 + 0.5 = 100.5 to DeviceUnits. The
        // difference is taken in 64 bits and clamped last, so far values do not overflow.
        return ClampDeviceUnits(static_cast<int64_t>(bottom) - DeviceUnits((v - yStart) * ys + 0.5));
    }
};

// The room the two sample labels need below the plot beyond one line.
int32_t LabelRoom(DrawContext* context, const GraphRecord& g)
{
    WCHAR a[kLabelTextCapacity] = {}, b[kLabelTextCapacity] = {};
    GetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideSpan(a));
    GetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideSpan(b));
    const int32_t lines = std::max(CountLabelTextLines(WideView(a)), CountLabelTextLines(WideView(b)));
    // The frame already has room for one line, so labels of one and three lines ask for two more
    // line heights. The lower limit of 0 covers empty labels.
    return std::max(0, lines - 1) * GetTextLineHeight(context);
}

} // namespace

// Paints from back to front: grid, bar or level line, error bars, boxes, points, joining line,
// centre markers and the information box. Later elements cover earlier ones, so the order of the
// blocks decides what stays visible.
void DrawDataComparisonGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    // The poll throttle is set to 1 while painting and put back at the end. A return added in
    // between would leave the changed values in force for other work.
    const uint64_t throttle[2] = {LongOperation.PollThrottle[0], LongOperation.PollThrottle[1]};
    LongOperation.PollThrottle[0] = 1;
    LongOperation.PollThrottle[1] = 1;
    // Must precede the frame, which lays out the plot in the clip area it is given.
    context->clipBottom -= LabelRoom(context, g);
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    PaintGraphFrame(kDataComparisonGraphTypeCode, context, g, view, {true, false, false},
                    {true, true, r.logarithmic != 0}, layout);
    const int32_t left = context->clipLeft, right = context->clipRight;
    const int32_t top = context->clipTop, bottom = context->clipBottom;
    int32_t x[2] = {};
    DataComparisonPositions(left, right, x[0], x[1]);
    // The distance between the samples is the unit for widths. At 300 the level line gets 4 * 300
    // / 10 = 120 and the error bar 300 / 6 = 50.
    const int32_t d = x[1] - x[0];
    const Frame f{bottom, GetRecordDouble(g, kYStartOffset), context->yScale};
    if (GraphStyleTable(g)[1] & kFrameGridLinesBit) {
        SetElementPen(context, kGridStyle, kGridWidth);
        for (int32_t s = 0; s < 2; ++s) DrawLine(context, x[s], bottom - 1, x[s], top + 1, kGridColour);
    }
    const DataComparisonSummary* m = r.summary;
    // A bar takes precedence: with both bits set the horizontal line is not drawn.
    if (Has(r, E::Bar)) {
        for (int32_t s = 0; s < 2; ++s)
            if (!IsMissing(m[s].centre)) DrawBoxOrBar(context, g, 0, x[s], d, m[s].centre, 0);
    } else if (Has(r, E::HorizontalLine)) {
        SetElementPen(context, kLevelStyle, kLevelWidth);
        for (int32_t s = 0; s < 2; ++s)
            if (!IsMissing(m[s].centre)) DrawHorizontalTick(context, x[s], f.Y(m[s].centre), 4 * d / 10, -kLevelColour);
    }
    if (ShowsCentre(r) && r.errorBars > 0)
        for (int32_t s = 0; s < 2; ++s)
            if (!IsMissing(m[s].errorLow) && !IsMissing(m[s].errorHigh) && !IsMissing(m[s].centre))
                DrawErrorBar(context, x[s], f.Y(m[s].centre), f.Y(m[s].errorLow), f.Y(m[s].errorHigh), d / 6,
                             kDefaultErrorBarColour, 0);
    // The plain box comes first, so with both bits set the notched one is drawn over it.
    for (bool notched : {false, true}) {
        if (!Has(r, notched ? E::NotchedBox : E::Box)) continue;
        for (int32_t s = 0; s < 2; ++s)
            DrawBoxWhiskerElement(context, g, x[s], d, notched, m[s].lowerWhisker, m[s].upperWhisker, m[s].notchLow,
                                  m[s].notchHigh, m[s].q1, m[s].median, m[s].q3, kDefaultBoxSeries);
    }
    // Also runs for a box without all points; then `all` is false and the inside range and far
    // fences describe which values lie outside the whiskers.
    if (ShowsValues(r)) {
        const bool all = Has(r, E::AllPoints);
        for (int32_t s = 0; s < 2; ++s)
            if (r.values[s])
                DrawStackedMarkers(context, g, 0, r.n[s], x[s], d, r.values[s], all, ShowsBox(r), r.firstInside[s],
                                   r.lastInside[s], m[s].lowerFarFence, m[s].upperFarFence, 0);
    }
    if (Has(r, E::JoiningLine) && !IsMissing(m[0].centre) && !IsMissing(m[1].centre)) {
        SetElementPen(context, kJoinStyle, kJoinWidth);
        DrawLine(context, x[0], f.Y(m[0].centre), x[1], f.Y(m[1].centre), -kJoinColour);
    }
    if (Has(r, E::CentreMarker))
        for (int32_t s = 0; s < 2; ++s)
            if (!IsMissing(m[s].centre)) DrawCategoryMarker(context, x[s], f.Y(m[s].centre), 0);
    DrawGraphInfoBox(context, g, view);
    LongOperation.PollThrottle[0] = throttle[0];
    LongOperation.PollThrottle[1] = throttle[1];
}

// Coordinates of -1, -1 mean no new click: the case found by the last one is shown. Otherwise it
// searches for the clicked point, and the hit leaves its row in popupRow for that later call.
bool ShowDataComparisonPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                             int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable1));
    // Reset, with the old pop-up closed, before the tests below, so a click that finds nothing
    // does not leave the previous case selected.
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!r.values[0] || !r.values[1] || !r.rows[0] || !r.rows[1] || !view) return false;
    // After a change of the data the kept row numbers could point to other cases, so the click is
    // not answered.
    if (!IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y) || !ShowsValues(r)) return false;
    int32_t at[2] = {};
    DataComparisonPositions(view->plot.left, view->plot.right, at[0], at[1]);
    const int32_t d = at[1] - at[0];
    const bool all = Has(r, E::AllPoints);
    // Passes the same positions, distance and inside range as the paint. Sample 0 is asked first
    // and the first hit ends the search.
    for (int32_t s = 0; s < 2; ++s)
        if (ShowPointInfoPopup(window, *graph, *view, 0, r.n[s], at[s], d, r.values[s], all, ShowsBox(r),
                               r.firstInside[s], r.lastInside[s], x, y, r.rows[s], r.popupRow, r.popup))
            return true;
    return false;
}

HWND WriteDataComparisonGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_TTEST_DATA_COMPARISON_LINK)) return nullptr;
    for (int32_t s = 0; s < 2; ++s) {
        WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(s == 0 ? r.variable1 : r.variable2));
        WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(s == 0 ? r.criterion1 : r.criterion2));
        WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n[s]);
        if (r.n[s] > 0) {
            WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, r.raw[s].minimum);
            WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, r.raw[s].maximum);
            WriteLabelNumberRow(IDS_SUMMARY_MEDIAN, r.raw[s].median);
            WriteLabelNumberRow(IDS_RANK_PERCENTILE_25, r.raw[s].p25);
            WriteLabelNumberRow(IDS_RANK_PERCENTILE_75, r.raw[s].p75);
        }
        EndGraphInfoTable();
        // The first sample is written into the table already open after BeginGraphReport, so only
        // one more has to be begun, for the second sample.
        if (s == 0) BeginGraphInfoTable();
    }
    return EndGraphReport(window);
}

constexpr ProcedureSpec kDataComparisonSpec = ProcedureSpecOf<DataComparisonRecord>()
                                                  .Type(kDataComparisonType)
                                                  .Dialog(ProcedureDialog::Variables, kDataComparisonDialogKind)
                                                  .Report(kDataComparisonGraphTypeCode, IDS_TTEST_DATA_COMPARISON_LINK,
                                                          kDataComparisonHelpId)
                                                  .Block(kGraphBlobSize)
                                                  .Options(kOptions)
                                                  .Prepares<StartRecord>()
                                                  .AfterDialog<RememberElements>()
                                                  .AfterLoad<UpgradeOldElements>()
                                                  .Computes<ComputeStep>()
                                                  .Names<ComposeDataComparisonName>()
                                                  .Releases<ReleaseArrays>();

// The callbacks of the graph window. Only the reset of the scales is wrapped in the interface
// language, since it composes the label texts anew, which the restore does not.
constexpr GraphProcedureSpec kDataComparisonGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kDataComparisonSpec;
    g.graphType = kDataComparisonGraphTypeCode;
    g.helpId = kDataComparisonHelpId;
    g.titleId = IDS_TTEST_DATA_COMPARISON_LINK;
    g.paint = DrawDataComparisonGraph;
    g.freeRecords = FreeDataComparisonRecords;
    g.clickGraph = ShowDataComparisonPopup;
    g.writeGraphInfo = WriteDataComparisonGraphInfo;
    g.resetScales = InInterfaceLanguage<SetDataComparisonAxes>;
    g.restoreScales = RestoreDataComparisonScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

// A null context means the menu road, where the settings come from the dialog; otherwise
// TakeLinkContext supplies them.
void RunDataComparisonGraph(const ReportLinkContext* context)
{
    RunGraphProcedure(kDataComparisonGraph, false, context);
}

void RunDataComparisonEntry(bool, int32_t) { RunDataComparisonGraph(nullptr); }

void RunDataComparisonFromLink(ReportLinkContext& context) { RunDataComparisonGraph(&context); }

HWND RerunDataComparisonGraph(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kDataComparisonGraph, item, withDialog);
}

// Ties the type code stored in an item to the function that reopens it; without this a saved graph
// of this type could not be recalled.
void RegisterDataComparisonGraph() { RegisterRecallProc(kDataComparisonType, RerunDataComparisonGraph); }

bool AskDataComparisonVariables(DataComparisonRecord& r) { return AskProcedureSettings(kDataComparisonSpec, &r, false); }

void StoreDataComparisonSettings(WideSpan name, uint8_t* block, const DataComparisonRecord& r)
{
    StoreProcedureSettings(kDataComparisonSpec, name, block, kParameterAreaSize, &r);
}

void CreateDataComparisonItem(const DataComparisonRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kDataComparisonSpec, &r);
}

HWND CreateDataComparisonWindow(DataComparisonRecord*& r, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kDataComparisonGraph, r, graph);
}

void FreeDataComparisonRecords(void* record) { FreeGraphProcedureRecord(kDataComparisonGraph, record); }
