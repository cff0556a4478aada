/*
 * Runs two rank tests on samples held in work vectors and writes their report sections, each with
 * a Hodges-Lehmann estimate ahead of the test. The independent-samples path copies both samples
 * end to end with group codes and leaves the ranking to a shared kernel. The paired path forms
 * differences, drops the zeros, sorts by absolute value and sums the ranks by sign here. The read
 * step must succeed before the matching write step. Work vectors are reused between steps, so the
 * order of the calls matters, and a stop by the user ends a report early.
 */
#include "app/procedures/descriptive/two_sample_rank_tests.h"

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/procedures/descriptive/two_sample_summary_section.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "app/statsupport/work_vectors.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"
#include "mathlib/qvmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kSample1Vector = 1;
constexpr int32_t kSample2Vector = 2;
constexpr int32_t kCombinedVector = 3;
constexpr int32_t kCodeVector = 4;
constexpr int32_t kDifferenceVector = 6;
constexpr int32_t kAbsoluteVector = 8;
constexpr int32_t kDigits = 4;
// Up to this many non-zero differences the P is exact.
constexpr int32_t kExactLimit = 20;
// With fewer non-zero differences than this the signed rank table shows the two counts and a
// warning, but no P. Three differences could not give an exact two-sided P below 2/8 = 0.25.
constexpr int32_t kFewestDifferences = 4;

// Zero means that the limit comes from the size of a work vector.
int32_t g_capacityForTests = 0;
SummaryStatisticsRecord g_stats1{};
SummaryStatisticsRecord g_stats2{};

// Dereferenced without a check, so the module's record must exist before any helper that takes its
// table width from here is called.
TwoSampleTestRecord& Record()
{
    return *TwoSampleRecord();
}

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// Leaves the value cell open, so each call needs a matching EndRow after the value. Only the first
// row of a table passes first, because its width fixes the label column for the rows below.
void BeginLabelRow(uint32_t labelId, bool first = false)
{
    WriteHtml(first ? "<tr><th class='thll' width=230>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow()
{
    WriteHtml("</td></tr>");
}

void WriteNumberRow(uint32_t labelId, double x, int32_t digits, bool first = false)
{
    BeginLabelRow(labelId, first);
    WriteNumberNowrap(x, digits);
    EndRow();
}

void WriteCountRow(uint32_t labelId, int32_t count, bool first = false)
{
    BeginLabelRow(labelId, first);
    WriteUiText(count);
    EndRow();
}

// Closes only the header cell before the number, unlike BeginLabelRow, because WriteNumberCell
// writes the whole value cell itself.
void WritePRow(uint32_t labelId, double p)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, true, p, kDigits, false, 1);
    WriteHtml("</tr>");
}

// The Hodges-Lehmann median and, when both bounds exist, its interval.
void WriteHodgesLehmannTable(double estimate, double low, double high)
{
    const TwoSampleTestRecord& r = Record();
    BeginReportTable(r.tableWidth);
    WriteTwoSampleValueRow(IDS_HODGES_LEHMANN_DIFFERENCE, estimate);
    if (low != kMissingReal && high != kMissingReal) {
        WriteHtml("<tr><th class='thll'>");
        WriteUiLabel(kNormalText, IDS_SUMMARY_CI_95);
        WriteHtml("</th><td class='r'>");
        WriteConfidenceInterval(false, low, high, kDigits);
        EndRow();
    }
    EndReportTable();
}

void WriteWarningRow(uint32_t labelId)
{
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, labelId);
    WriteHtml("</td></tr>");
}

