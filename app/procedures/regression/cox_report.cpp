/*
 * Writes the report of a computed Cox record as HTML, and holds the texts for a failed fit and the
 * guarded exponential for hazard ratios. The report ends in one of three ways: too few cases, no
 * model, or the full set of tables with the baseline last. Most writers only read the record, but
 * the one for a missing model also marks the fit as failed, which the run reads when it decides on
 * the graph. Tables are opened and closed in pairs, except that the design column list leaves its
 * table open for its caller to extend or end.
 */
#include "app/procedures/regression/cox_report.h"

#include <cmath>
#include <limits>

#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = CoxParameters;

constexpr int32_t kWidth = 580;
constexpr int32_t kSummaryWidth = 360;
constexpr int32_t kDigits = 4;
constexpr double kSignificance = 0.05;
// e^700 is about 1.01e304, still below the largest double of about 1.8e308; from about e^709.8 on
// the result would overflow.
constexpr double kLargestExponent = 700.0;
// The two-sided 95% point of the standard normal distribution, for the interval b - 1.96 se to b +
// 1.96 se.
constexpr double kZ95 = 1.96;

// Takes a design column index, not a position in the model, and checks neither the index nor the
// label array; callers must do so.
WideView LabelOf(const P& p, int32_t column) { return WideView(p.columnLabels[column]); }

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteVariables(const P& p)
{
    BeginReportTable(kWidth);
    WriteVariableRows(130, IDS_LABEL_SURVIVAL_TIME, WideView(p.timeName), false, IDS_LABEL_ENDPOINT,
                      WideView(p.endpointName), false, p.filterText[0] ? IDS_LABEL_FILTER : 0,
                      WideView(p.filterText));
    EndReportTable();
}

// The labels of every design column in one cell.
void WriteDesignColumns(const P& p)
{
    BeginReportTable(kWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_COX_DESIGN_COLUMNS);
    WriteHtml("</th><td class='l'>");
    // With no label array the loop does not run and the cell stays empty.
    for (int32_t j = 0; j < p.columnCount && p.columnLabels != nullptr; ++j) {
        WriteReportText(kResultText, LabelOf(p, j));
        WriteHtml("<br>");
    }
    WriteHtml("</td></tr>");
}

void WriteFooter(const P& p, bool link)
{
    BeginReportFooter(kWidth);
    // The link needs both a finished model, which the caller tells by the flag, and a file path in
    // the record.
    if (link && p.linkFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_COX_SAVE_LINEAR_PREDICTOR);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
    AddReportLineCount(2);
}

