/*
 * Takes a test value and a two-way classification from the worksheet, splits the values into
 * intervals and reports a likelihood ratio with its 95% confidence interval for each. A run asks
 * for the variables, reads and sorts the cases, reuses the stored intervals or builds default
 * ones, counts both classes per interval, and then writes the report and packs settings and table
 * into a saved item. The steps share the parameter record, the work vector of values and
 * WorkGroupBytes, the last two indexed from 1 to caseCount. Building and counting need the values
 * in ascending order, with the class bytes still matching them. The countsValid flag tells whether
 * the interval table and its counts belong together, and it decides whether a re-run may reuse
 * them.
 */
#include "app/procedures/anova/interval_likelihood_ratios.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/anova/test_value_intervals_dialog.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = IntervalLikelihoodRatiosParams;
namespace B = IntervalLikelihoodRatiosBlob;
namespace F = StoredPropertiesField;

// Work vector of the test values. The class of the value at index i is WorkGroupBytes[i], so code
// that reorders or fills one must keep the other in step.
constexpr int32_t kValueVector = 1;
constexpr int32_t kRatioDigits = 3;
constexpr int32_t kVariablesWidth = 150;
constexpr int32_t kDefaultTableWidth = 500;
// The wanted tick count the default scale starts from, and the least it
// comes down to: on a logarithmic scale the step is one decade whatever
// is wanted, so lowering the count further would change nothing.
constexpr int32_t kFirstWantedTicks = 36;
constexpr int32_t kLeastWantedTicks = 2;
// Single values are shown with at most this many decimals.
constexpr int32_t kMostValueDecimals = 9;
// 1.96: the normal quantile of the 95% interval.
constexpr double kNormal975 = 1.96;
constexpr int32_t kLogInvalidRowKind = 1;

bool Cancelled() { return LongOperation.CancelRequested; }

// An exact comparison is enough, because a missing bound is assigned this marker and not
// calculated.
bool Given(double bound) { return bound != kMissingReal; }

// Turns the stored properties into the coding table that row evaluation and the footnotes use.
// Both counts are capped at kPropertyCodeCount, so the copy loops stay inside the arrays even if a
// record claims more codes.
ValueCodingTable CodingOf(const VariableProperties& properties)
{
    ValueCodingTable coding{};
    coding.valueCount = static_cast<int32_t>(std::min<uint32_t>(properties.numericCount, kPropertyCodeCount));
    coding.textCount = static_cast<int32_t>(std::min<uint32_t>(properties.textCount, kPropertyCodeCount));
    for (int32_t i = 0; i < coding.valueCount; ++i) {
        coding.values[i] = properties.numericCodes[i];
        coding.valueCodes[i] = properties.numericFlags[i];
    }
    for (int32_t i = 0; i < coding.textCount; ++i) {
        CopyString(WideSpan(coding.texts[i]), WideView(properties.textCodes[i]));
        coding.textCodes[i] = properties.textFlags[i];
    }
    return coding;
}

// --- reading ---------------------------------------------------------------

bool ReadRows(P& p, FactorExpression& filter, FactorExpression& value, const FactorExpression& status)
{
    // Reading stops with false on a cancel or on a value that has no logarithm; otherwise the
    // accepted rows are appended to the work vector with their class.
    const ValueCodingTable coding = CodingOf(p.classificationProperties);
    double* x = GetWorkVector(kValueVector);
    WCHAR text[kNameCapacity] = {};
    // Rows are read in blocks. With a block size of 100 and 250 used rows, the blocks start at 1,
    // 101 and 201 and hold 100, 100 and 50 rows. The remaining count is worked out in 64 bits and
    // cut to the block size before it is narrowed.
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        value.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            const int32_t row = first + static_cast<int32_t>(i);
            if (!filter.rows.Condition(i)) continue;
            int32_t code = -1;
            // A row without a usable class is dropped before its value is looked at, so the values
            // and the class bytes stay the same length.
            if (!EvaluateCodedValue(&coding, row, status.length, status.code, kFormulaCodeCapacity, code)) continue;
            double v = 0.0;
            if (!value.rows.Number(i, v, WideSpan(text, kNameCapacity))) continue;
            // Tested last on purpose: a zero or negative value stops the run only if its row
            // passes the filter and has a class. Later steps take log10 of the minimum and rely on
            // this.
            if (p.logarithmic && v <= 0.0) {
                WriteInvalidRowReportFor(kLogInvalidRowKind, kIntervalLikelihoodRatiosReportId,
                                         IDS_TITLE_INTERVAL_LIKELIHOOD_RATIOS, WideView(p.testVariable), WideView(),
                                         row);
                return false;
            }
            // Counted up before storing, so the first case lands at index 1 and index 0 stays
            // unused.
            ++p.caseCount;
            x[p.caseCount] = v;
            // Any code other than zero counts as positive.
            WorkGroupBytes[p.caseCount] = code != 0 ? 1 : 0;
            if (code != 0)
                ++p.positiveTotal;
            else
                ++p.negativeTotal;
        }
    }
    return true;
}

