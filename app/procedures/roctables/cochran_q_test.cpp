/*
 * Carries out Cochran's Q test on a list of variables holding 0 or 1, from the settings to the
 * report. The descriptor kCochranQTestSpec names the function for each step, and the run, re-run,
 * dialog and storing functions pass it to shared procedure code. ComputeCochranQTest resets the
 * record, lets ReadCases gather the sums and ComputeStatistics turn them into an outcome and
 * figures. The report then works from the record alone, so the computation must come first. A
 * figure that was not reached stays kMissingReal, and the report chooses its tables by that and by
 * the outcome.
 */
#include "app/procedures/roctables/cochran_q_test.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/probability/probability.h"
#include "app/procedures/common/complete_cases.h"
#include "app/procedures/roctables/reliability_lists.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = CochranQTestRecord;

constexpr double kDefaultAlpha = 0.05;
// Comparisons are made a little above alpha, so that a test just short of
// significance still shows which variables stand apart.
constexpr double kComparisonMargin = 1.1;
// Below this alpha the critical values are approximate.
constexpr double kFootnoteAlpha = 0.01;
constexpr int32_t kQDigits = 4;
constexpr int32_t kPercentDigits = 2;
constexpr int32_t kPDigits = 3;
constexpr int32_t kCriticalDigits = 4;

bool Cancelled() { return LongOperation.CancelRequested; }

// Alpha must lie above 0 and not exceed 0.5. A NaN fails both comparisons and is refused too.
bool ValidAlpha(double alpha) { return alpha > 0.0 && alpha <= 0.5; }

// Items are numbered without gaps while names keep their slots in the list, so a name has to be
// looked up through the item's slot.
WideView NameOf(const R& r, int32_t j) { return WideView(r.names[r.items[j].slot]); }

// --- reading and computing -------------------------------------------------

bool ReadCases(R& r)
{
    int32_t slots[kReliabilitySlots] = {};
    r.k = TakeUsedSlots(r.names, slots);
    WideView names[kReliabilitySlots];
    for (int32_t j = 0; j < r.k; ++j) {
        // Each item is reset because its count of ones is built up by addition and would otherwise
        // continue from an earlier run.
        r.items[j] = CochranQTestItem{};
        r.items[j].slot = slots[j];
        names[j] = NameOf(r, j);
    }
    r.rows = LastUsedRow;
    auto e = std::make_unique<CaseExpressions>();
    CompileCaseExpressions(WideView(r.filter), names, r.k, *e);
    return ReadCompleteCases(*e, r.selectedRows, [&](const double* x) {
        // A case with any value other than 0 or 1 is dropped whole. The check runs over all
        // variables before the first sum changes, so no sum holds part of a case.
        for (int32_t j = 0; j < r.k; ++j)
            if (x[j] != 0.0 && x[j] != 1.0) return;
        ++r.n;
        double rowTotal = 0.0;
        for (int32_t j = 0; j < r.k; ++j) {
            rowTotal += x[j];
            r.items[j].ones += x[j];
        }
        r.grandTotal += rowTotal;
        // The squares are summed per case because the row totals themselves are not kept, and the
        // denominator of Q needs them.
        r.sumRowTotalsSquared += rowTotal * rowTotal;
    });
}

