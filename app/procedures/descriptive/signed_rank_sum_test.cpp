/*
 * Tests whether a sample is centred on a given value by ranking the sizes of the differences from
 * it and comparing the rank sums of the positive and negative ones. ComputeSignedRankSumTest reads
 * and sorts the sample in work vector 1 and fills the record with its summary. The test itself
 * runs while WriteSignedRankSumTestReport writes: the non-zero differences go to vectors 3 and 4,
 * are sorted by size, ranked by SumSignedRanks and judged by WriteTestRows. The report therefore
 * needs vector 1 to be unchanged since the computation.
 */
#include "app/procedures/descriptive/signed_rank_sum_test.h"

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"
#include "mathlib/qvmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kValuesVector = 1;
// Vectors 3 and 4 run in parallel: the same position in both belongs to one difference, so they
// must be sorted together.
constexpr int32_t kAbsoluteVector = 3;
constexpr int32_t kSignVector = 4;
constexpr int32_t kDigits = 4;
// Up to this many non-zero differences the P is exact.
constexpr int32_t kExactLimit = 20;
// With 3 differences even the most extreme outcome has a two-sided exact P of 2 / 8 = 0.25, and
// with 4 it is 2 / 16 = 0.125. Below this limit the report gives a warning in place of a P.
constexpr int32_t kFewestDifferences = 4;

// Holds for one report: FailNextSignedRankLinkContext sets it and the next report clears it.
bool g_failLinkContext = false;

// Leaves the value cell open; EndRow must follow once the value is written.
void WriteLabelCell(uint32_t labelId)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow()
{
    WriteHtml("</td></tr>");
}

void WriteIntervalRow(uint32_t labelId, double low, double high)
{
    WriteLabelCell(labelId);
    WriteConfidenceInterval(false, low, high, kDigits);
    EndRow();
}

// The first row of the table sets the width of the label column, so exactly that row should pass
// true.
void WriteCountRow(uint32_t labelId, int32_t count, bool first)
{
    WriteHtml(first ? "<tr><th class='thll' width=200>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
    WriteUiText(count);
    EndRow();
}

void WriteFooter(const SignedRankSumTestParams& p, bool withLink)
{
    BeginReportFooter(p.reportWidth);
    if (withLink && p.linkContextOk) {
        WriteHtml("<p><a href='cmd:BOXWHISKERPLOT'>");
        WriteUiStringHtml(IDS_LINK_BOX_AND_WHISKER);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// The record supplies most values, but the interval of the median is computed here from work
// vector 1, which must still hold the sample.
void WriteSampleTable(const SignedRankSumTestParams& p)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' >");
    WriteUiLabel(kNormalText, IDS_LABEL_SAMPLE_SIZE);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.n);
    EndRow();
    WriteSignedRankSumRow(p, IDS_SUMMARY_LOWEST_VALUE, p.minimum);
    WriteSignedRankSumRow(p, IDS_SUMMARY_HIGHEST_VALUE, p.maximum);
    WriteSignedRankSumRow(p, IDS_SUMMARY_ARITHMETIC_MEAN, p.mean);
    // For a constant sample the table ends after the mean. The standard error is 0, so the
    // interval would shrink to the mean itself, and the medians would only repeat the same value.
    if (p.maximum != p.minimum && p.n >= 2) {
        // The critical value has n - 1 degrees of freedom, hence the demand for two values. With n
        // = 10, mean 5 and standard error 0.5 it is 2.262, and the interval runs from 3.87 to
        // 6.13.
        const double t = TCriticalValue95(p.n - 1);
        WriteIntervalRow(IDS_LABEL_CI_MEAN, p.mean - t * p.se, p.mean + t * p.se);
        WriteSignedRankSumRow(p, IDS_SUMMARY_MEDIAN, p.median);
        double low = kMissingReal, high = kMissingReal;
        if (ComputePercentileCI(kValuesVector, 95, 50.0, p.n, true, low, high))
            WriteIntervalRow(IDS_LABEL_CI_MEDIAN, low, high);
        WriteSignedRankSumRow(p, IDS_SIGNED_RANK_HODGES_LEHMANN, p.hlMedian);
        // The estimate can exist without limits; the interval row is then left out.
        if (p.hlLow != kMissingReal && p.hlHigh != kMissingReal)
            WriteIntervalRow(IDS_SUMMARY_CI_95, p.hlLow, p.hlHigh);
    }
    EndReportTable();
}

void WriteNoData(const SignedRankSumTestParams& p)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.variable), IDS_LABEL_VARIABLE};
    const ShortReportRow filter{WideView(p.filter), IDS_LABEL_FILTER};
    WriteNoDataReport(kSignedRankSumTestReportId, IDS_TITLE_SIGNED_RANK_SUM_TEST, p.n, false, 0,
                      rows, filter, ShortReportRow{});
}