// --- the default intervals -------------------------------------------------

double PowerOfTen(int32_t decimals)
{
    // Repeated multiplication is exact here: the powers of ten up to the 15 that RoundToDecimals
    // allows are whole numbers a double holds without error.
    double scale = 1.0;
    for (int32_t i = 0; i < decimals; ++i) scale *= 10.0;
    return scale;
}

// The value as its text with the decimals reads back (an integer count of
// the last decimal divided by the power of ten, one correct rounding).
double RoundToDecimals(double v, int32_t decimals)
{
    // Decimals outside 0..15 leave the value as it is.
    if (decimals < 0 || decimals > 15) return v;
    const double scale = PowerOfTen(decimals);
    // For 0.30000000000000004 and one decimal, the scaled value rounds to 3 and 3 / 10 gives 0.3.
    const double scaled = std::nearbyint(v * scale);
    // Above 2^53 a double no longer holds every whole number, so the count of last decimals would
    // not be exact and the value is returned unrounded.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9007199254740992.0) return v;
    return scaled / scale;
}

// The fewest decimals (up to 9) that show the value exactly.
int32_t DecimalsOf(double v)
{
    // Tries 0, 1, 2 and so on until rounding changes nothing: 0.25 becomes 0, then 0.2, then 0.25,
    // so the answer is 2. A value such as 1/3 matches at no step and gets the limit of 9.
    for (int32_t d = 0; d < kMostValueDecimals; ++d)
        if (RoundToDecimals(v, d) == v) return d;
    return kMostValueDecimals;
}

// The upper bounds v = s + k d (k = 1, 2, ...) of the intervals over the
// data from lo to hi: v > lo and v - d < hi. Their number, and when given
// the bounds themselves (at most kIntervalTableEntries).
int32_t ScaleBounds(double s, double d, double lo, double hi, double* bounds)
{
    // With s = 0, d = 10, lo = 12 and hi = 35, the bound 10 is skipped because it lies below the
    // data, 20, 30 and 40 are taken, and 50 ends the loop because its interval would start at 40.
    // The result is 3.
    int32_t count = 0;
    // The fixed limit on k ends the loop even when the step is zero.
    for (int32_t k = 1; k <= kMaximumTickCount + 2; ++k) {
        const double v = s + k * d;
        if (v - d >= hi) break;
        if (v <= lo) continue;
        // Counting goes on when the table is full or absent, so a caller can pass nullptr first to
        // learn how many intervals a step would give.
        if (bounds && count < kIntervalTableEntries) bounds[count] = v;
        ++count;
    }
    return count;
}

// Resets both bounds and both counts of each row. Rows beyond intervalCount then read as missing
// instead of keeping bounds from an earlier attempt.
void ClearIntervals(P& p)
{
    for (TestValueInterval& e : p.intervals) e = {kMissingReal, kMissingReal, 0, 0};
}

// At most 12 distinct values: one interval per value.
bool BuildSingleValues(P& p)
{
    // Needs the sorted vector: equal values are found by comparing neighbours only.
    const double* x = GetWorkVector(kValueVector);
    int32_t distinct = 0;
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (i > 1 && x[i] == x[i - 1]) continue;
        // One distinct value too many ends the attempt with the table already full, which is why
        // BuildDefaultIntervals clears it again before using equal widths.
        if (distinct == kIntervalRows) return false;
        p.intervals[distinct].upper = p.intervals[distinct].lower = x[i];
        ++distinct;
    }
    p.intervalCount = distinct;
    p.singleValue = 1;
    // Single values need no scale, so the logarithmic option is switched off in the record for the
    // steps that follow.
    p.logarithmic = 0;
    for (int32_t i = 0; i < distinct; ++i) p.decimals = std::max(p.decimals, DecimalsOf(p.intervals[i].upper));
    return true;
}

