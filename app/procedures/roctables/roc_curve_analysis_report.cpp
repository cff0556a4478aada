/*
 * Turns the record of a computed ROC analysis into report HTML, block after block in reading
 * order. WriteRocCurveAnalysisReport places the record in g_page, calls the block writers, and
 * puts the previous pointer back at the end. The blocks take the record as an argument, but
 * helpers such as WriteRocCriterion and BootstrapFootnote read it from g_page, so they need a page
 * in progress. Table rows are often opened by one helper and closed by its caller. The criterion
 * table, when listed, sets a new reportWidth, which the footer then uses.
 */
#include "app/procedures/roctables/roc_curve_analysis_report.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/fisher_exact.h"
#include "app/probability/incomplete_gamma.h"
#include "app/procedures/roctables/roc_shared.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RocAnalysisParameters;

// The record of the page being written, for the row writers.
const P* g_page = nullptr;

constexpr double kSignificance = 0.05;
// Two-sided 95% point of the normal distribution, used for the likelihood ratio intervals on the
// logarithmic scale.
constexpr double kZ95 = 1.96;
constexpr int32_t kFirstWidth = 150;

// The caller passes the complete opening tag, and with it the alignment class; the closing tag is
// written here.
void Cell(const char* open, double x, int32_t digits)
{
    WriteHtml(open);
    WriteNumberNowrap(x, digits);
    WriteHtml("</td>");
}

void HeadingOf(uint32_t id)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, id);
    EndHeading();
}

void SmallFootnote(const char* mark, uint32_t id)
{
    WriteHtml("<p class='small' style='margin-left: 8px;'><sup>");
    WriteHtml(mark);
    WriteHtml("</sup> ");
    WriteUiLabel(kNormalText, id);
    WriteHtml("</p>");
}

// The replication count and the seed come from g_page, so the note describes the record of the
// current page and must not be written outside one.
void BootstrapFootnote(WCHAR mark)
{
    WriteFootnoteParagraph(mark, true, g_page->bootstrapReplications, g_page->bootstrapSeed);
}

