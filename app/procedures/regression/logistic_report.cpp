/*
 * Turns a filled LogisticParameters record into HTML through the report writer, in page order and
 * with next to no computing of its own beyond chi-squared tests, odds ratios and dose limits.
 * WriteLogisticRegressionReport drives it: it stops early with a short page when the sample is too
 * small or no model stands, and otherwise branches on isProbit between the logistic tables and the
 * dose table. The row helpers take a callback that writes the value cell, so a label and its value
 * stay in one table row. The one thing written back to the record is fiellerFailed:
 * WriteProbitDoseTable sets it, and ProbitDoseLimitsAt reads it to choose between two interval
 * formulas.
 */
#include "app/procedures/regression/logistic_report.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/incomplete_gamma.h"
#include "app/probability/probability.h"
#include "app/procedures/regression/logistic_regression.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = LogisticParameters;

// Marks a statistic that could not be had. LogisticRSquared both takes and returns it, and the
// Hosmer-Lemeshow statistic of the record is compared with it, so whatever fills the record must
// use the same value.
constexpr double kNone = std::numeric_limits<double>::max();
constexpr double kSignificance = 0.05;
constexpr int32_t kWidth = kLogisticReportWidth;
// The 95% two-sided normal quantile used when the dose groups show no
// heterogeneity.
constexpr double kNormal95 = 1.959964;
// Kept apart from kNormal95: the odds ratio limits use the rounded 1.96, the dose limits the
// longer quantile, and merging the two would shift printed digits.
constexpr double kOddsRatioFactor = 1.96;

// The probabilities of the dose table, each with the digits it is shown
// with.
constexpr struct {
    double p;
    int32_t digits;
} kDoseRows[] = {{0.01, 2}, {0.02, 2}, {0.025, 2}, {0.05, 1}, {0.10, 2}, {0.20, 2}, {0.25, 2}, {0.50, 2},
                 {0.75, 2}, {0.80, 2}, {0.90, 2}, {0.95, 2}, {0.975, 3}, {0.98, 3}, {0.99, 3}};

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// Ends a page that breaks off early. The full page closes with its own footer calls, so each early
// return of WriteLogisticRegressionReport has to pass through here first.
void StopPage()
{
    BeginReportFooter(kWidth);
    EndReportFooter(-1);
}

// A row of a label and a value written by the caller's writer.
template <typename Value>
void WriteRow(uint32_t label, bool raw, Value value, int32_t firstWidth = 0)
{
    // The opening goes out in one fragment, so that the writer opens the
    // cell's paragraph after it.
    if (firstWidth > 0) {
        // The fixed text takes 40 characters and an int32_t at most 11, so 64 holds any width with
        // its terminator.
        char opening[64];
        std::snprintf(opening, sizeof opening, "<tr><th scope='row' class='thll' width=%d>", firstWidth);
        WriteHtml(opening);
    } else {
        WriteHtml("<tr><th scope='row' class='thll'>");
    }
    // A raw label goes out through WriteUiStringHtml, the others through WriteUiLabel as normal
    // text.
    if (raw) WriteUiStringHtml(label);
    else WriteUiLabel(kNormalText, label);
    WriteHtml("</th>");
    // The callback must write whole cells, with their td tags, because the row is closed straight
    // after it.
    value();
    WriteHtml("</tr>");
}

void WriteNumberRow(uint32_t label, bool raw, double x, int32_t digits, int32_t firstWidth = 0)
{
    WriteRow(label, raw, [&] {
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(x, digits);
        WriteHtml("</td>");
    }, firstWidth);
}

void WriteIntegerRow(uint32_t label, int32_t n)
{
    WriteRow(label, false, [&] {
        WriteHtml("<td class='r'>");
        WriteUiText(n);
        WriteHtml("</td>");
    });
}

void WritePRow(double pValue)
{
    WriteRow(IDS_LABEL_SIGNIFICANCE_LEVEL, false,
             [&] { WriteNumberCell(kSignificance, true, true, pValue, 4, false, 1); });
}