// Equal-width intervals of a nice scale: the wanted tick count comes down
// until the scale has at most 10 intervals. A logarithmic scale keeps its
// one-decade step, so wide data take whole decades in each interval
// instead.
void BuildEqualWidths(P& p)
{
    // Scratch record the scale chooser writes its axis into. Being static, it is shared between
    // calls, so this function must not run on two threads at once.
    static GraphRecord work;
    const bool logarithmic = p.logarithmic != 0;
    // On a logarithmic scale the work is done in log10 units, so the minimum must be above zero,
    // which ReadRows checks while the option is on.
    const double lo = logarithmic ? CheckedLog10(p.minimum) : p.minimum;
    const double hi = logarithmic ? CheckedLog10(p.maximum) : p.maximum;
    GraphAxisFields scale{};
    int32_t count = 0;
    for (int32_t t = kFirstWantedTicks; t >= kLeastWantedTicks; --t) {
        double a = lo, b = hi;
        // The Y axis: the X axis of a right-to-left interface is mirrored.
        ChooseNiceAxisScale(0, kAxisArgumentY, logarithmic, false, t, a, b, work);
        scale = ReadGraphAxis(work, GraphAxis::Y);
        count = ScaleBounds(scale.start, scale.step, lo, hi, nullptr);
        // The count of wanted ticks falls from high to low, so the first scale that fits is the
        // finest one tried that stays within the limit.
        if (count <= kMostDefaultIntervals) break;
    }
    double d = scale.step;
    // Reached with too many intervals when no tick count helped, as with many decades. If the data
    // run from 0.5 to 14.5 in log10 units with start 0 and step 1, there are 15 intervals; merging
    // two steps gives upper bounds 2, 4, ... 16, which is 8, and the loop ends.
    for (int32_t merged = 2; count > kMostDefaultIntervals; ++merged) {
        d = scale.step * merged;
        count = ScaleBounds(scale.start, d, lo, hi, nullptr);
    }
    double bounds[kIntervalTableEntries] = {};
    // The earlier calls only counted; this one fills the bounds with the step finally chosen.
    count = ScaleBounds(scale.start, d, lo, hi, bounds);
    p.singleValue = 0;
    // On a logarithmic scale this width is in decades: 2 means that the upper bound is 100 times
    // the lower one.
    p.width = d;
    p.decimals = scale.decimals;
    p.intervalCount = count;
    for (int32_t i = 0; i < count; ++i) {
        TestValueInterval& e = p.intervals[i];
        if (logarithmic) {
            // Bounds go back from log10 to data units: a bound of 2 with a step of 1 becomes the
            // interval from 10 to 100.
            e.upper = CheckedPower(10.0, bounds[i]);
            e.lower = CheckedPower(10.0, bounds[i] - d);
        } else {
            // Removes binary residue: 3 x 0.1 is 0.30000000000000004 and becomes 0.3. The upper
            // bound of one row and the lower bound of the next are computed differently, and
            // rounding brings them to the same number, which is also the one printed.
            e.upper = RoundToDecimals(bounds[i], p.decimals);
            e.lower = RoundToDecimals(bounds[i] - d, p.decimals);
        }
    }
}

// Chooses the reason shown. Too few cases gives the case count; otherwise a class is empty, and
// its total of 0 is shown with the label for no positive or no negative case. The last branch
// relies on the caller having found one of these three conditions.
void WriteTooFewCases(const P& p)
{
    int32_t count = p.caseCount;
    uint32_t label = IDS_LABEL_CLASSIFICATION_VARIABLE;
    if (p.caseCount >= kLeastIntervalCases && p.positiveTotal == 0) {
        count = p.positiveTotal;
        label = IDS_ILR_NO_POSITIVE_CASE;
    } else if (p.caseCount >= kLeastIntervalCases) {
        count = p.negativeTotal;
        label = IDS_ILR_NO_NEGATIVE_CASE;
    }
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.testVariable), IDS_LABEL_VARIABLE};
    WriteNoDataReport(kIntervalLikelihoodRatiosReportId, IDS_TITLE_INTERVAL_LIKELIHOOD_RATIOS, count, false, 0, rows,
                      ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER},
                      ShortReportRow{WideView(p.classification), label});
}

// --- the report ------------------------------------------------------------

void WriteBound(double x, int32_t decimals) { WriteNumberNowrap(x, decimals); }

// Two different bounds print as a range such as "10 - 20". Equal bounds, as for single values,
// print one number, and so does a row with one bound missing.
void WriteIntervalText(const TestValueInterval& e, int32_t decimals)
{
    if (Given(e.lower) && Given(e.upper) && e.lower != e.upper) {
        WriteBound(e.lower, decimals);
        WriteHtml(" - ");
        WriteBound(e.upper, decimals);
    } else {
        WriteBound(Given(e.upper) ? e.upper : e.lower, decimals);
    }
}

void WriteInfinity() { WriteReportText(kResultText, u"&#8734;"); }

