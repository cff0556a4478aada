/*
 * Runs Friedman's test on two or more related variables: values are ranked within each case and
 * the rank sums are compared. The descriptor near the end hands the shared procedure code its
 * hooks for the dialog, computing, writing and naming, and the run, re-run and saving entries go
 * through that same descriptor. ComputeFriedmanTest reads the cases into the work vectors 1 to k,
 * summarises them, ranks them in place and derives the statistics, in that order because ranking
 * destroys the values. WriteFriedmanReport then prints from the parameter record alone, where a
 * result left at kMissingReal decides which table or row is shown.
 */
#include "app/procedures/anova/friedman_test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/string_compare.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/procedures/common/complete_cases.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/anova/one_way_anova_groups.h"
#include "app/procedures/anova/rank_tables.h"
#include "app/procedures/common/average_ranks.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/probability/probability.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"

namespace {

constexpr int32_t kCaseValuesVector = 28;
// The case ranks and the sorted copy share vector 29. This works only because SummariseVariables
// is done with its copy before RankCases starts, so the two must not be interleaved.
constexpr int32_t kCaseRanksVector = 29;
constexpr int32_t kSortedVector = 29;
constexpr int32_t kStatisticDigits = 4;
constexpr int32_t kChiSquaredPDigits = 4;
constexpr int32_t kFPDigits = 5;
constexpr int32_t kMeanRankDigits = 4;
constexpr int32_t kTestWidth = 200;
constexpr double kDefaultAlpha = 0.05;
// Comparisons are made a little above alpha, so that a test just short of
// significance still shows which variables stand apart.
constexpr double kComparisonMargin = 1.1;
// Below this alpha the critical values are approximate.
constexpr double kFootnoteAlpha = 0.01;

// The flag belongs to the long operation that ComputeFriedmanTest begins; the steps poll it
// between pieces of work and give up by returning false.
bool Cancelled() { return LongOperation.CancelRequested; }

// Zero is refused and 0.5 is accepted. A NaN fails both comparisons and so counts as invalid too.
bool ValidAlpha(double alpha) { return alpha > 0.0 && alpha <= 0.5; }

// Here j counts the used variables from 0 and is not a slot number. TakeUsedSlots must have filled
// the slot of entry j first.
WideView NameOf(const FriedmanParameters& p, int32_t j) { return WideView(p.names[p.variables[j].slot]); }

// --- reading ---------------------------------------------------------------

// The used slots in their order.
void TakeUsedSlots(FriedmanParameters& p)
{
    p.k = 0;
    for (int32_t slot = 0; slot < kFriedmanVariableSlots; ++slot) {
        if (!IsFactorTextUsed(WideView(p.names[slot]))) continue;
        // A fresh entry makes the rank sum start anew, since RankCases only adds to it. Gaps close
        // up here: with slots 0 and 3 used, k becomes 2 and the entries carry slots 0 and 3.
        p.variables[p.k] = FriedmanVariable{};
        p.variables[p.k].slot = slot;
        ++p.k;
    }
}

// The cases into work vectors 1..k. False on Esc.
bool ReadFriedmanData(FriedmanParameters& p)
{
    TakeUsedSlots(p);
    p.rows = LastUsedRow;
    WideView names[kFriedmanVariableSlots];
    for (int32_t j = 0; j < p.k; ++j) names[j] = NameOf(p, j);
    // Held on the heap and released on return; a failed allocation is caught by
    // ComputeFriedmanTest.
    auto e = std::make_unique<CaseExpressions>();
    CompileCaseExpressions(WideView(p.filter), names, p.k, *e);
    double* vectors[kFriedmanVariableSlots] = {};
    for (int32_t j = 0; j < p.k; ++j) vectors[j] = GetWorkVector(j + 1);
    return ReadCompleteCases(*e, p.selectedRows, [&](const double* x) {
        // The count grows before the values are stored, so the cases occupy entries 1 to n and
        // entry 0 is not written. p.n must be 0 when reading starts. Entry i of the k vectors
        // belongs to the same case, which RankCases relies on.
        const int32_t n = ++p.n;
        for (int32_t j = 0; j < p.k; ++j) vectors[j][n] = x[j];
    });
}

// --- computing -------------------------------------------------------------

// Each variable's extremes, quartiles and median, from a sorted copy.
bool SummariseVariables(FriedmanParameters& p)
{
    for (int32_t j = 0; j < p.k; ++j) {
        // The copy is what gets sorted. Sorting a variable's own vector would break the match of
        // cases across variables that the ranking needs.
        CopyWorkVector(j + 1, kSortedVector, p.n);
        SummaryStatisticsRecord summary{};
        if (!ComputeSummaryStatistics(true, false, kSortedVector, p.n, summary) || Cancelled()) return false;
        FriedmanVariable& v = p.variables[j];
        v.minimum = summary.minimum;
        v.maximum = summary.maximum;
        v.median = summary.median;
        v.p25 = summary.p25;
        v.p75 = summary.p75;
    }
    return true;
}

// Each case's values replaced by their ranks within the case; the rank
// sums and the sum of the squared ranks.
bool RankCases(FriedmanParameters& p)
{
    double* vectors[kFriedmanVariableSlots] = {};
    for (int32_t j = 0; j < p.k; ++j) vectors[j] = GetWorkVector(j + 1);
    double* values = GetWorkVector(kCaseValuesVector);
    const double* ranks = GetWorkVector(kCaseRanksVector);
    for (int32_t i = 1; i <= p.n; ++i) {
        for (int32_t j = 0; j < p.k; ++j) values[j + 1] = vectors[j][i];
        // Tied values share the mean of their ranks: the values 5, 7, 7 get 1, 2.5, 2.5. That case
        // adds 13.5 to the sum of squares, against 14 for three distinct values, which is how ties
        // reach the statistic.
        if (!AssignAverageRanks(kCaseValuesVector, kCaseRanksVector, p.k)) return false;
        for (int32_t j = 0; j < p.k; ++j) {
            const double r = ranks[j + 1];
            // The rank replaces the value itself, so nothing after this point can read the
            // original data from vectors 1 to k.
            vectors[j][i] = r;
            p.variables[j].rankSum += r;
            p.a += r * r;
        }
    }
    return true;
}

// Computes the chi-squared statistic corrected for ties, turns it into an F statistic where
// possible, and adds the critical difference when p is small enough. Example with 4 cases and rank
// sums 4, 9, 11: a is 56, c is 48 and b is 16 + 1 + 9 = 26, so t1 is 2 * 26 / 8 = 6.5 and t2 is 3
// * 6.5 / 1.5 = 13 with 2 and 6 degrees of freedom.
void ComputeStatistics(FriedmanParameters& p)
{
    const double n = p.n, k = p.k;
    // This is what the sum of squared ranks would be if each rank equalled the mean rank (k + 1) /
    // 2. Ranks are multiples of one half, so a and c are exact in a double and their difference
    // can be compared with zero below.
    p.c = n * k * (k + 1.0) * (k + 1.0) / 4.0;
    p.b = 0.0;
    for (int32_t j = 0; j < p.k; ++j) {
        const double d = p.variables[j].rankSum - n * (k + 1.0) / 2.0;
        p.b += d * d;
    }
    // With the ranks the same in every case (A = C) the statistic is 0 / 0:
    // there is no test.
    p.tested = p.a - p.c != 0.0;
    if (!p.tested) return;
    p.t1 = (k - 1.0) * p.b / (p.a - p.c);
    const double denominator = n * (k - 1.0) - p.t1;
    // When the cases agree completely, t1 reaches its maximum n(k - 1) and F would divide by zero,
    // so p comes from the chi-squared distribution instead. Four cases all ranked 1, 2, 3 give t1
    // = 8, and 4 * 2 - 8 is 0. t2 then stays missing, which tells WriteTestTable which statistic
    // to print.
    if (denominator == 0.0) {
        if (!ChiSquaredUpperTail(p.k - 1, p.t1, p.p)) p.p = kMissingReal;
    } else {
        p.t2 = (n - 1.0) * p.t1 / denominator;
        if (!FProbability(false, p.k - 1, (p.k - 1) * (p.n - 1), p.t2, p.p)) p.p = kMissingReal;
    }
    // With alpha 0.05 the comparisons are made for p below 0.055. Returning here leaves the
    // critical difference missing, and WriteComparisons then prints nothing.
    if (p.p == kMissingReal || !(p.p < kComparisonMargin * p.alpha)) return;
    bool ok = false;
    const double t = TTwoSidedCriticalValue(p.alpha, (p.k - 1) * (p.n - 1), ok);
    if (!ok) return;
    double squaredSums = 0.0;
    for (int32_t j = 0; j < p.k; ++j) squaredSums += p.variables[j].rankSum * p.variables[j].rankSum;
    // The result is on the scale of rank sums, not mean ranks. For the rank sums 4, 9, 11 the root
    // is that of 2 * (224 - 218) / 6 = 2, and with t about 2.447 the difference is about 3.46: the
    // first variable stands apart from the other two, which do not differ from each other. With
    // complete agreement it is 0.
    p.criticalDifference = t * std::sqrt(2.0 * (n * p.a - squaredSums) / ((n - 1.0) * (k - 1.0)));
}

// --- the report ------------------------------------------------------------

// Too few cases or variables: the count, the variables and the warning.
void WriteTooFewPage(const FriedmanParameters& p)
{
    BeginReportTable(kFriedmanWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=130>");
    WriteUiLabel(kNormalText, IDS_FRIEDMAN_CASES);
    WriteHtml("</th><td class='l'>");
    WriteUiText(p.n);
    WriteHtml("</td></tr><tr><th scope='row' class='thll'>");
    WriteUiLabel(kNormalText, IDS_FRIEDMAN_VARIABLES);
    WriteHtml("</th><td class='l'>");
    for (int32_t j = 0; j < p.k; ++j) {
        WriteReportText(kResultText, NameOf(p, j));
        WriteHtml("<br>");
    }
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteRankWarningTable(kFriedmanWidth, IDS_FRIEDMAN_TOO_FEW_CASES);
}

// The quartiles and extremes shown are those of the original values, taken before the ranking.
void WriteDescriptiveTable(const FriedmanParameters& p)
{
    WriteRankHeading(IDS_RANK_DESCRIPTIVE_HEADING);
    BeginReportTable(kFriedmanWidth);
    WriteRankSummaryHeader(0);
    for (int32_t j = 0; j < p.k; ++j) {
        const FriedmanVariable& v = p.variables[j];
        WriteRankSummaryRow(NameOf(p, j), p.n, v.minimum, v.p25, v.median, v.p75, v.maximum);
    }
    EndReportTable();
}

// The untested case must be handled first, because t2 is missing there as well and would otherwise
// be taken for the chi-squared case.
void WriteTestTable(const FriedmanParameters& p)
{
    WriteRankHeading(IDS_TITLE_FRIEDMAN);
    if (!p.tested) {
        WriteRankWarningTable(kFriedmanWidth, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        return;
    }
    BeginReportTable(kTestWidth);
    const bool chiSquared = p.t2 == kMissingReal;
    BeginRankLabelRow(chiSquared ? IDS_FRIEDMAN_CHI_SQUARED : IDS_LABEL_F, "<tr><th class='thll' width=110>");
    WriteNumberNowrap(chiSquared ? p.t1 : p.t2, kStatisticDigits);
    EndRankRow();
    if (chiSquared) {
        BeginRankLabelRow(IDS_LABEL_DF);
        WriteUiText(p.k - 1);
        EndRankRow();
    } else {
        BeginRankLabelRow(IDS_LABEL_DF_NUMERATOR);
        WriteUiText(p.k - 1);
        EndRankRow();
        BeginRankLabelRow(IDS_LABEL_DF_DENOMINATOR);
        WriteUiText((p.k - 1) * (p.n - 1));
        EndRankRow();
    }
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_P);
    WriteHtml("</th>");
    WriteNumberCell(p.alpha, false, true, p.p, chiSquared ? kChiSquaredPDigits : kFPDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
}

// Lists for each variable the numbers of those it differs from. The numbers are positions among
// the used variables, the same ones printed before the names, not slot numbers.
void WriteComparisons(const FriedmanParameters& p)
{
    if (p.criticalDifference == kMissingReal) return;
    const bool footnote = p.alpha < kFootnoteAlpha;
    WriteRankHeading(IDS_FRIEDMAN_COMPARISON_HEADING);
    BeginReportTable(kFriedmanWidth);
    WriteHtml("<tr> <th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_LABEL_VARIABLE);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_FRIEDMAN_MEAN_RANK);
    WriteHtml("</th><th class='thtl'>");
    WriteDifferentFromHeading(IDS_FRIEDMAN_DIFFERENT_FROM, p.alpha, footnote);
    WriteHtml("</th></tr>");
    for (int32_t j = 0; j < p.k; ++j) {
        const FriedmanVariable& v = p.variables[j];
        WriteHtml("<tr><td class='l'>");
        WriteIntegerNowrap(j + 1);
        WriteHtml("&nbsp;");
        WriteReportText(kNormalText, NameOf(p, j));
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(v.rankSum / p.n, kMeanRankDigits);
        WriteHtml("</td><td class='l'>");
        for (int32_t i = 0; i < p.k; ++i) {
            // The difference must exceed the critical value; one equal to it does not count. Rank
            // sums are compared here, although the table shows mean ranks.
            if (i == j || !(std::fabs(v.rankSum - p.variables[i].rankSum) > p.criticalDifference)) continue;
            WriteIntegerNowrap(i + 1);
            WriteHtml("&nbsp;");
        }
        WriteHtml("</td></tr>");
    }
    EndReportTable();
    WriteHtml("<p style='margin-left: 8px; margin-top: 3px; '>");
    if (footnote) {
        WriteHtml("<sup>a</sup> ");
        WriteUiLabel(kNormalText, IDS_ONE_WAY_APPROXIMATE_NOTE);
        WriteHtml("<br>");
    }
    // Divided by n to match the mean ranks in the table: 3.46 for 4 cases is printed as about
    // 0.865.
    WriteUiStringWithNumber(IDS_FRIEDMAN_CRITICAL_DIFFERENCE, p.criticalDifference / p.n, kMeanRankDigits);
    WriteHtml("</p>");
}

// --- the descriptor --------------------------------------------------------

// A script line's COVARIATE1..24 go to the slots of their numbers; a
// number the line did not give leaves its slot empty.
void PrepareRecord(FriedmanParameters& p, ProcedureRoad road, int32_t)
{
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.names, kFriedmanVariableSlots);
}

// A stored alpha outside the accepted range is replaced before it can reach the dialog or the
// test.
void ReadBlockDefaults(FriedmanParameters& p, SavedAnalysis&)
{
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
}

bool AskFriedmanDialog(FriedmanParameters& p, bool)
{
    MultiVariablesEntries entries;
    WideSpan list[kFriedmanVariableSlots];
    // The spans point into the record, so the dialog works on the names and the filter directly.
    // Alpha alone travels by value and is copied back only after confirmation.
    for (int32_t slot = 0; slot < kFriedmanVariableSlots; ++slot) list[slot] = WideSpan(p.names[slot]);
    entries.LastName = -1;
    entries.List = list;
    entries.LastListed = kFriedmanVariableSlots - 1;
    entries.Filter = WideSpan(p.filter);
    entries.Reals[0] = p.alpha;
    if (!RunMultiVariablesDialog(kFriedmanDialogKind, entries)) return false;
    p.alpha = entries.Reals[0];
    return true;
}

// The labels of the used slots joined by ", ", then the filter's.
void ComposeFriedmanName(const FriedmanParameters& p, WideSpan name)
{
    NameString joined;
    bool first = true;
    // Walks the slots rather than the list of used variables, so a name can be composed before the
    // test has been computed.
    for (int32_t slot = 0; slot < kFriedmanVariableSlots; ++slot) {
        const WideView variable(p.names[slot]);
        if (!IsFactorTextUsed(variable)) continue;
        NameString label;
        GetVariableOrFilterLabel(kVariablesList, true, variable, label);
        if (!first) AppendString(joined, u", ");
        AppendString(joined, label);
        first = false;
    }
    NameString criterion;
    if (IsFactorTextUsed(WideView(p.filter))) GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filter), criterion);
    ComposeCriterionTitle(name, joined, criterion);
}

using P = FriedmanParameters;
namespace B = FriedmanBlob;
using S = ScriptSetting;

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 3 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&P::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::alpha>().Stored(B::Alpha).Remembered(S::FriedmanAlpha),
        StoredConstant(BlockField::Byte, B::ListMark, 1),
        OptionAt<&P::names, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
    }};
}
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kFriedmanVariableSlots>());

} // namespace