void ComputeStatistics(R& r)
{
    for (int32_t j = 0; j < r.k; ++j) {
        CochranQTestItem& item = r.items[j];
        // Proportions are worked out before the early returns below, since the frequency table is
        // shown for too few cases as well. With no case at all the proportion is missing instead
        // of a division by zero.
        item.proportion = r.n > 0 ? item.ones / r.n : kMissingReal;
        r.sumColumnTotalsSquared += item.ones * item.ones;
    }
    // The number of variables is tested before the number of cases, so one variable with one case
    // is reported as too few variables.
    if (r.k < 2) {
        r.outcome = CochranOutcome::TooFewVariables;
        return;
    }
    if (r.n < 2) {
        r.outcome = CochranOutcome::TooFewCases;
        return;
    }
    const double k = r.k, n = r.n, total = r.grandTotal;
    // Each case counts k R - R^2 = R (k - R): zero when it answers every
    // variable alike, so the denominator is zero only when no case varies.
    const double denominator = k * total - r.sumRowTotalsSquared;
    // The exact comparison with 0 is sound because the sums are made of whole numbers, which a
    // double holds without rounding at these sizes.
    if (denominator == 0.0) {
        r.outcome = CochranOutcome::Undefined;
        return;
    }
    r.outcome = CochranOutcome::Tested;
    // For example, 3 variables with column totals 4, 3 and 1 over cases with row totals 2, 1, 2
    // and 3 have a total of 8, squared column totals of 26 and squared row totals of 18. The
    // denominator is 3 * 8 - 18 = 6 and Q is 2 * (3 * 26 - 64) / 6 = 4.67, with 2 degrees of
    // freedom.
    r.q = (k - 1.0) * (k * r.sumColumnTotalsSquared - total * total) / denominator;
    if (!ChiSquaredUpperTail(r.k - 1, r.q, r.p)) r.p = kMissingReal;
    // With alpha 0.05 the comparisons go ahead for P below 0.055. Otherwise criticalDifference
    // stays missing, which is what makes WriteComparisons write nothing.
    if (r.p == kMissingReal || !(r.p < kComparisonMargin * r.alpha)) return;
    const double pairs = k * (k - 1.0) / 2.0;
    bool ok = false;
    // Alpha is shared among all pairs (Bonferroni) and halved for two sides. With 3 variables and
    // alpha 0.05 the tail is 0.05 / 3 / 2 = 0.00833, whose quantile is about -2.39; the sign is
    // dropped below.
    const double z = NormalQuantile(r.alpha / pairs / 2.0, ok);
    if (!ok) return;
    // The standard error of a difference between two proportions, times the quantile. With the
    // denominator 6, 4 cases and 3 variables, the root is sqrt(12 / 96) = 0.354. The result is a
    // fraction, like the proportions it is compared with.
    r.criticalDifference = std::fabs(z) * std::sqrt(2.0 * denominator / (n * n * k * (k - 1.0)));
}