// One row of the results table.
void WriteIntervalRow(const TestValueInterval& e, int32_t decimals, int32_t positiveTotal, int32_t negativeTotal)
{
    const IntervalRatio r = ComputeIntervalRatio(e.positives, e.negatives, positiveTotal, negativeTotal);
    WriteHtml("<tr><th scope='row' class='l'>");
    WriteIntervalText(e, decimals);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(e.positives, 0);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(e.negatives, 0);
    WriteHtml("</td><td class='r'>");
    if (Given(r.ratio))
        WriteNumberNowrap(r.ratio, kRatioDigits);
    else
        WriteInfinity();
    WriteHtml("</td><td class='r'>");
    // An interval without cases gets a plain 0 as its lower limit. Rows with cases go through the
    // number writer, so a lower limit of zero there has kRatioDigits decimals.
    if (r.empty)
        WriteReportText(kResultText, u"0");
    else
        WriteNumberNowrap(r.lower, kRatioDigits);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    if (Given(r.upper))
        WriteNumberNowrap(r.upper, kRatioDigits);
    else
        WriteInfinity();
    WriteHtml("</td></tr>");
}

// The first heading follows singleValue: test values, or classes when the rows are ranges. The
// superscripts a and b mark the positive and negative columns for the footnotes under the table.
void WriteResultsHeader(const P& p)
{
    WriteHtml("<tr><th class='thtl' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, p.singleValue ? IDS_ILR_TEST_VALUE : IDS_HISTOGRAM_CLASS);
    WriteHtml("</th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ILR_POSITIVE);
    WriteHtml("<sup>a</sup></th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ILR_NEGATIVE);
    WriteHtml("<sup>b</sup></th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_ILR_LIKELIHOOD_RATIO);
    WriteHtml("</th><th class='thtr' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml("</th></tr>");
}

// CountIntervalCases sets these totals as the sums over its rows, so the two count columns add up
// to them. The ratio and confidence cells stay blank.
void WriteTotalRow(const P& p)
{
    WriteHtml("<tr><th scope='row' class='topsolidline' style='text-align:left'>");
    WriteUiLabel(kNormalText, IDS_ILR_TOTAL);
    WriteHtml("</th><td class='topsolidline' style='text-align:right'>");
    WriteNumberNowrap(p.positiveTotal, 0);
    WriteHtml("</td><td class='topsolidline' style='text-align:right'>");
    WriteNumberNowrap(p.negativeTotal, 0);
    WriteHtml("</td><td class='topsolidline'>&nbsp;</td><td class='topsolidline'>&nbsp;</td></tr>");
}

// --- the block -------------------------------------------------------------

void WriteProperties(uint8_t* blob, uint32_t size, const VariableProperties& v)
{
    // The offsets must match ReadProperties field for field. Text codes lie in fixed slots of
    // two-byte characters: with a slot capacity of 10, character 3 of slot 2 would be 2 x (10 x 2
    // + 3) = 46 bytes into TextCodes.
    const uint32_t at = B::Properties;
    for (uint32_t i = 0; i < kPropertyCodeCount; ++i) {
        WriteBlobReal(blob, size, at + F::NumericCodes + 8 * i, v.numericCodes[i]);
        for (uint32_t k = 0; k < kTextCodeCapacity; ++k)
            WriteBlobInt16(blob, size, at + F::TextCodes + 2 * (kTextCodeCapacity * i + k),
                           static_cast<int16_t>(v.textCodes[i][k]));
        WriteBlobByte(blob, size, at + F::NumericFlags + i, v.numericFlags[i]);
        WriteBlobByte(blob, size, at + F::TextFlags + i, v.textFlags[i]);
    }
    WriteBlobInt32(blob, size, at + F::NumericCount, static_cast<int32_t>(v.numericCount));
    WriteBlobInt32(blob, size, at + F::TextCount, static_cast<int32_t>(v.textCount));
}

// A stored record is outside input: counts beyond six read as six, and
// each text code ends within its slot.
VariableProperties ReadProperties(const uint8_t* blob, uint32_t size)
{
    VariableProperties v{};
    const uint32_t at = B::Properties;
    for (uint32_t i = 0; i < kPropertyCodeCount; ++i) {
        v.numericCodes[i] = ReadBlobReal(blob, size, at + F::NumericCodes + 8 * i);
        // Stops one character short of the slot, so the last one keeps the zero from the
        // initialiser and ends the text.
        for (uint32_t k = 0; k + 1 < kTextCodeCapacity; ++k)
            v.textCodes[i][k] = static_cast<WCHAR>(
                static_cast<uint16_t>(ReadBlobInt16(blob, size, at + F::TextCodes + 2 * (kTextCodeCapacity * i + k))));
        v.numericFlags[i] = ReadBlobByte(blob, size, at + F::NumericFlags + i) != 0 ? 1 : 0;
        v.textFlags[i] = ReadBlobByte(blob, size, at + F::TextFlags + i) != 0 ? 1 : 0;
    }
    // The cast to unsigned handles negative counts as well: -1 becomes a huge number and is cut to
    // the limit.
    v.numericCount = std::min<uint32_t>(static_cast<uint32_t>(ReadBlobInt32(blob, size, at + F::NumericCount)),
                                        kPropertyCodeCount);
    v.textCount =
        std::min<uint32_t>(static_cast<uint32_t>(ReadBlobInt32(blob, size, at + F::TextCount)), kPropertyCodeCount);
    return v;
}

// The stored intervals are taken only when their counts were valid and
// they can be a table: 1..12 rows, each bound a number, each row ordered.
void ReadStoredIntervals(P& p, const uint8_t* blob, uint32_t size)
{
    // Cleared first and set again on the last line, so each early return leaves the table marked
    // unusable and the run builds new intervals.
    p.countsValid = 0;
    if (!ReadBlobFlag(blob, size, B::CountsValid)) return;
    const int32_t count = ReadBlobInt32(blob, size, B::IntervalCount);
    if (count < 1 || count > kIntervalRows) return;
    bool single = true;
    for (int32_t i = 0; i < count; ++i) {
        TestValueInterval& e = p.intervals[i];
        e.upper = ReadBlobReal(blob, size, B::Bounds + B::BoundStride * i);
        e.lower = ReadBlobReal(blob, size, B::Bounds + B::BoundStride * i + 8);
        if (!std::isfinite(e.upper) || !std::isfinite(e.lower) || !Given(e.upper) || !Given(e.lower) ||
            e.upper < e.lower)
            return;
        // Whether the rows are single values is worked out from the bounds, not stored: one row
        // with different bounds makes the table a table of ranges.
        single = single && e.lower == e.upper;
    }
    const int32_t decimals = ReadBlobInt32(blob, size, B::Decimals);
    // Kept within 0..15, the range RoundToDecimals accepts: -3 reads as 0 and 40 as 15.
    p.decimals = decimals < 0 ? 0 : std::min(decimals, kMostValueDecimals + 6);
    p.minimum = ReadBlobReal(blob, size, B::Minimum);
    p.maximum = ReadBlobReal(blob, size, B::Maximum);
    p.intervalCount = count;
    p.singleValue = single ? 1 : 0;
    p.countsValid = 1;
}

// --- the descriptor --------------------------------------------------------

void TakeProperties(P& p) { GetVariableProperties(WideView(p.classification), p.classificationProperties); }

// Reads the parts of the block that kOptions does not describe: the classification's coding and
// the interval table. Clearing first leaves rows beyond the stored count as missing.
void LoadBlock(P& p, SavedAnalysis& item)
{
    ClearIntervals(p);
    p.classificationProperties = ReadProperties(item.blob, item.blobSize);
    ReadStoredIntervals(p, item.blob, item.blobSize);
}

// Joins the labels as "test - classification" and adds ", filter" only when the filter yields a
// label.
void ComposeName(const P& p, WideSpan name)
{
    FixedString<2 * kNameCapacity> composed;
    NameString part;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.testVariable), part);
    CopyString(composed, part);
    AppendString(composed, u" - ");
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.classification), part);
    AppendString(composed, part);
    if (GetVariableOrFilterLabel(kFiltersList, false, WideView(p.filter), part)) {
        AppendString(composed, u", ");
        AppendString(composed, part);
    }
    CopyString(name, composed);
}

// Ties each field to its dialog slot and its place in the block. Data outside this table must be
// written by PackIntervalLikelihoodRatiosAnalysis and read by LoadBlock, and a change to one needs
// the other.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::testVariable>().Dialog(DialogSlot::Name1).Stored(B::TestVariable),
    Option<&P::classification>().Dialog(DialogSlot::Name7).Stored(B::Classification),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter),
    Option<&P::logarithmic>().Dialog(DialogSlot::Flag1).Stored(B::Logarithmic),
};

