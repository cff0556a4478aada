/*
 * Builds a table of summary statistics for several worksheet variables, optionally split by a
 * grouping variable and limited by a filter. ComputeSummaryTableCells reads the worksheet into
 * shared numbered work vectors, has SummariseTableValues reduce them to one record per variable
 * and category, and leaves the result in run.computed. WriteSummaryTableReport then turns those
 * records into HTML without computing them again, so it has to run after the computation and
 * before ReleaseSummaryTableCells. One index per statistic, 0 to 19, ties together the mask bit,
 * the heading string, the display order and the case in WriteCell.
 */
#include "app/procedures/roctables/summary_statistics_table.h"

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/mean_intervals.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A summary with nothing computed: no value, every statistic missing.
SummaryStatisticsRecord EmptySummary()
{
    // The braces zero the whole record, so n is 0 and logTransformed is false. The listed fields
    // then become kMissingReal; a field left out of the list would read as a real value of 0.
    SummaryStatisticsRecord summary{};
    double* fields[] = {&summary.minimum,      &summary.maximum,      &summary.workSum,      &summary.variance,
                        &summary.sd,           &summary.cv,           &summary.se,           &summary.mean,
                        &summary.meanLow,      &summary.meanHigh,     &summary.geometricMean, &summary.geometricLow,
                        &summary.geometricHigh, &summary.harmonicMean, &summary.harmonicLow,  &summary.harmonicHigh,
                        &summary.median,       &summary.medianLow,    &summary.medianHigh,   &summary.p2_5,
                        &summary.p97_5,        &summary.p5,           &summary.p95,          &summary.p25,
                        &summary.p75,          &summary.p10,          &summary.p90,          &summary.skewness,
                        &summary.kurtosis,     &summary.skewnessZ,    &summary.kurtosisZ,    &summary.skewnessP,
                        &summary.kurtosisP,    &summary.normalityP};
    for (double* field : fields) *field = kMissingReal;
    return summary;
}

bool Cancelled() { return LongOperation.CancelRequested; }

} // namespace

// Returns false when the user cancelled or a geometric or harmonic mean could not be computed. Too
// few values or a failed summary without a cancel is an ordinary result: the record stays empty,
// the function returns true and the table goes on.
bool SummariseTableValues(int32_t vector, int32_t n, const SummaryTableRequest& request,
                          SummaryStatisticsRecord& summary)
{
    summary = EmptySummary();
    if (n < 1) return !Cancelled();
    NameString text1;
    NameString text2;
    // A false result can mean a cancel or values that cannot be summarised, so the cancel flag
    // decides. In the second case the record is emptied again, because the call may have filled
    // part of it.
    if (!ComputeSummaryStatistics(true, false, vector, n, summary)) {
        if (Cancelled()) return false;
        summary = EmptySummary();
        return true;
    }
    // The kernel leaves these to its callers.
    summary.geometricMean = summary.geometricLow = summary.geometricHigh = kMissingReal;
    summary.harmonicMean = summary.harmonicLow = summary.harmonicHigh = kMissingReal;
    summary.normalityP = kMissingReal;
    // The result is not tested here. normalityP was set to missing just before, so a test that
    // stores nothing leaves it missing and the logarithmic attempt below is skipped.
    TestNormality(vector, request.normalityTest, summary, text1, text2);
    if (Cancelled()) return false;

    // The logarithms are tried when normality is rejected at 0.05 with at least three values.
    // Missing is an ordinary number to the comparison, so it has to be ruled out first.
    if (request.tryLogarithm && n > 2 && summary.normalityP != kMissingReal && summary.normalityP < 0.05) {
        // The transformation replaces the values by their logarithms, so it
        // works on a copy: the means below need the values themselves.
        CopyWorkVector(vector, kSummaryTableLogVector, n);
        SummaryStatisticsRecord logged = EmptySummary();
        if (ComputeSummaryStatistics(false, true, kSummaryTableLogVector, n, logged)) {
            logged.normalityP = kMissingReal;
            // The logarithmic summary wins only if its P is strictly higher. With P = 0.01 for the
            // values, a P of 0.30 for the logarithms replaces the summary, while 0.005 or an equal
            // 0.01 keeps the original.
            if (TestNormality(kSummaryTableLogVector, request.normalityTest, logged, text1, text2) &&
                logged.normalityP > summary.normalityP) {
                logged.geometricMean = logged.geometricLow = logged.geometricHigh = kMissingReal;
                logged.harmonicMean = logged.harmonicLow = logged.harmonicHigh = kMissingReal;
                // The whole record is replaced, so from here on the means and percentiles are in
                // logarithmic units, and WriteCell relies on logTransformed to convert them back.
                summary = logged;
            }
        }
        // A failed attempt above simply keeps the untransformed summary, unless the failure came
        // from a cancel, which is caught here.
        if (Cancelled()) return false;
    }

    // Both means need strictly positive values, since one takes logarithms and the other
    // reciprocals. After a log transformation they stay missing and their cells are blank; the
    // back-transformed mean is then itself a geometric mean.
    if (!summary.logTransformed && summary.minimum > 0.0) {
        const double* values = GetWorkVector(vector);
        if (request.geometricMean &&
            !ComputeMeanWithInterval(kGeometricMean, values, n, summary.geometricMean, summary.geometricLow,
                                     summary.geometricHigh))
            return false;
        if (request.harmonicMean &&
            !ComputeMeanWithInterval(kHarmonicMean, values, n, summary.harmonicMean, summary.harmonicLow,
                                     summary.harmonicHigh))
            return false;
    }
    return !Cancelled();
}

