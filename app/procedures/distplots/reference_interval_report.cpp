/*
 * Writes the page as a stream of HTML from a record whose statistics are already computed, and
 * finishes on the way the numbers the graph is drawn from. WriteReferenceIntervalReport fixes the
 * order of the sections. Each limit row function prints back-transformed values but leaves the
 * analysed ones in its triple and in graphLow and graphHigh, which CompleteGraphRange settles
 * after the last table. The work vectors must still hold the data of the run, because the
 * non-parametric intervals and the outlier list read them. When there are fewer than two cases, or
 * all values are equal, the page ends after the statistics table with triples and range untouched.
 */
#include "app/procedures/distplots/reference_interval_report.h"

#include <algorithm>
#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/common/outlier_tests.h"
#include "app/procedures/distplots/reference_interval.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/graphs/axis_scale.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/reference_interval_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = ReferenceIntervalRecord;

constexpr int32_t kDigits = 4;
constexpr int32_t kAnalysedVector = 1;
constexpr int32_t kMeasuredVector = 9;
// The normal quantile at 0.95. The limit plus and minus 1.644854 standard errors leaves 5 % out on
// each side, which makes a two-sided 90 % interval.
constexpr double kLimitCiZ = 1.644854;
// Indexed by the record's level, 0 to 4, and the caller checks that range first. The second entry
// is the first id plus 1, so these two ids must stay consecutive.
constexpr uint32_t kLevelTexts[] = {IDS_REFERENCE_METHOD_FIRST, IDS_REFERENCE_METHOD_FIRST + 1,
                                    IDS_REFERENCE_METHOD_THIRD, IDS_REFERENCE_METHOD_FOURTH,
                                    IDS_REFERENCE_METHOD_FIFTH};

// Either sign of the missing value counts, and so do infinities and NaN, so a back-transform that
// overflows also ends as an empty cell.
bool IsMissing(double x) { return x == kMissingReal || x == -kMissingReal || !std::isfinite(x); }

// A negative power reverses the order of the values: with lambda -1 the measured 2 and 4 become
// 0.5 and 0.25. The logarithm takes precedence when both flags are set.
bool DecreasingPower(const R& r) { return r.powerTransform && !r.logTransform && r.lambda < 0; }

// A measured value from an analysed one; an empty cell when it has none.
void WriteMeasured(const R& r, double analysed)
{
    const double x = BackTransformReferenceValue(r, analysed);
    if (IsMissing(x))
        WriteHtml("&nbsp;");
    else
        WriteNumberNowrap(x, kDigits);
}

// Both ends need a measured value; if one has none the whole cell stays blank, and no half
// interval is printed.
void WriteMeasuredInterval(const R& r, double low, double high)
{
    const double a = BackTransformReferenceValue(r, low);
    const double b = BackTransformReferenceValue(r, high);
    if (IsMissing(a) || IsMissing(b))
        WriteHtml("&nbsp;");
    else
        WriteConfidenceInterval(false, a, b, kDigits);
}

// Leaves the value cell open: the caller writes the value and then closes the cell and the row.
void BeginStatRow(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// The p-value decides how the cell is opened and is written after the statistic. A missing p
// leaves the statistic standing alone.
void WriteShapeRow(uint32_t labelId, double statistic, double p)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteRightCell(kSignificanceLevel, p);
    WriteNumberNowrap(statistic, kDigits);
    if (p != kMissingReal) {
        WriteHtml(" ");
        WriteValueText(true, false, p, kDigits, true);
    }
    WriteHtml("</td></tr>");
}

// Closes the page on the early exits, which offer no link to the box-and-whisker plot.
void WriteEmptyFooter()
{
    BeginReportFooter(kReferenceIntervalWidth);
    EndReportFooter(-1);
}

