/*
 * Tests whether the means of one variable differ across the groups of a factor, and writes the
 * report. Worksheet rows are read in blocks into parallel work vectors, while a growable array of
 * groups collects counts and sums. A second pass over the vectors forms the sums of squares and
 * residuals, from which Levene's test and the F-test follow. The steps depend on this order: the
 * group list is linked after reading, means come before residuals, and absolute residuals before
 * Levene's test. A descriptor near the end hands these steps to the shared procedure framework,
 * which the public run and re-run entries call.
 */
#include "app/procedures/anova/one_way_anova.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/anova/one_way_anova_groups.h"
#include "app/procedures/common/normality_table.h"
#include "app/probability/probability.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// The work vectors run in parallel and are indexed by case from 1 to n, so element 0 is not used
// here. Vector 1 holds the 0-based group index stored as a double, which is cast back to an
// integer when read.
constexpr int32_t kGroupVector = 1;
constexpr int32_t kValueVector = 2;
constexpr int32_t kAbsoluteResidualVector = 3;
constexpr int32_t kResidualVector = 4;
constexpr int32_t kSumsDigits = 4;
constexpr int32_t kStatisticDigits = 3;
constexpr int32_t kPDigits = 3;
constexpr int32_t kLabelDecimals = 6;
constexpr double kDefaultAlpha = 0.05;
// Levene's P is set against this fixed level, whereas the F-test uses the alpha the user chose.
constexpr double kLeveneLevel = 0.05;

bool Cancelled() { return LongOperation.CancelRequested; }

// --- reading ---------------------------------------------------------------

// A new node at the end of the array (the array grows by doubling); -1 when
// memory ran out.
int32_t AddGroup(OneWayAnovaParameters& p, double key, bool textKey)
{
    // Growth goes 16, 32, 64 and so on. The block may move, so a pointer or reference to a group
    // does not survive the next call; callers hold the index instead. When realloc fails the old
    // block stays in p.groups and is still released by FreeOneWayAnovaGroups.
    if (p.k == p.groupCapacity) {
        const int32_t capacity = p.groupCapacity < 16 ? 16 : p.groupCapacity * 2;
        void* grown = std::realloc(p.groups, sizeof(OneWayAnovaGroup) * static_cast<size_t>(capacity));
        if (grown == nullptr) return -1;
        p.groups = static_cast<OneWayAnovaGroup*>(grown);
        p.groupCapacity = capacity;
    }
    OneWayAnovaGroup& g = p.groups[p.k];
    // Clearing the node sets count and sum to zero and label to null. The null label is what later
    // tells NameGroups that the key is a number.
    std::memset(&g, 0, sizeof g);
    g.key = textKey ? kMissingReal : key;
    g.index = p.k;
    g.textKey = textKey;
    return p.k++;
}

// The group of a row's factor value, added when new; -1 when memory ran
// out, -2 when the user stopped a walk of the labels.
int32_t GroupOf(OneWayAnovaParameters& p, FactorGroupIndex& index, bool numeric, double key, std::u16string_view label)
{
    // Numbers and texts are looked up apart. A numeric group gets no label here; NameGroups makes
    // it once reading is over.
    if (numeric) {
        if (const int32_t found = index.FindNumber(key); found >= 0) return found;
        const int32_t g = AddGroup(p, key, false);
        if (g >= 0) index.AddNumber(key, g);
        return g;
    }
    const int32_t found = index.FindText(label);
    // A stopped walk (-2) is passed on at once, since taking it for "not found" would add a second
    // group for a label that may already have one.
    if (found >= 0 || found == -2) return found;
    // The label is copied because the view points into the row's local buffer. Until the group is
    // added this function owns the copy, so it frees it if AddGroup fails; afterwards the group
    // owns it.
    WCHAR* copy = CopyGroupLabel(label);
    if (copy == nullptr) return -1;
    const int32_t g = AddGroup(p, 0.0, true);
    if (g < 0) {
        std::free(copy);
        return -1;
    }
    p.groups[g].label = copy;
    index.AddText(copy, g);
    return g;
}

