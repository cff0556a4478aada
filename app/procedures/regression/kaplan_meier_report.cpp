/*
 * Turns a filled Kaplan-Meier record into the HTML body of its result page.
 * WriteKaplanMeierSurvivalReport first labels group 0, then picks the shown groups once and hands
 * that list to the case summary, the means and the survival table, so their rows and columns
 * follow the same order. The comparisons come last and need at least two groups. Results are read
 * as they stand, apart from the hazard ratios: those are worked out cell by cell through
 * HazardRatioCell, which leaves each answer in the record. The table writers send their markup
 * straight to the report, so the order of the calls is the order on the page.
 */
#include "app/procedures/regression/kaplan_meier_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/kaplan_meier_comparison.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = KaplanMeierParameters;

// Must equal the marker the computation stores for a missing value, as Available compares with it
// exactly.
constexpr double kMissing = std::numeric_limits<double>::max();
constexpr int32_t kPageWidth = 580;
constexpr int32_t kTestWidth = 300;
constexpr int32_t kLabelWidth = 140;
constexpr int32_t kDigits = 3;
constexpr int32_t kTestDigits = 4;
constexpr int32_t kTimeDecimals = 4;
constexpr double kSignificance = 0.05;
constexpr double kZ95 = 1.96;
// The hourglass of long operations.
constexpr CursorKind kLongOperationCursor = 2;

// Also turns down infinities and NaN, which can come out of a division or a logarithm without
// being the missing marker.
bool Available(double x) { return x != kMissing && std::isfinite(x); }

// An empty factor name is the one sign of a run without groups; the layout of the first tables
// hangs on it.
bool ByFactor(const P& p) { return p.factorName[0] != 0; }

// The factor's groups that have cases, in their order.
int32_t FactorGroups(const P& p, int32_t (&groups)[kKaplanMeierGroupSlots])
{
    // At most six groups are stored in eight slots, which leaves ShownGroups room to append group
    // 0 behind them.
    int32_t s = 0;
    for (int32_t g = 1; g <= kKaplanMeierMaximumGroups; ++g)
        if (p.caseCount[g] > 0) groups[s++] = g;
    return s;
}

// The shown groups: the factor's, then all cases; group 1 alone without a
// factor.
int32_t ShownGroups(const P& p, int32_t (&groups)[kKaplanMeierGroupSlots])
{
    // Without a factor groups 0 and 1 hold the same cases, so showing both would print each result
    // twice.
    if (!ByFactor(p)) {
        groups[0] = 1;
        return 1;
    }
    const int32_t s = FactorGroups(p, groups);
    // All cases go last. WriteSurvivalHeader and WriteObservedExpected count on this when they set
    // the final pair of columns apart.
    groups[s] = 0;
    return s + 1;
}

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteGroupLabel(const P& p, int32_t g)
{
    // The all-cases label is the program's own wording and takes the normal style; a group's label
    // comes from the data and takes the result style.
    WriteReportText(g == 0 ? kNormalText : kResultText, WideView(p.groups[g].label));
}

void WriteNumberOrDash(double x, int32_t digits)
{
    // The marker is the largest double, so printing it unchecked would put a number of some 300
    // digits into the cell.
    if (Available(x))
        WriteNumberNowrap(x, digits);
    else
        WriteHtml("-");
}

void WriteVariables(const P& p)
{
    BeginReportTable(kPageWidth);
    const WideView filter(p.filterText);
    // The filter shares the row of the time and end point when there is no factor, and otherwise
    // moves to a second row beside the factor.
    if (!ByFactor(p)) {
        WriteVariableRows(kLabelWidth, IDS_LABEL_SURVIVAL_TIME, WideView(p.timeName), false, IDS_LABEL_ENDPOINT,
                          WideView(p.endpointName), false, IDS_LABEL_FILTER, filter);
    } else {
        WriteVariableRows(kLabelWidth, IDS_LABEL_SURVIVAL_TIME, WideView(p.timeName), false, IDS_LABEL_ENDPOINT,
                          WideView(p.endpointName), false, -1, WideView());
        WriteVariableRows(kLabelWidth, IDS_LABEL_FACTOR, WideView(p.factorName), false, 0, WideView(), false,
                          IDS_LABEL_FILTER, filter);
    }
    EndReportTable();
}