// A label cell opening a row: "<tr><th class='thll'...>" label and mark.
void LabelCell(uint32_t id, const char* mark, bool wide = false)
{
    // The value cell is left open on purpose: the caller writes the value and then "</td></tr>".
    // The wide form fixes the label column at 200 for the table's first row.
    WriteHtml(wide ? "<tr><th class='thll' width=200>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, id);
    if (mark != nullptr) WriteHtml(mark);
    WriteHtml("</th><td class='r'>");
}

// The bootstrap interval of a criterion: "-" without a lower limit.
void WriteCriterionInterval(double lower, double upper, double estimate)
{
    // Both limits are copies, so reordering them here and aligning the lower one below changes
    // what is printed and leaves the record alone. The test for a missing interval looks at lower
    // alone, after the ordering.
    OrderReals(lower, upper);
    if (lower == kBelowAllCriterion || lower == kMissingReal) {
        WriteReportText(kResultText, WideView(u"-"));
        return;
    }
    // Without this step the estimate and a lower limit at the lowest value could print as two
    // different criteria. The upper limit is printed as it stands.
    AlignRocLimitWithLowestCriterion(estimate, lower);
    WriteRocCriterion(lower);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    WriteRocCriterion(upper);
}

void WriteCriterionIntervalRow(const char* mark, double lower, double upper, double estimate)
{
    LabelCell(IDS_SUMMARY_CI_95, mark);
    WriteCriterionInterval(lower, upper, estimate);
    WriteHtml("</td></tr>");
}

bool Valid(double x) { return !IsInvalidReal(x) && x != kMissingReal; }

// The marks a, b and c in the rows must stay in step with the footnotes after the table. The
// standard error, z and bootstrap parts each cope with a value that is absent; the area and its P
// value are written in every case.
void WriteAreaBlock(const P& p)
{
    HeadingOf(IDS_ROC_AREA);
    BeginReportTable(p.reportWidth);
    LabelCell(IDS_ROC_AREA, nullptr, true);
    WriteNumberNowrap(p.area, 3);
    WriteHtml("</td></tr>");
    LabelCell(IDS_ROC_STANDARD_ERROR, " <sup>a</sup>");
    if (p.areaStandardError == kMissingReal)
        WriteHtml("-");
    else
        WriteNumberNowrap(p.areaStandardError, 3);
    WriteHtml("</td></tr>");
    double lower = 0.0;
    double upper = 0.0;
    // The interval method gets the total number of cases, both groups together, and fills the two
    // limits.
    RocAreaInterval(p.areaCiMethod, p.area, p.areaStandardError, p.positiveCount + p.negativeCount, lower, upper);
    LabelCell(IDS_SUMMARY_CI_95, " <sup>b</sup>");
    WriteConfidenceInterval(false, lower, upper, 3);
    WriteHtml("</td></tr>");
    // A limit of exactly 0 counts as "no bootstrap was done", just like an invalid or missing one.
    // The same flag decides on footnote c, so the mark and its note appear together or not at all.
    const bool bootstrapRow = Valid(p.bootAreaLower) && Valid(p.bootAreaUpper) && p.bootAreaLower != 0.0 &&
                              p.bootAreaUpper != 0.0;
    if (bootstrapRow) {
        WriteHtml("<tr><th class='thll'>");
        WriteReportText(kNormalText, WideView(u"95% Bootstrap CI"));
        WriteHtml(" <sup>c</sup></th><td class='r'>");
        WriteConfidenceInterval(false, p.bootAreaLower, p.bootAreaUpper, 3);
        WriteHtml("</td></tr>");
    }
    // The statistic measures the distance from 0.5, the area of a curve without discrimination, in
    // standard errors: area 0.8 with standard error 0.05 gives 0.3 / 0.05 = 6.000. A standard
    // error of zero would divide by zero and a missing one has no meaning, so the row is left out
    // for both.
    if (p.areaStandardError != 0.0 && p.areaStandardError != kMissingReal) {
        LabelCell(IDS_FREQ_Z_STATISTIC, nullptr);
        WriteNumberNowrap((p.area - 0.5) / p.areaStandardError, 3);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_ROC_AREA_P);
    WriteHtml("</th>");
    WriteNumberCell(kSignificance, false, false, p.areaPValue, 4, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
    // Method 0 selects the first text of each pair; every other value selects the second.
    SmallFootnote("a", p.areaMethod == 0 ? IDS_ROC_FOOTNOTE_HANLEY : IDS_ROC_FOOTNOTE_DELONG);
    SmallFootnote("b", p.areaCiMethod == 0 ? IDS_ROC_FOOTNOTE_BINOMIAL : IDS_ROC_FOOTNOTE_NORMAL);
    if (bootstrapRow) BootstrapFootnote(u'c');
}

// One flag, bootstrapYouden, switches the interval of the index, the interval of its criterion and
// the footnote that explains both, so all three must keep testing it.
void WriteYoudenBlock(const P& p)
{
    HeadingOf(IDS_ROC_YOUDEN_HEADING);
    BeginReportTable(p.reportWidth);
    WriteRocValueRow(IDS_ROC_YOUDEN_INDEX, p.youdenIndex, 4);
    if (p.bootstrapYouden) {
        // The limits are clamped to the range 0 to 1 in local copies, so the record keeps the
        // bootstrap results as computed.
        double lower = p.bootYoudenLower;
        double upper = p.bootYoudenUpper;
        ClampReal(lower, 0.0, 1.0);
        ClampReal(upper, 0.0, 1.0);
        LabelCell(IDS_SUMMARY_CI_95, " <sup>a</sup>");
        WriteConfidenceInterval(false, lower, upper, 4);
        WriteHtml("</td></tr>");
    }
    LabelCell(IDS_ROC_ASSOCIATED_CRITERION, nullptr);
    WriteRocCriterion(p.youdenCriterion);
    WriteHtml("</td></tr>");
    if (p.bootstrapYouden)
        WriteCriterionIntervalRow(" <sup>a</sup>", p.bootCriterionLower, p.bootCriterionUpper, p.youdenCriterion);
    WriteRocValueRow(IDS_ROC_SENSITIVITY, p.youdenSensitivity, 2);
    WriteRocValueRow(IDS_ROC_SPECIFICITY, p.youdenSpecificity, 2);
    EndReportTable();
    if (p.bootstrapYouden) BootstrapFootnote(u'a');
}

// Mark a belongs to the note on prevalence and costs, so the bootstrap interval takes mark b here,
// unlike in the Youden block. The interval depends on bootstrapYouden too; the cost criterion has
// no flag of its own for it.
void WriteCostBlock(const P& p)
{
    HeadingOf(IDS_ROC_COST_CRITERION);
    BeginReportTable(p.reportWidth);
    LabelCell(IDS_ROC_COST_CRITERION, " <sup>a</sup>");
    WriteRocCriterion(p.costCriterion);
    WriteHtml("</td></tr>");
    if (p.bootstrapYouden)
        WriteCriterionIntervalRow(" <sup>b</sup>", p.bootCostCriterionLower, p.bootCostCriterionUpper,
                                  p.costCriterion);
    WriteRocValueRow(IDS_ROC_SENSITIVITY, p.costSensitivity, 2);
    WriteRocValueRow(IDS_ROC_SPECIFICITY, p.costSpecificity, 2);
    EndReportTable();
    // Footnote a is one paragraph of three lines: the prevalence as a percentage, the two costs of
    // false results, and the two costs of true results.
    WriteHtml("<p class='small' style='margin-left: 8px; width=400px'><sup>a</sup> ");
    WriteUiStringWithNumber(IDS_ROC_COST_PREVALENCE, 100.0 * p.prevalence, p.prevalenceDecimals);
    WriteHtml("<br>&nbsp;&nbsp; ");
    WriteUiStringWithTwoNumbers(IDS_ROC_COST_FALSE, p.costFalsePositive, p.costFalseNegative, kAutomaticDecimals);
    WriteHtml("<br>&nbsp;&nbsp; ");
    WriteUiStringWithTwoNumbers(IDS_ROC_COST_TRUE, p.costTruePositive, p.costTrueNegative, kAutomaticDecimals);
    WriteHtml("</p>");
    if (p.bootstrapYouden) BootstrapFootnote(u'b');
}

// The four columns match the cells of WriteRocFixedLevelRow: the fixed measure, the measure found
// at that level, its interval and the criterion. Mark a on the interval heading refers to the
// bootstrap footnote at the end of WriteSummaryBlock.
void SummaryHeader(uint32_t first, uint32_t second)
{
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, first);
    WriteHtml("</th><th class='thtc'>");
    WriteUiLabel(kNormalText, second);
    WriteHtml("</th><th class='thtc'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml(" <sup>a</sup></th><th class='thtc'>");
    WriteUiLabel(kNormalText, IDS_ROC_CRITERION);
    WriteHtml("</th></tr>");
}

void SpanningRow(uint32_t id)
{
    WriteHtml("<tr><td class=bordered colspan=4>");
    WriteUiLabel(kNormalText, id);
    WriteHtml("</td></tr>");
}

void WriteSummaryBlock(const P& p)
{
    HeadingOf(IDS_ROC_SUMMARY_HEADING);
    BeginReportTable(p.reportWidth);
    SpanningRow(IDS_ROC_FIXED_SENSITIVITY);
    SummaryHeader(IDS_ROC_SENSITIVITY, IDS_ROC_SPECIFICITY);
    // The rows lie in one array in two halves: 0 to 4 hold the fixed sensitivities, and those from
    // 5 on the fixed specificities. The limits use the same index as the row.
    for (int32_t r = 0; r < 5; ++r) {
        const CriterionTableRow& row = p.fixedLevelRows[r];
        WriteRocFixedLevelRow(row.Sensitivity, row.Specificity, p.fixedLevelLower[r], p.fixedLevelUpper[r],
                              row.Criterion);
    }
    SpanningRow(IDS_ROC_FIXED_SPECIFICITY);
    SummaryHeader(IDS_ROC_SPECIFICITY, IDS_ROC_SENSITIVITY);
    // The two measures change places against the first loop, because the fixed one must come
    // first.
    for (int32_t r = 5; r < kCriterionTableRows; ++r) {
        const CriterionTableRow& row = p.fixedLevelRows[r];
        WriteRocFixedLevelRow(row.Specificity, row.Sensitivity, p.fixedLevelLower[r], p.fixedLevelUpper[r],
                              row.Criterion);
    }
    EndReportTable();
    BootstrapFootnote(u'a');
}

void HeaderCell(bool first, uint32_t id)
{
    WriteHtml(first ? "<th class='thtl'>" : "<th class='thtr'>");
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th>");
}

// The headings follow the cell order of WriteRocCriterionRow, so a column added or moved in one
// must be added or moved in the other, or the values end up under the wrong heading.
void WriteCriterionTable(P& p)
{
    WriteCollapsibleHeading(IDS_ROC_CRITERION_VALUES, WideView(u"table1"), true);
    // The width grows with the columns chosen: with known prevalence and all three kinds of
    // interval it is 600 + 120 + 120 + 150 = 990; without prevalence and with sensitivity
    // intervals alone, 470 + 120 = 590.
    p.reportWidth = p.prevalenceKnown ? 600 : 470;
    if (p.listSensSpecCi) p.reportWidth += 120;
    if (p.listLikelihoodRatioCi) p.reportWidth += 120;
    if (p.prevalenceKnown && p.listPredictiveValueCi) p.reportWidth += 150;
    BeginBorderedTable(p.reportWidth, WideView(u"table1"), true);
    WriteHtml("<tr>");
    HeaderCell(true, IDS_ROC_CRITERION);
    if (p.listSensSpec) {
        HeaderCell(false, IDS_ROC_SENSITIVITY);
        if (p.listSensSpecCi) HeaderCell(false, IDS_LABEL_CI);
        HeaderCell(false, IDS_ROC_SPECIFICITY);
        if (p.listSensSpecCi) HeaderCell(false, IDS_LABEL_CI);
    }
    if (p.listLikelihoodRatios) {
        HeaderCell(false, IDS_LABEL_POSITIVE_LR);
        if (p.listLikelihoodRatioCi) HeaderCell(false, IDS_LABEL_CI);
        HeaderCell(false, IDS_LABEL_NEGATIVE_LR);
        if (p.listLikelihoodRatioCi) HeaderCell(false, IDS_LABEL_CI);
    }
    if (p.listPredictiveValues && p.prevalenceKnown) {
        HeaderCell(false, IDS_LABEL_POSITIVE_PV);
        if (p.listPredictiveValueCi) HeaderCell(false, IDS_LABEL_CI);
        HeaderCell(false, IDS_LABEL_NEGATIVE_PV);
        if (p.listPredictiveValueCi) HeaderCell(false, IDS_LABEL_CI);
    }
    if (p.optimalCostCriterion) HeaderCell(false, IDS_ROC_EXPECTED_COST);
    WriteHtml("</tr>");
    // The points count from 1 to m. The first and the last are exempt from the thinning below,
    // which also keeps the look at both neighbours within that range.
    const int32_t m = p.pointCount;
    for (int32_t i = 1; i <= m; ++i) {
        // A stop only keeps the window answering: the table is written whole.
        PollThrottleStep();
        if (!p.listAllCriterionValues && i > 1 && i < m) {
            // Of a horizontal or vertical run of the curve only its ends.
            const WorkPair& here = WorkPairs[i];
            const bool sameA = here.FirstCount == WorkPairs[i - 1].FirstCount &&
                               here.FirstCount == WorkPairs[i + 1].FirstCount;
            const bool sameB = here.SecondCount == WorkPairs[i - 1].SecondCount &&
                               here.SecondCount == WorkPairs[i + 1].SecondCount;
            // The reference still names the point where the run was noticed while i moves on to
            // the run's last point. With FirstCount 3, 5, 5, 5, 5, 6 and SecondCount changing
            // throughout, point 2 is written because its left neighbour differs, point 3 jumps to
            // 5, and the table shows points 1, 2, 5 and 6.
            if (sameA) {
                while (i < m && WorkPairs[i + 1].FirstCount == here.FirstCount) ++i;
            } else if (sameB) {
                while (i < m && WorkPairs[i + 1].SecondCount == here.SecondCount) ++i;
            }
        }
        // Read after the possible jump, so this is the end of the run. The counts become fractions
        // of their own group: 45 of 50 positive cases give a sensitivity of 0.9.
        const WorkPair point = GetWorkPair(i);
        WriteRocCriterionRow(point.Value, static_cast<double>(point.FirstCount) / p.positiveCount,
                             static_cast<double>(point.SecondCount) / p.negativeCount);
    }
    EndReportTable();
}

// An interval cell of percentages with 1 decimal, "&nbsp;" without limits.
void PercentIntervalCell(bool present, double lower, double upper)
{
    WriteHtml("<td class='r nobreak'>");
    if (present && lower != kMissingReal && upper != kMissingReal) {
        WriteNumberNowrap(lower, 1);
        WriteHtml("&nbsp;-&nbsp;");
        WriteNumberNowrap(upper, 1);
    } else {
        WriteHtml("&nbsp;");
    }
    WriteHtml("</td>");
}

// The interval routine takes the confidence level in percent but the proportion, and returns the
// limits, as fractions; the scaling to percent happens here.
void ExactPercentCell(double fraction, int32_t n)
{
    double lower = 0.0;
    double upper = 0.0;
    BinomialExactConfidenceInterval(95.0, static_cast<double>(n), fraction, lower, upper);
    PercentIntervalCell(true, 100.0 * lower, 100.0 * upper);
}

void PredictiveCells(double value, double lower, double upper, bool withInterval)
{
    WriteHtml("<td class='r'>");
    if (value == kMissingReal)
        WriteHtml("&nbsp;");
    else
        WriteNumberNowrap(100.0 * value, 1);
    WriteHtml("</td>");
    // The limits are compared with kMissingReal before they are multiplied by 100. Afterwards a
    // missing limit would no longer equal that mark, and the test inside PercentIntervalCell would
    // let it through as a number.
    if (withInterval)
        PercentIntervalCell(lower != kMissingReal && upper != kMissingReal, 100.0 * lower, 100.0 * upper);
}

// A ratio that does not exist still takes its cell, and a second one when intervals are listed, so
// that later columns stay under their headings.
void LikelihoodCells(bool exists, double ratio, bool withInterval, bool intervalExists, double s)
{
    if (!exists) {
        WriteHtml("<td class='r'>&nbsp;</td>");
        if (withInterval) WriteHtml("<td class='r'>&nbsp;</td>");
        return;
    }
    Cell("<td class='r'>", ratio, 2);
    if (!withInterval) return;
    WriteHtml("<td class='r nobreak'>");
    // The limits are exp(ln(ratio) - 1.96 s) and exp(ln(ratio) + 1.96 s), so they are not
    // symmetric about the ratio. Ratio 4.5 with s = 0.287 prints as 2.6 - 7.9. A ratio of 0 has no
    // logarithm and gets a blank interval.
    if (intervalExists && ratio > 0.0) {
        WriteNumberNowrap(std::exp(std::log(ratio) - kZ95 * s), 1);
        WriteHtml("&nbsp;-&nbsp;");
        WriteNumberNowrap(std::exp(std::log(ratio) + kZ95 * s), 1);
    } else {
        WriteHtml("&nbsp;");
    }
    WriteHtml("</td>");
}

} // namespace

// Takes everything from its arguments and does not touch g_page, unlike the other row writers
// declared in the header.
void WriteRocValueRow(uint32_t labelId, double value, int32_t digits)
{
    WriteHtml("<tr><th class='thll' width=200>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    if (value == kMissingReal)
        WriteHtml("-");
    else
        WriteNumberNowrap(value, digits);
    WriteHtml("</td></tr>");
}

// Dereferences g_page without a test, so a page must be in progress. How the criterion prints
// depends on that record's lowest value and direction sign.
void WriteRocCriterion(double criterion)
{
    WriteRocCriterionText(criterion, g_page->lowestValue, WideView(g_page->directionText));
}

void AlignRocLimitWithLowestCriterion(double estimate, double& limit)
{
    // The comparison is exact: a limit even slightly above the lowest value stays as it is, and so
    // does every limit under another rule or beside an ordinary estimate.
    if (estimate == kBelowAllCriterion && limit == g_page->lowestValue &&
        WideView(g_page->directionText).view() == u">")
        limit = kBelowAllCriterion;
}

// Missing fractions and limits are caught before the scaling to percent; a blank cell then keeps
// the row at four columns.
void WriteRocFixedLevelRow(double level, double fraction, double lower, double upper, double criterion)
{
    WriteHtml("<tr><td class='thll'>");
    WriteNumberNowrap(100.0 * level, 2);
    WriteHtml("</td><td class='c'>");
    if (fraction == kMissingReal)
        WriteHtml("&nbsp;");
    else
        WriteNumberNowrap(100.0 * fraction, 2);
    WriteHtml("</td><td class='c'>");
    if (lower == kMissingReal || upper == kMissingReal)
        WriteHtml("&nbsp;");
    else
        WriteConfidenceInterval(false, 100.0 * lower, 100.0 * upper, 2);
    WriteHtml("</td><td class='c'>");
    WriteRocCriterion(criterion);
    WriteHtml("</td></tr>");
}

void WriteRocCriterionRow(double criterion, double sensitivity, double specificity)
{
    const P& p = *g_page;
    WriteHtml("<tr><td class='l'>");
    WriteRocCriterion(criterion);
    WriteHtml("</td>");
    if (p.listSensSpec) {
        Cell("<td class='r'>", 100.0 * sensitivity, 2);
        if (p.listSensSpecCi) ExactPercentCell(sensitivity, p.positiveCount);
        Cell("<td class='r'>", 100.0 * specificity, 2);
        if (p.listSensSpecCi) ExactPercentCell(specificity, p.negativeCount);
    }
    // The counts, rounded back to whole cases.
    const double tp = std::round(p.positiveCount * sensitivity);
    const double fn = p.positiveCount - tp;
    const double tn = std::round(p.negativeCount * specificity);
    const double fp = p.negativeCount - tn;
    if (p.listLikelihoodRatios) {
        // At specificity 1 the divisor 1 - specificity is zero, so the positive ratio does not
        // exist; at specificity 0 the same holds for the negative ratio further down.
        const bool positiveExists = specificity < 1.0;
        const double positive = positiveExists ? sensitivity / (1.0 - specificity) : 0.0;
        const bool positiveInterval = tp > 0.0 && fp > 0.0;
        // Standard error of the logarithm of the ratio; it needs tp and fp above zero because of
        // the reciprocals. With 50 cases in each group, sensitivity 0.9 and specificity 0.8: tp =
        // 45, fp = 10, and the root of 1/45 - 1/50 + 1/10 - 1/50 is 0.287.
        const double sPositive =
            positiveInterval ? std::sqrt(1.0 / tp - 1.0 / (tp + fn) + 1.0 / fp - 1.0 / (fp + tn)) : 0.0;
        LikelihoodCells(positiveExists, positive, p.listLikelihoodRatioCi, positiveInterval, sPositive);
        const bool negativeExists = specificity > 0.0;
        const double negative = negativeExists ? (1.0 - sensitivity) / specificity : 0.0;
        const bool negativeInterval = tn > 0.0 && fn > 0.0;
        const double sNegative =
            negativeInterval ? std::sqrt(1.0 / fn - 1.0 / (tp + fn) + 1.0 / tn - 1.0 / (fp + tn)) : 0.0;
        LikelihoodCells(negativeExists, negative, p.listLikelihoodRatioCi, negativeInterval, sNegative);
    }
    if (p.listPredictiveValues && p.prevalenceKnown) {
        double value = 0.0, lower = 0.0, upper = 0.0;
        ComputePositivePredictiveValue(p.prevalence, sensitivity, specificity, p.positiveCount, p.negativeCount,
                                       value, lower, upper);
        PredictiveCells(value, lower, upper, p.listPredictiveValueCi);
        ComputeNegativePredictiveValue(p.prevalence, sensitivity, specificity, p.positiveCount, p.negativeCount,
                                       value, lower, upper);
        PredictiveCells(value, lower, upper, p.listPredictiveValueCi);
    }
    if (p.prevalenceKnown && p.optimalCostCriterion) {
        const double prevalence = p.prevalence;
        // Each cost is weighted by the probability of its outcome, and the four weights add up to
        // 1. With prevalence 0.1, sensitivity 0.9, specificity 0.8, cost 1 for a false positive,
        // 10 for a false negative and 0 for true results, this is 0.18 + 0.10 = 0.280.
        const double cost = p.costTruePositive * prevalence * sensitivity +
                            p.costFalsePositive * (1.0 - prevalence) * (1.0 - specificity) +
                            p.costTrueNegative * (1.0 - prevalence) * specificity +
                            p.costFalseNegative * prevalence * (1.0 - sensitivity);
        Cell("<td class='r'>", cost, 3);
    }
    WriteHtml("</tr>");
}

void WriteRocCurveAnalysisReport(P& p)
{
    // The previous pointer is kept and restored at the end, so a page written while another is in
    // progress leaves the outer one its record.
    const P* outer = g_page;
    g_page = &p;
    BeginLongOperation(-1, false);
    // This width serves every table up to the criterion table, which replaces it.
    p.reportWidth = 450;
    BeginReportTable(p.reportWidth);
    WriteVariableRows(kFirstWidth, IDS_LABEL_VARIABLE, WideView(p.variableName), false,
                      IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classificationName), false, IDS_LABEL_FILTER,
                      WideView(p.filterText));
    EndReportTable();
    WriteFootnotedResultRows(p.reportWidth, p.positiveCount + p.negativeCount, p.positiveCount, p.negativeCount,
                             IDS_ROC_POSITIVE_GROUP, IDS_ROC_NEGATIVE_GROUP, 0, WideView(p.classificationName),
                             p.classificationCoding, false);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thll' width=200>");
    WriteUiLabel(kNormalText, IDS_PV_PLOT_PREVALENCE_AXIS);
    WriteHtml("</th><td class='r'>");
    if (p.prevalenceKnown)
        WriteNumberNowrap(100.0 * p.prevalence, p.prevalenceDecimals);
    else
        WriteUiLabel(kResultText, IDS_ROC_PREVALENCE_UNKNOWN);
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteAreaBlock(p);
    WriteYoudenBlock(p);
    if (p.optimalCostCriterion) WriteCostBlock(p);
    if (p.showSummaryTable) WriteSummaryBlock(p);
    if (p.criterionList) WriteCriterionTable(p);
    // Must follow the criterion table, because the footer takes the width that table leaves in the
    // record.
    BeginReportFooter(p.reportWidth);
    EndReportFooter(-1);
    g_page = outer;
}
