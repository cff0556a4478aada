/*
 * Runs the repeated measures analysis of variance from the settings record to the report page.
 * ComputeRepeatedMeasuresAnova compacts the chosen names, reads the rows into the work vectors
 * with one subject for each complete row, and then passes over the vectors again for sums of
 * squares, covariances, pair differences and trends. With a grouping variable that second pass is
 * left to g_groupedDesign. The writer follows the same branches as the computation, so a new early
 * return in one needs its counterpart in the other. The spec hands these functions to the shared
 * procedure code.
 */
#include "app/procedures/anova/repeated_measures_anova.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/anova/repeated_measures_effects.h"
#include "app/procedures/anova/repeated_measures_groups.h"
#include "app/procedures/anova/repeated_measures_means.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/document_ids.h"

namespace {

using P = RepeatedMeasuresAnovaParameters;

constexpr int32_t kLabelDecimals = 6;

// The calculation and report used when a grouping variable is chosen. It is shared by all runs and
// can be replaced through SetRepeatedMeasuresGroupedDesign; it counts as filled only when both
// functions are set.
RepeatedMeasuresGroupedDesign g_groupedDesign{ComputeRepeatedMeasuresGroupedDesign,
                                              WriteRepeatedMeasuresGroupedDesign};

// --- reading ---------------------------------------------------------------

// The chosen names moved down to the first m slots in their order (the
// slots they leave are cleared, so every name is in the list once), each
// into the variables history.
void CompactVariables(P& p)
{
    p.m = 0;
    for (int32_t slot = 0; slot < kRepeatedMeasuresMaxVariables; ++slot) {
        RepeatedMeasuresAnovaVariable& v = p.variables[slot];
        v.sum = v.ss = 0.0;
        v.used = false;
        if (p.variableNames[slot][0] == 0) continue;
        AddVariableOrFilter(kVariablesList, WideView(p.variableNames[slot]));
        // A name already in its place must be left alone, since the clearing below would erase it.
        // With slots 0 and 2 filled, slot 2 moves to slot 1, slot 2 is cleared and m ends as 2.
        if (slot != p.m) {
            std::memcpy(p.variableNames[p.m], p.variableNames[slot], sizeof p.variableNames[slot]);
            std::memset(p.variableNames[slot], 0, sizeof p.variableNames[slot]);
        }
        // m never runs ahead of slot, so this entry has already been reset and the flag is not
        // cleared again later in the loop.
        p.variables[p.m].used = true;
        ++p.m;
    }
}

// Done means that all rows were read. The other two both make the computation return false: the
// user stopped, or a message has already taken the place of the report.
enum class ReadOutcome { Done, Stopped, PageWritten };

struct Expressions {
    FactorExpression filter;
    FactorExpression grouping;
    FactorExpression variables[kRepeatedMeasuresMaxVariables];
};

// The row's group; none after the message page of a 33rd group or when
// memory ran out (after the message); `rejected` for an empty text.
RepeatedMeasuresAnovaGroup* GroupOfRow(P& p, Expressions& e, uint32_t i, bool& rejected, bool& pageWritten)
{
    WCHAR text[kNameCapacity] = {};
    double key = 0.0;
    const bool numeric = e.grouping.rows.Number(i, key, WideSpan(text, kNameCapacity));
    // A grouping value that is not a number is used as text. The text is cut at the name length
    // and trimmed first, so that blanks around it do not make a separate group and a text of
    // blanks alone counts as empty.
    if (!numeric) {
        text[kNameLength] = 0;
        TrimSpaces(WideSpan(text, kNameCapacity));
        if (text[0] == 0) {
            rejected = true;
            return nullptr;
        }
    }
    RepeatedMeasuresAnovaGroup* group = FindRepeatedMeasuresAnovaGroup(p.groups, numeric, WideView(text), key, p.g);
    if (group == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        pageWritten = true;
        return nullptr;
    }
    // The new group is already in the list and counted at this point, so the limit is exceeded
    // exactly when one group too many has been met. That group stays in the list and is freed with
    // the others.
    if (p.g > kRepeatedMeasuresMaxGroups) {
        WriteMessageReport(kRepeatedMeasuresAnovaReportId, IDS_TITLE_REPEATED_MEASURES_ANOVA, IDS_RM_GROUPS_LIMIT,
                           WideView(p.grouping), kRepeatedMeasuresMaxGroups);
        pageWritten = true;
        return nullptr;
    }
    return group;
}

// Makes a subject of each row that passes the filter, has a number for every variable and, when
// grouped, has a group. One gap drops the whole row, so all variables have the same number of
// values. The first pass collects only sums and the values themselves; deviations have to wait
// until the means are known.
ReadOutcome ReadRows(P& p, Expressions& e)
{
    double* vectors[kRepeatedMeasuresMaxVariables] = {};
    for (int32_t v = 0; v < p.m; ++v) vectors[v] = GetWorkVector(v + 1);
    double* subjectMeans = GetWorkVector(kRepeatedMeasuresSubjectMeanVector);
    WCHAR text[kNameCapacity] = {};
    double x[kRepeatedMeasuresMaxVariables] = {};
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block may be shorter: with blocks of 1000 rows and 2500 used rows the counts
        // would be 1000, 1000 and 500. The 64-bit subtraction keeps the + 1 from overflowing.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        // All expressions read the same block, so index i means the same worksheet row in each of
        // them.
        e.filter.rows.Read(first, count);
        for (int32_t v = 0; v < p.m; ++v) e.variables[v].rows.Read(first, count);
        if (p.grouped) e.grouping.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return ReadOutcome::Stopped;
            const int32_t row = first + static_cast<int32_t>(i);
            if (!e.filter.rows.Condition(i)) continue;
            bool missing = false;
            // Stops at the first value that is not a number. x is then only partly filled, but the
            // row is dropped before x is used.
            for (int32_t v = 0; v < p.m && !missing; ++v)
                missing = !e.variables[v].rows.Number(i, x[v], WideSpan(text, kNameCapacity));
            if (missing) continue;
            // A value without a logarithm ends the analysis with a page naming the variable and
            // the row, instead of dropping the row. From here on x holds logarithms, for instance
            // 3 for 1000, so every sum and mean below is on the log scale.
            if (p.logTransformation) {
                for (int32_t v = 0; v < p.m; ++v) {
                    // An error left by an earlier evaluation must not
                    // condemn this value.
                    ClearMathError();
                    const double logarithm = CheckedLog10(x[v]);
                    if (!IsMathOk() || !(x[v] > 0.0)) {
                        ClearMathError();
                        WriteInvalidRowReportFor(1, kRepeatedMeasuresAnovaReportId,
                                                 IDS_TITLE_REPEATED_MEASURES_ANOVA, WideView(p.variableNames[v]),
                                                 WideView(), row);
                        return ReadOutcome::PageWritten;
                    }
                    x[v] = logarithm;
                }
            }
            RepeatedMeasuresAnovaGroup* group = nullptr;
            if (p.grouped) {
                bool rejected = false, pageWritten = false;
                group = GroupOfRow(p, e, i, rejected, pageWritten);
                if (pageWritten) return ReadOutcome::PageWritten;
                if (rejected) continue;
                // Counted only once the row can no longer be rejected, which keeps the group
                // counts in step with the total.
                ++group->subjects;
            }
            // Subjects are numbered from 1 without gaps, since every reason to skip a row comes
            // earlier. The same s indexes the value vectors, the subject means, the row numbers
            // and the group bytes.
            const int32_t s = ++p.subjects;
            WorkRowNumbers[s] = row;
            double subjectSum = 0.0;
            for (int32_t v = 0; v < p.m; ++v) {
                vectors[v][s] = x[v];
                subjectSum += x[v];
                p.variables[v].sum += x[v];
                p.variables[v].value = x[v];
            }
            subjectMeans[s] = p.m > 0 ? subjectSum / p.m : 0.0;
            if (group != nullptr) {
                // The index fits a byte because reading ends as soon as the group limit is
                // exceeded.
                WorkGroupBytes[s] = static_cast<uint8_t>(group->index);
                for (int32_t v = 0; v < p.m; ++v) {
                    group->variableSums[v] += x[v];
                    ++group->variableCounts[v];
                    group->sum += x[v];
                    group->sumOfSquares += x[v] * x[v];
                }
                group->observations += p.m;
            }
        }
    }
    return ReadOutcome::Done;
}