// The cast is unchecked: the pointer must come from NewProcedureRecord called with this
// procedure's descriptor.
P& Of(void* record) { return *static_cast<P*>(record); }

// The end of a run or re-run: the record freed, the arrow cursor.
void Finish(void*& record)
{
    // References obtained through Of are dead after this, so the report has to be written before
    // it.
    FreeProcedureRecord(kIntervalLikelihoodRatiosSpec, record);
    SetCursorKind(0);
}

} // namespace

// Connects the procedure to the shared lifecycle. TakeProperties fetches the coding after the
// dialog, when the classification may have changed, while LoadBlock takes the coding saved with an
// item.
constexpr ProcedureSpec kIntervalLikelihoodRatiosSpec =
    ProcedureSpecOf<IntervalLikelihoodRatiosParams>()
        .Type(kIntervalLikelihoodRatiosType)
        .Dialog(ProcedureDialog::Variables, kIntervalLikelihoodRatiosDialogKind)
        .Report(kIntervalLikelihoodRatiosReportId, IDS_TITLE_INTERVAL_LIKELIHOOD_RATIOS, kIntervalLikelihoodRatiosHelpId)
        .Width<&IntervalLikelihoodRatiosParams::tableWidth>()
        .Options(kOptions)
        .AfterDialog<TakeProperties>()
        .AfterLoad<LoadBlock>()
        .Computes<ComputeIntervalLikelihoodRatios>()
        .Writes<WriteIntervalLikelihoodRatiosReport>()
        .Names<ComposeName>();

