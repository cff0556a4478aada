/*
 * Reads one variable into a work vector, describes it, and tests its mean against a given value.
 * The shared procedure road drives the work from the descriptor: it fills the parameter record
 * through the option rows, calls the compute step, and then the report step. The compute step
 * leaves the analysed values sorted in the work vector, and the report reads them again for the
 * interval of the median, so the vector must not be reused in between. Under the log option the
 * mean, median and spread are kept on the log scale and turned back only when a cell is written.
 */
#include "app/procedures/descriptive/one_sample_t_test.h"

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

#include <cmath>
#include <cstdlib>

namespace {

// Shared by the compute step, which fills and sorts this vector, and the sample table, which takes
// the median's interval from it.
constexpr int32_t kValuesVector = 1;
constexpr int32_t kDigits = 4;
constexpr int32_t kStatisticDigits = 5;

// Good for one report only: WriteOneSampleTTestReport clears it as soon as it has acted on it.
bool g_failLinkContext = false;

// Leaves the row and its value cell open. The caller writes the value and then calls EndRow, or
// the table's markup is left unbalanced.
void WriteLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

// The first row of a table fixes the width of its label column.
void WriteWideLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th scope='row' class='thll' width=180>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow()
{
    WriteHtml("</td></tr>");
}

// The antilog flag is for values held as base-10 logarithms: a stored 2 is then shown as 100.
// Values in the units of the data are passed with false.
void WriteNumberRow(uint32_t labelId, bool antilog, double x)
{
    WriteLabelCell(labelId);
    WriteFormattedNumberNowrap(antilog, x, kDigits);
    EndRow();
}

void WritePlainNumberRow(uint32_t labelId, double x, int32_t digits)
{
    WriteLabelCell(labelId);
    WriteNumberNowrap(x, digits);
    EndRow();
}

void WriteIntervalRow(uint32_t labelId, bool antilog, double low, double high)
{
    WriteLabelCell(labelId);
    WriteConfidenceInterval(antilog, low, high, kDigits);
    EndRow();
}

// Opens a table of its own, so a caller must end the table it is writing before it comes here.
void WriteWarningTable(int32_t width, uint32_t labelId)
{
    BeginReportTable(width);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, labelId);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteSampleTable(const OneSampleTTestParams& p)
{
    const bool antilog = p.logTransform;
    BeginReportTable(p.tableWidth);
    WriteWideLabelCell(IDS_LABEL_SAMPLE_SIZE);
    WriteUiText(p.n);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_LOWEST_VALUE);
    // The extremes are kept in the units of the data even under the log option, so they are
    // written without the antilog.
    WriteMinMaxLink(1, p.minimum, kDigits, p.linksAvailable, p.minimumRow);
    EndRow();
    WriteLabelCell(IDS_SUMMARY_HIGHEST_VALUE);
    WriteMinMaxLink(1, p.maximum, kDigits, p.linksAvailable, p.maximumRow);
    EndRow();
    WriteNumberRow(antilog ? IDS_SUMMARY_GEOMETRIC_MEAN : IDS_SUMMARY_ARITHMETIC_MEAN, antilog,
                   p.mean);
    // The compute step turns away samples of fewer than two values, so there is at least one
    // degree of freedom here.
    const double t = TCriticalValue95(p.n - 1);
    // The limits are formed on the analysed scale and only then turned back, which makes the
    // interval of a geometric mean asymmetric around it. With equal values the standard error is 0
    // and both limits are the mean.
    WriteIntervalRow(IDS_LABEL_CI_MEAN, antilog, p.mean - t * p.se, p.mean + t * p.se);
    WriteNumberRow(IDS_SUMMARY_MEDIAN, antilog, p.median);
    double low = kMissingReal, high = kMissingReal;
    // Works on the sorted vector, not on the record. When no interval can be given, the row is
    // left out.
    if (ComputePercentileCI(kValuesVector, 95, 50.0, p.n, true, low, high))
        WriteIntervalRow(IDS_LABEL_CI_MEDIAN, antilog, low, high);
    // A variance, SD or standard error of logarithms has no direct reading in the units of the
    // data, so these rows are for untransformed values only.
    if (!antilog) {
        WriteNumberRow(IDS_SUMMARY_VARIANCE, false, p.variance);
        WriteNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, false, p.sd);
        WriteNumberRow(IDS_SUMMARY_STANDARD_ERROR, false, p.se);
    }
    EndReportTable();
}