// Adds the sample size row to the table that WriteDesignColumns left open, then closes it, so
// columns and cases can be compared in one table.
void WriteTooFewCases(const P& p)
{
    WriteDesignColumns(p);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WriteUiText(p.caseCount);
    WriteHtml("<br>");
    WriteUiLabel(kWarningText, IDS_COVARIATE_TOO_FEW_CASES);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteMethod(const P& p)
{
    // A method outside 0 to 3, as a damaged block might hold, is shown as method 0.
    const int32_t method = p.selectionMethod >= 0 && p.selectionMethod <= 3 ? p.selectionMethod : 0;
    BeginReportTable(kWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_MULTIPLE_REGRESSION_METHOD);
    WriteHtml("</th><td class='l'>");
    // The method names are found by adding to the first id, so the four string ids must stay
    // consecutive and in the order of the method numbers.
    WriteUiLabel(kResultText, IDS_MULTI_METHOD_ENTER + static_cast<uint32_t>(method));
    WriteHtml("</td></tr>");
    // Method 0 enters all covariates without selection, so there are no thresholds to show.
    if (method != 0) {
        const struct {
            uint32_t label;
            double value;
        } rows[2] = {{IDS_MULTIPLE_REGRESSION_P_ENTER, p.pEnter}, {IDS_MULTIPLE_REGRESSION_P_REMOVE, p.pRemove}};
        for (const auto& row : rows) {
            WriteHtml("<tr><th scope='row' class='thll'>");
            WriteUiLabel(kNormalText, row.label);
            WriteHtml("</th><td class='l'>");
            WriteNumberNowrap(row.value, -1);
            WriteHtml("</td></tr>");
        }
    }
    EndReportTable();
}

void WriteCaseSummary(const P& p)
{
    WriteHeading(IDS_SURVIVAL_CASE_SUMMARY);
    BeginReportTable(kSummaryWidth);
    const struct {
        uint32_t label;
        const char* mark;
        int32_t count;
    } rows[3] = {{IDS_SURVIVAL_EVENTS, " <sup>a</sup>", p.eventCount},
                 {IDS_SURVIVAL_CENSORED, " <sup>b</sup>", p.caseCount - p.eventCount},
                 {IDS_COX_TOTAL_CASES, nullptr, p.caseCount}};
    for (int32_t r = 0; r < 3; ++r) {
        const char* align = r < 2 ? " style='vertical-align:bottom'" : "";
        WriteHtml("<tr><th scope='row' class='thll'");
        if (r == 0) WriteHtml(" width=180");
        WriteHtml(align);
        WriteHtml(">");
        // The marked labels go out as plain HTML text so that the superscript can follow them
        // directly; the footnotes after the table belong to these marks.
        if (rows[r].mark != nullptr) {
            WriteUiStringHtml(rows[r].label);
            WriteHtml(rows[r].mark);
        } else {
            WriteUiLabel(kNormalText, rows[r].label);
        }
        WriteHtml("</th><td class='r'");
        WriteHtml(align);
        WriteHtml(">");
        WriteUiText(rows[r].count);
        WriteHtml("</td><td class='r'");
        WriteHtml(align);
        WriteHtml(">");
        // The factor 100.0 makes the division a real one, and no cases gives a missing value
        // instead of a division by zero.
        WriteOptionalNumberNowrap(p.caseCount > 0 ? 100.0 * rows[r].count / p.caseCount : kMissingReal, 2, false);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    WriteFootnotes(WideView(p.endpointName), p.endpointCoding);
}

void WriteNoModel(P& p)
{
    // A selection that kept no covariate is no failure of the fit itself, but it leaves nothing to
    // plot; setting the flag makes the run drop the graph item.
    p.fitFailed = 1;
    WriteDesignColumns(p);
    EndReportTable();
    BeginReportTable(kWidth);
    WriteHtml("<tr><td class='l'>");
    // Tells the two cases apart: no covariate kept although the fitting went well, or a fit that
    // broke down, for which the reason is added if there is one.
    if (p.modelColumnCount == 0 && p.fitFailure == CoxFitFailure::kNone) {
        WriteUiLabel(kWarningText, IDS_MULTIPLE_REGRESSION_NO_VARIABLE);
    } else {
        WriteUiLabel(kWarningText, IDS_REGRESSION_NO_FIT);
        WCHAR reason[1024] = {};
        CoxFailureText(p, WideSpan(reason));
        if (reason[0] != 0) {
            WriteHtml("<br>");
            WriteReportText(kWarningText, WideView(reason));
        }
    }
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteFitRow(uint32_t label, double value)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, label);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(value, 3);
    WriteHtml("</td></tr>");
}

void WriteOverallFit(const P& p)
{
    const CoxFit& f = p.currentFit;
    WriteHeading(IDS_REGRESSION_OVERALL_FIT);
    BeginReportTable(-1);
    WriteFitRow(IDS_REGRESSION_NULL_MINUS_2LL, f.nullMinus2LogLikelihood);
    WriteFitRow(IDS_REGRESSION_MINUS_2LL, f.minus2LogLikelihood);
    WriteFitRow(IDS_REGRESSION_CHI_SQUARED, f.chiSquared);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_DF);
    WriteHtml("</th><td class='r'>");
    // The chi-squared compares the model with the null model, so its degrees of freedom are the
    // columns in the model, not all design columns.
    WriteUiText(p.modelColumnCount);
    WriteHtml("</td></tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    double pValue = kMissingReal;
    // When the tail probability cannot be computed the cell gets the missing value rather than
    // whatever the call left in pValue.
    if (!ChiSquaredUpperTail(p.modelColumnCount, f.chiSquared, pValue)) pValue = kMissingReal;
    WriteNumberCell(kSignificance, true, true, pValue, kDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
}

// A hazard ratio or a bound: empty beyond e^700.
void WriteRatio(double exponent)
{
    double value = 0.0;
    if (CoxReportExp(exponent, value)) WriteReportNumber(value, -1, kDigits);
}

void WriteCoefficients(const P& p)
{
    const CoxFit& f = p.currentFit;
    WriteHeading(IDS_REGRESSION_COEFFICIENTS);
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_COX_COVARIATE);
    WriteHtml("</th>");
    for (uint32_t id : {IDS_COX_B, IDS_LABEL_STANDARD_ERROR, IDS_REGRESSION_WALD, IDS_LABEL_P, IDS_COX_EXP_B,
                        IDS_COX_EXP_B_INTERVAL}) {
        WriteHtml("<th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    // k is the position in the model and indexes coefficients, errors and P values;
    // modelColumns[k] translates it to the design column that has the label.
    for (int32_t k = 0; k < p.modelColumnCount; ++k) {
        const double b = f.coefficients[k];
        const double se = f.standardErrors[k];
        WriteHtml("<tr><th class='thll'>");
        WriteReportText(kResultText, LabelOf(p, f.modelColumns[k]));
        WriteHtml("</th>");
        // The third value is the Wald statistic (b / se)^2: b = 0.8 with se = 0.4 gives 2^2 = 4.
        for (double v : {b, se, CheckedPower(b / se, 2.0)}) {
            WriteHtml("<td class='r'>");
            WriteNumberNowrap(v, kDigits);
            WriteHtml("</td>");
        }
        WriteNumberCell(kSignificance, false, false, f.pValues[k], kDigits, false, 1);
        WriteHtml("<td class='r'>");
        WriteRatio(b);
        WriteHtml("</td><td class='r'>");
        double low = 0.0, high = 0.0;
        // The bounds are computed on the coefficient's scale and then raised: b = 0.8, se = 0.4
        // gives exponents 0.016 and 1.584, so about 1.016 to 4.87. If either bound is out of range
        // the cell stays empty, as half an interval would mislead.
        if (CoxReportExp(b - kZ95 * se, low) && CoxReportExp(b + kZ95 * se, high)) {
            WriteReportNumber(low, -1, kDigits);
            WriteUiLabel(kResultText, IDS_REGRESSION_INTERVAL_TO);
            WriteReportNumber(high, -1, kDigits);
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteLeftOut(const P& p)
{
    // Equal counts mean that every design column is in the model, and no table is written.
    if (p.columnCount <= p.modelColumnCount) return;
    BeginReportTable(kWidth);
    WriteHtml("<tr><th scope='row' class='thtl'>");
    WriteUiLabel(kNormalText, IDS_COVARIATE_REMOVED_TERMS);
    WriteHtml("</th></tr>");
    for (int32_t j = 0; j < p.columnCount; ++j) {
        // The included flags are indexed by design column, unlike the coefficients, which follow
        // the order of the model.
        if (p.currentFit.included[j]) continue;
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kResultText, LabelOf(p, j));
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// The time with 4 decimals, trailing zeros (and a bare separator) removed.
void WriteTime(double t)
{
    WCHAR text[64] = {};
    FormatReal(2, t, 4, WideSpan(text));
    size_t n = WideView(text).length();
    bool fraction = false;
    // Looks for a decimal separator as any character after the first that is neither a digit nor a
    // minus, so a comma works as well as a point. Without this check the zeros of a whole number
    // would go too, and 120 would become 12.
    for (size_t i = 0; i < n; ++i)
        if (text[i] < u'0' || text[i] > u'9') fraction = fraction || (text[i] != u'-' && i > 0);
    if (fraction) {
        while (n > 1 && text[n - 1] == u'0') text[--n] = 0;
        // Once the zeros are gone a separator may be left at the end: "12.0000" shrinks to "12."
        // and then to "12", while "12.5000" stops at "12.5".
        if (n > 1 && (text[n - 1] < u'0' || text[n - 1] > u'9')) text[--n] = 0;
    }
    WriteReportText(kResultText, WideView(text));
}

void WriteBaseline(const P& p)
{
    WriteCollapsibleHeading(IDS_COX_BASELINE_HEADING, WideView(u"table1"), true);
    BeginBorderedTable(kWidth, WideView(u"table1"), true);
    // The heading and table are already open here, so an empty baseline gets a one-cell message
    // and the table is closed before leaving.
    if (p.baselineRowCount <= 0 || p.baselineTable == nullptr) {
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kNormalText, IDS_NO_USABLE_DATA);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    // The heading takes two rows: the upper one spans hazard and survival at the covariate means,
    // and the first two columns drop the border between the rows to look like one cell.
    WriteHtml("<tr><th>&nbsp;</th><th class='thtr' style='border-bottom:none'>");
    WriteUiLabel(kNormalText, IDS_COX_BASELINE);
    WriteHtml("</th><th class='thtc' colspan=2>");
    WriteUiLabel(kNormalText, IDS_COX_AT_MEANS);
    WriteHtml("</th></tr><tr><th class='thtl' style='border-top:none'>");
    WriteUiLabel(kNormalText, IDS_COX_TIME);
    WriteHtml("</th><th class='thtr' style='border-top:none'>");
    WriteUiLabel(kNormalText, IDS_COX_CUMULATIVE_HAZARD);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_COX_CUMULATIVE_HAZARD);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_SURVIVAL_LABEL);
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < p.baselineRowCount; ++i) {
        const BaselineSurvivalRow& row = p.baselineTable[i];
        // The largest double stands for a hazard without a usable value; such a row is passed
        // over, so the table can be shorter than baselineRowCount.
        if (row.cumulativeHazard == std::numeric_limits<double>::max()) continue;
        WriteHtml("<tr><th class='thll'>");
        WriteTime(row.time);
        WriteHtml("</th>");
        // The hazard at the means is the baseline hazard times meanRisk: 0.200 with a mean risk of
        // 1.5 gives 0.300. Survival is taken from the row as stored.
        for (double v : {row.cumulativeHazard, row.cumulativeHazard * p.meanRisk, row.survival}) {
            WriteHtml("<td class='r'>");
            WriteReportNumber(v, 4, 3);
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
}

} // namespace

bool CoxReportExp(double x, double& value)
{
    // Written as a negated comparison so that NaN is refused along with exponents above 700. A
    // very negative exponent passes and gives 0; on this refusal value is left untouched.
    if (!(x <= kLargestExponent)) return false;
    value = std::exp(x);
    return std::isfinite(value);
}

void CoxFailureText(const CoxParameters& p, WideSpan text)
{
    // Emptied first, so a failure kind without a text returns an empty string, which WriteNoModel
    // takes as no reason to show.
    CopyString(text, WideView());
    uint32_t id = 0;
    // Set for the two failures that can be blamed on a single covariate, a constant column and a
    // monotone likelihood; the other texts get an empty label.
    bool named = false;
    switch (p.fitFailure) {
    case CoxFitFailure::kConstantColumn: id = IDS_COX_FAILED_CONSTANT; named = true; break;
    case CoxFitFailure::kSingularInformation: id = IDS_COX_FAILED_SINGULAR; break;
    case CoxFitFailure::kEmptyRiskSet: id = IDS_COX_FAILED_EMPTY_RISK_SET; break;
    case CoxFitFailure::kOverflow: id = IDS_COX_FAILED_OVERFLOW; break;
    case CoxFitFailure::kNoConvergence: id = IDS_COX_FAILED_NO_CONVERGENCE; break;
    case CoxFitFailure::kMonotoneLikelihood: id = IDS_COX_FAILED_MONOTONE; named = true; break;
    default: return;
    }
    WCHAR format[512] = {};
    LoadUiString(id, WideSpan(format));
    const int32_t column = p.currentFit.failedColumn;
    WideView label;
    // failedColumn is used only when it is a valid design column and labels exist; otherwise the
    // message is still written, with an empty name.
    if (named && p.columnLabels != nullptr && column >= 0 && column < p.columnCount) label = LabelOf(p, column);
    FormatWithText(text, WideView(format), label);
}

void WriteCoxRegressionReport(CoxParameters& p)
{
    SetCursorKind(2);
    WriteVariables(p);
    // Cases must exceed the design columns by at least 2: with 4 columns, 5 cases give 5 - 4 - 1 =
    // 0 and stop here, while 6 go on. The test comes first because the later tables rely on a fit
    // that was possible.
    if (p.caseCount < 2 || p.caseCount - p.columnCount - 1 <= 0) {
        WriteTooFewCases(p);
        WriteFooter(p, false);
        return;
    }
    WriteMethod(p);
    WriteCaseSummary(p);
    // Past this point the model has at least one column and the fit holds, which the fit and
    // coefficient tables depend on.
    if (p.fitFailed || p.modelColumnCount == 0) {
        WriteNoModel(p);
        WriteFooter(p, false);
        return;
    }
    WriteOverallFit(p);
    WriteCoefficients(p);
    WriteLeftOut(p);
    WriteBaseline(p);
    WriteFooter(p, true);
}