// --- the table -------------------------------------------------------------

const int32_t kSummaryStatisticOrder[kSummaryStatisticCount] = {0, 9, 10, 1, 2, 16, 17, 18, 19, 7,
                                                                 8, 3, 4, 5, 6, 11, 12, 13, 14, 15};

namespace {

// Work vector numbers, shared with the rest of the program. The filter vector is indexed by
// worksheet row; the value and code vectors run in parallel over the kept cases, 1 to m; the
// category vector holds the values of one category at a time. None of them may coincide with
// kSummaryTableLogVector, which SummariseTableValues overwrites.
constexpr int32_t kFilterVector = 1;
constexpr int32_t kValueVector = 2;
constexpr int32_t kCodeVector = 3;
constexpr int32_t kCategoryVector = 4;
// The group code of a row without a grouping value: no category has it.
constexpr uint8_t kNoCategory = 0;

// k must lie between 0 and 31, as a larger shift is undefined.
bool Selected(uint32_t mask, int32_t k) { return (mask >> k) & 1u; }

void WriteBlankCell() { WriteHtml("<td class='c'>&nbsp;</td>"); }

// Exact equality, so a missing value must be stored as kMissingReal itself and tested before any
// arithmetic is done with it.
bool Missing(double x) { return x == kMissingReal; }

// The statistics that are shown transformed back from a logarithmic summary.
bool BackTransformed(int32_t k) { return k == 1 || k == 2 || k == 7 || k == 8 || (k >= 11 && k <= 14); }

// Writes exactly one table cell whatever the index or the data, with a blank where there is no
// value, so that the columns stay aligned. marked is set here but not cleared, so one flag can
// collect over the whole table.
void WriteCell(const SummaryStatisticsRecord& s, int32_t k, bool& marked)
{
    const int32_t n = s.n;
    const bool log = s.logTransformed;
    // Variance, standard deviation and what derives from them need two cases. For a logarithmic
    // summary they are blank, because an antilog does not turn a spread of logarithms into a
    // spread in the original units.
    const bool spread = n >= 2 && !log;
    WriteHtml("<td class='c'>");
    switch (k) {
    case 0: WriteReportInteger(n); break;
    case 1:
        if (n > 0 && !Missing(s.mean)) WriteFormattedNumberNowrap(log, s.mean, 3); else WriteHtml("&nbsp;");
        break;
    case 2:
        if (n >= 2) WriteSummaryInterval(log, s.meanLow, s.meanHigh); else WriteHtml("&nbsp;");
        break;
    case 3:
        if (spread && !Missing(s.variance)) WriteNumberNowrap(s.variance, 4); else WriteHtml("&nbsp;");
        break;
    case 4:
        if (spread && !Missing(s.sd)) WriteNumberNowrap(s.sd, 4); else WriteHtml("&nbsp;");
        break;
    case 5:
        // Worked out here as a plain ratio, not a percentage: sd 2 and mean 8 give 0.25. A zero
        // mean would divide by zero and gives a blank.
        if (spread && !Missing(s.sd) && !Missing(s.mean) && s.mean != 0.0)
            WriteNumberNowrap(s.sd / s.mean, 4);
        else
            WriteHtml("&nbsp;");
        break;
    case 6:
        // The standard error of the mean: sd 6 with 9 cases gives 6 / 3 = 2.
        if (spread && !Missing(s.sd)) WriteNumberNowrap(s.sd / std::sqrt(double(n)), 4); else WriteHtml("&nbsp;");
        break;
    case 7:
        if (n > 0 && !Missing(s.median)) WriteFormattedNumberNowrap(log, s.median, 3); else WriteHtml("&nbsp;");
        break;
    case 8:
        if (n > 0) WriteSummaryInterval(log, s.medianLow, s.medianHigh); else WriteHtml("&nbsp;");
        break;
    case 9:
        if (n > 0) WriteNumberNowrap(s.minimum, 3); else WriteHtml("&nbsp;");
        break;
    case 10:
        if (n > 0) WriteNumberNowrap(s.maximum, 3); else WriteHtml("&nbsp;");
        break;
    case 11:
    case 12:
    case 13:
    case 14: {
        const double lows[] = {s.p2_5, s.p5, s.p10, s.p25};
        const double highs[] = {s.p97_5, s.p95, s.p90, s.p75};
        // k - 11 picks the matching pair of percentiles: k = 12 gives index 1, the 5th and 95th.
        // The two arrays must keep the same order.
        if (n > 0) WriteSummaryInterval(log, lows[k - 11], highs[k - 11]); else WriteHtml("&nbsp;");
        break;
    }
    case 15:
        if (n > 0 && !Missing(s.normalityP)) WriteValueText(false, false, s.normalityP, 4, false);
        else WriteHtml("&nbsp;");
        break;
    case 16:
        if (!Missing(s.geometricMean)) WriteFormattedNumberNowrap(false, s.geometricMean, 3); else WriteHtml("&nbsp;");
        break;
    // No check is needed here, because WriteSummaryInterval writes a blank when either limit is
    // missing.
    case 17: WriteSummaryInterval(false, s.geometricLow, s.geometricHigh); break;
    case 18:
        if (!Missing(s.harmonicMean)) WriteFormattedNumberNowrap(false, s.harmonicMean, 3); else WriteHtml("&nbsp;");
        break;
    case 19: WriteSummaryInterval(false, s.harmonicLow, s.harmonicHigh); break;
    default: WriteHtml("&nbsp;"); break;
    }
    if (log && BackTransformed(k)) {
        WriteHtml("*");
        marked = true;
    }
    WriteHtml("</td>");
}

void WriteLabel(WideView expression)
{
    NameString label;
    GetVariableOrFilterLabel(kVariablesList, true, expression, label);
    WriteReportText(0, label);
}

// The opening text must end in an unfinished tag, at "colspan=", since the number and the closing
// bracket are added here.
void WriteColspan(const char* opening, int32_t span)
{
    WriteHtml(opening);
    WriteReportInteger(span);
    WriteHtml(">");
}

// The row codes of the grouping variable, one byte per row (0 = no
// category), and the number of categories; false when the user stopped or
// the table overflowed (the message then shown).
enum class Grouping { kDone, kStopped, kFull };

// Fills codes with category numbers in order of first appearance and leaves the names in the
// shared category table, where the caller collects them. A full table shows its own message; a
// stop by the user shows none here.
Grouping ReadGrouping(WideView expression, std::vector<uint8_t>& codes)
{
    ResetCategoryTable(expression);
    FactorExpression grouping;
    CompileFactorExpression(expression, grouping);
    // Rows count from 1, so the vector has one extra element and codes[0] is unused. Rows that are
    // skipped below keep kNoCategory.
    codes.assign(size_t(LastUsedRow) + 1, kNoCategory);
    NameString text;
    for (int32_t first = 1; first <= LastUsedRow; first += int32_t(kRowBlockSize)) {
        // The last block may be short: with blocks of 100 and 250 rows the counts are 100, 100 and
        // 50.
        const uint32_t count = uint32_t(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        grouping.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return Grouping::kStopped;
            double number = 0.0;
            // The text is cleared for each row so that one row's text cannot be taken for the next
            // one's when nothing is written to it.
            text.units[0] = 0;
            const bool isNumber = grouping.rows.Number(i, number, text);
            // A row with neither a number nor text adds no category, so blank grouping cells do
            // not form a group of their own.
            if (!isNumber && text.length() == 0) continue;
            const uint8_t code = FindOrAddCategory(isNumber, text, number);
            // This return value is a signal and not a category, so it must be caught before the
            // code is stored.
            if (code == kCategoryTableFull) {
                ShowErrorMessage(nullptr, kNotReadByGroupsMessage);
                return Grouping::kFull;
            }
            codes[size_t(first) + i] = code;
        }
    }
    return SortCategories() ? Grouping::kDone : Grouping::kStopped;
}

} // namespace