void WriteCaseSummary(const P& p, const int32_t* shown, int32_t count)
{
    const bool factor = ByFactor(p);
    WriteHeading(IDS_SURVIVAL_CASE_SUMMARY);
    BeginReportTable(kPageWidth);
    WriteHtml("<tr>");
    // This cell stands over the column of group labels. It is written only with a factor, as are
    // the matching cells in the rows below; leaving one out would shift the columns.
    if (factor) WriteHtml("<th scope='row' width=140>&nbsp;</th>");
    WriteHtml("<th class='thtr' colspan=2 style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_SURVIVAL_EVENTS);
    WriteHtml(" <sup>a</sup></th><th class='thtr' colspan=2 style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_SURVIVAL_CENSORED);
    WriteHtml(" <sup>b</sup></th><th>&nbsp;</th></tr><tr>");
    if (factor) {
        WriteHtml("<th class='thtl' style='border-top-style:none; vertical-align:middle'>");
        WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_FACTOR_HEADER);
        WriteHtml("</th>");
    }
    for (int32_t i = 0; i < 2; ++i) WriteHtml("<th class='thtr'>N</th><th class='thtr'>%</th>");
    WriteHtml("<th class='thtr' style='border-top-style:none; vertical-align:middle'>");
    WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_TOTAL);
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t g = shown[i];
        // The count divides the percentages below, so it must not be 0. FactorGroups drops groups
        // without cases, and a computed record has at least one case in group 1.
        const double n = p.caseCount[g];
        const double events = p.observedEvents[g];
        WriteHtml("<tr>");
        if (factor) {
            WriteHtml("<th scope='row' class='thll'>");
            WriteGroupLabel(p, g);
            WriteHtml("</th>");
        }
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(events, 0);
        WriteHtml("</td><td class='r'>");
        // With 12 events among 30 cases the row reads 12, 40.00, 18, 60.00 and 30.
        WriteNumberNowrap(100.0 * events / n, 2);
        WriteHtml("</td><td class='r'>");
        // Events are stored as a double but hold a whole count, so the cast loses nothing.
        WriteUiText(p.caseCount[g] - static_cast<int32_t>(events));
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(100.0 * (n - events) / n, 2);
        WriteHtml("</td><td class='r'>");
        WriteUiText(p.caseCount[g]);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    // Explains the marks a and b that the header put on events and censored, from the coding of
    // the end point.
    WriteFootnotes(WideView(p.endpointName), p.endpointCoding);
}