// The list of the nodes as reading leaves it: the group met last first.
void LinkGroupList(OneWayAnovaParameters& p)
{
    // The links are built only after the last group has been added, because a growing array would
    // leave them pointing at the old block. With groups 0, 1 and 2 the list runs 2, 1, 0.
    p.groupList = nullptr;
    for (int32_t g = 0; g < p.k; ++g) {
        p.groups[g].next = p.groupList;
        p.groupList = &p.groups[g];
    }
}

// Skipped and Taken let reading go on; Invalid and Failed end it. By then an Invalid row has
// written its own report, and a Failed one has shown the memory message unless the user stopped
// the search.
enum class RowOutcome { Skipped, Taken, Invalid, Failed };

// One row of the block: the filter, the value, the factor, the logarithm
// and the group.
RowOutcome ReadRow(OneWayAnovaParameters& p, FactorGroupIndex& index, uint32_t i, int32_t row, FactorExpression& filter,
                   FactorExpression& value, FactorExpression& factor)
{
    WCHAR text[kNameCapacity] = {};
    if (!filter.rows.Condition(i)) return RowOutcome::Skipped;
    double x = 0.0;
    if (!value.rows.Number(i, x, WideSpan(text, kNameCapacity))) return RowOutcome::Skipped;
    double key = 0.0;
    // The buffer is shared with the value's evaluation, so it is emptied before the factor is
    // read.
    text[0] = 0;
    const bool numeric = factor.rows.Number(i, key, WideSpan(text, kNameCapacity));
    std::u16string_view label;
    if (!numeric) {
        // The terminator bounds the text before it is folded. "North" and "NORTH" both become
        // "NORTH" and so share a group; a text with nothing left after trimming counts as no
        // factor value and the row is skipped.
        text[kNameLength] = 0;
        UpperString(WideSpan(text, kNameCapacity));
        TrimSpaces(WideSpan(text, kNameCapacity));
        label = WideView(text).view();
        if (label.empty()) return RowOutcome::Skipped;
    }
    if (p.logTransformation) {
        // An error left by an earlier evaluation must not condemn this row.
        ClearMathError();
        const double logarithm = CheckedLog10(x);
        // The negated comparison also rejects a NaN. One value without a logarithm ends the whole
        // analysis with a report naming its row, rather than being left out; a value of 100 goes
        // on as 2.
        if (!IsMathOk() || !(x > 0.0)) {
            ClearMathError();
            WriteInvalidRowReportFor(1, kOneWayAnovaReportId, IDS_TITLE_ONE_WAY_ANOVA, WideView(p.dataVariable),
                                     WideView(), row);
            return RowOutcome::Invalid;
        }
        x = logarithm;
    }
    const int32_t g = GroupOf(p, index, numeric, key, label);
    if (g == -2) return RowOutcome::Failed;
    if (g < 0) {
        ShowOutOfMemoryError(LongOperationWindow);
        return RowOutcome::Failed;
    }
    // The reference is taken after GroupOf, which may have moved the array. From here nothing can
    // fail, so a group that exists has a count of at least 1 and the later divisions by count
    // hold.
    OneWayAnovaGroup& group = p.groups[g];
    ++p.n;
    ++group.count;
    // The worksheet row is kept beside the case, because skipped rows make case numbers and row
    // numbers differ; the footer needs it when it saves the residuals.
    WorkRowNumbers[p.n] = row;
    GetWorkVector(kGroupVector)[p.n] = g;
    GetWorkVector(kValueVector)[p.n] = x;
    p.grandSum += x;
    group.sum += x;
    return RowOutcome::Taken;
}

// Reads the used rows block by block, evaluating the three expressions for a whole block before
// its rows are taken one at a time. The index lives only for this call, and false means the
// analysis must not go on. A bad_alloc thrown in here is caught by ReadOneWayAnovaData.
bool ReadRows(OneWayAnovaParameters& p, FactorExpression& filter, FactorExpression& value, FactorExpression& factor)
{
    FactorGroupIndex index;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is cut to the rows in use: with 10 rows and a block starting at row 9, at
        // most 2 are read. The 64-bit arithmetic keeps the subtraction and the + 1 from
        // overflowing.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        value.rows.Read(first, count);
        factor.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            switch (ReadRow(p, index, i, first + static_cast<int32_t>(i), filter, value, factor)) {
            case RowOutcome::Skipped:
            case RowOutcome::Taken: break;
            case RowOutcome::Invalid:
            case RowOutcome::Failed: return false;
            }
        }
    }
    return true;
}