// The names mean different things in the three cases. Logistic regression lists only the dependent
// variable here; a probit run also names its independent variable, which sits in
// independentNames[1] and not in [0]. With grouped probit data dependentName holds the variable
// with the number of cases, and responsesName the responses.
void WriteVariables(const P& p)
{
    const WideView filter(p.filterText);
    // A label of 0 goes with an empty filter, so that no label is passed for a filter that is not
    // there.
    const int32_t filterLabel = filter.length() > 0 ? static_cast<int32_t>(IDS_LABEL_FILTER) : 0;
    BeginReportTable(kWidth);
    if (!p.isProbit) {
        WriteVariableRows(130, IDS_LABEL_DEPENDENT_VARIABLE, WideView(p.dependentName), false, 0, WideView(), false,
                          filterLabel, filter);
    } else if (p.caseData) {
        WriteVariableRows(130, IDS_LABEL_PROBIT_INDEPENDENT, WideView(p.independentNames[1]), false,
                          IDS_LABEL_PROBIT_DEPENDENT, WideView(p.dependentName), false, filterLabel, filter);
    } else {
        WriteVariableRows(130, IDS_LABEL_PROBIT_INDEPENDENT, WideView(p.independentNames[1]), false, 0, WideView(),
                          false, filterLabel, filter);
        // The call above has already been given the filter, so this one passes -1 and an empty
        // view in its place.
        WriteVariableRows(-1, IDS_LABEL_NUMBER_OF_CASES_VARIABLE, WideView(p.dependentName), false,
                          IDS_LABEL_RESPONSES_VARIABLE, WideView(p.responsesName), false, -1, WideView());
    }
    EndReportTable();
}