constexpr ProcedureSpec kFriedmanSpec = ProcedureSpecOf<FriedmanParameters>()
                                            .Type(kFriedmanType)
                                            .Dialog(ProcedureDialog::Own, kFriedmanDialogKind)
                                            .Report(kFriedmanReportId, IDS_TITLE_FRIEDMAN, kFriedmanHelpId)
                                            .Width(kFriedmanWidth)
                                            .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                            .Prepares<PrepareRecord>()
                                            .AfterLoad<ReadBlockDefaults>()
                                            .Asks<AskFriedmanDialog>()
                                            .Computes<ComputeFriedmanTest>()
                                            .Writes<WriteFriedmanReport>()
                                            .Names<ComposeFriedmanName>()
                                            .Releases<FreeFriedmanRecords>();

bool AskFriedmanVariables(FriedmanParameters& p) { return AskProcedureSettings(kFriedmanSpec, &p, false); }

void CreateFriedmanSavedItem(const FriedmanParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kFriedmanSpec, &p);
}

// The block must have room for kParameterAreaSize bytes, as that size is passed on without a
// check.
void StoreFriedmanParameters(WideSpan title, uint8_t* block, const FriedmanParameters& p)
{
    StoreProcedureSettings(kFriedmanSpec, title, block, kParameterAreaSize, &p);
}