// --- computing -------------------------------------------------------------

// Names the numeric groups by their keys (6 decimals, trailing zeros gone)
// and forms the means.
bool NameGroups(OneWayAnovaParameters& p)
{
    // Holds until a group with a text key is met. Since that is recognised by a label already
    // being present, this function can run only once after each reading: a second pass would find
    // the labels made here and take numeric groups for texts.
    p.allKeysNumeric = 1;
    for (OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next) {
        if (PollThrottleStep()) return false;
        if (g->label == nullptr) {
            WCHAR text[kNameCapacity] = {};
            // A key of 2.5 is first written with six decimals, then trimmed back to 2.5.
            FormatReal(2, g->key, kLabelDecimals, WideSpan(text, kNameCapacity));
            TrimTrailingZeros(WideSpan(text, kNameCapacity));
            g->label = CopyGroupLabel(WideView(text).view());
            if (g->label == nullptr) {
                ShowOutOfMemoryError(LongOperationWindow);
                return false;
            }
        } else {
            p.allKeysNumeric = 0;
        }
        g->mean = g->sum / g->count;
        g->ss = 0.0;
    }
    return true;
}

// The sums of squares and the absolute residuals in one pass.
bool SumSquares(OneWayAnovaParameters& p)
{
    const double* group = GetWorkVector(kGroupVector);
    const double* x = GetWorkVector(kValueVector);
    double* absolute = GetWorkVector(kAbsoluteResidualVector);
    double* residual = GetWorkVector(kResidualVector);
    // The sums are added to what the record already holds, and the computation does not clear them
    // first, so they must be zero on entry. Example: groups {1, 3} and {5, 7} have means 2 and 6
    // and grand mean 4, giving a total of 9 + 1 + 1 + 9 = 20 and a within sum of 4.
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        const int32_t g = static_cast<int32_t>(group[i]);
        OneWayAnovaGroupSummary& s = p.groupSummaries[g];
        const double total = x[i] - p.grandMean;
        p.ssTotal += total * total;
        const double d = x[i] - s.mean;
        s.group->ss += d * d;
        p.ssWithin += d * d;
        residual[i] = d;
        absolute[i] = std::fabs(d);
        p.sumAbsoluteDeviations += absolute[i];
        // Holds a sum during the pass and becomes a mean only in the loop after it, which
        // ComputeLevene relies on.
        s.meanAbsoluteDeviation += absolute[i];
    }
    // Found by subtraction, without another pass: 20 - 4 = 16 in the example above.
    p.ssBetween = p.ssTotal - p.ssWithin;
    for (int32_t g = 0; g < p.k; ++g) p.groupSummaries[g].meanAbsoluteDeviation /= p.groupSummaries[g].count;
    return true;
}

// Levene's test: the analysis of variance of the absolute residuals.
bool ComputeLevene(OneWayAnovaParameters& p)
{
    const double* group = GetWorkVector(kGroupVector);
    const double* z = GetWorkVector(kAbsoluteResidualVector);
    // Example: {1, 2, 6} has absolute residuals 2, 1, 3 with mean 2, and {5, 5, 5} has three
    // zeros. Their grand mean is 1, the total sum of squares 8, the within sum 2 and the between
    // sum 6, so F = (6 / 1) / (2 / 4) = 12.
    p.leveneGrandMean = p.sumAbsoluteDeviations / p.n;
    for (int32_t i = 1; i <= p.n; ++i) {
        if (PollThrottleStep()) return false;
        const double total = z[i] - p.leveneGrandMean;
        const double within = z[i] - p.groupSummaries[static_cast<int32_t>(group[i])].meanAbsoluteDeviation;
        p.leveneSsTotal += total * total;
        p.leveneSsWithin += within * within;
    }
    p.leveneSsBetween = p.leveneSsTotal - p.leveneSsWithin;
    // Without spread inside the groups, with a single group, or with one case per group there is
    // no F to form. That is not a failure: the function still returns true and the report leaves
    // the section out.
    p.leveneComputed = p.leveneSsWithin != 0.0 && p.k > 1 && p.n > p.k;
    if (!p.leveneComputed) return true;
    const double msBetween = p.leveneSsBetween / (p.k - 1);
    const double msWithin = p.leveneSsWithin / (p.n - p.k);
    p.leveneF = msBetween / msWithin;
    if (!FProbability(false, p.k - 1, p.n - p.k, p.leveneF, p.leveneP)) p.leveneP = kMissingReal;
    return true;
}