void WriteDesignColumns(const P& p)
{
    BeginReportTable(kWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, p.isProbit ? IDS_LABEL_PROBIT_INDEPENDENT : IDS_LABEL_INDEPENDENT_VARIABLES);
    WriteHtml("</th><td class='l'>");
    // The labels may be absent, and the null test in the loop condition then leaves the cell empty
    // instead of reading through the pointer.
    for (int32_t j = 0; j < p.columnCount && p.columnLabel != nullptr; ++j) {
        WriteReportText(kResultText, WideView(p.columnLabel[j]));
        WriteHtml("<br>");
    }
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteSample(const P& p, bool warning)
{
    // For grouped probit data dependentName is the variable of case numbers and not an outcome, so
    // the plain sample table gets an empty name instead.
    const bool named = p.isProbit == 0 || p.caseData != 0 || warning;
    WriteFootnotedResultRows(kWidth, p.caseCount, p.outcome1Count, p.outcome0Count, IDS_LOGISTIC_OUTCOME_1,
                             IDS_LOGISTIC_OUTCOME_0, warning ? static_cast<int32_t>(IDS_COVARIATE_TOO_FEW_CASES) : 0,
                             named ? WideView(p.dependentName) : WideView(), p.dependentCoding, false);
}

void WriteMethod(const P& p)
{
    BeginReportTable(kWidth);
    WriteRow(IDS_MULTIPLE_REGRESSION_METHOD, false, [&] {
        WriteHtml("<td class='r'>");
        // The method labels must stay consecutive in the language ids, in the order of the
        // selectionMethod values: 0 gives IDS_MULTI_METHOD_ENTER itself, 2 the id two further on.
        WriteUiLabel(kResultText, IDS_MULTI_METHOD_ENTER + static_cast<uint32_t>(p.selectionMethod));
        WriteHtml("</td>");
    }, 240);
    // Method 0 enters all the variables at once and uses no thresholds, so the two P rows appear
    // only for the selecting methods.
    if (p.selectionMethod > 0) {
        WriteNumberRow(IDS_MULTIPLE_REGRESSION_P_ENTER, false, p.pEnter, -1);
        WriteNumberRow(IDS_MULTIPLE_REGRESSION_P_REMOVE, false, p.pRemove, -1);
    }
    EndReportTable();
}

// Maps a failure to its text. The 0 of the default case tells WriteNotFitted to print no reason
// line, so a new failure kind stays unexplained on the page until it gets a case here.
uint32_t FailureText(BinaryFitFailure failure)
{
    switch (failure) {
    case BinaryFitFailure::kConstantColumn: return IDS_LOGISTIC_FAILED_CONSTANT;
    case BinaryFitFailure::kSingularInformation: return IDS_LOGISTIC_FAILED_SINGULAR;
    case BinaryFitFailure::kNoConvergence: return IDS_LOGISTIC_FAILED_NO_CONVERGENCE;
    case BinaryFitFailure::kCompleteSeparation: return IDS_LOGISTIC_FAILED_SEPARATION;
    case BinaryFitFailure::kOutOfRange: return IDS_LOGISTIC_FAILED_OUT_OF_RANGE;
    default: return 0;
    }
}

void WriteNotFitted(const P& p)
{
    WriteDesignColumns(p);
    BeginReportTable(kWidth);
    WriteHtml("<tr><td class='l'>");
    // A fit that succeeded with no column in it means that the selection kept no variable, which
    // is a result and not a failure. A probit run, or a model that was not fitted, takes the other
    // branch and gets the reason.
    if (p.modelColumnCount == 0 && !p.isProbit && p.modelFitted) {
        WriteUiLabel(kWarningText, IDS_MULTIPLE_REGRESSION_NO_VARIABLE);
    } else {
        WriteUiLabel(kWarningText, IDS_LOGISTIC_NO_FIT);
        const LogisticFit& fit = p.currentFit;
        const uint32_t reason = FailureText(fit.failure);
        if (reason != 0) {
            WriteHtml("<br>");
            const int32_t column = fit.failedColumn;
            // failedColumn counts from 1 and columnLabel from 0, so failed column 3 is named by
            // columnLabel[2]. The range test keeps a column number of 0, or one past the design,
            // from indexing the labels; the reason is then written without a name.
            if (fit.failure == BinaryFitFailure::kConstantColumn && column >= 1 && column <= p.columnCount &&
                p.columnLabel != nullptr)
                WriteUiStringWithText(kNormalText, reason, WideView(p.columnLabel[column - 1]));
            else
                WriteUiLabel(kNormalText, reason);
        }
    }
    WriteHtml("</td></tr>");
    EndReportTable();
}

// The label of design column j (1..columnCount), with the log mark.
void WriteColumnLabel(const P& p, int32_t j)
{
    WriteReportText(kResultText, WideView(p.columnLabel[j - 1]));
    if (p.logDose) WriteUiLabel(kNormalText, IDS_LABEL_LOG_SUFFIX);
}

void WriteOverallFit(const P& p)
{
    const LogisticFit& fit = p.currentFit;
    const int32_t firstWidth = ReportValueForLanguage(180, WideView(u"ru:340;es:340;fr:340;de:340;pl:340"));
    WriteHeading(IDS_REGRESSION_OVERALL_FIT);
    BeginReportTable(kWidth);
    WriteNumberRow(IDS_REGRESSION_NULL_MINUS_2LL, false, fit.minus2LogLikelihoodNull, 3, firstWidth);
    WriteNumberRow(IDS_REGRESSION_MINUS_2LL, false, fit.minus2LogLikelihood, 3);
    // The likelihood ratio statistic against the model with only a constant, with one degree of
    // freedom for each column in the model. With 138.6 for the null model and 110.2 for a model of
    // two columns it is 28.4 on 2 degrees of freedom.
    const double chi2 = fit.minus2LogLikelihoodNull - fit.minus2LogLikelihood;
    WriteNumberRow(IDS_REGRESSION_CHI_SQUARED, false, chi2, 3);
    WriteIntegerRow(IDS_LABEL_DF, p.modelColumnCount);
    double pValue = kMissingReal;
    // The missing value is set again on failure because the call may have written to pValue before
    // it gave up.
    if (!ChiSquaredUpperTail(p.modelColumnCount, chi2, pValue)) pValue = kMissingReal;
    WritePRow(pValue);
    double coxSnell = kNone, nagelkerke = kNone;
    LogisticRSquared(fit.minus2LogLikelihood, fit.minus2LogLikelihoodNull, p.caseCount, coxSnell, nagelkerke);
    // Each R squared has its own test, since the first can exist without the second; a row is left
    // out rather than shown empty.
    if (coxSnell != kNone) WriteNumberRow(IDS_LOGISTIC_COX_SNELL, true, coxSnell, 4);
    if (nagelkerke != kNone) WriteNumberRow(IDS_LOGISTIC_NAGELKERKE, true, nagelkerke, 4);
    EndReportTable();
}

// Writes one coefficient with its Wald test. position indexes the coefficients and standard
// errors, where 0 is the constant and the included columns follow without gaps; column indexes the
// design, and 0 there selects the label of the constant.
void WriteCoefficientRow(const P& p, int32_t position, int32_t column)
{
    const LogisticFit& fit = p.currentFit;
    const double b = fit.coefficients[position];
    const double se = fit.standardErrors[position];
    WriteHtml("<tr><th scope='row' class='thll'>");
    if (column > 0) WriteColumnLabel(p, column);
    else WriteUiLabel(kResultText, IDS_LOGISTIC_CONSTANT);
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(b, 5);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(se, 5);
    WriteHtml("</td><td class='r'>");
    // Squaring b / se gives a chi-squared value on 1 degree of freedom: b = 0.8 with se = 0.25
    // gives 3.2 squared, or 10.24. A standard error of 0, or one that is not a number, fails the
    // comparison and leaves both the Wald cell and the P value missing.
    const double wald = se > 0.0 ? (b / se) * (b / se) : kMissingReal;
    if (wald != kMissingReal) WriteNumberNowrap(wald, 4);
    WriteHtml("</td>");
    double pValue = kMissingReal;
    if (wald == kMissingReal || !ChiSquaredUpperTail(1, wald, pValue)) pValue = kMissingReal;
    WriteNumberCell(kSignificance, false, false, pValue, 4, false, 1);
    WriteHtml("</tr>");
}

void WriteCoefficients(const P& p)
{
    const LogisticFit& fit = p.currentFit;
    WriteHeading(IDS_REGRESSION_COEFFICIENTS);
    BeginReportTable(kWidth);
    WriteHtml("<tr>");
    for (uint32_t id : {IDS_LOGISTIC_VARIABLE, IDS_REGRESSION_COEFFICIENT, IDS_LABEL_STD_ERROR, IDS_REGRESSION_WALD,
                        IDS_LABEL_P}) {
        WriteHtml(id == IDS_LOGISTIC_VARIABLE ? "<th class='thtl'>" : "<th class='thtr'>");
        WriteUiLabel(kNormalText, id);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    // The coefficients are packed while the design columns are not. With columns 1 and 3 of three
    // included, column 3 has its coefficient at position 2, so position may only advance for an
    // included column.
    int32_t position = 0;
    for (int32_t j = 1; j <= p.columnCount; ++j)
        if (fit.included[j]) WriteCoefficientRow(p, ++position, j);
    // The constant is stored first but printed last, below the variables.
    WriteCoefficientRow(p, 0, 0);
    EndReportTable();
    // The coefficients are still shown in this case; the warning is added below them in a table of
    // its own.
    if (fit.probabilityAtBound) {
        BeginReportTable(kWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kWarningText, IDS_LOGISTIC_FITTED_AT_BOUND);
        WriteHtml("</td></tr>");
        EndReportTable();
    }
    // With more design columns than model columns some were left out, and these are listed by the
    // same included flags that the loop above used.
    if (p.columnCount > p.modelColumnCount) {
        BeginReportTable(kWidth);
        WriteHtml("<tr><th class='thtl'>");
        WriteUiLabel(kNormalText, IDS_COVARIATE_REMOVED_TERMS);
        WriteHtml("</th></tr>");
        for (int32_t j = 1; j <= p.columnCount; ++j) {
            if (fit.included[j]) continue;
            WriteHtml("<tr><td class='l'>");
            WriteColumnLabel(p, j);
            WriteHtml("</td></tr>");
        }
        EndReportTable();
    }
}

void WriteOddsRatios(const P& p)
{
    const LogisticFit& fit = p.currentFit;
    WriteHeading(IDS_LOGISTIC_ODDS_RATIOS);
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_VARIABLE);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_ODDS_RATIO);
    WriteHtml("</th><th class='thtc'>");
    WriteUiLabel(kNormalText, IDS_LABEL_CI);
    WriteHtml("</th></tr>");
    int32_t position = 0;
    for (int32_t j = 1; j <= p.columnCount; ++j) {
        if (!fit.included[j]) continue;
        // Advanced before the ratio is tested, so that a row left blank still uses up its position
        // and the next column reads its own coefficient.
        ++position;
        const double b = fit.coefficients[position];
        const double se = fit.standardErrors[position];
        // CheckedExp answers 0 for an argument above 700.
        const double ratio = CheckedExp(b);
        const double low = CheckedExp(b - kOddsRatioFactor * se);
        const double high = CheckedExp(b + kOddsRatioFactor * se);
        WriteHtml("<tr><th scope='row' class='thll'>");
        WriteColumnLabel(p, j);
        WriteHtml("</th><td class='r'>");
        // e^b is above 0 for any finite b, so a 0 marks a value that cannot be shown. The blank
        // cells written here also close the row, which is why the loop moves on at once.
        if (ratio == 0.0) {
            WriteHtml("&nbsp;</td><td class='c'>&nbsp;</td></tr>");
            continue;
        }
        WriteReportNumber(ratio, 10, 4);
        WriteHtml("</td><td class='c'>");
        // One limit without the other would mislead, so the whole interval is left blank when
        // either is 0.
        if (low == 0.0 || high == 0.0) {
            WriteHtml("&nbsp;");
        } else {
            WriteReportNumber(low, 10, 4);
            WriteUiLabel(kResultText, IDS_REGRESSION_INTERVAL_TO);
            WriteReportNumber(high, 10, 4);
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// Writes the goodness-of-fit test and its table of groups. It also opens the right panel between
// the two, so its caller must open that panel itself only when this function is not called.
void WriteHosmerLemeshow(const P& p)
{
    const int32_t groups = p.hosmerLemeshowGroupCount;
    const double statistic = p.hosmerLemeshowChiSquared;
    WriteHeading(IDS_LOGISTIC_HOSMER_LEMESHOW);
    BeginReportTable(kWidth);
    WriteNumberRow(IDS_REGRESSION_CHI_SQUARED, false, statistic, 4, 180);
    // The test has two degrees of freedom fewer than there are groups: 10 groups give 8.
    WriteIntegerRow(IDS_LABEL_DF, groups - 2);
    double pValue = kMissingReal;
    if (!ChiSquaredUpperTail(groups - 2, statistic, pValue)) pValue = kMissingReal;
    WritePRow(pValue);
    EndReportTable();
    BeginRightPanel();
    // The heading and the table below share the id table1, so change both together.
    WriteCollapsibleHeading(IDS_LOGISTIC_HOSMER_LEMESHOW_TABLE, WideView(u"table1"), false);
    BeginBorderedTable(kWidth, WideView(u"table1"), false);
    WriteHtml("<tr><th class='thtc' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_GROUP);
    WriteHtml("</th><th class='thtc' colspan=2>Y=0</th><th class='thtc' colspan=2>Y=1</th><th class='thtc' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_GROUP_TOTAL);
    WriteHtml("</th></tr><tr>");
    // Observed and expected are written twice, once under Y=0 and once under Y=1, to match the two
    // spanning headings and the order of the cells below.
    for (int32_t k = 0; k < 2; ++k)
        for (uint32_t id : {IDS_COVARIATE_OBSERVED, IDS_COVARIATE_EXPECTED}) {
            WriteHtml("<th class='thtc'>");
            WriteUiLabel(kNormalText, id);
            WriteHtml("</th>");
        }
    WriteHtml("</tr>");
    // Shows a tiny or slightly negative count as 0. The expected count for Y=0 is a difference,
    // and 12 cases less an expected 12.0000000001 would otherwise print as a negative zero.
    const auto expected = [](double e) { return e < 1e-7 ? 0.0 : e; };
    // The groups are stored from index 1, so the array needs groups + 1 elements.
    for (int32_t g = 1; g <= groups; ++g) {
        const HosmerLemeshowGroup& group = p.hosmerLemeshowGroups[g];
        const double cases = static_cast<double>(group.count);
        WriteHtml("<tr><td class='c'>");
        WriteUiText(g);
        WriteHtml("</td><td class='r'>");
        // A group stores its observed and expected counts for Y=1 only; those for Y=0 are what
        // remains of its cases.
        WriteNumberNowrap(cases - group.observed, 0);
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(expected(cases - group.expected), 3);
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(group.observed, 0);
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(expected(group.expected), 3);
        WriteHtml("</td><td class='r'>");
        WriteUiText(group.count);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

void WriteRocArea(const P& p)
{
    WriteHeading(IDS_LOGISTIC_ROC_HEADING);
    BeginReportTable(kWidth);
    WriteNumberRow(IDS_ROC_AREA, false, p.rocArea, 3, 180);
    WriteNumberRow(IDS_ROC_STANDARD_ERROR, false, p.rocAreaStandardError, 3);
    double lower = 0.0, upper = 0.0;
    // The area is treated as a proportion out of caseCount cases, so the interval does not use the
    // standard error printed above it.
    BinomialExactConfidenceInterval(95.0, static_cast<double>(p.caseCount), p.rocArea, lower, upper);
    // An upper limit below the estimate cannot enclose it, so 1, the largest possible area, takes
    // its place.
    if (upper < p.rocArea) upper = 1.0;
    WriteRow(IDS_SUMMARY_CI_95, false, [&] {
        WriteHtml("<td class='r'>");
        WriteConfidenceInterval(false, lower, upper, 3);
        WriteHtml("</td>");
    });
    EndReportTable();
}

// Takes a value from the analysis scale back to a dose by undoing log10(dose + offset): with an
// offset of 1, x = 2 becomes 100 - 1 = 99. Without logDose the two scales are the same.
double BackTransform(const P& p, double x)
{
    return p.logDose ? CheckedPower(10.0, x) - p.logOffset : x;
}

// The multiplier of the limits and g of the Fieller interval.
void FiellerTerms(const P& p, double& t, double& g)
{
    const double b = p.currentFit.coefficients[1];
    const double h = p.heterogeneityFactor;
    // Heterogeneity above 1 means that the variance is itself estimated from the dose groups, so
    // Student's t on groups - 2 degrees of freedom replaces the normal quantile. It takes at least
    // 3 groups to leave one degree of freedom.
    t = h > 1.0 ? TCriticalValue95(p.doseGroupCount - 2) : kNormal95;
    // g measures how uncertain the slope is, and the divisions need a slope and a sum of squares
    // other than 0. With t = 1.96, b = 2, a sum of squares of 10 and h = 1 it is 0.9604 / 10 =
    // 0.096.
    g = (t / b) * (t / b) / p.sumSquaresX * h;
}

// The Fieller limits of one probability: false when they do not enclose
// the estimate (or cannot be had).
bool FiellerLimits(const P& p, double x, double& lower, double& upper)
{
    const double b = p.currentFit.coefficients[1];
    const double h = p.heterogeneityFactor;
    double t = 0.0, g = 0.0;
    FiellerTerms(p, t, g);
    const double d = x - p.meanX;
    // The centre moves away from x, in the direction that x lies from the mean. With g = 0.096, x
    // = 1.5 and a mean of 1 it is 1.5 + 0.048 / 0.904 = 1.553.
    const double centre = x + g * d / (1.0 - g);
    const double inner = h * (d * d / p.sumSquaresX + (1.0 - g) / p.sumWeights);
    // Written as a negated comparison so that a NaN is refused too. A g of exactly 1 would make
    // the divisor of w zero.
    if (!(inner >= 0.0) || g == 1.0) return false;
    const double w = t / (b * (1.0 - g)) * std::sqrt(inner);
    lower = centre - w;
    upper = centre + w;
    // Continuing the example with sumWeights = 50, inner is 0.025 + 0.0181 = 0.0431 and w is
    // 0.225, so the limits are 1.328 and 1.778 and enclose 1.5.
    return std::isfinite(lower) && std::isfinite(upper) && lower < x && upper > x;
}

// Writes one probability with its dose and limits. It reads fiellerFailed through
// ProbitDoseLimits, so WriteProbitDoseTable must have settled that flag for all the rows before
// the first one is written.
void WriteDoseRow(const P& p, double probability, int32_t digits)
{
    double x = 0.0;
    const bool estimated = ProbitEffectiveDose(p, probability, x);
    // The comparison is made before the transformation back, so minDose and maxDose have to be on
    // the analysis scale like x. A dose outside them is an extrapolation: it is greyed but still
    // shown.
    const bool outside = estimated && (x < p.minDose || x > p.maxDose);
    WriteHtml(outside ? "<tr><td class='l light'>" : "<tr><td class='l'>");
    WriteNumberNowrap(probability, digits);
    WriteHtml(outside ? "</td><td class='c light'>" : "</td><td class='c'>");
    const double dose = estimated ? BackTransform(p, x) : kMissingReal;
    // A dose that cannot be had leaves its cell empty; the td tags are written in either case to
    // keep the columns in line.
    if (dose != kMissingReal && std::isfinite(dose)) WriteDoseCell(dose, 5, outside);
    WriteHtml("</td>");
    double lower = 0.0, upper = 0.0;
    const bool limits = estimated && ProbitDoseLimits(p, probability, lower, upper);
    for (double limit : {lower, upper}) {
        WriteHtml(outside ? "<td class='c light'>" : "<td class='c'>");
        // Each limit is transformed on its own, so with logDose the interval in doses is not
        // symmetric around the estimate.
        const double shown = limits ? BackTransform(p, limit) : kMissingReal;
        if (shown != kMissingReal && std::isfinite(shown)) WriteDoseCell(shown, 5, outside);
        WriteHtml("</td>");
    }
    WriteHtml("</tr>");
}

} // namespace

void LogisticRSquared(double minus2LogLikelihood, double minus2LogLikelihoodNull, int32_t n, double& coxSnell,
                      double& nagelkerke)
{
    // Both results are set first, so that each early return leaves them marked as not available.
    coxSnell = nagelkerke = kNone;
    if (n <= 0 || minus2LogLikelihood == kNone || minus2LogLikelihoodNull == kNone) return;
    const double size = static_cast<double>(n);
    // expm1 keeps the digits of a small exponent; neither exponent is
    // positive for a fit at least as good as the constant's.
    coxSnell = -std::expm1((minus2LogLikelihood - minus2LogLikelihoodNull) / size);
    // The largest value the Cox and Snell measure can reach for these data. With 100 cases, 138.6
    // for the null model and 110.2 for the fit, coxSnell is 1 - e^-0.284 = 0.2472, most is 1 -
    // e^-1.386 = 0.7499 and Nagelkerke's is 0.3297.
    const double most = -std::expm1(-minus2LogLikelihoodNull / size);
    if (!std::isfinite(coxSnell)) {
        coxSnell = kNone;
        return;
    }
    // A null value of 0 makes most 0 as well; nagelkerke then stays missing while coxSnell is
    // kept.
    if (most > 0.0 && std::isfinite(most)) nagelkerke = coxSnell / most;
}

// Solves a + b x = z for x, where z is the normal quantile of the probability. With a = -3 and b =
// 2, probability 0.5 has z = 0 and gives x = 1.5. Callers must look at the answer before using x,
// which may be left unchanged or hold a value that is not finite.
bool ProbitEffectiveDose(const LogisticParameters& p, double probability, double& x)
{
    const double a = p.currentFit.coefficients[0];
    const double b = p.currentFit.coefficients[1];
    if (IsAlmostZero(b)) return false;
    bool ok = false;
    const double z = NormalQuantile(probability, ok);
    if (!ok) return false;
    x = (z - a) / b;
    return std::isfinite(x);
}

bool ProbitDoseLimits(const LogisticParameters& p, double probability, double& lower, double& upper)
{
    double x = 0.0;
    return ProbitEffectiveDose(p, probability, x) && ProbitDoseLimitsAt(p, x, lower, upper);
}

bool ProbitDoseLimitsAt(const LogisticParameters& p, double x, double& lower, double& upper)
{
    // These tests stand ahead of both formulas because each divides by the sum of squares, the
    // slope and the sum of weights.
    if (p.sumSquaresX < 1e-6 || p.sumWeights <= 0.0 || IsAlmostZero(p.currentFit.coefficients[1])) return false;
    // The flag belongs to the record and not to x, so all limits taken from one record use the
    // same formula.
    if (!p.fiellerFailed) return FiellerLimits(p, x, lower, upper);
    // The Fieller interval at g = 0: what is left of it when the slope's
    // own uncertainty is set aside, in the units of x at every weight.
    const double b = p.currentFit.coefficients[1];
    double t = 0.0, g = 0.0;
    // Only t is wanted here; g is computed along with it and then ignored.
    FiellerTerms(p, t, g);
    const double d = x - p.meanX;
    // The absolute slope keeps w from being negative, so lower never exceeds upper. With b = 2, t
    // = 1.96, h = 1, d = 0.5, a sum of squares of 10 and weights of 50, w is 0.98 times the root
    // of 0.045, or 0.208.
    const double w = t / std::fabs(b) * std::sqrt(p.heterogeneityFactor * (d * d / p.sumSquaresX + 1.0 / p.sumWeights));
    if (!std::isfinite(w)) return false;
    lower = x - w;
    upper = x + w;
    return true;
}

void WriteDoseCell(double value, int32_t digits, bool outside)
{
    if (outside) WriteColouredNumberNowrap(value, digits, WideView(u"#666666"), false);
    else WriteNumberNowrap(value, digits);
}

// The denominators come from the record and not from counts, so both must describe the same cases.
// Counts of 40 and 10 for outcome 0 and of 5 and 45 for outcome 1, with 50 cases each, give 80.00,
// 90.00 and 85.00 overall.
void WriteClassificationTable(const LogisticParameters& p, const int32_t (&counts)[2][2])
{
    const auto percent = [](int32_t part, int32_t whole) {
        // A group without cases has no percentage, so its cell gets a blank instead of a division
        // by 0.
        if (whole <= 0) {
            WriteHtml("&nbsp;");
            return;
        }
        WriteNumberNowrap(100.0 * static_cast<double>(part) / static_cast<double>(whole), 2);
    };
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_ACTUAL_GROUP);
    WriteHtml("</th><th class='thtc' colspan=2>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_PREDICTED_GROUP);
    WriteHtml("</th><th class='thtr' rowspan=2>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_PERCENT_CORRECT);
    WriteHtml("</th></tr><tr><th class='thtc'>0</th><th class='thtc'>1</th></tr>");
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_OBSERVED_0);
    WriteHtml("</th><td class='c'>");
    WriteUiText(counts[0][0]);
    WriteHtml("</td><td class='c'>");
    WriteUiText(counts[0][1]);
    WriteHtml("</td><td class='r'>");
    percent(counts[0][0], p.outcome0Count);
    WriteHtml("</td></tr><tr><th scope='row' class='thll bottomsolidline'>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_OBSERVED_1);
    WriteHtml("</th><td class='c bottomsolidline'>");
    WriteUiText(counts[1][0]);
    WriteHtml("</td><td class='c bottomsolidline'>");
    WriteUiText(counts[1][1]);
    WriteHtml("</td><td class='r bottomsolidline'>");
    percent(counts[1][1], p.outcome1Count);
    WriteHtml("</td></tr><tr><th scope='row' class='thll' colspan=3>");
    WriteUiLabel(kNormalText, IDS_LOGISTIC_OVERALL_CORRECT);
    WriteHtml("</th><td class='r'>");
    percent(counts[0][0] + counts[1][1], p.caseCount);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteProbitDoseTable(LogisticParameters& p)
{
    // Returns before fiellerFailed is touched, so the flag then keeps the value it had.
    if (p.doseGroupCount < 3) return;
    WriteHeading(IDS_PROBIT_DOSE_HEADING);
    BeginReportTable(kWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_PROBIT_PROBABILITY);
    WriteHtml("</th><th class='thtc'>");
    WriteUiLabel(kNormalText, IDS_PROBIT_ESTIMATE);
    WriteHtml("</th><th class='thtc' colspan=2>");
    WriteUiLabel(kNormalText, IDS_SUMMARY_CI_95);
    WriteHtml("</th></tr>");
    // Cleared first because a record that is written again may still carry the flag of an earlier
    // run.
    p.fiellerFailed = 0;
    // The same bounds as in ProbitDoseLimitsAt. When they are not met no row has limits, so there
    // is no formula to choose.
    if (p.sumSquaresX >= 1e-6 && p.sumWeights > 0.0) {
        for (const auto& row : kDoseRows) {
            double x = 0.0, lower = 0.0, upper = 0.0;
            // One row without Fieller limits switches the whole table to the other formula, so
            // that two kinds of interval never stand side by side. A probability without an
            // estimated dose does not count as a failure.
            if (ProbitEffectiveDose(p, row.p, x) && !FiellerLimits(p, x, lower, upper)) p.fiellerFailed = 1;
        }
    }
    for (const auto& row : kDoseRows) WriteDoseRow(p, row.p, row.digits);
    EndReportTable();
}

void WriteLogisticRegressionReport(LogisticParameters& p)
{
    WriteVariables(p);
    // Both outcomes must occur, and there must be more cases than coefficients, the constant
    // included: 3 columns need at least 5 cases.
    const bool enough = p.caseCount >= 2 && p.caseCount - p.columnCount - 1 > 0 && p.outcome0Count > 0 &&
                        p.outcome1Count > 0;
    if (!enough) {
        WriteDesignColumns(p);
        WriteSample(p, true);
        StopPage();
        return;
    }
    if (!p.isProbit) WriteMethod(p);
    WriteSample(p, false);
    if (!p.modelFitted || p.modelColumnCount == 0) {
        WriteNotFitted(p);
        StopPage();
        return;
    }
    BeginLeftPanel();
    WriteOverallFit(p);
    WriteCoefficients(p);
    // e^b is an odds ratio only under the logit link. The test is on probitLink and not on
    // isProbit, which selects the kind of page.
    if (!p.probitLink) WriteOddsRatios(p);
    if (!p.isProbit) {
        // WriteHosmerLemeshow opens the right panel itself, so it is opened here only when that
        // test is missing; the classification table and the ROC area then follow in it either way.
        if (p.hosmerLemeshowChiSquared == kNone) BeginRightPanel();
        else WriteHosmerLemeshow(p);
        BeginHeading(2);
        WriteUiStringWithNumber(IDS_LOGISTIC_CLASSIFICATION, p.classificationCutoff, -1);
        EndHeading();
        WriteClassificationTable(p, p.classification);
        WriteRocArea(p);
    } else {
        WriteProbitDoseTable(p);
    }
    BeginReportFooter(kWidth);
    // The save links are offered only when the record carries a path for the link values; an empty
    // path leaves them out.
    if (p.linkValuesPath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEPREDICTED'>");
        WriteUiStringHtml(IDS_REGRESSION_SAVE_PREDICTED);
        WriteHtml("</a> - <a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}