// Stops at the first text that fails. The grouping text is compiled only when there is one, and
// the reading loop uses that expression under the same condition.
bool CompileAll(P& p, Expressions& e)
{
    if (!CompileFactorExpression(WideView(p.filter), e.filter)) return false;
    if (p.grouped && !CompileFactorExpression(WideView(p.grouping), e.grouping)) return false;
    for (int32_t v = 0; v < p.m; ++v)
        if (!CompileFactorExpression(WideView(p.variableNames[v]), e.variables[v])) return false;
    return true;
}

// --- computing -------------------------------------------------------------

// The second pass over the subjects: every sum of squares and products from
// deviations from the variables' means, so nothing cancels when the values
// are large against their spread.
bool SumCentredProducts(P& p)
{
    const int32_t m = p.m;
    const int32_t n = p.subjects;
    const double* vectors[kRepeatedMeasuresMaxVariables] = {};
    double means[kRepeatedMeasuresMaxVariables] = {};
    for (int32_t v = 0; v < m; ++v) {
        vectors[v] = GetWorkVector(v + 1);
        means[v] = p.variables[v].mean;
    }
    const double* subjectMeans = GetWorkVector(kRepeatedMeasuresSubjectMeanVector);
    double products[kRepeatedMeasuresMaxVariables][kRepeatedMeasuresMaxVariables] = {};
    double e[kRepeatedMeasuresMaxVariables] = {};
    // For two subjects with the values (1, 3) and (3, 7) the variable means are 2 and 5, the
    // subject means 2 and 5 and the grand mean 3.5. The sums become 19 in total, 9 for subjects, 9
    // for the factor and 1 for the residual, and 9 + 9 + 1 = 19.
    double ssTotal = 0.0, ssSubjects = 0.0, ssResidual = 0.0;
    for (int32_t s = 1; s <= n; ++s) {
        if (PollThrottleStep()) return false;
        for (int32_t v = 0; v < m; ++v) e[v] = vectors[v][s] - means[v];
        const double subject = subjectMeans[s] - p.grandMean;
        ssSubjects += subject * subject;
        for (int32_t i = 0; i < m; ++i) {
            const double ei = e[i];
            const double total = vectors[i][s] - p.grandMean;
            ssTotal += total * total;
            // What is left of a value after taking off its variable's mean and its subject's
            // deviation. For the value 1 in the example: (1 - 2) - (2 - 3.5) = 0.5. The residual
            // is summed directly, not found by subtracting the other sums from the total, so it
            // cannot come out negative.
            const double residual = ei - subject;
            ssResidual += residual * residual;
            // Only the upper triangle is summed; the lower half is mirrored when the covariances
            // are formed.
            for (int32_t j = i; j < m; ++j) products[i][j] += ei * e[j];
        }
        // The pairs are stored in the order (0,1), (0,2), ..., (1,2), ... and have no lookup by
        // index, so each loop over them must run in this same order.
        RepeatedMeasuresPairSums* pair = p.pairs;
        for (int32_t i = 0; i < m; ++i)
            for (int32_t j = i + 1; j < m; ++j, ++pair) {
                const double d = e[i] - e[j];
                pair->ss += d * d;
            }
        for (int32_t t = 0; t < 3; ++t) {
            if (!p.trends[t].available) continue;
            const double* c = p.trendCoefficients[t];
            // The subject's weighted sum of deviations. As the deviations are centred, the squares
            // add up to the spread of the scores about their own mean. With the coefficients -1,
            // 0, 1 the score is e[2] - e[0].
            double score = 0.0;
            for (int32_t v = 0; v < m; ++v) score += c[v] * e[v];
            p.trends[t].ss += score * score;
        }
    }
    // The division needs at least two subjects, which the caller has checked. In the example the
    // variances are 2 and 8 and the covariance is 4.
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = i; j < m; ++j) p.covariance[i][j] = p.covariance[j][i] = products[i][j] / (n - 1);
    p.ssTotal = ssTotal;
    // Each subject's deviation was added once but applies to all m of its values; likewise each
    // variable's deviation below applies to all n subjects.
    p.ssSubjects = m * ssSubjects;
    double ssFactor = 0.0;
    for (int32_t v = 0; v < m; ++v) {
        const double d = means[v] - p.grandMean;
        ssFactor += d * d;
    }
    p.ssFactor = n * ssFactor;
    p.ssResidual = ssResidual;
    return true;
}