// The analysis of variance and its F-test.
void ComputeFTest(OneWayAnovaParameters& p)
{
    // One group has no between-groups degrees of freedom, so its mean square is set to 0 instead
    // of dividing by zero.
    p.msBetween = p.k > 1 ? p.ssBetween / (p.k - 1) : 0.0;
    p.msWithin = 0.0;
    // A group has at least one case, so n is never below k. When they are equal there are no
    // degrees of freedom within groups, and residualSd stays missing, which makes the footer offer
    // no residuals.
    if (p.n != p.k) {
        p.msWithin = p.ssWithin / (p.n - p.k);
        p.residualSd = CheckedSqrt(p.msWithin);
    }
    // A zero mean square within groups covers both n = k and groups whose values do not vary. For
    // {1, 3} and {5, 7} the test is formed: 16 / 1 over 4 / 2 gives F = 8 with 1 and 2 degrees of
    // freedom.
    p.fTestComputed = p.msWithin != 0.0 && p.k != 1;
    p.p = 0.0;
    if (!p.fTestComputed) return;
    p.f = p.msBetween / p.msWithin;
    if (!FProbability(false, p.k - 1, p.n - p.k, p.f, p.p)) p.p = 0.0;
}

// --- the report ------------------------------------------------------------

void BeginLabelRow(uint32_t labelId, const char* start = "<tr><th class='thll'>")
{
    WriteHtml(start);
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow() { WriteHtml("</td></tr>"); }

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteHeader(const OneWayAnovaParameters& p)
{
    BeginReportTable(kOneWayAnovaWidth);
    WriteVariableRows(140, IDS_LABEL_VARIABLE, WideView(p.dataVariable), p.logTransformation != 0, IDS_LABEL_FACTOR,
                      WideView(p.factor), false, IDS_LABEL_FILTER, WideView(p.filter));
    EndReportTable();
    BeginReportTable(kOneWayAnovaWidth);
    BeginLabelRow(IDS_LABEL_SAMPLE_SIZE, "<tr><th class='thll' width=140>");
    WriteUiText(p.n);
    EndRow();
    EndReportTable();
}

void WriteLevene(const OneWayAnovaParameters& p)
{
    if (!p.leveneComputed) return;
    WriteHeading(IDS_ONE_WAY_LEVENE_HEADING);
    BeginReportTable(kOneWayAnovaWidth);
    BeginLabelRow(IDS_ONE_WAY_LEVENE_STATISTIC, "<tr><th class='thll' width=130>");
    WriteNumberNowrap(p.leveneF, kStatisticDigits);
    EndRow();
    BeginLabelRow(IDS_LABEL_DF_NUMERATOR);
    WriteUiText(p.k - 1);
    EndRow();
    BeginLabelRow(IDS_LABEL_DF_DENOMINATOR);
    WriteUiText(p.n - p.k);
    EndRow();
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    // WriteNumberCell stands where a cell would be opened, so the row is closed with its own tag
    // and not with EndRow, which would also close a cell.
    WriteNumberCell(kLeveneLevel, true, true, p.leveneP, kPDigits, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
}

// A source row: its label (and the note below it), the sum of squares,
// the degrees of freedom and the mean square (none: a blank).
void WriteSourceRow(uint32_t labelId, uint32_t noteId, double ss, int32_t df, bool withMeanSquare, double ms)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    if (noteId != 0) {
        WriteHtml("<br>");
        WriteUiLabel(kNormalText, noteId);
    }
    WriteHtml("</th><td class='r'>");
    WriteNumberNowrap(ss, kSumsDigits);
    WriteHtml("</td><td class='r'>");
    WriteUiText(df);
    WriteHtml("</td><td class='r'>");
    // The blank keeps the column filled where a mean square has no meaning, as in the total row.
    if (withMeanSquare)
        WriteNumberNowrap(ms, kSumsDigits);
    else
        WriteHtml("&nbsp;");
    EndRow();
}

void WriteAnovaTable(const OneWayAnovaParameters& p)
{
    WriteHeading(p.logTransformation ? IDS_ONE_WAY_ANOVA_LOG_HEADING : IDS_ONE_WAY_ANOVA_HEADING);
    BeginReportTable(kOneWayAnovaWidth);
    WriteHtml("<tr><th class='thtl' width=130>");
    WriteUiLabel(kNormalText, IDS_ONE_WAY_SOURCE);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_ANOVA_SUM_OF_SQUARES);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_LABEL_DF);
    WriteHtml("</th><th class='thtr'>");
    WriteUiLabel(kNormalText, IDS_ANOVA_MEAN_SQUARE);
    WriteHtml("</th></tr>");
    // The degrees of freedom add up: k - 1 and n - k give n - 1, or 1 + 2 = 3 for four cases in
    // two groups. A mean square is shown only where its degrees of freedom are not zero.
    WriteSourceRow(IDS_ONE_WAY_BETWEEN_GROUPS, IDS_ONE_WAY_BETWEEN_GROUPS_NOTE, p.ssBetween, p.k - 1, p.k > 1,
                   p.msBetween);
    WriteSourceRow(IDS_ONE_WAY_WITHIN_GROUPS, IDS_ONE_WAY_WITHIN_GROUPS_NOTE, p.ssWithin, p.n - p.k, p.n != p.k,
                   p.msWithin);
    WriteSourceRow(IDS_GROUPS_TOTAL, 0, p.ssTotal, p.n - 1, false, 0.0);
    EndReportTable();

    BeginReportTable(kOneWayAnovaWidth);
    BeginLabelRow(IDS_ONE_WAY_F_RATIO, "<tr><th class='thll' width=130>");
    // The sums of squares above are shown even when F cannot be formed; a text then takes the
    // place of the ratio and no P row follows.
    if (!p.fTestComputed) {
        WriteUiLabel(kResultText, IDS_ONE_WAY_F_NOT_COMPUTED);
        EndRow();
    } else {
        WriteNumberNowrap(p.f, kStatisticDigits);
        EndRow();
        WriteHtml("<tr><th class='thll'>");
        WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
        WriteHtml("</th>");
        WriteNumberCell(p.alpha, true, true, p.p, kPDigits, false, 1);
        WriteHtml("</tr>");
    }
    EndReportTable();
}