// The non-zero differences from the test value: |d| into vector 3, the
// sign into vector 4. False when the user stopped.
bool CollectDifferences(const SignedRankSumTestParams& p, int32_t& k)
{
    const double* values = GetWorkVector(kValuesVector);
    double* absolute = GetWorkVector(kAbsoluteVector);
    double* signs = GetWorkVector(kSignVector);
    k = 0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        const double d = values[i] - p.testValue;
        // Values exactly equal to the test value carry no sign and take no part in the ranking.
        // For the values 3, 5 and 8 with test value 5, the sizes become 2 and 3, the signs 0 and
        // 1, and k is 2.
        if (d == 0.0) continue;
        // Raised before storing because the vectors count from 1. It cannot pass i, so the
        // differences need no more room than the sample.
        ++k;
        absolute[k] = std::fabs(d);
        signs[k] = d > 0.0 ? 1.0 : 0.0;
    }
    return true;
}

// The test rows for k >= 4 non-zero differences.
void WriteTestRows(const SignedRankCounts& counts, int32_t k)
{
    double probability = kMissingReal;
    if (k <= kExactLimit) {
        // The two sums always add up to k(k + 1) / 2, so the smaller one describes the result
        // completely. For k = 5 the total is 15, and sums of 12 and 3 give w = 3.
        const double w =
            std::min(std::fabs(counts.rankSumPositive), std::fabs(counts.rankSumNegative));
        WriteLabelCell(IDS_SIGNED_RANK_SMALLER_RANK_SUM);
        WriteNumberNowrap(w, 2);
        EndRow();
        // Twice the tail of a sum at the centre passes 1.
        probability = std::min(1.0, PairedWilcoxonSig(w, k));
    } else {
        // Taken as a double before multiplying, since k * (k + 1) would overflow 32 bits from k =
        // 46341 on.
        const double kk = static_cast<double>(k);
        const double mu = kk * (kk + 1.0) / 4.0;
        // The same as sqrt(k(k + 1)(2k + 1) / 24), using the mean already found. For k = 24 the
        // mean is 150 and sigma is sqrt(49 * 150 / 6) = 35. A negative rank sum of 80 then gives z
        // = -2, so z is below 0 when the positive differences outweigh.
        const double sigma = std::sqrt((2.0 * kk + 1.0) * mu / 6.0);
        const double z = (counts.rankSumNegative - mu) / sigma;
        WriteLabelCell(IDS_LARGE_SAMPLE_APPROXIMATION);
        WriteNumberNowrap(z, 6);
        EndRow();
        probability = std::min(1.0, 2.0 * NormalTailProbability(z));
    }
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_TWO_TAILED_P);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, true, probability, kDigits, false, 1);
    WriteHtml("</tr>");
}

// The test value's decimals: one from the menu, the automatic format on
// the script road, the stored ones in a re-run.
void StartParams(SignedRankSumTestParams& p, ProcedureRoad road, int32_t)
{
    p.testValueDigits = road == ProcedureRoad::Script ? -1 : 1;
}

void ComposeSignedRankName(const SignedRankSumTestParams& p, WideSpan name)
{
    ComposeVariableTitle(name, WideView(p.variable), false, WideView(p.filter));
}

using P = SignedRankSumTestParams;
namespace B = SignedRankSumTestBlob;
// The decimals of the test value have no script field, so on the script road the value set by
// StartParams stays in force.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::testValue>().Dialog(DialogSlot::Value1).Stored(B::TestValue).Script(ScriptField::TestValue),
    // The dialog keeps the decimals typed for the test value in its first
    // integer option; the other slots are not its business.
    Option<&P::testValueDigits>().Dialog(DialogSlot::Option1).Stored(B::TestValueDigits),
    DialogConstant(DialogSlot::Choice, -1),
    DialogConstant(DialogSlot::Option2, -1),
    DialogConstant(DialogSlot::Option3, -1),
    DialogConstant(DialogSlot::Option4, -1),
};

} // namespace

