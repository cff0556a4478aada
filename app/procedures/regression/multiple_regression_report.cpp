/*
 * Writes the report page as a sequence of HTML tables, taking its figures from a parameter record
 * that must already be filled and adding only small derivations such as P values, degrees of
 * freedom and semipartial correlations. The public function at the end sets the order: the header,
 * then either a too-few-cases table or the method, the fit and the optional parts, and last the
 * footer. Most helpers open and close a table of their own, so a caller closes its table before
 * calling one. Result arrays are indexed from 1 for the variables while the names are indexed from
 * 0, hence the repeated "- 1".
 */
#include "app/procedures/regression/multiple_regression_report.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/common/anova_table.h"
#include "app/procedures/common/normality_table.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = MultipleRegressionParameters;

constexpr int32_t kDigits = 4;
constexpr double kSignificance = 0.05;

// True when the full set of variables would leave no residual degree of freedom. With 5 variables,
// 6 cases give 6 - 5 - 1 = 0 and are refused, while 7 cases give 1 and pass. The test counts the
// candidate variables, not modelSize, so it does not depend on what a selection method kept.
bool TooFewCases(const P& p) { return p.caseCount < 2 || p.caseCount - p.variableCount - 1 <= 0; }

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// Writes nothing for a missing, infinite or NaN value. Callers write the cell tags themselves, so
// the cell stays empty and the columns stay aligned.
void WriteNumberOrBlank(double x, int32_t digits)
{
    if (x == kMissingReal || !std::isfinite(x)) return;
    WriteNumberNowrap(x, digits);
}

void WriteHeader(const P& p)
{
    BeginReportTable(p.reportWidth);
    const WideView weights(p.weightName);
    WriteVariableRows(130, p.dependentName[0] ? IDS_LABEL_DEPENDENT_VARIABLE : 0, WideView(p.dependentName), false,
                      weights.length() > 0 ? IDS_LABEL_WEIGHTS : 0, weights, false,
                      p.filterText[0] ? IDS_LABEL_FILTER : 0, WideView(p.filterText));
    EndReportTable();
}