// The test rows after the difference and its interval: df, t, P and,
// under the log option, the ratio.
void WriteTestRows(const OneSampleTTestParams& p, double d, double t)
{
    WriteLabelCell(IDS_TTEST_DEGREES_OF_FREEDOM);
    WriteUiText(p.n - 1);
    EndRow();
    // With n = 16, a difference of 2 and an SD of 4 this is 4 * 2 / 4 = 2 on 15 degrees of
    // freedom. The caller has already returned when the SD is 0, so the division is defined; the
    // sign is dropped because P is two-sided.
    const double statistic = std::fabs(std::sqrt(static_cast<double>(p.n)) * d / p.sd);
    WritePlainNumberRow(IDS_TTEST_STATISTIC, statistic, kStatisticDigits);
    double probability = kMissingReal;
    TTwoSidedProbability(p.n - 1, statistic, probability);
    WriteHtml("<tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, false, true, probability, kDigits, false, 1);
    WriteHtml("</tr>");
    if (!p.logTransform) return;
    WriteHtml("<tr><th class='thtl' colspan=2>");
    WriteUiLabel(kNormalText, IDS_TTEST_BACK_TRANSFORMED);
    WriteHtml("</th></tr>");
    // A difference of logarithms is the logarithm of a ratio: a d of 0.30103 is shown as a ratio
    // of about 2. The limits below are turned back one by one in the same way.
    WriteNumberRow(IDS_ONE_SAMPLE_RATIO, true, d);
    WriteIntervalRow(IDS_TTEST_CI_RATIO, true, d - t * p.se, d + t * p.se);
}

// Writes the test value in the user's units first, then leaves by one of three ways: a warning
// that the test value has no logarithm, a warning that all values are equal, or the full test.
// Each way ends the table exactly once, and a warning follows only after that.
void WriteTestTable(const OneSampleTTestParams& p)
{
    BeginReportTable(p.tableWidth);
    WriteWideLabelCell(IDS_TTEST_TEST_VALUE);
    WriteFormattedNumberNowrap(false, p.testValue, p.testValueDigits);
    EndRow();
    if (p.logTransform && !(p.testValue > 0.0)) {
        // The logarithm of such a test value does not exist: testing
        // against any stand-in would show a result for a value the user
        // did not give.
        EndReportTable();
        WriteWarningTable(p.tableWidth, IDS_TTEST_LOG_TEST_VALUE_NOT_POSITIVE);
        return;
    }
    double tv = p.testValue;
    if (p.logTransform) {
        // The math error state is shared, so it is cleared before the logarithm, to drop an older
        // error, and after it, to leave none to later code.
        ClearMathError();
        tv = CheckedLog10(p.testValue);
        ClearMathError();
        WriteHtml("<tr><th class='thtl' scope='row' colspan=2>");
        WriteUiLabel(kNormalText, IDS_TTEST_LOG_DATA);
        WriteHtml("</th></tr>");
        WritePlainNumberRow(IDS_TTEST_LOG_TEST_VALUE, tv, kDigits);
        WritePlainNumberRow(IDS_TTEST_MEAN_OF_LOGS, p.mean, kDigits);
    }
    // Both terms are on the same scale: the mean is already that of the logarithms when tv is one.
    const double d = p.mean - tv;
    WriteWideLabelCell(IDS_ONE_SAMPLE_DIFFERENCE);
    WriteNumberNowrap(d, kDigits);
    EndRow();
    // An exact comparison is enough, since the compute step leaves the SD at a true 0 when the
    // extremes are equal. The interval then shrinks to the difference itself, and t, which would
    // divide by 0, is not formed.
    if (p.sd == 0.0) {
        WriteIntervalRow(IDS_LABEL_CI, false, d, d);
        EndReportTable();
        WriteWarningTable(p.tableWidth, IDS_TTEST_ALL_VALUES_EQUAL);
        return;
    }
    const double t = TCriticalValue95(p.n - 1);
    WriteIntervalRow(IDS_LABEL_CI, false, d - t * p.se, d + t * p.se);
    WriteTestRows(p, d, t);
    EndReportTable();
}

void WriteNoData(const OneSampleTTestParams& p)
{
    // The report takes a fixed set of eight rows; the unused ones stay zeroed.
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
    const ShortReportRow filter{WideView(p.filter), IDS_LABEL_FILTER};
    WriteNoDataReport(kOneSampleTTestReportId, IDS_TITLE_ONE_SAMPLE_T_TEST, p.n, false, 0, rows,
                      filter, ShortReportRow{});
}

// Under the log option: the extremes of the values as read, then each
// value replaced by its logarithm; false after the invalid-value page for
// the first value the logarithm cannot take, or when the user stopped.
bool TakeLogarithms(OneSampleTTestParams& p)
{
    double* values = GetWorkVector(kValuesVector);
    // Runs before the sort, while entry i of the vector and of WorkRowNumbers still belong to the
    // case in reading order. At least one value must be present; the caller has checked for two.
    p.minimum = p.maximum = values[1];
    p.minimumRow = p.maximumRow = WorkRowNumbers[1];
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        const double x = values[i];
        // The strict comparison keeps the first case read when several share the extreme, so the
        // link leads to that row.
        if (x < p.minimum) {
            p.minimum = x;
            p.minimumRow = WorkRowNumbers[i];
        }
        if (x > p.maximum) {
            p.maximum = x;
            p.maximumRow = WorkRowNumbers[i];
        }
        ClearMathError();
        values[i] = CheckedLog10(x);
        // Tests the value as well as the error state, so a zero, a negative number or a NaN is
        // turned away whatever the logarithm reported.
        if (!IsMathOk() || !(x > 0.0)) {
            ClearMathError();
            WriteInvalidRowReportFor(1, kOneSampleTTestReportId, IDS_TITLE_ONE_SAMPLE_T_TEST,
                                     WideView(p.variable), WideView(), WorkRowNumbers[i]);
            return false;
        }
    }
    return true;
}