// Turns the sums from reading into the variable means and the grand mean. It has to run before
// SumCentredProducts, which takes its deviations from them, and it also serves the grouped design.
// The number of observations is a double, so a large product of subjects and variables cannot
// overflow an integer.
void ComputeVariableStatistics(P& p)
{
    p.grandSum = 0.0;
    for (int32_t v = 0; v < p.m; ++v) {
        RepeatedMeasuresAnovaVariable& var = p.variables[v];
        p.grandSum += var.sum;
        var.mean = var.sum / p.subjects;
    }
    p.observations = static_cast<double>(p.subjects) * p.m;
    p.grandMean = p.observations > 0 ? p.grandSum / p.observations : 0.0;
}

// Derives the remaining figures from the covariances and sums, so it must follow
// SumCentredProducts. A variance of 2 from 2 subjects gives a sum of squares of 2, a standard
// deviation of 1.41 and a standard error of 1.
void FinishVariableStatistics(P& p)
{
    for (int32_t v = 0; v < p.m; ++v) {
        RepeatedMeasuresAnovaVariable& var = p.variables[v];
        var.ss = p.covariance[v][v] * (p.subjects - 1);
        var.sd = std::sqrt(p.covariance[v][v]);
        var.se = var.sd / std::sqrt(static_cast<double>(p.subjects));
    }
    RepeatedMeasuresPairSums* pair = p.pairs;
    // Because every subject has a value for every variable, the difference of two sums equals the
    // sum of the subjects' differences. For the values (1, 3) and (3, 7) that is 4 - 10 = -6, the
    // same as -2 + -4.
    for (int32_t i = 0; i < p.m; ++i)
        for (int32_t j = i + 1; j < p.m; ++j, ++pair) pair->sum = p.variables[i].sum - p.variables[j].sum;
    for (int32_t t = 0; t < 3; ++t) {
        if (!p.trends[t].available) continue;
        double sum = 0.0;
        // Uses the sums as read, not centred ones: the centred scores add up to zero and would
        // lose the trend itself.
        for (int32_t v = 0; v < p.m; ++v) sum += p.trendCoefficients[t][v] * p.variables[v].sum;
        p.trends[t].sum = sum;
    }
}