void WriteMeansAndMedians(const P& p, const int32_t* shown, int32_t count)
{
    const bool factor = ByFactor(p);
    WriteHeading(IDS_KAPLAN_MEIER_MEAN_MEDIAN);
    BeginReportTable(kPageWidth);
    WriteHtml("<tr>");
    if (factor) {
        WriteHtml("<th class='thtl' width=140>");
        WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_FACTOR_HEADER);
        WriteHtml("</th>");
    }
    const uint32_t headers[] = {IDS_BA_MULTIPLE_MEAN_LINE, IDS_LABEL_STANDARD_ERROR, IDS_LABEL_CI_MEAN,
                                IDS_SUMMARY_MEDIAN, IDS_LABEL_CI_MEDIAN};
    for (uint32_t id : headers) {
        WriteHtml("<th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t i = 0; i < count; ++i) {
        const KaplanMeierGroup& group = p.groups[shown[i]];
        WriteHtml("<tr>");
        if (factor) {
            WriteHtml("<th scope='row' class='thll'>");
            WriteGroupLabel(p, shown[i]);
            WriteHtml("</th>");
        }
        WriteHtml("<td class='r'>");
        WriteNumberOrDash(group.mean, kDigits);
        WriteHtml("</td><td class='r'>");
        WriteNumberOrDash(group.meanStandardError, kDigits);
        WriteHtml("</td><td class='r'>");
        // The limits are the mean -+ 1.96 standard errors: a mean of 20 with a standard error of 2
        // gives 16.08 to 23.92. Both values must be present, or the marker would enter the sum.
        if (Available(group.mean) && Available(group.meanStandardError))
            WriteIntervalValues(false, group.mean - kZ95 * group.meanStandardError,
                                group.mean + kZ95 * group.meanStandardError, kDigits);
        else
            WriteHtml("&nbsp;");
        WriteHtml("</td><td class='r'>");
        WriteNumberOrDash(group.median, kDigits);
        WriteHtml("</td><td class='r'>");
        // A median can exist while one of its limits does not, since the lower limit is set only
        // if some event time at or before the median passes the test. The interval then stays
        // blank though the median is shown.
        if (Available(group.median) && Available(group.medianLower) && Available(group.medianUpper))
            WriteConfidenceInterval(false, group.medianLower, group.medianUpper, kDigits);
        else
            WriteHtml("&nbsp;");
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteSurvivalHeader(const P& p, const int32_t* shown, int32_t count)
{
    if (ByFactor(p)) {
        WCHAR cell[kNameCapacity];
        // Each shown group fills two columns, survival and standard error, and the factor's
        // heading spans all but the last pair. Three groups and all cases make count 4, hence a
        // span of 6.
        FormatWithInt(WideSpan(cell, kNameCapacity), WideView(u"<tr><th width=140>&nbsp;</th><th class='thtc' colspan=%i>"),
                      2 * (count - 1));
        WriteHtml(WideView(cell));
        WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_FACTOR_HEADER);
        WriteHtml("</th><th colspan=2>&nbsp;</th></tr><tr><th class='thtl' style='border-top-style:none'>&nbsp;</th>");
        for (int32_t i = 0; i < count; ++i) {
            // The all-cases heading continues the blank cell above it, so it has no line on top.
            WriteHtml(shown[i] == 0 ? "<th class='thtc' colspan=2 style='border-top-style:none'>"
                                    : "<th class='thtc' colspan=2>");
            WriteGroupLabel(p, shown[i]);
            WriteHtml("</th>");
        }
        WriteHtml("</tr>");
    }
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_SURVIVAL_LABEL);
    WriteHtml("<br>");
    WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_TIME_SECOND);
    WriteHtml("</th>");
    for (int32_t i = 0; i < count; ++i) {
        WriteHtml("<th class='thtr'>");
        WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_SURVIVAL);
        WriteHtml("</th><th class='thtr'>");
        WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_SURVIVAL_SE);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
}

void WriteSurvivalRows(const P& p, const int32_t* shown, int32_t count)
{
    WCHAR time[kNameCapacity];
    // Row 0 is the all-zero row before the first time and is not printed.
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        const KaplanMeierTimeRow& row = p.timeRows[t];
        // The last time row is underlined to set it off from the observed and expected rows that
        // may follow in the same table.
        const bool last = t == p.timeRowCount;
        const char* cell = last ? "<td class='r' style='border-bottom-style:solid'>" : "<td class='r'>";
        WriteHtml(last ? "<tr><td class='l' style='border-bottom-style:solid'>" : "<tr><td class='l'>");
        // Four decimals are written and the trailing zeros cut, so 12.5000 appears as 12.5.
        FormatReal(2, row.time, kTimeDecimals, WideSpan(time, kNameCapacity));
        TrimTrailingZeros(WideSpan(time, kNameCapacity));
        WriteReportText(kResultText, WideView(time));
        WriteHtml("</td>");
        for (int32_t i = 0; i < count; ++i) {
            const int32_t g = shown[i];
            for (int32_t column = 0; column < 2; ++column) {
                WriteHtml(cell);
                // Survival changes only at a group's own events, so other times get a text instead
                // of a repeated number. The test also covers rows after the group has run out of
                // cases, where survival was never computed and is still 0.
                if (row.events[g] > 0)
                    WriteNumberNowrap(column == 0 ? row.survival[g] : row.standardError[g], kDigits);
                else
                    WriteUiLabel(kResultText, IDS_KAPLAN_MEIER_NO_EVENT);
                WriteHtml("</td>");
            }
        }
        WriteHtml("</tr>");
        // A stop ends the rows early, but only between complete rows; WriteSurvivalTable still
        // closes the table.
        if (PollThrottleStep()) return;
    }
}

