/*
 * Turns a filled general linear model record into an HTML report page. The entry function sets the
 * page width, writes the variable rows, and then either hands over to one of three failure pages
 * or writes the full report, whose middle part depends on whether the model has factors. The
 * helpers append tables and rows to the current report, so the order of the calls is the order on
 * the page. They read their figures from the shared record and derive little beyond mean squares,
 * F ratios and probabilities. The report width must be in the record before a table is opened.
 */
#include "app/procedures/regression/glm_report.h"

#include <cmath>
#include <limits>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/common/anova_table.h"
#include "app/procedures/common/normality_table.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_factor_tables.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/regression_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = GeneralLinearModelParameters;

// Marks a statistic that has no value. The Levene F and the coefficient t are compared with it
// exactly, so the record must hold it unchanged.
constexpr double kLargest = std::numeric_limits<double>::max();

// The residual degrees of freedom are the cases less the columns less one for the constant, and at
// least one is needed. With 4 columns, 5 cases give 5 - 4 - 1 = 0 and are refused, while 6 cases
// give 1 and pass.
bool TooFewCases(const P& p) { return p.caseCount < 2 || p.caseCount - p.columnCount - 1 <= 0; }
// The negated comparison also catches a total that is NaN, which a test for totalSS <= 0.0 would
// let through.
bool FitFailed(const P& p) { return !(p.totalSS > 0.0) || p.termCount == 0; }

// The name of term t (1..termCount).
WideView TermName(const P& p, int32_t t)
{
    // Slots 0 and 1 of termOf are the factors and slot 2 the interaction; a slot holding 0 is not
    // in the model. A term that matches none of them falls through to covariateNames[t], so a
    // covariate's term number must also be its index there.
    if (t == p.termOf[0] && p.termOf[0] != 0) return WideView(p.factorNames[0]);
    if (t == p.termOf[1] && p.termOf[1] != 0) return WideView(p.factorNames[1]);
    if (t == p.termOf[2] && p.termOf[2] != 0) return WideView(p.interactionName);
    return WideView(p.covariateNames[t]);
}

bool IsFactorTerm(const P& p, int32_t t)
{
    // Without the test against 0, t = 0, the slot of the intercept in the term arrays, would match
    // every absent factor.
    for (int32_t f = 0; f < 3; ++f)
        if (p.termOf[f] != 0 && p.termOf[f] == t) return true;
    return false;
}

void WriteRawHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteWarningTable(const P& p, uint32_t id)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteHeaderRow(const uint32_t* ids, int32_t count, bool rawFirstTwo = false)
{
    WriteHtml("<tr>");
    for (int32_t i = 0; i < count; ++i) {
        WriteHtml(i == 0 ? "<th class='thtl'>" : "<th class='thtr'>");
        if (rawFirstTwo && i < 2) WriteUiStringHtml(ids[i]);
        else WriteUiLabel(kNormalText, ids[i]);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
}

void WriteSampleSizeRow(const P& p, bool withWarning)
{
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='l'>");
    WriteUiText(p.caseCount);
    if (withWarning) {
        WriteHtml("<br>");
        WriteUiLabel(kWarningText, IDS_COVARIATE_TOO_FEW_CASES);
    }
    WriteHtml("</td></tr>");
}

void WriteModelTermsRow(const P& p)
{
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_GLM_MODEL_TERMS);
    WriteHtml("</th><td class='l'>");
    for (int32_t t = 1; t <= p.termCount; ++t) {
        // A two-way analysis lists only the factors and their interaction. A term with an empty
        // name is passed over below, so that it leaves no blank line.
        if (p.twoWay && !IsFactorTerm(p, t)) continue;
        const WideView name = TermName(p, t);
        if (name.length() == 0) continue;
        WriteReportText(kResultText, name);
        WriteHtml("<br>");
    }
    WriteHtml("</td></tr>");
}

void WriteModelTermsTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteModelTermsRow(p);
    EndReportTable();
}

void WriteGlmSampleSizeTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteSampleSizeRow(p, false);
    EndReportTable();
}