// Clears the trends and decides which of the three can be computed. It needs the final m, and it
// must come before the second pass, which adds to the zeroed sums. Without coefficients for this m
// all three stay unavailable.
void PrepareTrends(P& p)
{
    std::memset(p.trends, 0, sizeof p.trends);
    double (&c)[3][kOrthogonalLevelsMax] = p.trendCoefficients;
    p.coefficientsAvailable = GetOrthogonalPolynomialCoefficients(p.m, c[0], c[1], c[2]) ? 1 : 0;
    if (!p.coefficientsAvailable) return;
    // A trend of order t + 1 needs at least t + 2 variables: with three variables the first two
    // trends are available and the third is not.
    for (int32_t t = 0; t < 3; ++t) p.trends[t].available = p.m > t + 1;
}

// --- the report ------------------------------------------------------------

void WriteSubjectsTable(const P& p)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><th scope='row' class='thll' width=110>");
    WriteUiLabel(kNormalText, IDS_RM_SUBJECTS);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.subjects);
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteWarningTable(const P& p, uint32_t id)
{
    BeginReportTable(p.reportWidth);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// Emptying the link context first means that a page without links keeps none from an earlier run.
// The links are written only if their context could be registered, and the clustered plot is
// offered only when there are groups.
void WriteFooter(P& p, bool links)
{
    BeginReportFooter(p.reportWidth);
    p.linkContext[0] = 0;
    if (links) {
        WideView list[kRepeatedMeasuresMaxVariables];
        for (int32_t v = 0; v < kRepeatedMeasuresMaxVariables; ++v) list[v] = WideView(p.variableNames[v]);
        if (RegisterReportLinkContext(p.linkContext, WideView(), WideView(), list, WideView(p.filter),
                                      WideView(p.grouping), WideView(), 8, 1, 1, 1, p.logTransformation != 0,
                                      false)) {
            WriteHtml("<p><a href='cmd:MULTVARPLOT'>");
            WriteUiStringHtml(IDS_RM_MULTIPLE_VARIABLES_LINK);
            WriteHtml("</a></p>");
            if (p.grouped) {
                WriteHtml("<p><a href='cmd:CLUSTMULTVARPLOT'>");
                WriteUiStringHtml(IDS_RM_CLUSTERED_VARIABLES_LINK);
                WriteHtml("</a></p>");
            }
        }
    }
    EndReportFooter(-1);
}

// --- the descriptor --------------------------------------------------------

// The script's variable list: entry i (COVARIATEi) into slot i, the
// unassigned entries leaving their slots empty.
void PrepareRecord(P& p, ProcedureRoad road, int32_t)
{
    if (road == ProcedureRoad::Script) CopyScriptVariableList(p.variableNames, kRepeatedMeasuresMaxVariables);
}

// The name entries are spans over the record's own arrays, while the log option is passed as a
// copy. That option therefore reaches the record only when the dialog is accepted, and is then
// reduced to 0 or 1.
bool AskDialog(P& p, bool)
{
    WideSpan list[kRepeatedMeasuresMaxVariables];
    for (int32_t v = 0; v < kRepeatedMeasuresMaxVariables; ++v) list[v] = WideSpan(p.variableNames[v], kNameCapacity);
    MultiVariablesEntries entries;
    entries.LastName = -1;
    entries.Main = WideSpan(p.grouping, kNameCapacity);
    entries.List = list;
    entries.LastListed = kRepeatedMeasuresMaxVariables - 1;
    entries.Filter = WideSpan(p.filter, kNameCapacity);
    entries.Flags[0] = p.logTransformation;
    if (!RunMultiVariablesDialog(kRepeatedMeasuresAnovaDialogKind, entries)) return false;
    p.logTransformation = entries.Flags[0] != 0 ? 1 : 0;
    return true;
}

// Builds a title such as "sex - t1, t2", completed by the filter's label and the suffix for
// log-transformed data. Empty slots are passed over, so the result is the same before and after
// the names have been compacted.
void ComposeName(const P& p, WideSpan name)
{
    NameString list;
    for (int32_t v = 0; v < kRepeatedMeasuresMaxVariables; ++v) {
        if (p.variableNames[v][0] == 0) continue;
        NameString label;
        GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableNames[v]), label);
        if (list.data()[0] != 0) AppendString(list, WideView(u", "));
        AppendString(list, WideView(label));
    }
    NameString title;
    if (p.grouping[0] != 0) {
        CopyString(title, WideView(p.grouping));
        AppendString(title, WideView(u" - "));
    }
    AppendString(title, WideView(list));
    NameString filterLabel;
    if (p.filter[0] != 0) GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filter), filterLabel);
    NameString composed;
    ComposeCriterionTitle(composed, WideView(title), WideView(filterLabel));
    if (p.logTransformation) {
        WCHAR suffix[64] = {};
        LoadUiString(IDS_TITLE_LOG_SUFFIX, WideSpan(suffix));
        AppendString(composed, WideView(suffix));
    }
    // The item's title keeps 255 characters.
    CopyString(WideSpan(name.data(), std::min<uint32_t>(name.capacity(), kSavedAnalysisNameCapacity)),
               WideView(composed));
}