// The width is a field of the record and not a constant, because the report chooses it by
// language.
constexpr ProcedureSpec kSignedRankSumTestSpec =
    ProcedureSpecOf<SignedRankSumTestParams>()
        .Type(kSignedRankSumTestType)
        .Dialog(ProcedureDialog::OneVariable, kSignedRankKind)
        .Report(kSignedRankSumTestReportId, IDS_TITLE_SIGNED_RANK_SUM_TEST, kSignedRankSumTestHelpId)
        .Width<&SignedRankSumTestParams::reportWidth>()
        .LinkContext<&SignedRankSumTestParams::linkContextPath>()
        .Options(kOptions)
        .Prepares<StartParams>()
        .Computes<ComputeSignedRankSumTest>()
        .Writes<WriteSignedRankSumTestReport>()
        .Names<ComposeSignedRankName>();

// Makes the next report come out as if registering its links had failed. Further calls before that
// report add nothing.
void FailNextSignedRankLinkContext()
{
    g_failLinkContext = true;
}

// Needs the sizes in ascending order, counted from 1, with the signs moved along. Sizes 1, 2, 2, 5
// with signs 1, 0, 1, 1 get the ranks 1, 2.5, 2.5, 4: three positives with sum 7.5 and one
// negative with sum 2.5, together 10 = 4 * 5 / 2. After a stop the counts are incomplete and must
// not be used.
bool SumSignedRanks(const double* absolute, const double* signs, int32_t k,
                    SignedRankCounts& counts)
{
    counts = SignedRankCounts{};
    int32_t i = 1;
    while (i <= k) {
        // The run of equal absolute differences i..j shares the mean of
        // the ranks i..j.
        int32_t j = i;
        // The bound is tested before absolute[j + 1] is read, which keeps the last run inside the
        // k entries.
        while (j < k && absolute[j + 1] == absolute[i])
            ++j;
        const double rank = (static_cast<double>(i) + static_cast<double>(j)) / 2.0;
        for (int32_t m = i; m <= j; ++m) {
            if (PollThrottleStep()) return false;
            if (signs[m] != 0.0) {
                ++counts.positive;
                counts.rankSumPositive += rank;
            } else {
                ++counts.negative;
                counts.rankSumNegative += rank;
            }
        }
        // Continues behind the whole run, so no difference is ranked twice.
        i = j + 1;
    }
    return true;
}

bool LastSignedRankSumTestDialogConfirmed() { return LastProcedureDialogConfirmed(kSignedRankSumTestSpec); }

bool ComputeSignedRankSumTest(SignedRankSumTestParams& p)
{
    SetCursorKind(1);
    BeginLongOperation(-1, true);
    int32_t firstNonPositive = -1;
    if (!ReadVariableByGroups(WideView(p.variable), WideView(p.filter), WideView(), kNoGroupLimit,
                              kValuesVector, p.n, firstNonPositive, p.nSelected, true))
        return false;
    // A constant sample keeps these zeros for its variance, SD and standard error. The
    // Hodges-Lehmann values start as missing instead, because 0 could be a real estimate.
    p.minimum = p.maximum = p.median = p.variance = p.mean = p.sd = p.se = 0.0;
    p.hlMedian = p.hlLow = p.hlHigh = kMissingReal;
    if (p.n < 2) {
        WriteNoData(p);
        return false;
    }
    // Must precede the lines below, which take the lowest and highest values from the two ends.
    if (!SortWorkVector(kValuesVector, p.n)) return false;
    const double* values = GetWorkVector(kValuesVector);
    p.minimum = values[1];
    p.maximum = values[p.n];
    // Read at the same positions as the values after the sort; these rows become the targets of
    // the links on the lowest and highest value.
    p.minimumRow = WorkRowNumbers[1];
    p.maximumRow = WorkRowNumbers[p.n];
    if (!ComputeOneSampleHodgesLehmann(values, p.n, p.hlMedian, p.hlLow, p.hlHigh)) return false;
    WorkVectorPercentile(kValuesVector, p.n, 50.0, p.median);
    double sum = 0.0;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        sum += values[i];
    }
    p.mean = sum / p.n;
    // In a sorted sample equal ends mean that all values are equal. Skipping the sum of squares
    // keeps the variance at exactly 0, where a rounded mean could leave a tiny remainder.
    if (p.maximum != p.minimum) {
        double squares = 0.0;
        for (int32_t i = 1; i <= p.n; ++i) {
            if (PollThrottleStep()) return false;
            const double deviation = values[i] - p.mean;
            squares += deviation * deviation;
        }
        p.variance = squares / (p.n - 1);
        p.sd = std::sqrt(p.variance);
        p.se = p.sd / std::sqrt(static_cast<double>(p.n));
    }
    return !LongOperation.CancelRequested;
}

