/*
 * Writes the HTML report of a computed serial measurements record. WriteSerialMeasurementsReport
 * calls the section writers in page order: variables, measure, short cases, normality, group
 * statistics, the test named by testKind, then the table of cases. The statistics are largely
 * taken from the record; what is worked out here are the P values of the t, F and chi-squared
 * statistics, the mean squares and F ratio, and the pairwise comparison of group means. The
 * writers emit table markup piece by piece, so a cell opened by one call is often closed by a
 * later one.
 */
#include "app/procedures/roctables/serial_measurements_report.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "app/studentizedrange/studentized_range.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/user.h"

namespace {

using R = SerialMeasurementsRecord;

constexpr double kAlpha = 0.05;
// The pairwise comparison is shown a little beyond significance, so that a
// test just short of it still shows which groups stand apart.
constexpr double kComparisonLimit = 0.055;

// An exact comparison is right here, because the missing value is a marker that is assigned and
// not the result of arithmetic.
bool Missing(double x) { return x == kMissingReal; }

// The opening must start both the row and its heading cell. The value cell is left open, so the
// caller writes the value and then closes the cell and the row.
void WriteLabelRow(const char* opening, uint32_t labelId)
{
    WriteHtml(opening);
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void WriteNumberRow(const char* opening, uint32_t labelId, double x, int32_t digits)
{
    WriteLabelRow(opening, labelId);
    WriteNumberNowrap(x, digits);
    WriteHtml("</td></tr>");
}

// Without a group variable there is no group label to look up, and a fixed text for all cases
// stands in its place.
void WriteGroupName(const R& r, int32_t g, int32_t textClass)
{
    if (r.noGroupVariable) {
        WriteUiLabel(textClass, IDS_SERIAL_ALL_CASES);
        return;
    }
    WCHAR label[kNameCapacity] = {};
    GetSerialGroupLabel(r.groups[g], WideSpan(label));
    WriteReportText(textClass, WideView(label));
}

void WriteVariables(const R& r, int32_t width)
{
    BeginReportTable(width);
    WriteVariableRows(-1, IDS_LABEL_VALUE_VARIABLE, WideView(r.valueName), false, IDS_LABEL_TIME_VARIABLE,
                      WideView(r.timeName), false, -1, WideView());
    // An empty filter passes 0 in place of a label id.
    WriteVariableRows(-1, IDS_LABEL_CASE_IDENTIFICATION, WideView(r.caseName), false, IDS_LABEL_SUBGROUP_VARIABLE,
                      WideView(r.groupName), false, r.filter[0] ? IDS_LABEL_FILTER : 0, WideView(r.filter));
    EndReportTable();
}

void WriteMeasure(const R& r, int32_t width)
{
    BeginReportTable(width);
    WriteHtml("<tr><th class='thll' width=200>");
    WriteUiLabel(kNormalText, IDS_SERIAL_MEASURE_LABEL);
    WriteHtml("</th><td class='l'>");
    WCHAR title[kNameCapacity] = {};
    GetSummaryMeasureTitle(r, r.measure, r.baseline, WideSpan(title));
    WriteReportText(kNormalText, WideView(title));
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteShortCases(const R& r, int32_t width)
{
    if (r.shortCaseCount <= 0) return;
    BeginReportTable(width);
    WriteHtml("<tr><td class='l'>");
    if (r.shortCaseCount == 1)
        WriteUiLabel(kResultText, IDS_SERIAL_ONE_SHORT_CASE);
    else
        WriteUiStringWithInteger(kResultText, IDS_SERIAL_SHORT_CASES, r.shortCaseCount);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// Has something to say in two cases: the measures were log-transformed, or the method was
// automatic, so that a normality test took part in choosing the test. Otherwise no table is begun.
void WriteNormality(const R& r, int32_t width)
{
    const bool automatic = r.method == kSerialMethodAutomatic;
    if (!r.logTransformed && !automatic) return;
    BeginReportTable(width);
    if (r.logTransformed) {
        WriteHtml("<tr><td class='l' colspan=2>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_LOG_TRANSFORMATION);
        WriteHtml("</td></tr>");
    }
    // The result row needs an automatic choice, a test that was selected and a P value that
    // exists. It is kept in a variable because the footnote after the table depends on the same
    // condition.
    const bool row = automatic && r.normalityTest > 0 && !Missing(r.normalityP);
    if (row) {
        static const uint32_t kNames[] = {IDS_NORMALITY_TITLE_CHI_SQUARED, IDS_NORMALITY_TITLE_KOLMOGOROV_SMIRNOV,
                                          IDS_NORMALITY_TITLE_DAGOSTINO_PEARSON, IDS_NORMALITY_TITLE_SHAPIRO_WILK,
                                          IDS_NORMALITY_TITLE_SHAPIRO_FRANCIA};
        // Keeps the index into the five names within 0 to 4: a code above 5 takes the third name.
        // The lower bound holds already through the condition on row.
        const int32_t code = r.normalityTest >= 1 && r.normalityTest <= 5 ? r.normalityTest : 3;
        WriteHtml("<tr><th scope='row' class='thll' width=200>");
        WriteUiLabel(kNormalText, kNames[code - 1]);
        if (code == 2) WriteHtml("<sup>a</sup>");
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_NORMALITY);
        WriteHtml("</th>");
        WriteRightCell(kAlpha, r.normalityP);
        WriteReportText(kResultText, WideView(r.normalityText1));
        if (r.normalityText2[0] != 0) {
            WriteHtml("<br>");
            WriteReportText(kResultText, WideView(r.normalityText2));
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    // This note belongs to the superscript a written above for test 2, so the two conditions have
    // to change together.
    if (row && r.normalityTest == 2) {
        WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
        WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
        WriteHtml("</p>");
    }
}

void WriteGroupStatistics(const R& r, int32_t width)
{
    const bool log = r.logTransformed != 0;
    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_SERIAL_GROUP_LABEL);
    WriteHtml("</th>");
    // The order of the headings has to match the order of the cells written for each group below.
    // Both interval columns carry the same label and belong to the mean and the median on their
    // left.
    const uint32_t headings[6] = {IDS_LABEL_N, static_cast<uint32_t>(log ? IDS_LABEL_GEOMETRIC_MEAN : IDS_ONE_WAY_MEAN), IDS_LABEL_CI,
                            IDS_LABEL_SD, IDS_SUMMARY_MEDIAN, IDS_LABEL_CI};
    for (uint32_t id : headings) {
        // On logarithms the SD column is left out, giving five statistics columns instead of six.
        // The rows below skip the same cell, or the later columns would shift.
        if (log && id == IDS_LABEL_SD) continue;
        WriteHtml("    <th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t g = 1; g <= r.groupCount; ++g) {
        const SummaryStatisticsRecord& s = r.groupStats[g];
        WriteHtml("<tr><th class='thll' width=130>");
        WriteGroupName(r, g, kResultText);
        WriteHtml("</th><td class='r'>");
        WriteUiText(s.n);
        WriteHtml("</td><td class='r'>");
        WriteFormattedNumberNowrap(log, s.mean, 3);
        // A spread needs at least two values. A group of one case shows its n, mean and median,
        // with blank cells for the SD and both intervals.
        const bool spread = s.n >= 2 && s.dispersionDone;
        WriteHtml("</td><td class='r'>");
        if (spread)
            WriteConfidenceInterval(log, s.meanLow, s.meanHigh, 3);
        else
            WriteHtml("&nbsp;");
        if (!log) {
            WriteHtml("</td><td class='r'>");
            if (spread) WriteNumberNowrap(s.sd, 3); else WriteHtml("&nbsp;");
        }
        WriteHtml("</td><td class='r'>");
        WriteFormattedNumberNowrap(log, s.median, 3);
        WriteHtml("</td><td class='r'>");
        // The median's interval can be missing although the SD exists, so its limits are tested on
        // their own.
        if (spread && !Missing(s.medianLow) && !Missing(s.medianHigh))
            WriteConfidenceInterval(log, s.medianLow, s.medianHigh, 3);
        else
            WriteHtml("&nbsp;");
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// Writes a complete row, unlike WriteLabelRow. The significance level goes along to the cell
// writer with P.
void WritePRow(uint32_t labelId, double p, int32_t digits)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteNumberCell(kAlpha, false, false, p, digits, false, 0);
    WriteHtml("</tr>");
}

void WriteTTest(const R& r, int32_t width)
{
    const SerialTTestResult& t = r.results.t;
    const bool log = r.logTransformed != 0;
    BeginHeading(2);
    WriteUiStringHtml(IDS_TITLE_TTEST);
    EndHeading();
    BeginReportTable(width);
    if (log) {
        WriteHtml("<tr><td class='thtl' colspan=2>");
        WriteUiLabel(kNormalText, IDS_TTEST_LOG_NOTE);
        WriteHtml("</td></tr>");
    }
    // After a log transformation the difference and its interval here are still on the logarithmic
    // scale; the ratio further down gives them back-transformed.
    WriteNumberRow("<tr><th class='thll' width=200>", IDS_TTEST_DIFFERENCE, t.difference, 4);
    WriteLabelRow("<tr><th class='thll'>", IDS_LABEL_CI_DIFFERENCE);
    WriteConfidenceInterval(false, t.lower, t.upper, 4);
    WriteHtml("</td></tr>");
    // Without a t value a warning takes the place of the t, df and P rows. The difference and its
    // interval above have been written by then.
    if (Missing(t.t)) {
        WriteHtml("<tr><td class='r' colspan=2>");
        WriteUiLabel(kWarningText, IDS_SERIAL_NO_T);
        WriteHtml("</td></tr>");
    } else {
        WriteNumberRow("<tr><th class='thll'>", IDS_TTEST_T_STATISTIC, t.t, 3);
        WriteLabelRow("<tr><th class='thll'>", IDS_TTEST_DF);
        WriteUiText(t.df);
        WriteHtml("</td></tr>");
        double p = kMissingReal;
        TTwoSidedProbability(t.df, t.t, p);
        WritePRow(IDS_TWO_TAILED_P, p, 4);
    }
    if (log) {
        WriteHtml("<tr><td class='thtl' colspan=2>");
        WriteUiLabel(kNormalText, IDS_TTEST_BACK_TRANSFORMED);
        WriteHtml("</td></tr>");
        // A difference of mean base-10 logarithms is the logarithm of the ratio of the geometric
        // means, so raising 10 to it gives the ratio: a difference of 0.30103 becomes about 2. The
        // interval is passed as logarithms with the flag set.
        WriteNumberRow("<tr><th class='thll'>", IDS_TTEST_RATIO, std::pow(10.0, t.difference), 4);
        WriteLabelRow("<tr><th class='thll'>", IDS_LABEL_CI_RATIO);
        WriteConfidenceInterval(true, t.lower, t.upper, 4);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteMannWhitney(const R& r, int32_t width)
{
    const SerialMannWhitneyResult& m = r.results.mannWhitney;
    BeginHeading(2);
    WriteUiStringHtml(IDS_SERIAL_MANN_WHITNEY);
    EndHeading();
    BeginReportTable(width);
    WriteNumberRow("<tr><th class='thll' width=230>", IDS_MANN_WHITNEY_MEAN_RANK_1, m.meanRank1, 4);
    WriteNumberRow("<tr><th class='thll' width=230>", IDS_MANN_WHITNEY_MEAN_RANK_2, m.meanRank2, 4);
    WriteNumberRow("<tr><th class='thll' width=230>", IDS_MANN_WHITNEY_U, m.u, 2);
    // The record carries the id of the label for z, so the computation decides what the statistic
    // is called. An id of 0 or less leaves the row out.
    if (m.statisticId > 0) WriteNumberRow("<tr><th class='thll' width=230>", static_cast<uint32_t>(m.statisticId), m.z, 3);
    WriteLabelRow("<tr><th class='thll' width=230>", IDS_TWO_TAILED_P);
    // P arrives as finished text from the computation and is neither calculated nor formatted
    // here.
    WriteReportText(kResultText, WideView(m.pText));
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteKruskalWallis(const R& r, int32_t width)
{
    const SerialKruskalWallisResult& kw = r.results.kruskalWallis;
    BeginHeading(2);
    WriteUiStringHtml(IDS_TITLE_KRUSKAL_WALLIS);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_SERIAL_GROUP_LABEL);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_N);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_RANK_AVERAGE_RANK);
    WriteHtml("</th></tr>");
    // Groups count from 1 in the group statistics and in the mean ranks alike, so one index serves
    // both.
    for (int32_t g = 1; g <= r.groupCount; ++g) {
        WriteHtml("<tr><th class='thll'>");
        WriteGroupName(r, g, kResultText);
        WriteHtml("</th><td class='r'>");
        WriteUiText(r.groupStats[g].n);
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(kw.meanRank[g], 2);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    BeginReportTable(width);
    WriteNumberRow("<tr><th class='thll' width=160>", IDS_KW_STATISTIC_H, kw.h, 4);
    WriteNumberRow("<tr><th class='thll' width=160>", IDS_KW_CORRECTED_H, kw.correctedH, 4);
    WriteLabelRow("<tr><th class='thll' width=160>", IDS_TTEST_DF);
    WriteUiText(r.groupCount - 1);
    WriteHtml("</td></tr>");
    double p = kMissingReal;
    // P comes from the H corrected for ties, with one degree of freedom less than there are
    // groups: 4 groups give 3. A failed calculation is turned into the missing value before the
    // row is written.
    if (!ChiSquaredUpperTail(r.groupCount - 1, kw.correctedH, p)) p = kMissingReal;
    WritePRow(IDS_LABEL_SIGNIFICANCE_LEVEL, p, 4);
    EndReportTable();
}

// The flag empty keeps the row and its label but blanks all three numbers. A missing mean square
// blanks the last cell alone, which is how the total row is written. A second label of 0 is left
// out together with its line break.
void WriteSsRow(uint32_t label1, uint32_t label2, double ss, int32_t df, double ms, bool empty)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, label1);
    if (label2 != 0) {
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, label2);
    }
    WriteHtml("</th><td class='r'>");
    if (empty) WriteHtml("&nbsp;"); else WriteNumberNowrap(ss, 4);
    WriteHtml("</td><td class='r'>");
    if (empty) WriteHtml("&nbsp;"); else WriteUiText(df);
    WriteHtml("</td><td class='r'>");
    if (empty || Missing(ms)) WriteHtml("&nbsp;"); else WriteNumberNowrap(ms, 4);
    WriteHtml("</td></tr>");
}

// Lists for each group the numbers of the groups whose means lie further away than a limit. The
// means are sorted first, because the critical value grows with how far apart two means stand in
// that order. The caller guarantees more than one group and n greater than k, so the error degrees
// of freedom n - k are positive.
void WritePairwise(const R& r, int32_t width, int32_t k, int32_t n, double msw)
{
    const bool log = r.logTransformed != 0;
    BeginHeading(2);
    WriteUiStringHtml(IDS_SERIAL_PAIRWISE);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr> <th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_GROUPS_FACTOR);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_N);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, log ? IDS_LABEL_GEOMETRIC_MEAN : IDS_ONE_WAY_MEAN);
    WriteHtml("</th><th class='thtl'>");
    WCHAR format[kNameCapacity] = {};
    LoadUiString(IDS_SERIAL_DIFFERENT_FROM, WideSpan(format));
    WCHAR alpha[32] = {};
    FormatReal(2, kAlpha, kAutomaticDecimals, WideSpan(alpha));
    // Cuts the trailing zeros, so that the level stands in its shortest form in the heading.
    TrimTrailingZeros(WideSpan(alpha));
    WCHAR heading[kNameCapacity] = {};
    FormatWithText(WideSpan(heading), WideView(format), WideView(alpha));
    WriteReportText(kNormalText, WideView(heading));
    WriteHtml("</th></tr>");

    // Element 0 is unused, as groups and sort positions both start at 1. The array holds
    // kSerialGroupLimit groups, so k must not exceed that.
    SerialComparisonEntry entries[kSerialGroupLimit + 1] = {};
    for (int32_t g = 1; g <= k; ++g) entries[g] = {r.groupStats[g].mean, r.groupStats[g].n, g};
    // If the sort fails the group rows are left out, and the table ends after its heading.
    bool sorted = HeapSortIndexed(static_cast<uint32_t>(k), LessGroupMean, SwapGroupMeans, entries);
    if (sorted) {
        int32_t position[kSerialGroupLimit + 1] = {};
        // Turns the sorted order round, from position to group into group to position. With means
        // 5, 9 and 7 for groups 1, 2 and 3 the sorted groups are 1, 3, 2, so position[2] is 3 and
        // position[3] is 2.
        for (int32_t i = 1; i <= k; ++i) position[entries[i].group] = i;
        // Rows follow the group numbers, not the sorted means. The number in brackets is the one
        // by which other rows refer to this group.
        for (int32_t g = 1; g <= k; ++g) {
            char number[24];
            std::snprintf(number, sizeof number, "(%d)", g);
            WriteHtml("<tr><td class='l'><span style='white-space:nowrap'>");
            WriteHtml(number);
            WriteHtml("</span>&nbsp;");
            WriteGroupName(r, g, kNormalText);
            WriteHtml("</td><td class='r'>");
            WriteUiText(r.groupStats[g].n);
            WriteHtml("</td><td class='r'>");
            WriteFormattedNumberNowrap(log, r.groupStats[g].mean, 4);
            WriteHtml("</td><td class='l'>");
            const int32_t p = position[g];
            // Goes through the others by ascending mean, so the numbers in the last cell need not
            // ascend. The limit is the same in both directions: if one group lists another, it is
            // listed there too.
            for (int32_t j = 1; j <= k; ++j) {
                if (j == p) continue;
                // The third argument counts the means spanned, both ends included: neighbours in
                // the sorted order span 2, positions 1 and 3 span 3.
                const double q = StudentizedRangeQuantile(kAlpha, n - k, std::abs(j - p) + 1);
                // The standard error allows for unequal group sizes. With msw 8 and two groups of
                // 4 it is the root of 4 times 0.5, about 1.414; a quantile of 3.5 would then make
                // the limit about 4.95.
                const double limit =
                    q * std::sqrt(msw / 2.0 * (1.0 / entries[p].size + 1.0 / entries[j].size));
                if (std::fabs(entries[p].mean - entries[j].mean) > limit) {
                    std::snprintf(number, sizeof number, "(%d)", entries[j].group);
                    WriteHtml(number);
                }
            }
            WriteHtml("</td></tr>");
        }
    }
    EndReportTable();
}

void WriteAnova(const R& r, int32_t width)
{
    const int32_t k = r.groupCount;
    int32_t n = 0;
    // The total comes from the group sizes in the statistics, so it counts the measures that
    // entered the groups.
    for (int32_t g = 1; g <= k; ++g) n += r.groupStats[g].n;
    const double between = r.results.anova.betweenSs, within = r.results.anova.withinSs;
    // Each division is guarded, so one group or no error degrees of freedom gives 0 instead of a
    // division by zero. With 3 groups, 18 cases and sums of squares 40 and 60, the mean squares
    // are 40 / 2 = 20 and 60 / 15 = 4, and F is 5.
    const double msb = k > 1 ? between / (k - 1) : 0.0;
    const double msw = n > k ? within / (n - k) : 0.0;
    BeginHeading(2);
    WriteUiStringHtml(r.logTransformed ? IDS_ONE_WAY_ANOVA_LOG_HEADING : IDS_SERIAL_ANOVA_HEADING);
    EndHeading();
    BeginReportTable(width);
    WriteHtml("<tr><th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_SOURCE);
    WriteHtml("</th>");
    for (uint32_t id : {IDS_ANOVA_SUM_OF_SQUARES, IDS_LABEL_DF, IDS_ANOVA_MEAN_SQUARE}) {
        WriteHtml("    <th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    // The last argument blanks a row that has no degrees of freedom: between groups with a single
    // group, within groups when n does not exceed k. The total row is always filled in, except for
    // its mean square.
    WriteSsRow(IDS_ONE_WAY_BETWEEN_GROUPS, IDS_ONE_WAY_BETWEEN_GROUPS_NOTE, between, k - 1, msb, k == 1);
    WriteSsRow(IDS_ONE_WAY_WITHIN_GROUPS, IDS_ONE_WAY_WITHIN_GROUPS_NOTE, within, n - k, msw, n <= k);
    WriteSsRow(IDS_GROUPS_TOTAL, 0, between + within, n - 1, kMissingReal, false);
    EndReportTable();

    BeginReportTable(width);
    WriteHtml("<tr><th class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_F_RATIO);
    WriteHtml("</th><td class='r'>");
    // Stays 0 when F is not computed. With no variation within several groups the pairwise table
    // therefore still follows, and its limit is then 0.
    double p = 0.0;
    if (msw == 0.0 || k == 1) {
        WriteUiLabel(kResultText, IDS_ONE_WAY_F_NOT_COMPUTED);
        WriteHtml("</td></tr>");
    } else {
        const double f = msb / msw;
        WriteNumberNowrap(f, 3);
        WriteHtml("</td></tr>");
        // A failed calculation makes P missing, which also keeps the pairwise table from being
        // written below.
        if (!FProbability(false, k - 1, n - k, f, p)) p = kMissingReal;
        WritePRow(IDS_LABEL_SIGNIFICANCE_LEVEL, p, 3);
    }
    EndReportTable();
    // The test for a missing P comes before the comparison, as the marker is itself a number. The
    // conditions on k and n are those WritePairwise relies on for its degrees of freedom.
    if (!Missing(p) && p < kComparisonLimit && k > 1 && n > k) WritePairwise(r, width, k, n, msw);
}

void WriteCaseTable(const R& r, int32_t width)
{
    // The minimum, maximum, first and last value have columns of their own in the table, so a
    // further column is added just for the other measures.
    const bool extra = r.measure != kSerialMinimum && r.measure != kSerialMaximum && r.measure != kSerialFirstValue &&
                       r.measure != kSerialLastValue;
    // The heading and the table below are given the same name, and the two have to stay equal.
    WriteCollapsibleHeading(IDS_SERIAL_CASE_LIST, WideView(u"table1"), false);
    BeginBorderedTable(width, WideView(u"table1"), false);
    WriteHtml("<tr>");
    if (!r.noGroupVariable) {
        WriteHtml("<th class='thtl'>");
        WriteUiLabel(kNormalText, IDS_SERIAL_CASE_GROUP);
        WriteHtml("</th>");
    }
    WriteHtml("<th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_SERIAL_CASE_ID);
    WriteHtml("</th>");
    // Relies on the ids from IDS_SERIAL_CASE_SPAN to IDS_SERIAL_CASE_MAXIMUM being consecutive and
    // in the order of the cells array below: span, first, last, minimum, maximum. A new column
    // needs a change in both places.
    for (uint32_t id = IDS_SERIAL_CASE_SPAN; id <= IDS_SERIAL_CASE_MAXIMUM; ++id) {
        WriteHtml("<th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    if (extra) {
        WCHAR title[kNameCapacity] = {};
        GetSummaryMeasureTitle(r, r.measure, r.baseline, WideSpan(title));
        WriteHtml("<th class='thtr'>");
        WriteReportText(kNormalText, WideView(title));
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (const SerialCase* c = r.firstCase; c; c = c->next) {
        WriteHtml("<tr>");
        if (!r.noGroupVariable) {
            WriteHtml("<th class='thll'>");
            WriteGroupName(r, c->group, kResultText);
            WriteHtml("</th>");
        }
        WriteHtml("<th class='thll'>");
        WriteReportText(kNormalText, WideView(c->idText));
        // The span is the time from the first to the last measurement: times 2 to 10 give 8.
        const double cells[] = {c->lastTime - c->firstTime, c->firstValue, c->lastValue, c->minimumValue,
                                c->maximumValue};
        for (size_t i = 0; i < sizeof cells / sizeof cells[0]; ++i) {
            // The first number closes the heading cell with the case's identification; the later
            // ones close the number cell before them.
            WriteHtml(i == 0 ? "</th><td class='r'>" : "</td><td class='r'>");
            WriteNumberNowrap(cells[i], kAutomaticDecimals);
        }
        if (extra) {
            WriteHtml("</td><td class='r'>");
            // A case whose measure could not be had keeps its row, with a blank last cell.
            if (Missing(c->measure)) WriteHtml("&nbsp;"); else WriteNumberNowrap(c->measure, 4);
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

} // namespace

// Compares by mean alone, for the heap sort in WritePairwise. The indices are used as they come,
// so they have to match entries that start at element 1.
bool LessGroupMean(void* entries, uint32_t i, uint32_t j)
{
    const auto* e = static_cast<const SerialComparisonEntry*>(entries);
    return e[i].mean < e[j].mean;
}

void SwapGroupMeans(void* entries, uint32_t i, uint32_t j)
{
    auto* e = static_cast<SerialComparisonEntry*>(entries);
    // Swaps whole entries, so that the size and the group number stay with their mean; the
    // position table is built from those numbers afterwards.
    std::swap(e[i], e[j]);
}

void WriteSerialMeasurementsReport(R& r)
{
    SetCursorKind(2);
    const int32_t width = ReportValueForLanguage(600, WideView(u"ja:680"));
    // The record remembers a width 10 more than that of the tables, 610 for tables of 600. This is
    // the one change the report makes to the record.
    r.reportWidth = width + 10;
    WriteVariables(r, width);
    WriteMeasure(r, width);
    WriteShortCases(r, width);
    WriteNormality(r, width);
    WriteGroupStatistics(r, width);
    // One test at most is reported, the one the computation noted in testKind. With another value
    // the report goes from the group statistics straight to the table of cases.
    switch (r.testKind) {
    case kSerialTTest: WriteTTest(r, width); break;
    case kSerialAnova: WriteAnova(r, width); break;
    case kSerialMannWhitney: WriteMannWhitney(r, width); break;
    case kSerialKruskalWallis: WriteKruskalWallis(r, width); break;
    default: break;
    }
    WriteCaseTable(r, width);
    BeginReportFooter(width);
    EndReportFooter(-1);
}