// Gives the address of one name within the array. A function is needed because a C++ pointer to
// member cannot refer to a single array element.
template <int I>
void* VariableSlot(void* record)
{
    return static_cast<P*>(record)->variableNames[I];
}

// The row of variable slot I: a name stored at its place in the block.
template <int I>
constexpr ProcedureOptionRow VariableOption()
{
    // The filter's row serves as a pattern, being a text of the same capacity; the member it
    // reaches and its place in the stored block are then replaced. Slot 2, for example, lies two
    // strides after the first variable.
    ProcedureOptionRow row = Option<&P::filter>();
    row.member = VariableSlot<I>;
    return row.Stored(RepeatedMeasuresAnovaBlob::FirstVariable + RepeatedMeasuresAnovaBlob::VariableStride * I);
}

namespace B = RepeatedMeasuresAnovaBlob;

template <size_t... I>
constexpr auto MakeOptions(std::index_sequence<I...>)
{
    // The 4 counts the rows listed before the variables. Adding a fixed row means raising it: too
    // small a number does not compile, and too large a one leaves empty rows at the end.
    return std::array<ProcedureOptionRow, sizeof...(I) + 4>{
        Option<&P::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
        Option<&P::grouping>().Stored(B::Grouping).Script(ScriptField::Factor1),
        Option<&P::logTransformation>().Stored(B::LogTransformation).Script(ScriptField::LogX),
        StoredConstant(BlockField::Byte, B::LayoutMark, 1),
        VariableOption<static_cast<int>(I)>()...};
}