// The statistics table; false when the page ends after it.
bool WriteStatisticsTable(const R& r)
{
    BeginReportTable(kReferenceIntervalWidth);
    BeginStatRow(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(r.n);
    WriteHtml("</td></tr>");
    // Without cases none of the other statistics mean anything. Each early exit closes the table
    // and writes the footer itself, so the caller just returns.
    if (r.n < 1) {
        EndReportTable();
        WriteEmptyFooter();
        return false;
    }
    BeginStatRow(IDS_SUMMARY_LOWEST_VALUE);
    // The record keeps the minimum and the maximum on the measurement scale, so they are written
    // as they are, while the mean and the median go through the back-transform.
    WriteMinMaxLink(1, r.minimum, kDigits, r.linksRegistered != 0, r.minimumRow);
    WriteHtml("</td></tr>");
    BeginStatRow(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, r.maximum, kDigits, r.linksRegistered != 0, r.maximumRow);
    WriteHtml("</td></tr>");
    uint32_t meanLabel = IDS_SUMMARY_ARITHMETIC_MEAN;
    // The mean of logarithms transforms back to the geometric mean: 10 and 1000 have the
    // logarithms 1 and 3, whose mean 2 gives 100. Lambda 0 stands for the logarithm too. The
    // back-transformed mean of another power is neither geometric nor arithmetic and gets the
    // plain label.
    if (r.logTransform || (r.powerTransform && r.lambda == 0))
        meanLabel = IDS_SUMMARY_GEOMETRIC_MEAN;
    else if (r.powerTransform)
        meanLabel = IDS_ONE_WAY_MEAN;
    WriteReferenceStatRow(meanLabel, r, r.mean);
    // With one case or no spread there is no standard deviation to build limits on. This exit also
    // guarantees n - 1 of at least 1 for the divisions in WriteParametricLimitRows.
    if (r.maximum == r.minimum || r.n < 2) {
        EndReportTable();
        WriteEmptyFooter();
        return false;
    }
    WriteReferenceStatRow(IDS_SUMMARY_MEDIAN, r, r.median);
    // A standard deviation taken on the transformed scale has no counterpart in measured units, so
    // its row is left out under a transformation.
    if (!r.logTransform && !r.powerTransform) {
        BeginStatRow(IDS_SUMMARY_STANDARD_DEVIATION);
        WriteNumberNowrap(r.sd, kDigits);
        WriteHtml("</td></tr>");
    }
    // The usual sample formulas divide by n - 2 for the skewness and by n - 3 for the kurtosis,
    // and both divide by the standard deviation, hence the three conditions.
    if (!IsAlmostZero(r.sd) && r.n > 2) {
        WriteShapeRow(IDS_SUMMARY_SKEWNESS, r.skewness, r.skewnessP);
        if (r.n > 3) WriteShapeRow(IDS_SUMMARY_KURTOSIS, r.kurtosis, r.kurtosisP);
    }
    // The five test titles must have consecutive ids, since the title is found by adding the test
    // number. Other numbers give no row. Test 2 carries the mark of the note written below the
    // table.
    if (r.normalityTest >= 1 && r.normalityTest <= 5) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, static_cast<uint32_t>(IDS_NORMALITY_TITLE_CHI_SQUARED + r.normalityTest - 1));
        if (r.normalityTest == 2) WriteHtml("<sup>a</sup>");
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_NORMALITY);
        WriteHtml("</th>");
        WriteRightCell(kSignificanceLevel, r.normalityP);
        WriteReportText(kResultText, WideView(r.normalityText1));
        if (r.normalityText2[0] != 0) {
            WriteHtml("<br>");
            WriteReportText(kResultText, WideView(r.normalityText2));
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    if (r.normalityTest == 2) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
        WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
    return true;
}

// Leaves the heading cell open, so that the robust rows can still add their footnote mark; each
// limit row function therefore starts by closing it.
void BeginLimitRow(uint32_t labelId)
{
    WriteHtml("<tr><th class='thll' width=140>");
    WriteUiLabel(kNormalText, labelId);
}

void BeginMethodTable(uint32_t labelId)
{
    BeginReportTable(kReferenceIntervalWidth);
    WriteHtml("<tr><th class='thtl' colspan=2>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th></tr>");
}