// The test value's decimals: one from the menu, the automatic format on
// the script road, the stored ones in a re-run.
void StartParams(OneSampleTTestParams& p, ProcedureRoad road, int32_t)
{
    p.testValueDigits = road == ProcedureRoad::Script ? -1 : 1;
}

void ComposeOneSampleTTestName(const OneSampleTTestParams& p, WideSpan name)
{
    ComposeVariableTitle(name, WideView(p.variable), p.logTransform, WideView(p.filter));
}

using P = OneSampleTTestParams;
namespace B = OneSampleTTestBlob;
// Each row ties one field to its dialog slot, its offset in the saved blob and its script field.
// An offset must stay as it is for stored analyses to remain readable. The decimals have no script
// field, so the value set by StartParams stands on that road.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::logTransform>().Dialog(DialogSlot::Flag2).Stored(B::LogTransform).Script(ScriptField::LogX),
    Option<&P::testValue>().Dialog(DialogSlot::Value1).Stored(B::TestValue).Script(ScriptField::TestValue),
    // The dialog keeps the decimals typed for the test value in its first
    // integer option; the other slots are not its business.
    Option<&P::testValueDigits>().Dialog(DialogSlot::Option1).Stored(B::TestValueDigits),
    DialogConstant(DialogSlot::Choice, -1),
    DialogConstant(DialogSlot::Option2, -1),
    DialogConstant(DialogSlot::Option3, -1),
    DialogConstant(DialogSlot::Option4, -1),
    StoredConstant(BlockField::Int32, B::Reserved, 0),
};

} // namespace

// The header's extern declaration gives this constant external linkage; without it a constexpr
// object would be private to this file and the registry could not link to it.
constexpr ProcedureSpec kOneSampleTTestSpec =
    ProcedureSpecOf<OneSampleTTestParams>()
        .Type(kOneSampleTTestType)
        .Dialog(ProcedureDialog::OneVariable, kOneSampleTTestKind)
        .Report(kOneSampleTTestReportId, IDS_TITLE_ONE_SAMPLE_T_TEST, kOneSampleTTestHelpId)
        .Width<&OneSampleTTestParams::tableWidth>()
        .LinkContext<&OneSampleTTestParams::linkContextPath>()
        .Options(kOptions)
        .Prepares<StartParams>()
        .Computes<ComputeOneSampleTTest>()
        .Writes<WriteOneSampleTTestReport>()
        .Names<ComposeOneSampleTTestName>();

void FailNextOneSampleTTestLinkContext()
{
    g_failLinkContext = true;
}

bool LastOneSampleTTestDialogConfirmed() { return LastProcedureDialogConfirmed(kOneSampleTTestSpec); }

HWND LastOneSampleTTestWindow() { return LastProcedureWindow(kOneSampleTTestSpec); }