bool AskIntervalLikelihoodRatiosVariables(IntervalLikelihoodRatiosParams& p)
{
    return AskProcedureSettings(kIntervalLikelihoodRatiosSpec, &p, false);
}

// False means that reading was stopped: cancelled, a value without a logarithm, or no memory.
// Names that are empty or do not compile return true with no cases, and the caller then shows the
// page for too few cases.
bool ReadIntervalLikelihoodRatiosData(IntervalLikelihoodRatiosParams& p)
{
    // ReadRows adds to these counters, so they must start from zero when a record is read again.
    p.caseCount = p.positiveTotal = p.negativeTotal = 0;
    AddVariableOrFilter(kVariablesList, WideView(p.testVariable));
    AddVariableOrFilter(kVariablesList, WideView(p.classification));
    if (IsFactorTextUsed(WideView(p.filter))) AddVariableOrFilter(kFiltersList, WideView(p.filter));
    try {
        auto filter = std::make_unique<FactorExpression>();
        auto value = std::make_unique<FactorExpression>();
        auto status = std::make_unique<FactorExpression>();
        // A text that does not compile reads no row: the page for no data.
        if (!IsFactorTextUsed(WideView(p.testVariable)) || !IsFactorTextUsed(WideView(p.classification)) ||
            !CompileFactorExpression(WideView(p.testVariable), *value) ||
            !CompileFactorExpression(WideView(p.classification), *status) ||
            !CompileFactorExpression(WideView(p.filter), *filter))
            return true;
        return ReadRows(p, *filter, *value, *status);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
}

// Needs the sorted values and, for equal widths, the minimum and maximum already set in the
// record. One row per distinct value is tried first, and ranges follow when there are too many
// values.
void BuildDefaultIntervals(IntervalLikelihoodRatiosParams& p)
{
    ClearIntervals(p);
    if (BuildSingleValues(p)) return;
    ClearIntervals(p);
    BuildEqualWidths(p);
}

bool CountIntervalCases(IntervalLikelihoodRatiosParams& p, HWND dialog, bool checks)
{
    BeginLongOperation(-1, true);
    for (TestValueInterval& e : p.intervals) e.negatives = e.positives = 0;
    // Stays cleared until the whole count is done, so a cancel or a misplaced value leaves the
    // table marked as not counted.
    p.countsValid = 0;
    if (p.intervalCount < 1 || p.intervalCount > kIntervalRows) return false;
    const double* x = GetWorkVector(kValueVector);
    const int32_t last = p.intervalCount - 1;
    // One pass is enough because values and upper bounds both ascend, so j moves forward only.
    // With upper bounds 10, 20 and 30, a value of 20 stays in the second interval and 20.5 goes to
    // the third. The move stops at the last row, which also takes values above its upper bound.
    int32_t j = 0;
    for (int32_t i = 1; i <= p.caseCount; ++i) {
        if (PollThrottleStep()) return false;
        while (j < last && x[i] > p.intervals[j].upper) ++j;
        TestValueInterval& e = p.intervals[j];
        // A value past the previous upper bound but below this lower bound lies in a gap, or
        // before the first interval. With a dialog open, the alert goes to that row's field; the
        // ids advance by two per row, so j = 2 adds 4.
        if (checks && x[i] < e.lower) {
            if (dialog) AlertDialogItemWithNumber(dialog, IDC_INTERVAL_UPPER_FIRST + 2 * j, IDS_ILR_VALUE_OUTSIDE, x[i]);
            return false;
        }
        if (WorkGroupBytes[i] != 0)
            ++e.positives;
        else
            ++e.negatives;
    }
    // The totals are taken again from the rows, so ratios and the total row rest on the cases
    // counted here.
    p.positiveTotal = p.negativeTotal = 0;
    for (int32_t i = 0; i <= last; ++i) {
        p.positiveTotal += p.intervals[i].positives;
        p.negativeTotal += p.intervals[i].negatives;
    }
    p.countsValid = 1;
    return true;
}

bool ComputeIntervalLikelihoodRatios(IntervalLikelihoodRatiosParams& p)
{
    BeginLongOperation(-1, true);
    if (!ReadIntervalLikelihoodRatiosData(p)) return false;
    // Both classes must occur, since the ratio divides by the positive total and by the negative
    // total.
    if (p.caseCount < kLeastIntervalCases || p.positiveTotal == 0 || p.negativeTotal == 0) {
        WriteTooFewCases(p);
        return false;
    }
    // The counting step reads WorkGroupBytes at the sorted positions, so the sort has to come
    // before any building or counting.
    if (!SortWorkVector(kValueVector, p.caseCount)) return false;
    const double* x = GetWorkVector(kValueVector);
    // Kept before the new range overwrites them: they describe the data the stored intervals were
    // made for.
    const double storedMinimum = p.minimum, storedMaximum = p.maximum;
    const bool stored = p.countsValid != 0;
    p.minimum = x[1];
    p.maximum = x[p.caseCount];
    // Stored intervals are tried only if the new data stay within the old range. With a stored
    // range of 2 to 50, data from 3 to 48 qualify, while a maximum of 51 leads to new default
    // intervals.
    if (stored && p.minimum >= storedMinimum && p.maximum <= storedMaximum) {
        // The stored intervals are kept while every case lies in one of
        // them; a case in a gap goes to the dialog, which points at it.
        if (CountIntervalCases(p, nullptr, true)) return !Cancelled();
        // A failed count means either a cancel, which ends the run, or a case outside the
        // intervals, which goes on to the dialog.
        if (Cancelled()) return false;
    } else {
        BuildDefaultIntervals(p);
        if (!CountIntervalCases(p, nullptr, false)) return false;
    }
    EndLongOperation();
    // The dialog has the last word: its answer decides whether a report follows.
    return AskTestValueIntervals(p);
}

// With 30 of 100 positives and 10 of 200 negatives, the ratio is (30 x 200) / (10 x 100) = 6. The
// standard error of its logarithm is the root of 1/30 - 1/100 + 1/10 - 1/200, about 0.344, which
// gives limits of about 3.06 and 11.8.
IntervalRatio ComputeIntervalRatio(int32_t positives, int32_t negatives, int32_t positiveTotal, int32_t negativeTotal)
{
    IntervalRatio r{kMissingReal, 0.0, kMissingReal, false};
    const double P = positiveTotal, N = negativeTotal;
    double p = positives, q = negatives;
    // Uses the true counts, before the half-case corrections below, which affect only the limits.
    // Without negatives the ratio stays missing.
    if (q != 0) r.ratio = (p * N) / (q * P);
    if (p == 0 && q == 0) {
        r.empty = true;
        return r;
    }
    // If one interval holds every case, the four terms under the root would cancel to zero. Taking
    // half a case from both counts keeps the standard error above zero.
    if (p == P && q == N) {
        p = P - 0.5;
        q = N - 0.5;
    }
    // Half a case replaces a zero count, which would otherwise be divided by in the standard
    // error.
    if (p == 0) p = 0.5;
    if (q == 0) q = 0.5;
    const double ratio = (p / P) / (q / N);
    const double se = CheckedSqrt(1.0 / p - 1.0 / P + 1.0 / q - 1.0 / N);
    // Without positives p is 0.5 here and the lower limit is 0. Without negatives q is 0.5 and the
    // upper limit stays missing, which the table prints as infinity. The exact comparisons work
    // because 0.5 has an exact binary form.
    r.lower = p == 0.5 ? 0.0 : ratio * CheckedExp(-kNormal975 * se);
    if (q != 0.5) r.upper = ratio * CheckedExp(kNormal975 * se);
    return r;
}

void WriteIntervalLikelihoodRatiosReport(IntervalLikelihoodRatiosParams& p)
{
    // The width is kept in the record because the tables and the footer must agree: 620 for the
    // two languages listed, the default otherwise.
    p.tableWidth = ReportValueForLanguage(kDefaultTableWidth, WideView(u"ru:620;pl:620"));
    BeginReportTable(p.tableWidth);
    WriteVariableRows(kVariablesWidth, IDS_LABEL_VARIABLE, WideView(p.testVariable), false,
                      IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classification), false, IDS_LABEL_FILTER,
                      WideView(p.filter));
    EndReportTable();
    BeginReportTable(p.tableWidth);
    WriteResultsHeader(p);
    for (int32_t i = 0; i < p.intervalCount && i < kIntervalRows; ++i)
        WriteIntervalRow(p.intervals[i], p.decimals, p.positiveTotal, p.negativeTotal);
    WriteTotalRow(p);
    EndReportTable();
    WriteFootnotes(WideView(p.classification), CodingOf(p.classificationProperties));
    BeginReportFooter(p.tableWidth);
    EndReportFooter(-1);
}