void SetMissing(ReferenceLimitTriple& t) { t.limit = t.low = t.high = kMissingReal; }

// Just the methods that the graph flags ask for widen the range. The triple itself has been stored
// before, drawn or not.
void Widen(R& r, int32_t flag, const ReferenceLimitTriple& t)
{
    if (!(r.graphFlags & flag)) return;
    ExtendReferenceGraphRange(r, t.limit);
    ExtendReferenceGraphRange(r, t.low);
    ExtendReferenceGraphRange(r, t.high);
}

// Sides 1 asks for the lower limit alone and 2 for the upper alone; any other value means both.
bool WantsLower(const R& r) { return r.sides != 2; }
bool WantsUpper(const R& r) { return r.sides != 1; }

void WriteIntervalTitle(const R& r)
{
    BeginHeading(2);
    WriteUiStringHtml(kLevelTexts[r.level]);
    WriteHtml(" ");
    WriteUiStringHtml(IDS_ADVANCED_TITLE_REFERENCE_INTERVAL);
    WriteHtml(", ");
    // Reduced to 0, 1 or 2 so that an unexpected value reads as two-sided, in agreement with
    // WantsLower and WantsUpper.
    const int32_t sides = r.sides == 1 || r.sides == 2 ? r.sides : 0;
    WriteUiStringHtml(static_cast<uint32_t>(IDS_REFERENCE_LEVEL_FIRST + sides));
    EndHeading();
}

void WriteParametricTable(R& r)
{
    // One positive z serves both limits: the lower one gets it negated.
    const double z = ReferenceZ(r.level, r.sides);
    BeginMethodTable(IDS_REFERENCE_PARAMETRIC);
    if (WantsLower(r)) {
        BeginLimitRow(IDS_REFERENCE_LOWER_LIMIT);
        WriteParametricLimitRows(r, -z, r.limits[ReferenceLimit::ParametricLower]);
    }
    if (WantsUpper(r)) {
        BeginLimitRow(IDS_REFERENCE_UPPER_LIMIT);
        WriteParametricLimitRows(r, z, r.limits[ReferenceLimit::ParametricUpper]);
    }
    EndReportTable();
}

void WriteNonParametricTable(R& r)
{
    BeginMethodTable(r.clsi ? IDS_REFERENCE_NONPARAMETRIC_CLSI : IDS_REFERENCE_NONPARAMETRIC);
    for (bool upper : {false, true}) {
        if (upper ? !WantsUpper(r) : !WantsLower(r)) continue;
        const double p = ReferenceLimitPercentile(r.level, r.sides, upper);
        const int32_t slot = ReferencePercentileSlot(p);
        BeginLimitRow(upper ? IDS_REFERENCE_UPPER_LIMIT : IDS_REFERENCE_LOWER_LIMIT);
        // A percentile without a slot in the record is passed on as missing, so its limit cell
        // stays blank.
        WriteNonParametricLimitRows(r, p, slot >= 0 ? r.percentiles[slot] : kMissingReal,
                                    r.limits[upper ? ReferenceLimit::NonParametricUpper
                                                   : ReferenceLimit::NonParametricLower]);
    }
    EndReportTable();
}