void WriteFooter(const P& p, bool links)
{
    BeginReportFooter(p.reportWidth);
    // Both conditions must hold: the page has a fit section to link from, and the record names a
    // link file. The too-few-cases page passes false.
    if (links && p.linkFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
        WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
    AddReportLineCount(2);
}

void WriteTooFewCases(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_INDEPENDENT_VARIABLES);
    WriteHtml("</th><td class='l'>");
    for (int32_t v = 0; v < p.variableCount; ++v) {
        if (v > 0) WriteHtml("<br>");
        WriteReportText(kResultText, WideView(p.independentNames[v]));
    }
    WriteHtml("</td></tr><tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WriteUiText(p.caseCount);
    WriteHtml("<br>");
    WriteUiLabel(kWarningText, IDS_MULTIPLE_REGRESSION_TOO_FEW_CASES);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteMethod(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=240>");
    WriteUiLabel(kNormalText, IDS_MULTIPLE_REGRESSION_METHOD);
    WriteHtml("</th><td class='r'>");
    // A stored method outside the known range is shown as kSelectEnter. The clamped value is then
    // added to the first string id, so the method strings must keep consecutive ids in the order
    // of the method values.
    const int32_t method = p.selectionMethod >= kSelectEnter && p.selectionMethod <= kSelectStepwise
                               ? p.selectionMethod
                               : kSelectEnter;
    WriteUiLabel(kResultText, IDS_MULTI_METHOD_ENTER + static_cast<uint32_t>(method));
    WriteHtml("</td></tr>");
    // The two probability limits are listed for every method except kSelectEnter.
    if (method != kSelectEnter) {
        const struct {
            uint32_t label;
            double value;
        } rows[2] = {{IDS_MULTIPLE_REGRESSION_P_ENTER, p.pEnter}, {IDS_MULTIPLE_REGRESSION_P_REMOVE, p.pRemove}};
        for (const auto& row : rows) {
            WriteHtml("<tr><th scope='row' class='thll'>");
            WriteUiLabel(kNormalText, row.label);
            WriteHtml("</th><td class='r'>");
            WriteNumberNowrap(row.value, -1);
            WriteHtml("</td></tr>");
        }
    }
    EndReportTable();
}

// Adds one row to a table the caller has open. The value is written without a check for missing,
// unlike in WriteNumberOrBlank, so it is called only once a fit is known to exist.
void WriteValueRow(uint32_t label, bool raw, double value)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    if (raw) WriteUiStringHtml(label);
    else WriteUiLabel(kNormalText, label);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(value, kDigits);
    WriteHtml("</td></tr>");
}

void WriteWarning(const P& p, uint32_t id)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteCoefficients(const P& p)
{
    const MultipleRegressionResults& r = p.results;
    WriteHeading(IDS_REGRESSION_EQUATION_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thtl' style='vertical-align:bottom'>");
    WriteUiLabel(kNormalText, IDS_LABEL_INDEPENDENT_VARIABLES);
    WriteHtml("</th>");
    const struct {
        uint32_t id;
        bool raw;
    } headers[] = {{IDS_REGRESSION_COEFFICIENT, false}, {IDS_LABEL_STD_ERROR, false}, {IDS_LABEL_T, false},
                   {IDS_LABEL_P, false}, {IDS_MULTIPLE_REGRESSION_PARTIAL, true},
                   {IDS_MULTIPLE_REGRESSION_SEMIPARTIAL, true}, {IDS_LABEL_VIF, false}};
    for (const auto& h : headers) {
        // The body rows test the same flag before writing their last cell; the two tests must
        // agree or the columns shift.
        if (h.id == IDS_LABEL_VIF && !p.showVif) continue;
        WriteHtml("<th class='thtr' style='vertical-align:bottom'>");
        if (h.raw) WriteUiStringHtml(h.id);
        else WriteUiLabel(kNormalText, h.id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    // Residual degrees of freedom of the final model, so modelSize counts here and not
    // variableCount: 20 cases with 3 variables kept give 16.
    const int32_t df = p.caseCount - p.modelSize - 1;
    // Row 0 is the constant and rows 1 to modelSize are the variables kept. modelVariables[j]
    // holds a variable number counted from 1, which is reduced by 1 to find the name.
    for (int32_t j = 0; j <= p.modelSize; ++j) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        if (j == 0) WriteUiLabel(kResultText, IDS_MULTIPLE_REGRESSION_CONSTANT);
        else WriteReportText(kResultText, WideView(p.independentNames[r.modelVariables[j] - 1]));
        WriteHtml("</th><td class='r'>");
        WriteNumberNowrap(r.coefficients[j], kDigits);
        WriteHtml("</td>");
        if (j == 0) {
            // The constant shows its coefficient only. The five empty cells stand under standard
            // error, t, P, partial and semipartial, and a sixth under VIF when that column is
            // present.
            WriteHtml("<td></td><td></td><td></td><td></td><td></td>");
            if (p.showVif) WriteHtml("<td></td>");
            WriteHtml("</tr>");
            continue;
        }
        WriteHtml("<td class='r'>");
        WriteNumberOrBlank(r.standardErrors[j], kDigits);
        WriteHtml("</td>");
        const double t = r.tValues[j];
        // Without a t value there is no P either, and the partial and semipartial cells are left
        // empty with them: four cells in all, matching the four written in the other branch.
        if (t == kMissingReal) {
            WriteHtml("<td></td><td></td><td></td><td></td>");
        } else {
            WriteHtml("<td class='r'>");
            WriteNumberNowrap(t, 3);
            WriteHtml("</td>");
            double pv = kMissingReal;
            TTwoSidedProbability(df, t, pv);
            WriteNumberCell(kSignificance, false, false, pv, kDigits, false, 1);
            const double partial = r.partialR[j];
            WriteHtml("<td class='r'>");
            WriteNumberOrBlank(partial, kDigits);
            WriteHtml("</td><td class='r'>");
            // The semipartial correlation is derived from the partial one and R squared. A partial
            // of 0.6 with R squared 0.75 gives sqrt(0.36 * 0.25 / 0.64) = 0.375. A partial of
            // exactly 1 or -1 would divide by zero, so its cell stays empty.
            if (partial != kMissingReal && std::fabs(partial) < 1.0)
                WriteNumberNowrap(std::sqrt(partial * partial * (1.0 - r.rSquared) / (1.0 - partial * partial)),
                                  kDigits);
            WriteHtml("</td>");
        }
        if (p.showVif) {
            WriteHtml("<td class='r'>");
            WriteNumberOrBlank(r.vif[j], 3);
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteLeftOut(const P& p)
{
    const MultipleRegressionResults& r = p.results;
    // With every variable in the model there is nothing to list, and no empty table is written.
    if (p.modelSize >= p.variableCount) return;
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_MULTIPLE_REGRESSION_NOT_IN_MODEL);
    WriteHtml("</th></tr>");
    bool anyExcluded = false;
    // The first pass lists the variables flagged as excluded, each with the mark "a"; the second
    // lists the others that are not in the model. A variable fits the condition of one pass only,
    // so it appears once, with the marked ones on top.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t v = 1; v <= p.variableCount; ++v) {
            if (r.inModel[v] || (r.excluded[v] != 0) != (pass == 0)) continue;
            WriteHtml("<tr><td class='l'>");
            WriteReportText(kResultText, WideView(p.independentNames[v - 1]));
            if (pass == 0) {
                WriteHtml("<sup class='small'>a</sup>");
                anyExcluded = true;
            }
            WriteHtml("</td></tr>");
        }
    EndReportTable();
    // The note explains the mark "a", so it is written only when some row carries it.
    if (anyExcluded) {
        WriteHtml("<p class='small' style='margin-left: 8px;'><sup>a</sup> ");
        WriteUiStringHtml(IDS_MULTIPLE_REGRESSION_COLLINEAR_NOTE);
        WriteHtml("</p>");
    }
}

// Writes the lower triangle of the matrix, in which index 0 is the dependent variable and 1
// onwards are the independent ones. The last variable gets a row but no column, since its column
// would hold no value below the diagonal. With 3 variables the rows hold 1, 2 and 3 numbers.
void WriteCorrelations(const P& p)
{
    WriteHeading(IDS_MULTIPLE_REGRESSION_CORRELATIONS);
    BeginReportTable(-1);
    WriteHtml("<tr><th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_VARIABLE);
    WriteHtml("</th><th class='thtc'>");
    WriteReportText(kNormalText, WideView(p.dependentName));
    WriteHtml("</th>");
    for (int32_t j = 1; j < p.variableCount; ++j) {
        WriteHtml("<th class='thtc'>");
        WriteReportText(kNormalText, WideView(p.independentNames[j - 1]));
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t i = 1; i <= p.variableCount; ++i) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kResultText, WideView(p.independentNames[i - 1]));
        WriteHtml("</th>");
        for (int32_t j = 0; j < p.variableCount; ++j) {
            WriteHtml("<td class='c'>");
            // Cells on and above the diagonal are still written, but empty, to keep each row at
            // variableCount cells.
            if (j < i) WriteNumberOrBlank(p.correlations[i][j], kDigits);
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
}

} // namespace

void WriteMultipleRegressionReport(MultipleRegressionParameters& p)
{
    const MultipleRegressionResults& r = p.results;
    WriteHeader(p);
    if (TooFewCases(p)) {
        WriteTooFewCases(p);
        WriteFooter(p, false);
        return;
    }
    WriteHeading(p.hasWeights ? IDS_MULTIPLE_REGRESSION_WEIGHTED_HEADING : IDS_MULTIPLE_REGRESSION_HEADING);
    WriteMethod(p);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=240>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.caseCount);
    WriteHtml("</td></tr>");
    // A fit is reported only when the dependent variable varies, the equations were solved and at
    // least one variable is in the model. The sample size table is still open here, so both
    // branches have to close it before they write another.
    const bool fitted = r.totalSS > 0.0 && r.solveOk && p.modelSize > 0;
    if (!fitted) {
        EndReportTable();
        // An empty model after a successful solve gets the message about no variable, even when
        // the total sum of squares is also 0. Other failures get the general message.
        WriteWarning(p, p.modelSize == 0 && r.solveOk ? IDS_MULTIPLE_REGRESSION_NO_VARIABLE
                                                      : IDS_MULTIPLE_REGRESSION_NO_FIT);
    } else {
        WriteValueRow(IDS_LABEL_R_SQUARED, true, r.rSquared);
        WriteValueRow(IDS_LABEL_ADJUSTED_R_SQUARED, true, r.adjustedRSquared);
        WriteValueRow(IDS_MULTIPLE_REGRESSION_MULTIPLE_R, false, r.multipleR);
        WriteStatisticRow(IDS_REGRESSION_RESIDUAL_SD, r.residualSd);
        EndReportTable();
        WriteCoefficients(p);
        WriteLeftOut(p);
        WriteAnalysisOfVarianceTable(kMultipleRegressionReportId, kAnovaNoTotals, p.reportWidth, r.regressionSS,
                                     r.residualSS, p.modelSize, p.caseCount - p.modelSize - 1, 0.0);
    }
    // The correlations do not depend on the fit, so they also follow a warning.
    if (p.showCorrelations) WriteCorrelations(p);
    if (p.linkFilePath[0] != 0)
        WriteNormalityTestTable(kMultipleRegressionReportId, p.normalityTest, kMultipleRegressionResidualVector,
                                p.caseCount, p.reportWidth);
    WriteFooter(p, true);
}