// The observed and expected events of the factor's groups under their
// columns, the all-cases columns left blank.
void WriteObservedExpected(const P& p)
{
    // Gathers the groups again rather than taking the shown list, because all cases have no column
    // of figures here.
    int32_t groups[kKaplanMeierGroupSlots] = {};
    const int32_t s = FactorGroups(p, groups);
    const uint32_t labels[] = {IDS_KAPLAN_MEIER_OBSERVED, IDS_KAPLAN_MEIER_EXPECTED,
                               IDS_KAPLAN_MEIER_OBSERVED_EXPECTED};
    for (int32_t r = 0; r < 3; ++r) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteUiLabel(kNormalText, labels[r]);
        WriteHtml("</th>");
        for (int32_t i = 0; i < s; ++i) {
            const double o = p.observedEvents[groups[i]];
            const double e = p.expectedEvents[groups[i]];
            // One figure spans the group's survival and standard error columns.
            WriteHtml("<td class='r' colspan=2>");
            if (r == 0)
                WriteNumberNowrap(o, 1);
            else if (r == 1)
                WriteNumberNowrap(e, 1);
            else if (e != 0.0)
                WriteNumberNowrap(o / e, kTestDigits);
            else
                WriteHtml("-");
            WriteHtml("</td>");
        }
        WriteHtml("<td colspan=2>&nbsp;</td></tr>");
    }
}

void WriteSurvivalTable(const P& p, const int32_t* shown, int32_t count)
{
    WriteCollapsibleHeading(IDS_KAPLAN_MEIER_SURVIVAL_TABLE, WideView(u"table1"), true);
    BeginBorderedTable(kPageWidth, WideView(u"table1"), true);
    WriteSurvivalHeader(p, shown, count);
    WriteSurvivalRows(p, shown, count);
    // Expected events have a meaning only when groups are compared.
    if (p.groupCount >= 2) WriteObservedExpected(p);
    EndReportTable();
}

void WriteStatisticRows(uint32_t label, double statistic, int32_t df)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, label);
    WriteHtml("</th><td class='r'>");
    WriteNumberOrDash(statistic, kTestDigits);
    WriteHtml("</td></tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_DF_CHI_SQUARED);
    WriteHtml("</th><td class='r'>");
    WriteUiText(df);
    WriteHtml("</td></tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_RM_TREND_P);
    WriteHtml("</th>");
    // P is put back to the marker after a failed call too, so that nothing the call may have left
    // in it is printed as a result.
    double pValue = kMissing;
    if (!Available(statistic) || !ChiSquaredUpperTail(df, statistic, pValue)) pValue = kMissing;
    WriteNumberCell(kSignificance, false, false, pValue, kTestDigits, false, 1);
    WriteHtml("</tr>");
}

void WriteLogrankTest(const P& p)
{
    // Leaves out the heading as well, so a statistic that could not be computed shows no empty
    // section.
    if (!Available(p.logrankChiSquared)) return;
    WriteHeading(IDS_KAPLAN_MEIER_LOGRANK);
    BeginReportTable(kTestWidth);
    // The degrees of freedom are the groups less one: three groups give 2.
    WriteStatisticRows(IDS_FRIEDMAN_CHI_SQUARED, p.logrankChiSquared, p.groupCount - 1);
    EndReportTable();
}

void WriteTrendTest(const P& p)
{
    // Once the test was asked for the section always appears, with either the statistic or the
    // reason why there is none.
    if (!p.trendTest) return;
    WriteHeading(IDS_KAPLAN_MEIER_TREND);
    BeginReportTable(kTestWidth);
    // Two groups or fewer are turned down first, so the message about the factor's values is given
    // only where there are enough groups for a trend.
    if (p.groupCount <= 2) {
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_KAPLAN_MEIER_TREND_GROUPS);
        WriteHtml("</td></tr>");
    } else if (!p.trendComputable) {
        WriteHtml("<tr><td class='l'>");
        WriteUiStringWithText(kWarningText, IDS_KAPLAN_MEIER_TREND_TEXT, WideView(p.factorName));
        WriteHtml("</td></tr>");
    } else {
        WriteStatisticRows(IDS_FREQ_TREND_CHI_SQUARED, p.trendChiSquared, 1);
    }
    EndReportTable();
}