void WriteRobustTable(R& r)
{
    BeginMethodTable(IDS_REFERENCE_ROBUST);
    bool footnote = false;
    // The robust limits were computed before the report and are just written here. After a failure
    // the message takes the place of the rows and the two robust triples are left as they were.
    if (r.robustResult) {
        if (WantsLower(r)) {
            BeginLimitRow(IDS_REFERENCE_LOWER_LIMIT);
            WriteRobustLimitRows(r, r.robustLower, r.robustLowerLow, r.robustLowerHigh,
                                 r.limits[ReferenceLimit::RobustLower], footnote);
        }
        if (WantsUpper(r)) {
            BeginLimitRow(IDS_REFERENCE_UPPER_LIMIT);
            WriteRobustLimitRows(r, r.robustUpper, r.robustUpperLow, r.robustUpperHigh,
                                 r.limits[ReferenceLimit::RobustUpper], footnote);
        }
    } else {
        WriteHtml("<tr><td>");
        WriteUiLabel(kNormalText, IDS_REFERENCE_ROBUST_FAILED);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    if (footnote) WriteFootnoteParagraph(u'a', false, r.replications, r.seed);
}

void CompleteGraphRange(R& r)
{
    // The central line takes part in the range only when a graph is made and the line is asked
    // for.
    if ((r.graphFlags & ReferenceGraph::Create) && (r.graphFlags & ReferenceGraph::CentralLine)) {
        if (r.graphFlags & ReferenceGraph::AtMean) ExtendReferenceGraphRange(r, r.mean);
        if (r.graphFlags & ReferenceGraph::AtMedian) ExtendReferenceGraphRange(r, r.median);
    }
    // A range that nothing widened is the measured one.
    const bool unset = IsMissing(r.graphLow) || IsMissing(r.graphHigh);
    if (unset || r.graphLow == r.graphHigh) {
        const bool log = r.logTransform != 0;
        r.graphLow = log ? std::log10(r.minimum) : r.minimum;
        r.graphHigh = log ? std::log10(r.maximum) : r.maximum;
        if (r.powerTransform && !log) {
            // The range is kept on the analysed scale: the measured ends
            // transformed as the values were.
            const double low = r.lambda == 0 ? std::log10(r.minimum + r.shift)
                                             : std::pow(r.minimum + r.shift, r.lambda);
            // The low end is the one with the smallest measured value, not the smallest number.
            // With shift 1 and lambda 0.5 the ends 3 and 8 become 2 and 3; with shift 0 and lambda
            // -1 the ends 2 and 4 become 0.5 and 0.25, and graphLow keeps the 0.5.
            const double high = r.lambda == 0 ? std::log10(r.maximum + r.shift)
                                              : std::pow(r.maximum + r.shift, r.lambda);
            r.graphLow = low;
            r.graphHigh = high;
        }
        if (r.graphLow == r.graphHigh) FixAxisRange(r.graphLow, r.graphHigh);
    }
}

} // namespace

void WriteReferenceStatRow(uint32_t labelId, const ReferenceIntervalRecord& r, double analysed)
{
    BeginStatRow(labelId);
    WriteMeasured(r, analysed);
    WriteHtml("</td></tr>");
}

void ExtendReferenceGraphRange(ReferenceIntervalRecord& r, double value)
{
    if (IsMissing(value)) return;
    if (IsMissing(r.graphLow)) r.graphLow = value;
    if (IsMissing(r.graphHigh)) r.graphHigh = value;
    // The comparison runs on the measurement scale because a negative power reverses the analysed
    // one. With lambda -1 and ends 0.5 and 0.25, measured 2 and 4, the value 0.2 is measured 5 and
    // becomes the high end. An end that has no measured value gives way to the first value that
    // has one.
    const double x = BackTransformReferenceValue(r, value);
    if (IsMissing(x)) return;
    const double low = BackTransformReferenceValue(r, r.graphLow);
    const double high = BackTransformReferenceValue(r, r.graphHigh);
    if (IsMissing(low) || x < low) r.graphLow = value;
    if (IsMissing(high) || x > high) r.graphHigh = value;
}

void WriteParametricLimitRows(ReferenceIntervalRecord& r, double z, ReferenceLimitTriple& t)
{
    SetMissing(t);
    // Under a decreasing power the lower measured limit lies at the upper end of the analysed
    // values, so the sign of z is turned before the limit is taken.
    if (DecreasingPower(r)) z = -z;
    const double limit = r.mean + z * r.sd;
    // The first term stands for the uncertainty of the standard deviation, the second for that of
    // the mean. With variance 4 and n 41 the sum is 0.05 + 0.0244, the error 0.545, and the
    // interval reaches 0.897 to each side.
    const double se = std::sqrt(r.variance * (2.0 / (r.n - 1) + 1.0 / r.n));
    WriteHtml("</th><td class='r'>");
    WriteMeasured(r, limit);
    WriteHtml("</td></tr><tr><th class='thll' width=140>");
    WriteUiLabel(kNormalText, IDS_REFERENCE_LIMIT_CI);
    WriteHtml("</th><td class='r'>");
    WriteMeasuredInterval(r, limit - kLimitCiZ * se, limit + kLimitCiZ * se);
    WriteHtml("</td></tr>");
    t = {limit, limit - kLimitCiZ * se, limit + kLimitCiZ * se};
    Widen(r, ReferenceGraph::Parametric, t);
}