// False means that no report should follow: the user stopped, memory ran out or a step failed. Too
// few cases or variables still give true, so that the page explaining it is written.
bool ComputeFriedmanTest(FriedmanParameters& p)
{
    BeginLongOperation(-1, true);
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
    // RankCases adds to a, and reading counts up n, so both must start from zero on each run. The
    // results set to missing below serve as marks for "not computed".
    p.n = p.selectedRows = 0;
    p.a = p.b = p.c = p.t1 = 0.0;
    p.t2 = p.p = p.criticalDifference = kMissingReal;
    p.tested = false;
    try {
        if (!ReadFriedmanData(p)) return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // The formulas divide by n - 1 and k - 1, so fewer than two of either must not go further.
    if (p.n < 2 || p.k < 2) return !Cancelled();
    if (!SummariseVariables(p) || !RankCases(p)) return false;
    ComputeStatistics(p);
    return !Cancelled();
}

void WriteFriedmanReport(FriedmanParameters& p)
{
    WriteSignificanceLegend(kFriedmanWidth, WideView(p.filter), p.rows, p.selectedRows, p.n);
    // This condition has to stay the same as the one in ComputeFriedmanTest; otherwise the tables
    // would print results that were not computed.
    if (p.n < 2 || p.k < 2) {
        WriteTooFewPage(p);
    } else {
        WriteDescriptiveTable(p);
        WriteTestTable(p);
        WriteComparisons(p);
        AddReportLineCount(3);
    }
    BeginReportFooter(kFriedmanWidth);
    EndReportFooter(-1);
}

// The descriptor asks for a release step, but computing leaves nothing to free: the compiled
// expressions are gone when reading ends.
void FreeFriedmanRecords(FriedmanParameters&) {}

void RunFriedmanTest(bool fromScript) { RunProcedure(kFriedmanSpec, fromScript); }

HWND RerunFriedmanTest(SavedAnalysis*& item, bool withDialog) { return RerunProcedure(kFriedmanSpec, item, withDialog); }

// Ties the re-run handler to the type number, through which a saved analysis of this type is run
// again.
void RegisterFriedmanTest() { RegisterRecallProc(kFriedmanType, RerunFriedmanTest); }

bool LastFriedmanDialogConfirmed() { return LastProcedureDialogConfirmed(kFriedmanSpec); }