// Bits above the last statistic are ignored. The result serves as a column span, so it must agree
// with the number of cells written by WriteSummaryStatisticHeaders and WriteSummaryStatisticCells
// for the same mask.
int32_t CountSelectedSummaryStatistics(uint32_t mask)
{
    int32_t count = 0;
    for (int32_t k = 0; k < kSummaryStatisticCount; ++k) count += Selected(mask, k);
    return count;
}

void WriteSummaryStatisticHeaders(uint32_t mask)
{
    for (const int32_t k : kSummaryStatisticOrder) {
        if (!Selected(mask, k)) continue;
        WriteHtml("<th class='thtc' scope='col'>");
        NameString text;
        LoadUiString(IDS_SUMMARY_STATISTIC_FIRST + uint32_t(k), text);
        // Spans are switched off just for the heading text and must be switched on again, or the
        // rest of the report would be written without them.
        DisableReportSpans();
        WriteReportText(0, text);
        EnableReportSpans();
        WriteHtml("</th>");
    }
}

// A negative k writes the whole selected set in display order, for the layout with variables as
// rows. Otherwise one cell is written without consulting the mask, so the caller must have checked
// it.
void WriteSummaryStatisticCells(const SummaryStatisticsRecord& summary, uint32_t mask, int32_t k, bool& marked)
{
    if (k >= 0) {
        WriteCell(summary, k, marked);
        return;
    }
    for (const int32_t s : kSummaryStatisticOrder)
        if (Selected(mask, s)) WriteCell(summary, s, marked);
}