void WriteNonParametricLimitRows(ReferenceIntervalRecord& r, double p, double value, ReferenceLimitTriple& t)
{
    SetMissing(t);
    // The ends start as missing, so an interval that cannot be computed and leaves them alone
    // gives a blank cell under a limit that is still printed.
    double low = kMissingReal, high = kMissingReal;
    // The CLSI rule reads the interval's ranks whole (from its table where
    // it has them); the plain rule interpolates them.
    if (ComputePercentileCI(kAnalysedVector, 90, p, r.n, !r.clsi, low, high) && low > high) std::swap(low, high);
    WriteHtml("</th><td class='r'>");
    WriteMeasured(r, value);
    WriteHtml("</td></tr><tr><th class='thll' width=140>");
    WriteUiLabel(kNormalText, IDS_REFERENCE_LIMIT_CI);
    WriteHtml("</th><td class='r'>");
    WriteMeasuredInterval(r, low, high);
    WriteHtml("</td></tr>");
    t = {value, low, high};
    Widen(r, ReferenceGraph::NonParametric, t);
}

void WriteRobustLimitRows(ReferenceIntervalRecord& r, double limit, double low, double high, ReferenceLimitTriple& t,
                          bool& footnote)
{
    SetMissing(t);
    WriteHtml("</th><td class='r'>");
    WriteMeasured(r, limit);
    WriteHtml("</td></tr><tr><th class='thll' width=140>");
    WriteUiLabel(kNormalText, IDS_REFERENCE_LIMIT_CI);
    WriteHtml("<sup>a</sup></th><td class='r'>");
    WriteMeasuredInterval(r, low, high);
    WriteHtml("</td></tr>");
    // Tells WriteRobustTable that a mark has been written and needs its note below the table.
    footnote = true;
    t = {limit, low, high};
    Widen(r, ReferenceGraph::Robust, t);
}

void WriteOutlierCaseLink(const ReferenceIntervalRecord& r, int32_t element, double value)
{
    // Row numbers are ordered like the sorted values, from element 1. Row 0 is passed when there
    // are none.
    const int32_t row = WorkRowNumbers ? WorkRowNumbers[element] : 0;
    WriteOutlierValueOfRow(value, row, r.linksRegistered != 0);
}