void WriteFooter(OneWayAnovaParameters& p)
{
    BeginReportFooter(kOneWayAnovaWidth);
    // The name is emptied first, so a name present after the call means the file was written, and
    // only then is the link offered.
    p.residualsFile[0] = 0;
    if (p.residualSd != kMissingReal) {
        SaveLinkValuesFile(p.residualsFile, IDS_TITLE_ONE_WAY_ANOVA, WideView(u"ANOVA"), p.n, WorkRowNumbers,
                           kResidualVector, -1, true, false, p.residualSd);
        if (p.residualsFile[0] != 0) {
            WriteHtml("<p><a href='cmd:SAVERESIDUALS'>");
            WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
            WriteHtml("</a></p>");
        }
    }
    // The comparison plot works from the registered context, which carries the variable, factor,
    // filter and logarithm flag, so its link appears only when registering succeeded.
    if (RegisterReportLinkContext(p.linkContext, WideView(), WideView(p.dataVariable), nullptr, WideView(p.filter),
                                  WideView(p.factor), WideView(), 0, 0, 0, -1, p.logTransformation != 0, false)) {
        WriteHtml("<p><a href='cmd:MULTCOMPPLOT'>");
        WriteUiStringHtml(IDS_ONE_WAY_MULTIPLE_COMPARISON_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// --- the descriptor --------------------------------------------------------

bool ValidAlpha(double alpha) { return alpha > 0.0 && alpha <= 0.5; }

// A block's method outside the three is read as Student-Newman-Keuls, and
// its alpha outside (0, 0.5] as 0.05.
void ReadBlockDefaults(OneWayAnovaParameters& p, SavedAnalysis&)
{
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
    if (p.postHocMethod < kStudentNewmanKeuls || p.postHocMethod > kScheffe) p.postHocMethod = kStudentNewmanKeuls;
}

void ComposeOneWayAnovaName(const OneWayAnovaParameters& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.dataVariable), false, WideView(p.factor), false, WideView(),
                             WideView(p.filter));
}

using P = OneWayAnovaParameters;
namespace B = OneWayAnovaBlob;
using S = ScriptSetting;
// Ties each setting to its dialog control, its place in the saved block and its script source. The
// names, the filter and the logarithm come from fields of the script line, while the normality
// test, the post-hoc method and alpha come from remembered script settings. Moving a stored offset
// would make existing saved items read the wrong bytes.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&P::dataVariable>().Dialog(DialogSlot::Name1).Stored(B::DataVariable).Script(ScriptField::Variable1),
    Option<&P::factor>().Dialog(DialogSlot::Name2).Stored(B::Factor).Script(ScriptField::Factor1),
    Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&P::logTransformation>().Dialog(DialogSlot::Flag1).Stored(B::LogTransformation).Script(ScriptField::LogX),
    Option<&P::normalityTest>().Dialog(DialogSlot::Option2).Stored(B::NormalityTest).Remembered(S::NormalityTest),
    Option<&P::postHocMethod>().Dialog(DialogSlot::Option3).Stored(B::PostHocMethod).Remembered(S::AnovaPostHocTest),
    Option<&P::alpha>().Dialog(DialogSlot::Value1).Stored(B::Alpha).Remembered(S::AnovaAlpha),
};

} // namespace