void PackIntervalLikelihoodRatiosAnalysis(WideSpan name, uint8_t* blob, uint32_t size,
                                          const IntervalLikelihoodRatiosParams& p)
{
    // Writes the name and the fields of kOptions; everything after it is the part LoadBlock reads
    // back.
    StoreProcedureSettings(kIntervalLikelihoodRatiosSpec, name, blob, size, &p);
    WriteProperties(blob, size, p.classificationProperties);
    WriteBlobByte(blob, size, B::CountsValid, p.countsValid ? 1 : 0);
    // An item packed again keeps nothing of its earlier table.
    for (int32_t i = 0; i < kIntervalRows; ++i) {
        WriteBlobReal(blob, size, B::Bounds + B::BoundStride * i, 0.0);
        WriteBlobReal(blob, size, B::Bounds + B::BoundStride * i + 8, 0.0);
    }
    WriteBlobReal(blob, size, B::Minimum, 0.0);
    WriteBlobReal(blob, size, B::Maximum, 0.0);
    WriteBlobInt32(blob, size, B::IntervalCount, 0);
    WriteBlobInt32(blob, size, B::Decimals, 0);
    // Without valid counts the block keeps the zeroed table and a cleared flag, and
    // ReadStoredIntervals stops at that flag.
    if (!p.countsValid) return;
    for (int32_t i = 0; i < p.intervalCount && i < kIntervalRows; ++i) {
        // The upper bound comes first and the lower one 8 bytes later, the order
        // ReadStoredIntervals expects.
        WriteBlobReal(blob, size, B::Bounds + B::BoundStride * i, p.intervals[i].upper);
        WriteBlobReal(blob, size, B::Bounds + B::BoundStride * i + 8, p.intervals[i].lower);
    }
    WriteBlobReal(blob, size, B::Minimum, p.minimum);
    WriteBlobReal(blob, size, B::Maximum, p.maximum);
    WriteBlobInt32(blob, size, B::IntervalCount, p.intervalCount);
    WriteBlobInt32(blob, size, B::Decimals, p.decimals);
}