void WriteReferenceOutlierSection(const ReferenceIntervalRecord& r)
{
    if (r.outlierMethod != 1 && r.outlierMethod != 2) return;
    const double* measured = GetWorkVector(kMeasuredVector);
    // The listed values as sorted elements of the measured values.
    int32_t listed[2] = {0, 0};
    // Elements 1 to lowCount lie below the lower fence and highFrom to n above the upper one; the
    // starting values 0 and n + 1 mean none. The scans rely on ascending order, and highFrom stops
    // above lowCount so that no element is listed twice.
    int32_t lowCount = 0, highFrom = r.n + 1;
    if (r.outlierMethod == 1) {
        const double range = r.last - r.first;
        // An end value is listed when its distance to its neighbour exceeds a third of the range.
        // With first 10, second 20 and last 35 the ratio is 10 / 25 = 0.4, so the lowest value is
        // listed. A range of 0 is skipped to avoid the division.
        if (range != 0 && std::fabs((r.second - r.first) / range) > 1.0 / 3) listed[0] = 1;
        if (range != 0 && std::fabs((r.last - r.secondToLast) / range) > 1.0 / 3) listed[1] = r.n;
    } else {
        // Slot 1 holds the 25th percentile and slot 0 the 75th. The fences are set on the analysed
        // scale and then back-transformed: untransformed quartiles 10 and 14 give the fences 4 and
        // 20.
        const double p25 = r.percentiles[1], p75 = r.percentiles[0];
        const double iqr = p75 - p25;
        double lower = BackTransformReferenceValue(r, p25 - 1.5 * iqr);
        double upper = BackTransformReferenceValue(r, p75 + 1.5 * iqr);
        if (IsMissing(lower)) lower = -kMissingReal;
        if (IsMissing(upper)) upper = kMissingReal;
        // A negative power delivers the two fences in reverse order.
        if (lower > upper) std::swap(lower, upper);
        while (lowCount < r.n && measured[lowCount + 1] < lower) ++lowCount;
        while (highFrom > lowCount + 1 && measured[highFrom - 1] > upper) --highFrom;
    }
    const bool found = listed[0] || listed[1] || lowCount > 0 || highFrom <= r.n;
    BeginHeading(2);
    WriteUiStringHtml(IDS_REFERENCE_OUTLIERS);
    WriteHtml(found ? "<sup>a,b</sup>" : "<sup>a</sup>");
    EndHeading();
    BeginReportTable(kReferenceIntervalWidth);
    WriteHtml("<tr><td>");
    if (!found) {
        WriteUiLabel(kResultText, IDS_OUTLIER_NONE);
    } else if (r.outlierMethod == 1) {
        if (listed[0]) WriteOutlierCaseLink(r, 1, r.minimum);
        if (listed[1]) {
            if (listed[0]) WriteHtml(" ");
            WriteOutlierCaseLink(r, r.n, r.maximum);
        }
    } else {
        for (int32_t i = 1; i <= lowCount; ++i) WriteOutlierCaseLink(r, i, measured[i]);
        for (int32_t i = highFrom; i <= r.n; ++i) WriteOutlierCaseLink(r, i, measured[i]);
    }
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteHtml("<p class='small'>&nbsp; <sup>a</sup> ");
    WriteUiStringHtml(r.outlierMethod == 1 ? IDS_REFERENCE_REED_NOTE : IDS_REFERENCE_TUKEY_NOTE);
    WriteHtml("</p>");
    if (found) {
        WriteHtml("<p class='small'>&nbsp; <sup>b</sup> ");
        WriteUiStringHtml(IDS_REFERENCE_OUTLIERS_KEPT);
        WriteHtml("</p>");
    }
}

void WriteReferenceIntervalReport(ReferenceIntervalRecord& r)
{
    BeginReportTable(kReferenceIntervalWidth);
    WriteVariableRows(100, IDS_LABEL_VARIABLE, WideView(r.variable), false, 0, WideView(), false, IDS_LABEL_FILTER,
                      WideView(r.filter));
    EndReportTable();
    if (r.logTransform || r.powerTransform) {
        BeginReportTable(kReferenceIntervalWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kNormalText, r.logTransform ? IDS_SUMMARY_LOG_TRANSFORMATION : IDS_REFERENCE_POWER_TRANSFORMATION);
        WriteHtml("</td></tr>");
        EndReportTable();
    }
    // The early exits have already written the footer, so nothing may follow here.
    if (!WriteStatisticsTable(r)) return;
    WriteReferenceOutlierSection(r);
    // The check also guards the index into kLevelTexts. The robust table does not depend on it.
    if (r.level >= 0 && r.level <= 4) {
        WriteIntervalTitle(r);
        WriteParametricTable(r);
        WriteNonParametricTable(r);
    }
    if (r.robust) WriteRobustTable(r);
    // Has to follow all method tables, since it falls back on the measured range when none of them
    // widened the graph.
    CompleteGraphRange(r);
    BeginReportFooter(kReferenceIntervalWidth);
    if (r.linksRegistered) {
        WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
        WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
    AddReportLineCount(2);
}