// The order matters: read, refuse small samples, take logarithms, sort, then compute from the
// sorted vector. A false return means there is nothing for the report step to write.
bool ComputeOneSampleTTest(OneSampleTTestParams& p)
{
    SetCursorKind(1);
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p.variable), WideView(p.filter), WideView(), kNoGroupLimit,
                              kValuesVector, p.n, firstNonPositive, p.nSelected, true))
        return false;
    // Cleared before the early exits, and the zeros of variance, SD and SE also serve as the
    // result for equal values.
    p.minimum = p.maximum = p.median = p.variance = p.mean = p.sd = p.se = 0.0;
    if (p.n < 2) {
        WriteNoData(p);
        return false;
    }
    // The logarithms come before the sort so that a value without one is reported as the first
    // such case in the data, not as the smallest.
    if (p.logTransform) {
        if (!TakeLogarithms(p)) return false;
        if (!SortWorkVector(kValuesVector, p.n)) return false;
    } else {
        if (!SortWorkVector(kValuesVector, p.n)) return false;
        const double* values = GetWorkVector(kValuesVector);
        // After an ascending sort the ends are the extremes, and the row numbers have moved along
        // with the values.
        p.minimum = values[1];
        p.maximum = values[p.n];
        p.minimumRow = WorkRowNumbers[1];
        p.maximumRow = WorkRowNumbers[p.n];
    }
    const double* values = GetWorkVector(kValuesVector);
    WorkVectorPercentile(kValuesVector, p.n, 50.0, p.median);
    double sum = 0.0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        sum += values[i];
    }
    p.mean = sum / p.n;
    // Equal values leave the spread at 0 (rather than the rounding noise
    // of a sum of squares), which the test table takes as no test.
    if (p.maximum != p.minimum) {
        double squares = 0.0;
        for (int32_t i = 1; i <= p.n; ++i) {
            if (PollThrottleStep()) return false;
            const double deviation = values[i] - p.mean;
            squares += deviation * deviation;
        }
        // For the values 2, 4 and 6 the squares sum to 8, so the variance is 8 / 2 = 4, the SD 2
        // and the standard error 2 / sqrt(3), about 1.155.
        p.variance = squares / (p.n - 1);
        p.sd = std::sqrt(p.variance);
        p.se = p.sd / std::sqrt(static_cast<double>(p.n));
    }
    return !LongOperation.CancelRequested;
}

void WriteOneSampleTTestReport(OneSampleTTestParams& p)
{
    // Set before any table is begun, because the table writers take the width from the record.
    p.tableWidth = ReportValueForLanguage(400, WideView(u"ru:500"));
    const WideView none;
    p.linksAvailable = false;
    if (g_failLinkContext)
        g_failLinkContext = false;
    else
        p.linksAvailable = RegisterReportLinkContext(p.linkContextPath, WideView(p.variable), none,
                                                     nullptr, WideView(p.filter), none, none, 0, 0,
                                                     0, -1, p.logTransform, false);
    BeginReportTable(p.tableWidth);
    WriteVariableRows(120, IDS_LABEL_VARIABLE, WideView(p.variable), false, 0, none, false,
                      IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();
    if (p.logTransform) {
        BeginReportTable(p.tableWidth);
        WriteHtml("<tr><td class='l'>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_LOG_TRANSFORMATION);
        WriteHtml("</td></tr>");
        EndReportTable();
    }
    WriteSampleTable(p);
    BeginHeading(2);
    WriteUiStringHtml(IDS_TITLE_ONE_SAMPLE_T_TEST);
    EndHeading();
    WriteTestTable(p);
    BeginReportFooter(p.tableWidth);
    // The graph draws its variable, filter and log option from the link context, so the link is
    // offered only if that was registered.
    if (p.linksAvailable) {
        WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
        WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
        WriteHtml("</a></p>");
    }
    AddReportLineCount(1);
    EndReportFooter(-1);
}

void StoreOneSampleTTestSettings(WideSpan name, uint8_t* blob, const OneSampleTTestParams& p)
{
    StoreProcedureSettings(kOneSampleTTestSpec, name, blob, kParameterAreaSize, &p);
}

void NewOneSampleTTestAnalysis(const OneSampleTTestParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kOneSampleTTestSpec, &p);
}

void RunOneSampleTTest(bool fromScript) { RunProcedure(kOneSampleTTestSpec, fromScript); }

HWND RerunOneSampleTTest(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kOneSampleTTestSpec, item, withDialog);
}

// The type filed here has to be the one the descriptor carries, or a saved analysis would not find
// its handler.
void RegisterOneSampleTTest()
{
    RegisterRecallProc(kOneSampleTTestType, RerunOneSampleTTest);
}