// The link argument is the command name placed after "cmd:" in the address. Null leaves the link
// out, and so does a record whose link context was not written; the footer itself is written
// either way.
void WriteFooter(const char* link, uint32_t linkText)
{
    const TwoSampleTestRecord& r = Record();
    BeginReportFooter(r.tableWidth);
    if (link && r.linkContextWritten) {
        WriteHtml("<p><a href='cmd:");
        WriteHtml(link);
        WriteHtml("'>");
        WriteUiStringHtml(linkText);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// Both samples end to end in vector 3, their group codes in vector 4.
// False when the user stopped.
bool BuildCombinedSample(const TwoSampleTestRecord& r)
{
    const double* v1 = GetWorkVector(kSample1Vector);
    const double* v2 = GetWorkVector(kSample2Vector);
    double* values = GetWorkVector(kCombinedVector);
    double* codes = GetWorkVector(kCodeVector);
    // Work vectors are filled from element 1. With counts 3 and 2, sample 1 takes elements 1 to 3
    // with code 1, and sample 2 takes elements 4 and 5 with code 0. The samples in vectors 1 and 2
    // stay untouched for the later Hodges-Lehmann step.
    for (int32_t i = 1; i <= r.count1; ++i) {
        if (PollThrottleStep()) return false;
        values[i] = v1[i];
        codes[i] = 1.0;
    }
    for (int32_t i = 1; i <= r.count2; ++i) {
        if (PollThrottleStep()) return false;
        values[r.count1 + i] = v2[i];
        codes[r.count1 + i] = 0.0;
    }
    return true;
}

// The number in the message comes from the same function as the check that leads here, so the two
// agree even under a test capacity.
void WriteTooManyTable(const TwoSampleTestRecord& r)
{
    WCHAR format[kNameCapacity] = {}, text[kNameCapacity] = {};
    LoadUiString(IDS_RANK_TEST_TOO_MANY, format);
    FormatWithInt(text, WideView(format), RankTestCapacity());
    BeginReportTable(r.tableWidth);
    // A sentence, not a label: it wraps within the table.
    WriteHtml("<tr><td class='l'><p>");
    WriteReportText(kWarningText, WideView(text));
    WriteHtml("</p></td></tr>");
    EndReportTable();
}

// The rank sums of the m non-zero differences, their absolute values
// sorted ascending in absolute[1..m] with the signs (1 positive, 0
// negative) in signs[1..m]: ties share the mean of their ranks. False
// when the user stopped.
bool SumSignedRanks(const double* absolute, const double* signs, int32_t m, int32_t& positives,
                    int32_t& negatives, double& positiveSum, double& negativeSum)
{
    positives = negatives = 0;
    positiveSum = negativeSum = 0.0;
    // The current run of equal absolute values: its rank sum and its
    // counts of each sign.
    int64_t runRankSum = 0;
    int64_t runPositives = 0, runNegatives = 0;
    // Shares the run's rank sum between the signs in proportion to their counts. For absolute
    // values 1, 2, 2, 5 with signs +, +, -, - the tied run has ranks 2 + 3 = 5, so each sign gets
    // 2.5; the totals are 3.5 and 6.5, together 4 * 5 / 2 = 10. The count is zero only when m is
    // 0, and the early return then avoids a division by zero.
    auto closeRun = [&] {
        const int64_t count = runPositives + runNegatives;
        if (count == 0) return;
        const double sum = static_cast<double>(runRankSum);
        positiveSum += static_cast<double>(runPositives) * sum / static_cast<double>(count);
        negativeSum += static_cast<double>(runNegatives) * sum / static_cast<double>(count);
        runRankSum = runPositives = runNegatives = 0;
    };
    for (int32_t i = 1; i <= m; ++i) {
        if (PollThrottleStep()) return false;
        // A change of value closes the previous run before rank i is added. This finds ties only
        // because equal values lie side by side after the sort.
        if (i > 1 && absolute[i] != absolute[i - 1]) closeRun();
        // The sum is kept in 64 bits because one run of 65,536 equal values already adds up to
        // 2,147,516,416, more than a signed 32-bit integer holds.
        runRankSum += i;
        if (signs[i] != 0.0) {
            ++runPositives;
            ++positives;
        } else {
            ++runNegatives;
            ++negatives;
        }
    }
    // The last run has no following value to close it; without this call its ranks would be
    // missing from both sums.
    closeRun();
    return true;
}

// The Mann-Whitney page after its samples were read.
void WriteMannWhitneyBody(TwoSampleTestRecord& r)
{
    RegisterTwoSampleLinkContext(2, -1, -1, 0);
    if (!WriteTwoSampleSummarySection(false, IDS_TITLE_MANN_WHITNEY, g_stats1, g_stats2))
        return;
    if (r.count1 < 2 || r.count2 < 2) {
        WriteHeading(IDS_TITLE_MANN_WHITNEY);
        BeginReportTable(r.tableWidth);
        WriteWarningRow(IDS_TWOSAMPLE_TOO_FEW_VALUES);
        EndReportTable();
        WriteFooter(nullptr, 0);
        return;
    }
    // Both samples end to end must fit the one vector the kernel ranks.
    if (static_cast<int64_t>(r.count1) + r.count2 > RankTestCapacity()) {
        WriteHeading(IDS_TITLE_MANN_WHITNEY);
        WriteTooManyTable(r);
        WriteFooter("DATACOMPPLOT", IDS_TTEST_DATA_COMPARISON_LINK);
        return;
    }
    // Has to come after the summary section, which uses vector 3 as scratch, and after the
    // capacity check, which keeps the copy within the vector.
    if (!BuildCombinedSample(r)) return;
    double meanRank1 = kMissingReal, meanRank2 = kMissingReal, U = kMissingReal, z = kMissingReal,
           p = kMissingReal;
    int32_t method = 0;
    bool exact = false;
    WCHAR pText[kNameCapacity] = {};
    const int32_t result =
        ComputeMannWhitneyTest(kCombinedVector, kCodeVector, r.count1, r.count2, meanRank1,
                               meanRank2, U, z, p, method, pText, exact);
    if (result == kRankSumCancelled) return;
    double estimate = kMissingReal, low = kMissingReal, high = kMissingReal;
    // Runs after the rank test because it takes vector 3 over as its own buffer. It reads the
    // samples from vectors 1 and 2, not from the combined copy.
    if (!ComputeTwoSampleHodgesLehmann(GetWorkVector(kSample1Vector), GetWorkVector(kSample2Vector),
                                       r.count1, r.count2, estimate, low, high))
        return;
    // Both computations are finished before either table is begun, so a stop during them leaves no
    // half-written table on the page.
    WriteHodgesLehmannTable(estimate, low, high);

    WriteHeading(IDS_TITLE_MANN_WHITNEY);
    BeginReportTable(r.tableWidth);
    WriteNumberRow(IDS_MANN_WHITNEY_MEAN_RANK_1, meanRank1, kDigits, true);
    WriteNumberRow(IDS_MANN_WHITNEY_MEAN_RANK_2, meanRank2, kDigits);
    WriteNumberRow(IDS_MANN_WHITNEY_U, U, 2);
    // The kernel returns in method the string id of this row's label, so the label follows the
    // method it used.
    WriteNumberRow(static_cast<uint32_t>(method), z, 3);
    WritePRow(exact ? IDS_TWO_TAILED_P_EXACT : IDS_TWO_TAILED_P, p);
    EndReportTable();
    WriteFooter("DATACOMPPLOT", IDS_TTEST_DATA_COMPARISON_LINK);
}

} // namespace

int32_t RankTestCapacity()
{
    // The combined vector keeps element 0 and one spare element past the
    // values free.
    return g_capacityForTests > 0 ? g_capacityForTests : kWorkVectorHighestIndex - 1;
}

void SetRankTestCapacityForTests(int32_t capacity)
{
    g_capacityForTests = capacity;
}

bool ReadMannWhitneySamples(TwoSampleTestRecord& r)
{
    r.valuesFilePath[0] = r.linkContextPath[0] = 0;
    return ReadIndependentSamples(kMannWhitneyReportId, IDS_TITLE_MANN_WHITNEY, false, true);
}

// The body is a separate function so that the line count is added on each of its early returns
// too.
void WriteMannWhitneyReport(TwoSampleTestRecord& r)
{
    WriteMannWhitneyBody(r);
    AddReportLineCount(1);
}

bool ReadWilcoxonSamples(TwoSampleTestRecord& r)
{
    r.valuesFilePath[0] = r.linkContextPath[0] = 0;
    return ReadPairedSamples(kWilcoxonReportId, IDS_TITLE_WILCOXON);
}

void WriteWilcoxonReport(TwoSampleTestRecord& r)
{
    // The samples are pairs, so one count serves both vectors.
    const int32_t n = r.count1;
    RegisterTwoSampleLinkContext(128, -1, -1, 1);
    if (!WriteTwoSampleSummarySection(false, kWilcoxonHeaderStyle, g_stats1, g_stats2))
        return;
    if (n < 2) {
        WriteHeading(IDS_WILCOXON_HEADING);
        BeginReportTable(r.tableWidth);
        WriteWarningRow(IDS_TWOSAMPLE_TOO_FEW_VALUES);
        EndReportTable();
        return;
    }
    const double* v1 = GetWorkVector(kSample1Vector);
    const double* v2 = GetWorkVector(kSample2Vector);
    double* differences = GetWorkVector(kDifferenceVector);
    double* absolute = GetWorkVector(kAbsoluteVector);
    double* signs = GetWorkVector(kCodeVector);
    int32_t m = 0;
    // Two indexes run here: i over all pairs and m over the non-zero differences, packed without
    // gaps. Pairs (5, 6), (7, 7) and (4, 2) give differences 1, 0, -2, absolute values 1, 2, signs
    // 1, 0 and m = 2.
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return;
        const double d = v2[i] - v1[i];
        differences[i] = d;
        if (d == 0.0) continue;
        ++m;
        absolute[m] = std::fabs(d);
        signs[m] = d < 0.0 ? 0.0 : 1.0;
    }
    // The median of the Walsh averages of every difference, zeros included.
    double estimate = kMissingReal, low = kMissingReal, high = kMissingReal;
    if (!ComputeOneSampleHodgesLehmann(differences, n, estimate, low, high))
        return;
    WriteHodgesLehmannTable(estimate, low, high);

    WriteHeading(IDS_WILCOXON_HEADING);
    // The table stays open through the steps below, so each early return from here on has to close
    // it first.
    BeginReportTable(r.tableWidth);
    // Without a non-zero difference there is nothing to rank, so the table ends with two zero
    // counts and no P.
    if (m == 0) {
        WriteCountRow(IDS_SIGNED_RANK_POSITIVE_DIFFERENCES, 0, true);
        WriteCountRow(IDS_SIGNED_RANK_NEGATIVE_DIFFERENCES, 0);
        EndReportTable();
        return;
    }
    // The signs must travel with their absolute values, or the rank sums would be credited to the
    // wrong side. The pointers taken earlier are read again afterwards, now in sorted order.
    if (!SortWorkVectorPairValuesOnly(kAbsoluteVector, kCodeVector, m)) {
        EndReportTable();
        return;
    }
    int32_t positives = 0, negatives = 0;
    double positiveSum = 0.0, negativeSum = 0.0;
    if (!SumSignedRanks(absolute, signs, m, positives, negatives, positiveSum, negativeSum)) {
        EndReportTable();
        return;
    }
    WriteCountRow(IDS_SIGNED_RANK_POSITIVE_DIFFERENCES, positives, true);
    WriteCountRow(IDS_SIGNED_RANK_NEGATIVE_DIFFERENCES, negatives);
    if (m < kFewestDifferences) {
        WriteHtml("<tr><td class='thll' colspan=2>");
        WriteUiLabel(kWarningText, IDS_SIGNED_RANK_TOO_FEW_DIFFERENCES);
        WriteHtml("</td></tr>");
        EndReportTable();
        return;
    }
    double p = kMissingReal;
    if (m <= kExactLimit) {
        // The two sums add up to m(m + 1)/2, so the smaller one determines the other. With m = 4
        // and sums 3.5 and 6.5, w is 3.5.
        const double w = std::min(std::fabs(positiveSum), std::fabs(negativeSum));
        WriteNumberRow(IDS_SIGNED_RANK_SMALLER_RANK_SUM, w, 2);
        // Twice the tail of a sum at the centre passes 1.
        p = std::min(1.0, PairedWilcoxonSig(w, m));
    } else {
        const double mm = static_cast<double>(m);
        const double mean = mm * (mm + 1.0) / 4.0;
        // This equals m(m + 1)(2m + 1)/24, written through the mean. For m = 24 the mean is 150
        // and the variance 49 * 150 / 6 = 1225, so a negative sum of 80 gives z = (80 - 150) / 35
        // = -2.
        const double variance = (2.0 * mm + 1.0) * mean / 6.0;
        // The sum of the negative differences is used, not the smaller one, so z keeps a sign: it
        // is positive when the ranks lean towards second values below the first.
        const double z = (negativeSum - mean) / CheckedSqrt(variance);
        WriteNumberRow(IDS_LARGE_SAMPLE_APPROXIMATION, z, 6);
        p = std::min(1.0, 2.0 * NormalTailProbability(z));
    }
    WritePRow(IDS_TWO_TAILED_P, p);
    EndReportTable();
    WriteFooter("MULTVARPLOT", IDS_PAIRED_MULTIPLE_VARIABLES_LINK);
}
