#include "app/procedures/comparisons/nonlinear_regression_report.h"

#include <cmath>

#include "app/base/number_format.h"

#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/procedures/common/anova_table.h"
#include "app/statsupport/least_squares.h"
#include "lang/comparisons_ids.h"
#include "lang/distplots_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/script_ids.h"

namespace {

using R = NonlinearRegressionRecord;

constexpr int32_t kDigits = 4;
constexpr int32_t kAutomaticDigits = -1;

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

int32_t Evaluations(const R& r) { return static_cast<int32_t>(r.fitInfo.values[kInfoEvaluations]); }

void WriteSampleSizeTable(const R& r, const char* opening, const char* cell)
{
    BeginReportTable(r.reportWidth);
    WriteHtml(opening);
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml(cell);
    WriteUiText(r.n);
    WriteHtml("</td></tr>");
}

void WriteFailurePage(const R& r)
{
    WriteSampleSizeTable(r, "<tr><th scope='row' class='thll' width=120>", "</th><td class='l'>");
    EndReportTable();
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><td colspan=2>");
    WriteUiLabel(kWarningText, IDS_NLR_NOT_FITTED);
    WriteHtml("<br>");
    WriteReportText(kResultText, WideView(r.modelText));
    WriteHtml("<br>");
    if (Evaluations(r) == 1)
        WriteUiLabel(kNormalText, IDS_NLR_EVALUATED_ONCE);
    else
        WriteUiStringWithInteger(kNormalText, IDS_NLR_EVALUATED_TIMES, Evaluations(r));
    WriteHtml("<br>");
    WriteUiLabel(kNormalText, static_cast<int32_t>(r.fitInfo.values[kInfoReason]) == kStopInvalidValue
                                  ? IDS_NLR_VALUES_NOT_FINITE
                                  : IDS_NLR_NO_CONVERGENCE);
    WriteHtml("</td></tr>");
    EndReportTable();
    if (LastModelEvaluationFailure().set)
        WriteEvaluationFailureTable(r);
    else
        WriteStartingValuesTable(r);
}

void WriteMethodTable(const R& r)
{
    WriteHeading(IDS_NLR_METHOD_HEADING);
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th class='thll' width=120>");
    WriteUiLabel(kNormalText, IDS_NLR_TOLERANCE);
    WriteHtml("</th><td class='l' width=380>");
    WriteReportNumber(r.tolerance, 4, 3);
    WriteHtml("</td></tr><tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_NLR_ITERATION_LIMIT);
    WriteHtml("</th><td class='l'>");
    WriteUiText(r.maxIterations);
    WriteHtml("</td></tr><tr><td colspan=2>");
    const int32_t iterations = static_cast<int32_t>(r.fitInfo.values[kInfoIterations]);
    WriteUiStringWithInteger(kNormalText,
                             static_cast<int32_t>(r.fitInfo.values[kInfoReason]) == kStopIterationLimit
                                 ? IDS_NLR_LIMIT_REACHED
                                 : IDS_NLR_CONVERGED,
                             iterations);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteEstimatesTable(const R& r)
{
    WriteHeading(IDS_REGRESSION_EQUATION_HEADING);
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><td class=bordered colspan=6>");
    WriteReportText(kResultText, WideView(r.modelText));
    WriteHtml("</td></tr>");
    ResetReportTagStack();
    WriteHtml("<tr><th scope='col' class='thtl'>");
    WriteUiStringHtml(IDS_REGRESSION_PARAMETER);
    for (const uint32_t id : {IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STD_ERROR, IDS_LABEL_CI_COEFFICIENT}) {
        WriteHtml("</th><th scope='col' class='thtr'>");
        WriteUiStringHtml(id);
    }
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < r.parameterCount; ++i)
        WriteParameterEstimateRow(r, WideView(r.parameterNames[i]), r.values[i], r.standardErrors[i]);
    if (r.df < 1) {
        WriteHtml("<tr><td colspan=4>");
        WriteUiLabel(kWarningText, IDS_NLR_NO_DEGREES_OF_FREEDOM);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteAnalysisOfVariance(const R& r)
{
    const int32_t m = r.parameterCount;
    const bool corrected = r.hasAdditiveConstant != 0;
    const double regression = corrected ? r.sst - r.sse : r.sumY2 - r.sse;
    WriteAnalysisOfVarianceTable(kNonlinearRegressionReportId,
                                 corrected ? kAnovaTotalAndUncorrected : kAnovaTotalAndCorrected, r.reportWidth,
                                 regression, r.sse, corrected ? m - 1 : m, r.n - m, corrected ? r.sumY2 : r.sst);
    if (regression < 0.0) {
        WriteHtml("<p class='warning'>&nbsp;&nbsp;&nbsp;");
        WriteUiStringHtml(IDS_NLR_NEGATIVE_REGRESSION_SS);
        WriteHtml("</p>");
    }
}

void WriteCorrelationMatrix(const R& r)
{
    const int32_t m = r.parameterCount;
    WriteHeading(IDS_NLR_CORRELATION_MATRIX_HEADING);
    BeginReportTable(0);
    WriteHtml("<tr><th scope='col' class='thtl'>&nbsp;</th>");
    for (int32_t i = 0; i < m; ++i) {
        WriteHtml("<th scope='col' class='thtc'>");
        WriteReportText(kResultText, WideView(r.parameterNames[i]));
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t i = 0; i < m; ++i) {
        WriteHtml("<tr><th scope='row' class='thtl'>");
        WriteReportText(kResultText, WideView(r.parameterNames[i]));
        WriteHtml("</th>");
        for (int32_t j = 0; j < m; ++j) {
            WriteHtml("<td class='c'>");
            bool ok = false;
            const double c = r.covariance == nullptr ? kMissingReal
                                                     : CorrelationFromCovariance(r.covariance, m, i, j, ok);
            if (i == j)
                WriteHtml("1");
            else if (ok && c != kMissingReal)
                WriteNumberNowrap(c, kDigits);
            else
                WriteHtml("&nbsp;");
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteResultsPage(const R& r)
{
    WriteMethodTable(r);
    BeginLeftPanel();
    WriteStartingValuesTable(r);
    WriteHeading(IDS_NLR_RESULTS_HEADING);
    WriteSampleSizeTable(r, "<tr><th scope='row' class='thll' width=200>", "</th><td class='r'>");
    if (r.df >= 1) WriteStatisticRow(IDS_REGRESSION_RESIDUAL_SD, std::sqrt(r.residualVariance));
    EndReportTable();
    WriteEstimatesTable(r);
    BeginRightPanel();
    if (r.df >= 1) {
        WriteAnalysisOfVariance(r);
        WriteCorrelationMatrix(r);
    }
}

} // namespace

void WriteParameterEstimateRow(const R& r, WideView name, double estimate, double se)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteReportText(kResultText, name);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(estimate, kDigits);
    WriteHtml("</td><td class='r'>");
    const bool withError = se != kMissingReal && r.tCritical != kMissingReal;
    if (withError) WriteNumberNowrap(se, kDigits);
    if (withError && std::fabs(se) > 1e-13) {
        const double half = r.tCritical * se;
        WriteHtml("</td><td class='r'>");
        WriteConfidenceInterval(false, estimate - half, estimate + half, kDigits);
        WriteHtml("</td>");
    } else {
        WriteHtml("</td><td class='r'>&nbsp;</td>");
    }
    WriteHtml("</tr>");
}

void WriteStartingValuesTable(const R& r)
{
    WriteHeading(IDS_NLR_STARTING_VALUES_HEADING);
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th scope='column' class='thtl' width=120>");
    WriteUiLabel(kNormalText, IDS_SCRIPT_NAME_COLUMN);
    WriteHtml("</th><th scope='column' class='thtl'>");
    WriteUiLabel(kNormalText, IDS_SCRIPT_VALUE_COLUMN);
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < r.parameterCount; ++i) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kResultText, WideView(r.parameterNames[i]));
        WriteHtml("</th><td class='l'>");
        WriteNumberNowrap(r.startValues[i], kDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteEvaluationFailureTable(const R& r)
{
    const ModelEvaluationFailure& failure = LastModelEvaluationFailure();
    BeginHeading(2);
    WriteUiStringWithInteger(kNormalText, IDS_NLR_NOT_EVALUATED_HEADING, Evaluations(r));
    EndHeading();
    BeginReportTable(r.reportWidth);
    WriteHtml("<tr><th scope='column' class='thtl' width=120>");
    WriteUiLabel(kNormalText, IDS_SCRIPT_NAME_COLUMN);
    WriteHtml("</th><th scope='column' class='thtc'>");
    WriteUiLabel(kNormalText, IDS_NLR_STARTING_VALUE);
    WriteHtml("</th><th scope='column' class='thtc'>");
    WriteUiStringWithInteger(kNormalText, IDS_NLR_VALUES_AT_EVALUATION, Evaluations(r));
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < r.parameterCount; ++i) {
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteReportText(kResultText, WideView(r.parameterNames[i]));
        WriteHtml("</th><td class='c'>");
        WriteNumberNowrap(r.startValues[i], kAutomaticDigits);
        WriteHtml("</td><td class='c'>");
        WriteNumberNowrap(failure.values[i], kAutomaticDigits);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th scope='row' class='thll'>X</th><td class='c'>&nbsp;</td><td class='c'>");
    WriteNumberNowrap(failure.x, kAutomaticDigits);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteNonlinearRegressionReport(R& r)
{
    r.reportWidth = ReportValueForLanguage(kNonlinearRegressionWidth, WideView(u"ru:600;de:520"));
    BeginReportTable(r.reportWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE_X, WideView(r.xText), false, IDS_LABEL_VARIABLE_Y, WideView(r.yText),
                      false, IDS_LABEL_FILTER, WideView(r.filterText));
    EndReportTable();
    if (!r.fitOk)
        WriteFailurePage(r);
    else
        WriteResultsPage(r);
    BeginReportFooter(r.reportWidth);
    if (r.fitOk && r.valuesFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
        WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}