// The label also selects the format: the lowest and highest values become links to their rows, the
// test value uses its own decimals, and other labels get the standard ones.
void WriteSignedRankSumRow(const SignedRankSumTestParams& p, uint32_t labelId, double value)
{
    WriteLabelCell(labelId);
    if (labelId == IDS_SUMMARY_LOWEST_VALUE)
        WriteMinMaxLink(1, value, kDigits, p.linkContextOk, p.minimumRow);
    else if (labelId == IDS_SUMMARY_HIGHEST_VALUE)
        WriteMinMaxLink(1, value, kDigits, p.linkContextOk, p.maximumRow);
    else if (labelId == IDS_TTEST_TEST_VALUE)
        WriteFormattedNumberNowrap(false, value, p.testValueDigits);
    else
        WriteFormattedNumberNowrap(false, value, kDigits);
    EndRow();
}

void WriteSignedRankSumTestReport(SignedRankSumTestParams& p)
{
    // Set first, because the tables and the footer below take their width from the record.
    p.reportWidth = ReportValueForLanguage(440, WideView(u"fr:480"));
    const WideView none;
    p.linkContextOk = false;
    // A forced failure leaves linkContextOk false, so the report goes on without working links.
    if (g_failLinkContext)
        g_failLinkContext = false;
    else
        p.linkContextOk =
            RegisterReportLinkContext(p.linkContextPath, WideView(p.variable), none, nullptr,
                                      WideView(p.filter), none, none, 0, 0, 0, -1, false, false);
    BeginReportTable(p.reportWidth);
    WriteVariableRows(-1, IDS_LABEL_VARIABLE, WideView(p.variable), false, 0, none, false,
                      IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();
    WriteSampleTable(p);
    BeginHeading(2);
    WriteUiStringHtml(IDS_SIGNED_RANK_HEADING);
    EndHeading();
    BeginReportTable(p.reportWidth);
    WriteSignedRankSumRow(p, IDS_TTEST_TEST_VALUE, p.testValue);
    int32_t k = 0;
    if (!CollectDifferences(p, k)) return;
    // Every value equals the test value. There is nothing to rank, so the report ends with two
    // zero counts and no P, and its footer omits the plot link.
    if (k == 0) {
        WriteCountRow(IDS_SIGNED_RANK_POSITIVE_DIFFERENCES, 0, true);
        WriteCountRow(IDS_SIGNED_RANK_NEGATIVE_DIFFERENCES, 0, false);
        EndReportTable();
        WriteFooter(p, false);
        return;
    }
    // SumSignedRanks finds ties only among neighbours, so the sort has to come first, and it must
    // carry each sign with its size.
    if (!SortWorkVectorPairValuesOnly(kAbsoluteVector, kSignVector, k)) return;
    SignedRankCounts counts;
    if (!SumSignedRanks(GetWorkVector(kAbsoluteVector), GetWorkVector(kSignVector), k, counts))
        return;
    WriteCountRow(IDS_SIGNED_RANK_POSITIVE_DIFFERENCES, counts.positive, true);
    WriteCountRow(IDS_SIGNED_RANK_NEGATIVE_DIFFERENCES, counts.negative, false);
    // The counts are already written at this point, so the reader sees how few differences there
    // were beside the warning.
    if (k < kFewestDifferences) {
        WriteHtml("<tr><td class='thll' colspan=2>");
        WriteUiLabel(kWarningText, IDS_SIGNED_RANK_TOO_FEW_DIFFERENCES);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    WriteTestRows(counts, k);
    EndReportTable();
    WriteFooter(p, true);
}

void StoreSignedRankSumTestSettings(WideSpan name, uint8_t* blob, const SignedRankSumTestParams& p)
{
    StoreProcedureSettings(kSignedRankSumTestSpec, name, blob, kParameterAreaSize, &p);
}

void NewSignedRankSumTestAnalysis(const SignedRankSumTestParams& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kSignedRankSumTestSpec, &p);
}

void RunSignedRankSumTest(bool fromScript) { RunProcedure(kSignedRankSumTestSpec, fromScript); }

HWND RerunSignedRankSumTest(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kSignedRankSumTestSpec, item, withDialog);
}

// Uses the same type number as the descriptor, so a saved test is reopened through its own re-run
// function.
void RegisterSignedRankSumTest()
{
    RegisterRecallProc(kSignedRankSumTestType, RerunSignedRankSumTest);
}