// The framework reaches this analysis through these hooks: defaults are repaired after a block is
// loaded, then come computing, writing and releasing. A false result from the computing step means
// there is no report to write.
constexpr ProcedureSpec kOneWayAnovaSpec = ProcedureSpecOf<OneWayAnovaParameters>()
                                               .Type(kOneWayAnovaType)
                                               .Dialog(ProcedureDialog::Variables, kOneWayAnovaDialogKind)
                                               .Report(kOneWayAnovaReportId, IDS_TITLE_ONE_WAY_ANOVA,
                                                       kOneWayAnovaHelpId)
                                               .Width(kOneWayAnovaWidth)
                                               .LinkContext<&OneWayAnovaParameters::linkContext>()
                                               .ValuesFile<&OneWayAnovaParameters::residualsFile>()
                                               .Options(kOptions)
                                               .AfterLoad<ReadBlockDefaults>()
                                               .Computes<ComputeOneWayAnova>()
                                               .Writes<WriteOneWayAnovaReport>()
                                               .Names<ComposeOneWayAnovaName>()
                                               .Releases<FreeOneWayAnovaRecords>();

bool AskOneWayAnovaVariables(OneWayAnovaParameters& p) { return AskProcedureSettings(kOneWayAnovaSpec, &p, false); }

void CreateOneWayAnovaSavedItem(const OneWayAnovaParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kOneWayAnovaSpec, &p);
}

void StoreOneWayAnovaParameters(WideSpan title, uint8_t* block, const OneWayAnovaParameters& p)
{
    StoreProcedureSettings(kOneWayAnovaSpec, title, block, kParameterAreaSize, &p);
}

// Fills the vectors and groups from a fresh start. False ends the analysis without the no-data
// page; true with n = 0 leads to that page.
bool ReadOneWayAnovaData(OneWayAnovaParameters& p)
{
    // Drops groups of an earlier reading and resets k to 0, so numbering starts again at the first
    // array element.
    FreeOneWayAnovaGroups(p);
    p.n = 0;
    p.grandSum = 0.0;
    AddVariableOrFilter(kVariablesList, WideView(p.dataVariable));
    AddVariableOrFilter(kVariablesList, WideView(p.factor));
    AddVariableOrFilter(kFiltersList, WideView(p.filter));
    if (!IsFactorTextUsed(WideView(p.dataVariable)) || !IsFactorTextUsed(WideView(p.factor))) return false;
    auto filter = std::make_unique<FactorExpression>();
    auto value = std::make_unique<FactorExpression>();
    auto factor = std::make_unique<FactorExpression>();
    // A text that does not compile reads no row: the page for no data.
    if (!CompileFactorExpression(WideView(p.dataVariable), *value) || !CompileFactorExpression(WideView(p.factor), *factor) ||
        !CompileFactorExpression(WideView(p.filter), *filter))
        return true;
    bool read = false;
    try {
        read = ReadRows(p, *filter, *value, *factor);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        read = false;
    }
    // Runs after a failed reading too, so the list matches the groups that exist.
    LinkGroupList(p);
    return read;
}