void WriteFailureFooter(const P& p)
{
    // The failure pages close with a footer that has no links, since there is no fitted model
    // whose predicted values or residuals could be saved.
    BeginReportFooter(p.reportWidth);
    EndReportFooter(-1);
}

void WriteMeanSdRow(WideView name, double mean, double sd)
{
    WriteHtml("<tr><td class='l'>");
    WriteReportText(kResultText, name);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(mean, 4);
    WriteHtml("</td><td class='r'>");
    // An exact zero is written as fixed text in the warning style, with the same four decimals as
    // the other numbers. A tiny nonzero spread takes the normal branch, even if it rounds to the
    // same digits.
    if (sd == 0.0) WriteReportText(kWarningText, WideView(u"0.0000"));
    else WriteNumberNowrap(sd, 4);
    WriteHtml("</td></tr>");
}

// Serves two pages. The failed-fit page passes always as false and gets the table only when a zero
// standard deviation may explain the failure; the full report passes true and gets it every time.
void WriteGlmDescriptiveTable(const P& p, bool always)
{
    bool covariateFlat = false;
    // Covariates are counted from 1 here, and one of them with a standard deviation of exactly 0.0
    // is enough to set the flag.
    for (int32_t m = 1; m <= p.covariateCount; ++m)
        if (p.covariateSds != nullptr && p.covariateSds[m] == 0.0) covariateFlat = true;
    const bool sound = p.sdY != 0.0 && !covariateFlat;
    if (sound && !always) return;
    BeginHeading(2);
    WriteUiLabel(kNormalText, p.covariateCount > 0 ? IDS_GLM_DESCRIPTIVE_COVARIATES_HEADING : IDS_GLM_DESCRIPTIVE_HEADING);
    EndHeading();
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th class='thtl' width=260>");
    WriteUiLabel(kNormalText, IDS_LABEL_VARIABLE);
    WriteHtml("</th><th class='thtr' width=75>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_MEAN);
    WriteHtml("</th><th class='thtr' width=75>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_STANDARD_DEVIATION);
    WriteHtml("</th></tr>");
    WriteMeanSdRow(WideView(p.dependentName), p.meanY, p.sdY);
    for (int32_t m = 1; m <= p.covariateCount; ++m)
        WriteMeanSdRow(WideView(p.covariateNames[m]), p.covariateMeans[m], p.covariateSds[m]);
    EndReportTable();
    // The two conditions are independent, so one table may carry both warnings.
    if (p.sdY == 0.0 || covariateFlat) {
        BeginReportTable(p.reportWidth);
        WriteHtml("<tr><td class='l'>");
        if (p.sdY == 0.0) {
            WriteHtml("<p> ");
            WriteUiLabel(kWarningText, IDS_GLM_DEPENDENT_NO_SPREAD);
            WriteHtml("</p>");
        }
        if (covariateFlat) {
            WriteHtml("<p> ");
            WriteUiLabel(kWarningText, IDS_GLM_COVARIATE_NO_SPREAD);
            WriteHtml("</p>");
        }
        WriteHtml("</td></tr>");
        EndReportTable();
    }
}

void WriteGlmTooFewCasesPage(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteModelTermsRow(p);
    WriteSampleSizeRow(p, true);
    EndReportTable();
    WriteLevelCountTables(p);
    WriteFailureFooter(p);
}

void WriteGlmEmptyCellsPage(const P& p)
{
    WriteModelTermsTable(p);
    WriteGlmSampleSizeTable(p);
    WriteWarningTable(p, IDS_REGRESSION_NO_FIT);
    WriteLevelCountTables(p);
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, IDS_GLM_EMPTY_CELLS);
    WriteHtml("<br><p>");
    WriteUiLabel(kResultText, IDS_GLM_EMPTY_CELLS_NOTE);
    WriteUiLabel(kResultText, IDS_GLM_EMPTY_CELLS_ADVICE);
    WriteHtml("</p></td></tr>");
    EndReportTable();
    WriteFailureFooter(p);
}

void WriteGlmFitFailedPage(const P& p)
{
    WriteModelTermsTable(p);
    WriteGlmSampleSizeTable(p);
    WriteWarningTable(p, IDS_REGRESSION_NO_FIT);
    // Collinear covariates explain the failure by themselves, so their names replace the
    // descriptive and level count tables. A record without a correlation matrix takes the other
    // branch even when the flag is set.
    if (p.collinearCovariates && p.covariateCorrelations != nullptr) {
        const int32_t c = p.covariateCount;
        // Slot 0 stays unused so that a covariate's number can serve as its index; the correlation
        // matrix has a side of c + 1 for the same reason.
        std::vector<bool> named(static_cast<size_t>(c + 1), false);
        BeginReportTable(p.reportWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_GLM_COLLINEAR_COVARIATES);
        // Visits each pair above the diagonal once. If covariates 1, 2 and 3 all correlate at 1.0,
        // the pairs (1,2), (1,3) and (2,3) mention each of them twice, and the named flags reduce
        // that to one line each.
        for (int32_t i = 1; i < c; ++i)
            for (int32_t j = i + 1; j <= c; ++j) {
                if (p.covariateCorrelations[MatrixIndex(i, j, c + 1)] != 1.0) continue;
                for (int32_t k : {i, j}) {
                    if (named[k]) continue;
                    named[k] = true;
                    WriteHtml("<br>");
                    WriteReportText(kNormalText, WideView(p.covariateNames[k]));
                }
            }
        WriteHtml("</td></tr>");
        EndReportTable();
    } else {
        WriteGlmDescriptiveTable(p, false);
        WriteLevelCountTables(p);
    }
    WriteFailureFooter(p);
}

void WriteLeveneTestTable(const P& p)
{
    // When F holds the no-value marker, the heading is left out together with the table.
    if (p.leveneF == kLargest) return;
    WriteRawHeading(IDS_ONE_WAY_LEVENE_HEADING);
    BeginReportTable(p.reportWidth);
    const uint32_t header[] = {IDS_LABEL_F, IDS_LABEL_DF_NUMERATOR, IDS_LABEL_DF_DENOMINATOR, IDS_LABEL_P};
    WriteHtml("<tr>");
    for (uint32_t id : header) {
        WriteHtml("<th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr><tr><td class='r'>");
    WriteNumberNowrap(p.leveneF, 4);
    WriteHtml("</td><td class='r'>");
    WriteUiText(p.leveneDf1);
    WriteHtml("</td><td class='r'>");
    WriteUiText(p.leveneDf2);
    WriteHtml("</td>");
    double probability = kMissingReal;
    // Resetting after a failed call makes sure the cell receives the missing value, whatever the
    // call left in the variable.
    if (!FProbability(false, p.leveneDf1, p.leveneDf2, p.leveneF, probability)) probability = kMissingReal;
    WriteNumberCell(kSignificanceLevel, false, true, probability, 3, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
}

const uint32_t kEffectHeader[] = {IDS_ANOVA_SOURCE, IDS_ANOVA_SUM_OF_SQUARES, IDS_LABEL_DF,
                                  IDS_ANOVA_MEAN_SQUARE, IDS_LABEL_F, IDS_LABEL_P};

// Rows with a fixed caption go through the same writer as the named terms, so both follow the same
// rules for rounding and testing.
void WriteEffectTestRowById(uint32_t id, int32_t df, double ss, int32_t dfDen, double msDen)
{
    WCHAR name[kNameCapacity] = {};
    LoadUiString(id, WideSpan(name, kNameCapacity));
    WriteEffectTestRow(WideView(name), df, ss, dfDen, msDen);
}

void WriteSlopeHomogeneityTable(const P& p)
{
    WriteRawHeading(IDS_GLM_SLOPES_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHeaderRow(kEffectHeader, 6);
    // Guards the divisions below; without residual degrees of freedom the table ends after its
    // header. With a residual sum of squares of 40 on 20 df the denominator is 2, so an
    // interaction sum of 12 on 2 df has a mean square of 6 and F = 3.
    if (p.slopesDf2 > 0) {
        WriteEffectTestRowById(IDS_GLM_SLOPES_INTERACTION, p.slopesDf1, p.slopesSS, p.slopesDf2,
                               p.slopesResidualSS / p.slopesDf2);
        // Passing the row's own df as the denominator df makes it untestable, so the residual line
        // shows a mean square but no F. The residual row of the effects table works the same way.
        WriteEffectTestRowById(IDS_GLM_SLOPES_RESIDUAL, p.slopesDf2, p.slopesResidualSS, p.slopesDf2,
                               p.slopesResidualSS / p.slopesDf2);
    }
    EndReportTable();
}

void WriteEffectTestsTable(const P& p)
{
    WriteRawHeading(IDS_GLM_EFFECTS_HEADING);
    BeginReportTable(p.reportWidth);
    WriteHeaderRow(kEffectHeader, 6);
    const int32_t dfDen = p.residualDf;
    const double msDen = p.residualMeanSquare;
    // A two-way analysis leaves out the corrected model, the intercept and, further down, both
    // totals. Slot 0 of the term arrays holds the intercept, which is why the loop over the terms
    // starts at 1.
    if (!p.twoWay) {
        WriteEffectTestRowById(IDS_GLM_CORRECTED_MODEL, p.columnCount, p.modelSS, dfDen, msDen);
        WriteEffectTestRowById(IDS_SCATTER_INTERCEPT, p.termDf[0], p.termSS[0], dfDen, msDen);
    }
    for (int32_t t = 1; t <= p.termCount; ++t) WriteEffectTestRow(TermName(p, t), p.termDf[t], p.termSS[t], dfDen, msDen);
    WriteEffectTestRowById(IDS_GLM_RESIDUAL, p.residualDf, p.residualSS, dfDen, msDen);
    if (!p.twoWay) {
        // A denominator df of -1 suppresses the mean square and F, because a total is not an
        // effect. With 30 cases the uncorrected total has 30 df and the corrected one 29, having
        // given up one for the mean.
        WriteEffectTestRowById(IDS_GROUPS_TOTAL, p.caseCount, p.sumY2, -1, 0.0);
        WriteEffectTestRowById(IDS_GLM_CORRECTED_TOTAL, p.caseCount - 1, p.modelSS + p.residualSS, -1, 0.0);
    }
    EndReportTable();
}

void WriteValueRow(uint32_t id, bool raw, int32_t textClass, double x)
{
    WriteHtml("<tr><th scope='row' class='thll' width=200>");
    if (raw) WriteUiStringHtml(id);
    else WriteUiLabel(textClass, id);
    WriteHtml("</th><td class='l'>");
    WriteNumberNowrap(x, 4);
    WriteHtml("</td></tr>");
}

void WriteGlmFitSummaryTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteValueRow(IDS_LABEL_R_SQUARED, true, kNormalText, p.rSquared);
    WriteValueRow(IDS_LABEL_ADJUSTED_R_SQUARED, true, kNormalText, p.adjustedRSquared);
    // Without factors the page reads as a multiple regression, and only then are the multiple
    // correlation and the residual standard deviation added.
    if (p.factorCount == 0) {
        WriteValueRow(IDS_MULTIPLE_REGRESSION_MULTIPLE_R, false, kNormalText, p.multipleR);
        WriteValueRow(IDS_REGRESSION_RESIDUAL_SD, false, kNormalText, p.residualSd);
    }
    EndReportTable();
}

void WriteGlmCoefficientTable(const P& p)
{
    BeginHeading(2);
    WriteUiLabel(kNormalText, IDS_REGRESSION_EQUATION_HEADING);
    EndHeading();
    BeginReportTable(p.reportWidth);
    const uint32_t header[] = {IDS_LABEL_INDEPENDENT_VARIABLES, IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STD_ERROR,
                               IDS_LABEL_T, IDS_LABEL_P};
    WriteHeaderRow(header, 5);
    // The same quantity that TooFewCases tests, so it is at least 1 whenever the full report gets
    // this far.
    const int32_t df = p.caseCount - p.columnCount - 1;
    for (int32_t k = 0; k <= p.columnCount; ++k) {
        WriteHtml("<tr><td class='l'>");
        if (k == 0) WriteUiLabel(kResultText, IDS_COVARIATE_CONSTANT);
        else WriteReportText(kResultText, WideView(p.columnLabels[k]));
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(p.coefficients[k], 4);
        WriteHtml("</td>");
        // Row 0 is the constant and shows its coefficient alone; the empty cells keep the row at
        // five columns.
        if (k == 0) {
            WriteHtml("<td></td><td></td><td></td></tr>");
            continue;
        }
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(p.coefficientSe[k], 4);
        WriteHtml("</td>");
        // The standard error is still shown when t has no value; the two empty cells stand for t
        // and P.
        if (p.coefficientT[k] == kLargest || df < 1) {
            WriteHtml("<td></td><td></td></tr>");
            continue;
        }
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(p.coefficientT[k], 3);
        WriteHtml("</td>");
        // Preset so that the cell gets the missing value if the call leaves the variable alone.
        double probability = kMissingReal;
        TTwoSidedProbability(df, p.coefficientT[k], probability);
        WriteNumberCell(kSignificanceLevel, false, true, probability, 4, false, 1);
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteFooterLinks(P& p)
{
    BeginReportFooter(p.reportWidth);
    // Both save links depend on the record naming a link file; an empty path drops the whole
    // paragraph.
    if (p.linkFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
        WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
    }
    if (p.covariateCount == 0) {
        // The registration is given the record's own buffer for the context, which is why this
        // function takes a record it may change.
        const WideSpan context(p.linkContextText, kPathCapacity + 1);
        const bool first = p.factorNames[0][0] != 0;
        const bool second = p.factorNames[1][0] != 0;
        // With two factors, both lead the argument list and the dependent variable comes last.
        // With one factor the dependent variable leads and the factor takes the last place. In
        // either case the link is written only if the registration succeeds.
        if (first && second) {
            if (RegisterReportLinkContext(context, WideView(p.factorNames[0]), WideView(p.factorNames[1]), nullptr,
                                          WideView(p.filterText), WideView(), WideView(p.dependentName), 0, 0, 0, -1,
                                          false, false)) {
                WriteHtml("<p><a href='cmd:CLUSTMULTCOMPPLOT'>");
                WriteUiStringHtml(IDS_ONE_WAY_MULTIPLE_COMPARISON_LINK);
                WriteHtml("</a></p>");
            }
        } else if (first || second) {
            // The single factor may sit in either slot; if only the second is filled, index 1 is
            // used.
            if (RegisterReportLinkContext(context, WideView(p.dependentName), WideView(), nullptr,
                                          WideView(p.filterText), WideView(),
                                          WideView(p.factorNames[first ? 0 : 1]), 0, 0, 0, -1, false, false)) {
                WriteHtml("<p><a href='cmd:MULTCOMPPLOT'>");
                WriteUiStringHtml(IDS_ONE_WAY_MULTIPLE_COMPARISON_LINK);
                WriteHtml("</a></p>");
            }
        }
    }
    EndReportFooter(-1);
}

} // namespace

int32_t GeneralLinearModelReportWidth(const P& p)
{
    // These are the tests behind the report's early returns, so the two places must change
    // together, or a failure page would get the width of a full one. They come before the factor
    // count, so a failed model without factors is also 360 wide.
    if (TooFewCases(p) || p.emptyCells || FitFailed(p)) return 360;
    if (p.factorCount == 0) return 450;
    return 600;
}

void WriteEffectTestRow(WideView name, int32_t df, double ss, int32_t dfDen, double msDen)
{
    // A sum that rounding left slightly below zero would otherwise give a negative F, which the F
    // distribution does not have.
    if (ss < 0.0) ss = 0.0;
    const bool testable = df != dfDen && dfDen > 0 && df > 0 && msDen != 0.0;
    WriteHtml("<tr><td class='l'>");
    WriteReportText(kResultText, name);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(ss, 3);
    WriteHtml("</td><td class='r'>");
    WriteUiText(df);
    WriteHtml("</td><td class='r'>");
    // A row of totals, with its denominator df of -1, ends up without a mean square here. The
    // conditions in testable include both of these, so ms is a real quotient wherever F is
    // computed from it.
    const double ms = dfDen > 0 && df > 0 ? ss / df : kMissingReal;
    if (ms != kMissingReal) WriteNumberNowrap(ms, 3);
    WriteHtml("</td><td class='r'>");
    double probability = kMissingReal;
    if (testable) {
        const double f = ms / msDen;
        WriteNumberNowrap(f, 3);
        if (!FProbability(false, df, dfDen, f, probability)) probability = kMissingReal;
    } else {
        WriteHtml("&nbsp;");
    }
    WriteHtml("</td>");
    WriteNumberCell(kSignificanceLevel, false, true, probability, 3, false, 1);
    WriteHtml("</tr>");
}

void WriteGeneralLinearModelReport(P& p)
{
    // Has to come first, as the tables below all open with this width.
    p.reportWidth = GeneralLinearModelReportWidth(p);
    p.pageWidth = p.reportWidth + 20;
    BeginReportTable(p.reportWidth);
    WriteVariableRows(130, IDS_GLM_DEPENDENT_LABEL, WideView(p.dependentName), false, 0, WideView(), false,
                      p.filterText[0] != 0 ? IDS_LABEL_FILTER : 0, WideView(p.filterText));
    EndReportTable();
    ResetGlmHeadingCounter();
    // The order of the checks decides which page a record with several problems gets: too few
    // cases outranks empty cells, and both outrank a failed fit.
    if (TooFewCases(p)) {
        WriteGlmTooFewCasesPage(p);
        return;
    }
    if (p.emptyCells) {
        WriteGlmEmptyCellsPage(p);
        return;
    }
    if (FitFailed(p)) {
        WriteGlmFitFailedPage(p);
        return;
    }
    if (p.factorCount == 0) {
        WriteGlmSampleSizeTable(p);
        WriteGlmFitSummaryTable(p);
        WriteGlmCoefficientTable(p);
        // The degrees of freedom are counted by terms here and by columns in the coefficient
        // table, so the two agree only while each term takes one column. Three covariates and 20
        // cases give 3 and 20 - 3 - 1 = 16.
        WriteAnalysisOfVarianceTable(p.reportCode, kAnovaNoTotals, p.reportWidth, p.modelSS, p.residualSS, p.termCount,
                                     p.caseCount - p.termCount - 1, 0.0);
    } else {
        WriteGlmSampleSizeTable(p);
        BeginLeftPanel();
        WriteLeveneTestTable(p);
        // Homogeneity of slopes asks whether the covariate slopes are equal across the groups, a
        // question that belongs to the analysis of covariance.
        if (!p.twoWay) WriteSlopeHomogeneityTable(p);
        WriteEffectTestsTable(p);
        if (!p.twoWay) WriteGlmFitSummaryTable(p);
        BeginRightPanel();
        ResetGlmHeadingCounter();
        // Both slots are visited whatever the factor count, so the two writers are also called for
        // a slot without a factor. The name and the slot number passed must belong together.
        for (int32_t f = 0; f < 2; ++f) {
            WriteMarginalMeansTable(p, WideView(p.factorNames[f]), f);
            WritePairwiseComparisonTable(p, f);
        }
        if (p.hasInteraction && p.factorCount == 2) WriteCellMeansTable(p);
    }
    WriteGlmDescriptiveTable(p, true);
    WriteNormalityTestTable(p.reportCode, p.normalityTest, kGlmResidualVector,
                            p.caseCount, p.reportWidth);
    WriteFooterLinks(p);
}