// The spec keeps a pointer to these rows, so they must live as long as the program does.
constexpr auto kOptions = MakeOptions(std::make_index_sequence<kRepeatedMeasuresMaxVariables>{});

} // namespace

// The single description behind the run, rerun, ask and store functions below. A setting added to
// the record is stored or read from a script only if it also has a row in the options.
constexpr ProcedureSpec kRepeatedMeasuresAnovaSpec =
    ProcedureSpecOf<RepeatedMeasuresAnovaParameters>()
        .Type(kRepeatedMeasuresAnovaType)
        .Dialog(ProcedureDialog::Own, kRepeatedMeasuresAnovaDialogKind)
        .Report(kRepeatedMeasuresAnovaReportId, IDS_TITLE_REPEATED_MEASURES_ANOVA, kRepeatedMeasuresAnovaHelpId)
        .Width<&RepeatedMeasuresAnovaParameters::reportWidth>()
        .LinkContext<&RepeatedMeasuresAnovaParameters::linkContext>()
        .Options(kOptions.data(), static_cast<uint32_t>(kOptions.size()))
        .Prepares<PrepareRecord>()
        .Asks<AskDialog>()
        .Computes<ComputeRepeatedMeasuresAnova>()
        .Writes<WriteRepeatedMeasuresAnovaReport>()
        .Names<ComposeName>()
        .Releases<FreeRepeatedMeasuresAnovaRecords>();

void SetRepeatedMeasuresGroupedDesign(const RepeatedMeasuresGroupedDesign& design) { g_groupedDesign = design; }

// When this is false a grouped analysis still computes its basic figures, and the report says that
// the grouped design is not available.
bool IsRepeatedMeasuresGroupedDesignFilled() { return g_groupedDesign.Compute && g_groupedDesign.Write; }

bool AskRepeatedMeasuresAnovaVariables(RepeatedMeasuresAnovaParameters& p)
{
    return AskProcedureSettings(kRepeatedMeasuresAnovaSpec, &p, false);
}

void CreateRepeatedMeasuresAnovaSavedItem(const RepeatedMeasuresAnovaParameters& p, SavedAnalysis*& item)
{
    item = NewProcedureItem(kRepeatedMeasuresAnovaSpec, &p);
}