void WriteSummaryInterval(bool antilog, double lower, double upper)
{
    if (Missing(lower) || Missing(upper))
        WriteHtml("&nbsp;");
    else
        WriteConfidenceInterval(antilog, lower, upper, 3);
}

namespace {

// What the computation keeps for the page: the options it ran with, the
// texts, the category names and one summary per variable and category.
struct SummaryTableCells
{
    uint32_t mask = 0;
    uint8_t layout = 0;
    int32_t variables = 0;
    // Stays 1 without a grouping variable, so the loops over categories run once and need no
    // separate case.
    int32_t categories = 1;
    bool grouped = false;
    bool hasFilter = false;
    NameString groupingText;
    NameString filterText;
    // Indexed by category code from 1; element 0 is unused because code 0 means no category.
    std::vector<NameString> names;
    // Stored by variable and then by category, both from 0, at v * categories + c. With 3
    // categories, variable 1 and category 2 are at index 5.
    std::vector<SummaryStatisticsRecord> summaries;
};

// The cast is unchecked, so run.computed must hold a SummaryTableCells or null.
SummaryTableCells* CellsOf(MultiVariableTableRun& run) { return static_cast<SummaryTableCells*>(run.computed); }

} // namespace

bool ComputeSummaryTableCells(MultiVariableTableRun& run)
{
    // Frees the result of an earlier computation on the same run and leaves the pointer null, so
    // the early returns below cannot expose old cells.
    ReleaseSummaryTableCells(run);
    if (!run.record) return false;
    const MultiVariableTableRecord& record = *run.record;
    BeginLongOperation(-1, true);
    auto* cells = new (std::nothrow) SummaryTableCells;
    if (!cells) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    // The run owns the cells from this point, so the later returns need no cleanup of their own.
    run.computed = cells;
    const uint32_t mask = ReadMultiVariableTableField(record, kMultiVariableTableMaskOffset);
    SummaryTableRequest request;
    request.normalityTest = NormalityTestKind(ReadMultiVariableTableField(record, kMultiVariableTableOptionOffset));
    if (request.normalityTest == 0) request.normalityTest = kNormalityShapiroWilk;
    request.tryLogarithm = ReadMultiVariableTableField(record, kMultiVariableTableFlagOffset) != 0;
    // A mean and its interval come from one call, so selecting either of them requires the
    // computation.
    request.geometricMean = Selected(mask, 16) || Selected(mask, 17);
    request.harmonicMean = Selected(mask, 18) || Selected(mask, 19);
    cells->mask = mask;
    cells->layout = MultiVariableTableLayout(record);
    const int32_t variables = int32_t(ReadMultiVariableTableField(record, kMultiVariableTableCountOffset));
    cells->variables = variables;

    NameString& filterText = cells->filterText;
    MultiVariableTableFilter(record, filterText);
    NameString& groupingText = cells->groupingText;
    MultiVariableTableGrouping(record, groupingText);
    const bool hasFilter = IsFactorTextUsed(filterText);
    const bool grouped = IsFactorTextUsed(groupingText);
    cells->hasFilter = hasFilter;
    cells->grouped = grouped;

    // The filter, once per row.
    FactorExpression filter;
    // Without a filter an empty expression is compiled, and the same loop still fills
    // kFilterVector, which the variables below read for every row.
    CompileFactorExpression(hasFilter ? WideView(filterText) : WideView(), filter);
    for (int32_t first = 1; first <= LastUsedRow; first += int32_t(kRowBlockSize)) {
        const uint32_t count = uint32_t(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        filter.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            SetWorkValue(kFilterVector, first + int32_t(i), filter.rows.Condition(i) ? 1.0 : 0.0);
        }
    }

    std::vector<uint8_t> codes;
    int32_t categories = 1;
    std::vector<NameString>& names = cells->names;
    if (grouped) {
        if (ReadGrouping(groupingText, codes) != Grouping::kDone) return false;
        // This may be 0 when no row has a grouping value; there are then no summaries, and the
        // category loops do nothing.
        categories = CountCategories();
        names.resize(size_t(categories) + 1);
        if (categories > 0) CopyCategoryNames(names.data(), categories + 1);
        // Codes are first-appearance numbers until here; the table wants
        // the sorted positions.
        for (uint8_t& code : codes)
            if (code != kNoCategory) code = CategoryOrder[code];
    }
    cells->categories = categories;

    std::vector<SummaryStatisticsRecord>& summaries = cells->summaries;
    summaries.resize(size_t(std::max(variables, 0)) * size_t(std::max(categories, 0)));
    for (int32_t v = 0; v < variables; ++v) {
        NameString name;
        MultiVariableTableName(record, uint32_t(v), name);
        FactorExpression x;
        CompileFactorExpression(name, x);
        // m starts again for each variable, so a row missing in one variable still counts in the
        // others and the counts may differ along the table.
        int32_t m = 0;
        NameString text;
        for (int32_t first = 1; first <= LastUsedRow; first += int32_t(kRowBlockSize)) {
            const uint32_t count = uint32_t(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
            x.rows.Read(first, count);
            for (uint32_t i = 0; i < count; ++i) {
                if (PollThrottleStep()) return false;
                const int32_t row = first + int32_t(i);
                if (GetWorkValue(kFilterVector, row) != 1.0) continue;
                double value = 0.0;
                // A variable with an unused name collects no values but keeps its place in the
                // table, with an empty summary.
                if (!IsFactorTextUsed(name) || !x.rows.Number(i, value, text)) continue;
                ++m;
                SetWorkValue(kValueVector, m, value);
                // Rows without a category are stored too, with code 0, and drop out below because
                // c starts at 1. Small whole numbers survive the trip through a double exactly.
                if (grouped) SetWorkValue(kCodeVector, m, codes[size_t(row)]);
            }
        }
        if (!grouped) {
            if (!SummariseTableValues(kValueVector, m, request, summaries[size_t(v)])) return false;
            continue;
        }
        // Each category passes over the kept cases again. Values 5, 7, 9 with codes 2, 1, 2 give
        // {7} for c = 1 and {5, 9} for c = 2.
        for (int32_t c = 1; c <= categories; ++c) {
            int32_t k = 0;
            for (int32_t j = 1; j <= m; ++j) {
                if (PollThrottleStep()) return false;
                if (int32_t(GetWorkValue(kCodeVector, j)) == c) SetWorkValue(kCategoryVector, ++k, GetWorkValue(kValueVector, j));
            }
            // c counts from 1 but the summaries from 0: v = 1, c = 2 and 3 categories give index 3
            // + 2 - 1 = 4.
            if (!SummariseTableValues(kCategoryVector, k, request, summaries[size_t(v) * categories + c - 1]))
                return false;
        }
    }
    return true;
}

// Writes nothing unless the cells have been computed. The options come from the cells, but the
// variable names are read from the record, which must therefore still exist and be unchanged.
void WriteSummaryTableReport(MultiVariableTableRun& run)
{
    const SummaryTableCells* cells = CellsOf(run);
    if (!cells || !run.record) return;
    const MultiVariableTableRecord& record = *run.record;
    const uint32_t mask = cells->mask;
    const int32_t variables = cells->variables;
    const int32_t categories = cells->categories;
    const bool grouped = cells->grouped;
    const NameString& groupingText = cells->groupingText;
    const std::vector<NameString>& names = cells->names;
    bool marked = false;
    {
        BeginReportTable(0);
        const auto summaryOf = [&](int32_t v, int32_t c) -> const SummaryStatisticsRecord& {
            return cells->summaries[size_t(v) * categories + c];
        };
        // Layout 0 has a row per variable and repeats the statistics across the categories. Any
        // other value has a row per statistic and a column for each variable and category.
        if (cells->layout == 0) {
            const int32_t statistics = CountSelectedSummaryStatistics(mask);
            if (grouped) {
                // The grouping label spans all the data columns: 4 statistics in 3 categories make
                // 12.
                WriteColspan("<tr><th scope='row'>&nbsp;</th><th class='thtc' scope='colgroup' colspan=",
                             statistics * categories);
                WriteLabel(groupingText);
                WriteHtml("</th></tr><tr><th scope='row'>&nbsp;</th>");
                for (int32_t c = 1; c <= categories; ++c) {
                    WriteColspan("<th class='thtc' scope='colgroup' colspan=", statistics);
                    WriteReportText(0, names[size_t(c)]);
                    WriteHtml("</th>");
                }
                WriteHtml("</tr><tr><th class='thtc' scope='col' style='border-top: none'>&nbsp;</th>");
            } else {
                WriteHtml("<tr><th class='thtc' scope='col'>&nbsp;</th>");
            }
            for (int32_t c = 0; c < categories; ++c) WriteSummaryStatisticHeaders(mask);
            WriteHtml("</tr>");
            for (int32_t v = 0; v < variables; ++v) {
                NameString name;
                MultiVariableTableName(record, uint32_t(v), name);
                WriteHtml("<tr><th class='thll' scope='row'>");
                WriteLabel(name);
                WriteHtml("</th>");
                // Headers and cells both follow kSummaryStatisticOrder under the same mask, which
                // is what keeps them in matching columns.
                for (int32_t c = 0; c < categories; ++c) WriteSummaryStatisticCells(summaryOf(v, c), mask, -1, marked);
                WriteHtml("</tr>");
            }
            AddReportLineCount(2);
        } else {
            WriteHtml("<tr><th scope='column'>&nbsp;</th>");
            for (int32_t v = 0; v < variables; ++v) {
                NameString name;
                MultiVariableTableName(record, uint32_t(v), name);
                WriteColspan("<th class='thtc' scope='colgroup' colspan=", categories);
                WriteLabel(name);
                WriteHtml("</th>");
            }
            WriteHtml("</tr>");
            if (grouped) {
                WriteHtml("<tr><th class='thtl' scope='row'>");
                WriteLabel(groupingText);
                WriteHtml("</th>");
                for (int32_t v = 0; v < variables; ++v)
                    for (int32_t c = 1; c <= categories; ++c) {
                        // names is read from 1 here, while the summaries for the same columns are
                        // read from 0 below; both follow the sorted order of the categories.
                        WriteHtml("<th class='thtc' scope='col'>");
                        WriteReportText(0, names[size_t(c)]);
                        WriteHtml("</th>");
                    }
                WriteHtml("</tr>");
            }
            for (const int32_t k : kSummaryStatisticOrder) {
                if (!Selected(mask, k)) continue;
                WriteHtml("<tr><th class='thtl' scope='col'>");
                NameString heading;
                LoadUiString(IDS_SUMMARY_STATISTIC_FIRST + uint32_t(k), heading);
                WriteReportText(0, heading);
                WriteHtml("</th>");
                for (int32_t v = 0; v < variables; ++v)
                    for (int32_t c = 0; c < categories; ++c) WriteSummaryStatisticCells(summaryOf(v, c), mask, k, marked);
                WriteHtml("</tr>");
            }
            AddReportLineCount(3);
        }
        EndReportTable();
        // Whether the footnote is needed is known only once the cells have been written, so it
        // comes after the table.
        if (marked) {
            WriteHtml("<p>");
            WriteUiLabel(0, IDS_SUMMARY_TABLE_LOG_FOOTNOTE);
            WriteHtml("</p>");
        }
        if (cells->hasFilter) {
            WriteHtml("<p>");
            WriteUiStringHtml(IDS_LABEL_FILTER);
            WriteHtml(": ");
            WriteReportText(0, cells->filterText);
            WriteHtml("</p>");
        }
    }
}

// May be called repeatedly or before any computation: deleting null does nothing, and the pointer
// is cleared afterwards.
void ReleaseSummaryTableCells(MultiVariableTableRun& run)
{
    delete CellsOf(run);
    run.computed = nullptr;
}

// Returns null when the computation failed or was stopped, and item then still belongs to the
// caller. The run and its cells last only until this function returns, so the report must not keep
// a pointer to them.
HWND ComputeSummaryTable(const MultiVariableTableRecord& record, SavedAnalysis*& item)
{
    MultiVariableTableRun run;
    run.record = &record;
    HWND window = nullptr;
    if (ComputeSummaryTableCells(run)) {
        // The page takes the item from here, or frees it.
        SavedAnalysis* handed = item;
        // Cleared before the call so that the caller no longer holds a pointer to an item it has
        // given away.
        item = nullptr;
        window = ShowProcedureReport(kSummaryTableSpec, &run, handed);
    }
    ReleaseSummaryTableCells(run);
    return window;
}