void MakeIntervalLikelihoodRatiosAnalysis(const IntervalLikelihoodRatiosParams& p, SavedAnalysis*& item)
{
    item = NewProcedureAnalysis(kIntervalLikelihoodRatiosType, kParameterAreaSize);
    // When no item could be made, the caller's pointer stays null and the report is still shown,
    // without a saved item.
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    PackIntervalLikelihoodRatiosAnalysis(WideSpan(name), item->blob, item->blobSize, p);
    SetProcedureAnalysisName(*item, WideView(name));
}

void RunIntervalLikelihoodRatios()
{
    BeginProcedureOutcome(kIntervalLikelihoodRatiosSpec);
    void* record = NewProcedureRecord(kIntervalLikelihoodRatiosSpec, ProcedureRoad::Menu, 0);
    if (!record) return;
    P& p = Of(record);
    // A cancelled dialog leaves before the confirmed mark is set, but the record is still freed.
    if (!AskIntervalLikelihoodRatiosVariables(p)) return Finish(record);
    SetProcedureDialogConfirmed();
    if (ComputeIntervalLikelihoodRatios(p)) {
        // The item is packed after the computation, so it holds the intervals and counts that the
        // report shows.
        SavedAnalysis* item = nullptr;
        MakeIntervalLikelihoodRatiosAnalysis(p, item);
        SetProcedureOutcomeWindow(ShowProcedureReport(kIntervalLikelihoodRatiosSpec, &p, item));
    }
    Finish(record);
}

HWND RerunIntervalLikelihoodRatios(SavedAnalysis*& item, bool withDialog)
{
    BeginProcedureOutcome(kIntervalLikelihoodRatiosSpec);
    if (!item || !item->blob) return nullptr;
    void* record = NewProcedureRecord(kIntervalLikelihoodRatiosSpec, ProcedureRoad::Rerun, 0);
    if (!record) return nullptr;
    P& p = Of(record);
    // Loading runs before the optional dialog, so the dialog opens with the saved choices.
    LoadProcedureSettings(kIntervalLikelihoodRatiosSpec, *item, record);
    if (withDialog) {
        // An edit chooses its intervals afresh.
        p.countsValid = 0;
        if (!AskProcedureSettings(kIntervalLikelihoodRatiosSpec, record, true)) {
            Finish(record);
            return nullptr;
        }
        SetProcedureDialogConfirmed();
    }
    HWND window = nullptr;
    if (ComputeIntervalLikelihoodRatios(p)) {
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        // The item's own block is overwritten only after a successful computation; a cancelled or
        // failed re-run leaves it unchanged and still with the caller.
        PackIntervalLikelihoodRatiosAnalysis(WideSpan(name), item->blob, item->blobSize, p);
        SetProcedureAnalysisName(*item, WideView(name));
        SavedAnalysis* handed = item;
        item = nullptr; // the page owns it from here, or it was freed
        window = ShowProcedureReport(kIntervalLikelihoodRatiosSpec, &p, handed);
        SetProcedureOutcomeWindow(window);
    }
    Finish(record);
    return window;
}

void RegisterIntervalLikelihoodRatios()
{
    RegisterRecallProc(kIntervalLikelihoodRatiosType, RerunIntervalLikelihoodRatios);
}