void StoreRepeatedMeasuresAnovaParameters(WideSpan title, uint8_t* block, const RepeatedMeasuresAnovaParameters& p)
{
    StoreProcedureSettings(kRepeatedMeasuresAnovaSpec, title, block, kParameterAreaSize, &p);
}

// Returns true when the writer has a page to produce, including the one for too few subjects. It
// returns false when the user stopped, memory ran out or a message page has already been written.
// The record may hold results of an earlier run, which are released here, so its groups and pairs
// must be either null or valid on entry.
bool ComputeRepeatedMeasuresAnova(RepeatedMeasuresAnovaParameters& p)
{
    BeginLongOperation(-1, true);
    p.reportWidth = ReportValueForLanguage(kRepeatedMeasuresAnovaWidth, WideView(u"pl:740"));
    AddVariableOrFilter(kFiltersList, WideView(p.filter));
    // Must come before the trends and the pair count, both of which depend on m.
    CompactVariables(p);
    p.grouped = p.grouping[0] != 0 ? 1 : 0;
    std::memset(p.covariance, 0, sizeof p.covariance);
    PrepareTrends(p);
    FreeRepeatedMeasuresAnovaGroups(p.groups);
    std::free(p.pairs);
    // Four variables give 4 * 3 / 2 = 6 pairs. At least one element is requested, so that null
    // means that memory ran out even with fewer than two variables. The zeroed memory matters
    // because the second pass adds to each pair.
    p.pairCount = p.m * (p.m - 1) / 2;
    p.pairs = static_cast<RepeatedMeasuresPairSums*>(
        std::calloc(static_cast<size_t>(std::max(p.pairCount, 1)), sizeof(RepeatedMeasuresPairSums)));
    if (p.pairs == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    p.subjects = 0;
    p.g = 0;
    // Held on the heap for the length of the call and released on every return path. The nothrow
    // form lets a failure be reported with a message.
    auto e = std::unique_ptr<Expressions>(new (std::nothrow) Expressions);
    if (!e) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // A text that does not compile reads no row: the page of too few
    // subjects.
    if (CompileAll(p, *e)) {
        switch (ReadRows(p, *e)) {
        case ReadOutcome::Done: break;
        case ReadOutcome::Stopped:
        case ReadOutcome::PageWritten: return false;
        }
    }
    // With fewer than two subjects n - 1 would be 0 or negative, so nothing further is computed.
    // Returning true lets the writer show its warning on the narrower page.
    if (p.subjects < 2) {
        p.reportWidth = kRepeatedMeasuresAnovaNarrowWidth;
        return true;
    }
    ComputeVariableStatistics(p);
    // The grouped design decides the result itself; the covariances, pairs and trends of the
    // design without groups are not computed here.
    if (p.grouped) return IsRepeatedMeasuresGroupedDesignFilled() ? g_groupedDesign.Compute(p) : true;
    if (!SumCentredProducts(p)) return false;
    FinishVariableStatistics(p);
    ComputeRepeatedMeasuresEpsilons(p);
    return true;
}

void WriteRepeatedMeasuresAnovaReport(RepeatedMeasuresAnovaParameters& p)
{
    WriteSubjectsTable(p);
    // Tested first because none of the statistics exist in this case.
    if (p.subjects < 2) {
        WriteWarningTable(p, IDS_RM_TOO_FEW_SUBJECTS);
        WriteFooter(p, false);
        return;
    }
    if (p.grouped) {
        if (IsRepeatedMeasuresGroupedDesignFilled()) {
            // The argument is evaluated before the call, so the design's tables come out ahead of
            // the footer, and its result tells whether the footer has links.
            WriteFooter(p, g_groupedDesign.Write(p));
            return;
        }
        WriteWarningTable(p, IDS_RM_GROUPED_NOT_AVAILABLE);
        WriteFooter(p, false);
        return;
    }
    // Without residual variation there is nothing to test the factor against. This happens when
    // all subjects change alike, as with (1, 2) and (3, 4), and also when only one variable was
    // chosen.
    if (p.ssResidual == 0.0) {
        WriteWarningTable(p, IDS_TWOSAMPLE_TOO_FEW_VALUES);
        WriteFooter(p, false);
        return;
    }
    WriteRepeatedMeasuresAnovaSphericity(p);
    WriteRepeatedMeasuresAnovaEffects(p, kWithinSubjectsEffects);
    WriteRepeatedMeasuresAnovaTrends(p);
    WriteRepeatedMeasuresAnovaMeans(p);
    WriteRepeatedMeasuresAnovaPairs(p);
    WriteFooter(p, true);
}

// Returns the matching group or appends a new one, so the groups keep the order in which they
// first appear and are numbered from 0. Null means that memory ran out, and the list and the count
// are then unchanged.
RepeatedMeasuresAnovaGroup* FindRepeatedMeasuresAnovaGroup(RepeatedMeasuresAnovaGroup*& list, bool numericKey,
                                                            WideView text, double key, int32_t& groupCount)
{
    RepeatedMeasuresAnovaGroup** tail = &list;
    for (RepeatedMeasuresAnovaGroup* g = list; g != nullptr; g = g->next) {
        // A number is matched by its exact value, not by its rounded label. Texts are compared
        // without regard to case, so "Male" and "male" form one group under whichever spelling
        // came first.
        if (numericKey ? g->numericKey && g->key == key : StringsEqualNoCase(WideView(g->label), text)) return g;
        tail = &g->next;
    }
    auto* group = static_cast<RepeatedMeasuresAnovaGroup*>(std::calloc(1, sizeof(RepeatedMeasuresAnovaGroup)));
    if (group == nullptr) return nullptr;
    if (numericKey) {
        WCHAR label[kNameCapacity] = {};
        // The label of a numeric group is its value to six decimals without the trailing zeros, so
        // 2.5 is shown as 2.5.
        FormatReal(2, key, kLabelDecimals, WideSpan(label, kNameCapacity));
        TrimTrailingZeros(WideSpan(label, kNameCapacity));
        group->label = CopyGroupLabel(WideView(label).view());
    } else {
        group->label = CopyGroupLabel(text.view());
    }
    if (group->label == nullptr) {
        std::free(group);
        return nullptr;
    }
    group->key = numericKey ? key : kMissingReal;
    group->numericKey = numericKey;
    // The group is numbered and linked only after its label exists, so a failure above leaves no
    // half-built entry behind.
    group->index = groupCount++;
    *tail = group;
    return group;
}

// Each group owns its label, so both are freed. The next pointer is read before the group goes,
// and the list ends as null, which makes a repeated call harmless and lets the list be filled
// again.
void FreeRepeatedMeasuresAnovaGroups(RepeatedMeasuresAnovaGroup*& list)
{
    while (list != nullptr) {
        RepeatedMeasuresAnovaGroup* next = list->next;
        std::free(list->label);
        std::free(list);
        list = next;
    }
}

void FreeRepeatedMeasuresAnovaRecords(RepeatedMeasuresAnovaParameters& p)
{
    FreeRepeatedMeasuresAnovaGroups(p.groups);
    std::free(p.pairs);
    // Cleared so that a later computation or a second release does not free the same memory again.
    p.pairs = nullptr;
    p.pairCount = 0;
}

void RunRepeatedMeasuresAnova(bool fromScript) { RunProcedure(kRepeatedMeasuresAnovaSpec, fromScript); }

HWND RerunRepeatedMeasuresAnova(SavedAnalysis*& item, bool editFirst)
{
    return RerunProcedure(kRepeatedMeasuresAnovaSpec, item, editFirst);
}

// Links the analysis type to the rerun function, so that saved items of this type can be run
// again.
void RegisterRepeatedMeasuresAnova() { RegisterRecallProc(kRepeatedMeasuresAnovaType, RerunRepeatedMeasuresAnova); }

bool LastRepeatedMeasuresAnovaDialogConfirmed() { return LastProcedureDialogConfirmed(kRepeatedMeasuresAnovaSpec); }