bool ComputeOneWayAnova(OneWayAnovaParameters& p)
{
    BeginLongOperation(-1, true);
    if (!ValidAlpha(p.alpha)) p.alpha = kDefaultAlpha;
    if (p.postHocMethod < kStudentNewmanKeuls || p.postHocMethod > kScheffe) p.postHocMethod = kScheffe;
    // Marked missing up front, so that a statistic which is not formed later can be told from a
    // real result.
    p.leveneF = p.leveneP = p.residualSd = p.f = kMissingReal;
    p.p = 0.0;
    if (!ReadOneWayAnovaData(p)) return false;
    // A single case has no variation to analyse. From here on n is at least 2, so there is at
    // least one group and the divisions by n are defined.
    if (p.n < 2) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.dataVariable), IDS_LABEL_VARIABLE};
        rows[1] = {WideView(p.factor), IDS_LABEL_FACTOR};
        WriteNoDataReport(kOneWayAnovaReportId, IDS_TITLE_ONE_WAY_ANOVA, p.n, false, 0, rows,
                          ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    if (!NameGroups(p)) return false;
    p.grandMean = p.grandSum / p.n;
    p.groupSummaries = new (std::nothrow) OneWayAnovaGroupSummary[static_cast<size_t>(p.k)];
    if (p.groupSummaries == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // The list runs in reverse order, but each summary is stored under its group's index, the
    // number held in work vector 1. The summaries point into the group array, which must not grow
    // or be freed while they are in use.
    for (OneWayAnovaGroup* g = p.groupList; g != nullptr; g = g->next)
        p.groupSummaries[g->index] = {g->mean, 0.0, g->count, g};
    if (!SumSquares(p) || !ComputeLevene(p)) return false;
    ComputeFTest(p);
    // A stop requested during the last steps still discards the result.
    return !Cancelled();
}

// The group tables get the F-test's outcome because it decides what can follow from it. After a
// stop there, the normality table and the footer are left out.
void WriteOneWayAnovaReport(OneWayAnovaParameters& p)
{
    WriteHeader(p);
    WriteLevene(p);
    WriteAnovaTable(p);
    WriteOneWayAnovaGroups(p, p.fTestComputed);
    if (!Cancelled()) {
        WriteNormalityTestTable(kOneWayAnovaReportId, p.normalityTest, kResidualVector, p.n, kOneWayAnovaWidth);
        if (!Cancelled()) WriteFooter(p);
    }
    AddReportLineCount(2);
    // A Stop once the page has begun ends the comparisons of many groups,
    // not the analysis: the tables written so far are kept, where EndReport
    // would drop the page of a stopped operation.
    LongOperation.CancelRequested = false;
}

void FreeOneWayAnovaGroups(OneWayAnovaParameters& p)
{
    // Only the first k nodes have been initialised; spare capacity must not be touched. A numeric
    // group that was never named has a null label, which free accepts. Resetting the fields allows
    // a repeated call.
    for (int32_t g = 0; g < p.k; ++g) std::free(p.groups[g].label);
    std::free(p.groups);
    p.groups = nullptr;
    p.groupList = nullptr;
    p.groupCapacity = 0;
    p.k = 0;
}

void FreeOneWayAnovaRecords(OneWayAnovaParameters& p)
{
    // Summaries come from new[] and groups from realloc, so each is released in its own way. The
    // summaries go first, as they point at the groups.
    delete[] p.groupSummaries;
    p.groupSummaries = nullptr;
    FreeOneWayAnovaGroups(p);
}

void RunOneWayAnova(bool fromScript) { RunProcedure(kOneWayAnovaSpec, fromScript); }

HWND RerunOneWayAnova(SavedAnalysis*& item, bool withDialog) { return RerunProcedure(kOneWayAnovaSpec, item, withDialog); }

// Files the re-run handler under this analysis type, so that a saved item of the type is reopened
// by RerunOneWayAnova.
void RegisterOneWayAnova() { RegisterRecallProc(kOneWayAnovaType, RerunOneWayAnova); }

bool LastOneWayAnovaDialogConfirmed() { return LastProcedureDialogConfirmed(kOneWayAnovaSpec); }