// Takes the record as non-const because HazardRatioCell stores the ratio and its limits there.
// They must be written out before the next call replaces them.
void WriteHazardCell(P& p, int32_t i, int32_t j)
{
    WriteHtml("<td class='c' style='vertical-align:middle'>");
    // The diagonal is settled before the call, so a group is never compared with itself.
    if (i == j || !HazardRatioCell(p, i, j)) {
        WriteHtml("-");
    } else {
        WriteNumberNowrap(p.hazardRatio, kTestDigits);
        WriteHtml("<br>");
        if (Available(p.hazardRatioLower) && Available(p.hazardRatioUpper))
            WriteConfidenceInterval(false, p.hazardRatioLower, p.hazardRatioUpper, kTestDigits);
        else
            WriteIntervalValues(false, p.hazardRatioLower, p.hazardRatioUpper, kTestDigits);
    }
    WriteHtml("</td>");
}

void WriteHazardRatios(P& p)
{
    int32_t groups[kKaplanMeierGroupSlots] = {};
    const int32_t s = FactorGroups(p, groups);
    WriteHeading(IDS_KAPLAN_MEIER_HAZARD_RATIOS);
    BeginReportTable(-1);
    WriteHtml("<tr><th class='thtl' width=140>");
    WriteUiLabel(kNormalText, IDS_KAPLAN_MEIER_HAZARD_CORNER);
    WriteHtml(" <sup>a</sup></th>");
    for (int32_t j = 0; j < s; ++j) {
        WriteHtml("<th class='thtc'>");
        WriteGroupLabel(p, groups[j]);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t i = 0; i < s; ++i) {
        WriteHtml("<tr><th scope='row' class='thll' style='vertical-align:middle'>");
        WriteGroupLabel(p, groups[i]);
        WriteHtml("</th>");
        // Row and column go in as i and j, so each pair is worked out twice, once in each
        // direction.
        for (int32_t j = 0; j < s; ++j) WriteHazardCell(p, groups[i], groups[j]);
        WriteHtml("</tr>");
    }
    EndReportTable();
    WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a</sup> ");
    WriteUiStringHtml(IDS_KAPLAN_MEIER_HAZARD_NOTE);
    WriteHtml("</p>");
}

} // namespace

void WriteKaplanMeierSurvivalReport(P& p)
{
    SetCursorKind(kLongOperationCursor);
    // Comes before any table, since WriteGroupLabel reads this label for the all-cases rows and
    // columns.
    LoadUiString(IDS_KAPLAN_MEIER_ALL_CASES, WideSpan(p.groups[0].label, kNameCapacity));
    int32_t shown[kKaplanMeierGroupSlots] = {};
    const int32_t count = ShownGroups(p, shown);
    // Counts the factor's groups without the all-cases entry.
    const int32_t s = ByFactor(p) ? count - 1 : 1;
    // Four groups need 4 x 140 = 560 and keep the page at 580; five widen it to 700.
    p.reportWidth = std::max(kPageWidth, kLabelWidth * s);
    WriteVariables(p);
    WriteCaseSummary(p, shown, count);
    WriteMeansAndMedians(p, shown, count);
    WriteSurvivalTable(p, shown, count);
    // A single group has nothing to compare with, and the computation skips the comparison for it
    // too.
    if (p.groupCount >= 2) {
        WriteLogrankTest(p);
        WriteTrendTest(p);
        WriteHazardRatios(p);
    }
    BeginReportFooter(kPageWidth);
    EndReportFooter(-1);
}