// --- the report ------------------------------------------------------------

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteWarningTable(uint32_t id)
{
    BeginReportTable(kCochranQTestWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteFrequencyTable(const R& r)
{
    WriteHeading(IDS_COCHRAN_FREQUENCIES);
    BeginReportTable(kCochranQTestWidth);
    WriteHtml("<tr><th class='thtl' style='border-bottom: none;'>");
    WriteUiLabel(kNormalText, IDS_COCHRAN_VARIABLE);
    WriteHtml("</th><th class='thtc' colspan=2>");
    WriteUiLabel(kNormalText, IDS_COCHRAN_VALUES);
    WriteHtml("</th><th class='thtr' style='border-bottom: none;'>");
    WriteUiLabel(kNormalText, IDS_COCHRAN_PROPORTION);
    WriteHtml("</th></tr><tr><th class='thtl' style='border-top: none;'>&nbsp;</th><th class='thtr'>0</th>"
              "<th class='thtr'>1</th><th class='thtr' style='border-top: none;'>&nbsp;</th></tr>");
    for (int32_t j = 0; j < r.k; ++j) {
        const CochranQTestItem& item = r.items[j];
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kNormalText, NameOf(r, j));
        WriteHtml("</td><td class='r'>");
        // The ones are summed as a double but are whole numbers, so the casts lose nothing. Zeros
        // are the remaining cases, as each counted case has a 0 or a 1 for every variable.
        WriteUiText(static_cast<int32_t>(r.n - item.ones));
        WriteHtml("</td><td class='r'>");
        WriteUiText(static_cast<int32_t>(item.ones));
        WriteHtml("</td><td class='r'>");
        if (item.proportion == kMissingReal)
            WriteHtml("&nbsp;");
        else
            WriteNumberNowrap(100.0 * item.proportion, kPercentDigits);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// Leaves the table row open: the caller adds the value cell and the closing tag. The start text
// can be replaced so that the first row sets the column width.
void BeginLabelRow(uint32_t id, const char* start = "<tr><th class='thll'>")
{
    WriteHtml(start);
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th>");
}

void WriteTestTable(const R& r)
{
    WriteHeading(IDS_COCHRAN_TEST);
    BeginReportTable(kCochranQTestWidth);
    BeginLabelRow(IDS_LABEL_N, "<tr><th class='thll' width=140>");
    WriteHtml("<td class='r'>");
    WriteUiText(r.n);
    WriteHtml("</td></tr>");
    // Reached with the outcome Tested or Undefined. Q and P exist only for the former; the latter
    // shows the sample size, the degrees of freedom and a warning in place of P.
    if (r.outcome == CochranOutcome::Tested) {
        BeginLabelRow(IDS_COCHRAN_Q);
        WriteHtml("<td class='r'>");
        WriteNumberNowrap(r.q, kQDigits);
        WriteHtml("</td></tr>");
    }
    BeginLabelRow(IDS_LABEL_DF);
    WriteHtml("<td class='r'>");
    WriteUiText(r.k - 1);
    WriteHtml("</td></tr>");
    if (r.outcome == CochranOutcome::Tested) {
        BeginLabelRow(IDS_LABEL_P);
        WriteNumberCell(r.alpha, false, true, r.p, kPDigits, false, 1);
        WriteHtml("</tr>");
    } else {
        WriteHtml("<tr><td class='l' colspan=2>");
        WriteUiLabel(kWarningText, IDS_COCHRAN_Q_UNDEFINED);
        WriteHtml("</td></tr>");
    }
    EndReportTable();
}

// UI string 20682 with alpha and the footnote mark for its two "%s".
void WriteDifferentFromHeading(double alpha, bool footnote)
{
    WCHAR format[kNameCapacity] = {}, alphaText[64] = {};
    LoadUiString(IDS_FRIEDMAN_DIFFERENT_FROM, WideSpan(format));
    FormatReal(2, alpha, kAutomaticDecimals, WideSpan(alphaText));
    TrimTrailingZeros(WideSpan(alphaText));
    const std::u16string text(WideView(format).view());
    // Finds both marks before writing anything. The second search starts after the first mark, and
    // when either is absent the string is written as it stands, without alpha.
    const size_t first = text.find(u"%s");
    const size_t second = first == std::u16string::npos ? first : text.find(u"%s", first + 2);
    if (second == std::u16string::npos) {
        WriteReportText(kNormalText, WideView(format));
        return;
    }
    const std::u16string_view view(text);
    WriteReportText(kNormalText, WideView(view.substr(0, first)));
    WriteReportText(kNormalText, WideView(alphaText));
    // The piece between the marks, leaving out the two characters of the first one. In "A %s B %s"
    // the marks are at 2 and 7, so the piece starts at 4 and has 3 characters.
    WriteReportText(kNormalText, WideView(view.substr(first + 2, second - first - 2)));
    if (footnote) WriteHtml("<sup>a</sup>");
    WriteReportText(kNormalText, WideView(view.substr(second + 2)));
}

void WriteComparisons(const R& r)
{
    if (r.criticalDifference == kMissingReal) return;
    const bool footnote = r.alpha < kFootnoteAlpha;
    WriteHeading(IDS_COCHRAN_COMPARISON_HEADING);
    BeginReportTable(kCochranQTestWidth);
    WriteHtml("<tr><th class='thtl'>");
    WriteUiLabel(kNormalText, IDS_LABEL_VARIABLE);
    WriteHtml("</th><th class='thtl'>");
    WriteDifferentFromHeading(r.alpha, footnote);
    WriteHtml("</th></tr>");
    for (int32_t i = 0; i < r.k; ++i) {
        WriteHtml("<tr><td class='l'>");
        WriteIntegerNowrap(i + 1);
        WriteHtml("&nbsp;");
        WriteReportText(kNormalText, NameOf(r, i));
        WriteHtml("</td><td class='l'>");
        for (int32_t j = 0; j < r.k; ++j) {
            // Only a difference strictly above the critical one counts. Both orders of a pair are
            // visited, so two variables that differ are listed in each other's rows.
            if (j == i || !(std::fabs(r.items[i].proportion - r.items[j].proportion) > r.criticalDifference))
                continue;
            // Variables are referred to by their position in this table, counted from 1, which is
            // the number printed before each name in the first column.
            WriteIntegerNowrap(j + 1);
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
    // Shown in percent to match the frequency table: a critical difference of 0.25 appears as 25.
    WriteUiStringWithNumber(IDS_COCHRAN_CRITICAL_DIFFERENCE, 100.0 * r.criticalDifference, kCriticalDigits);
    WriteHtml("</p>");
}

// --- the descriptor --------------------------------------------------------

// A script line's COVARIATE1..24 go to the slots of their numbers; a
// number the line did not give leaves its slot empty.
void PrepareRecord(R& r, ProcedureRoad road, int32_t)
{
    // Only a script run fills the names here; on the other roads they are left as they are.
    if (road == ProcedureRoad::Script) CopyScriptVariableList(r.names, kCochranQTestSlots);
}

void ReadBlockDefaults(R& r, SavedAnalysis&)
{
    // Replaces an unusable alpha as soon as the settings are loaded. ComputeCochranQTest repeats
    // the check for records that did not come from a saved block.
    if (!ValidAlpha(r.alpha)) r.alpha = kDefaultAlpha;
}

bool AskDialog(R& r, bool) { return AskVariableList(kCochranQTestDialogKind, r.names, r.filter, &r.alpha, nullptr); }

void ComposeName(const R& r, WideSpan name) { ComposeVariableListName(r.names, WideView(r.filter), name); }

namespace B = CochranQTestBlob;
using S = ScriptSetting;

template <size_t... I>
constexpr std::array<ProcedureOptionRow, 3 + sizeof...(I)> MakeOptions(std::index_sequence<I...>)
{
    return {{
        Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&R::alpha>().Stored(B::Alpha).Remembered(S::CochranAlpha),
        StoredConstant(BlockField::Byte, B::ListMark, 1),
        OptionAt<&R::names, I>().Stored(B::FirstVariable + B::VariableStride * static_cast<uint32_t>(I))...,
    }};
}
// Kept as a constant with static storage because the descriptor below is given a pointer to its
// elements.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kCochranQTestSlots>());

} // namespace

constexpr ProcedureSpec kCochranQTestSpec = ProcedureSpecOf<CochranQTestRecord>()
                                                .Type(kCochranQTestType)
                                                .Dialog(ProcedureDialog::Own, kCochranQTestDialogKind)
                                                .Report(kCochranQTestReportId, IDS_COCHRAN_TITLE, kCochranQTestHelpId)
                                                .Width(kCochranQTestWidth)
                                                .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
                                                .Prepares<PrepareRecord>()
                                                .AfterLoad<ReadBlockDefaults>()
                                                .Asks<AskDialog>()
                                                .Computes<ComputeCochranQTest>()
                                                .Writes<WriteCochranQTestReport>()
                                                .Names<ComposeName>()
                                                .Releases<FreeCochranQTestRecords>();

bool AskCochranQTestVariables(R& r) { return AskProcedureSettings(kCochranQTestSpec, &r, false); }

void MakeCochranQTestItem(const R& r, SavedAnalysis*& item) { item = NewProcedureItem(kCochranQTestSpec, &r); }

void StoreCochranQTestSettings(WideSpan name, uint8_t* block, const R& r)
{
    // The block must have room for kParameterAreaSize bytes, as that is the size passed on with
    // it.
    StoreProcedureSettings(kCochranQTestSpec, name, block, kParameterAreaSize, &r);
}

bool ComputeCochranQTest(R& r)
{
    BeginLongOperation(-1, true);
    if (!ValidAlpha(r.alpha)) r.alpha = kDefaultAlpha;
    // The sums are added to while reading and the figures may never be assigned, so all of them
    // are reset here. Without this a re-run on the same record would mix in its earlier results.
    r.n = r.selectedRows = 0;
    r.sumRowTotalsSquared = r.grandTotal = r.sumColumnTotalsSquared = 0.0;
    r.q = r.p = r.criticalDifference = kMissingReal;
    r.outcome = CochranOutcome::TooFewVariables;
    // Running out of memory while the expressions are built or the cases are read ends in a
    // message and a false result, so the exception does not reach the caller.
    try {
        if (!ReadCases(r)) return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    ComputeStatistics(r);
    // A cancel request makes the result false even when the statistics have already been computed.
    return !Cancelled();
}

void WriteCochranQTestReport(R& r)
{
    WriteSignificanceLegend(kCochranQTestWidth, WideView(r.filter), r.rows, r.selectedRows, r.n);
    // Too few variables gives a warning alone, and too few cases gives the frequencies and a
    // warning. Otherwise both the test table and the comparisons are called, and these decide for
    // themselves what to leave out.
    if (r.outcome == CochranOutcome::TooFewVariables) {
        WriteWarningTable(IDS_RELIABILITY_TWO_VARIABLES);
    } else {
        WriteFrequencyTable(r);
        if (r.outcome == CochranOutcome::TooFewCases) {
            WriteWarningTable(IDS_RM_TOO_FEW_SUBJECTS);
        } else {
            WriteTestTable(r);
            WriteComparisons(r);
            AddReportLineCount(3);
        }
    }
    BeginReportFooter(kCochranQTestWidth);
    EndReportFooter(-1);
}

void FreeCochranQTestRecords(R&) {}

void RunCochranQTest(bool fromScript) { RunProcedure(kCochranQTestSpec, fromScript); }

HWND RerunCochranQTest(SavedAnalysis*& item, bool withDialog)
{
    return RerunProcedure(kCochranQTestSpec, item, withDialog);
}

// Files the re-run function under the same type code that the descriptor carries, so the two must
// stay equal for saved items to find it.
void RegisterCochranQTest() { RegisterRecallProc(kCochranQTestType, RerunCochranQTest); }

bool LastCochranQTestDialogConfirmed() { return LastProcedureDialogConfirmed(kCochranQTestSpec); }
