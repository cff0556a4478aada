/*
 * Draws a graph of one variable split by two factors: the groups of the first stand along the x
 * axis, and the clusters of the second appear inside each group as series. A compute reads the
 * worksheet rows into a table of group by cluster cells, sorts and summarises each cell, then puts
 * groups and clusters into ascending order. Painting and the pop-up work from that finished record
 * and share one layout calculation, so a click finds the bar that was drawn. Reading, placing and
 * summarising pass data through shared work vectors and WorkRowNumbers, so those steps must keep
 * their order. Groups, clusters, cells and values are counted from 1, with slot 0 left unused.
 */
#include "app/procedures/statgraphs/clustered_comparison_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/document_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = ClusteredComparisonRecord;
namespace B = ClusteredComparisonBlock;

// Vector 1 holds the values in reading order, vector 2 the same values grouped by cell, and vector
// 3 one cell at a time while it is sorted and summarised.
constexpr int32_t kValueVector = 1;
constexpr int32_t kCellOrderVector = 2;
constexpr int32_t kCellVector = 3;
constexpr int32_t kCategoryLabelColour = 247;
constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
// The series codes of cluster j are these plus j - 1.
constexpr int32_t kSeriesLineStyle = 900, kSeriesLineColour = 700, kSeriesMarkerSymbol = 500,
                  kSeriesMarkerColour = 600, kSeriesErrorColour = 1100, kSeriesErrorMode = 2000;
constexpr int32_t kJoinWidthCode = 202, kLevelWidthCode = 203, kSeriesPenKind = 3;

R& Of(void* record) { return *static_cast<R*>(record); }

uint16_t StyleOf(const R& r) { return static_cast<uint16_t>(r.style & 0xFFFF); }

// Catches the missing-value constant as well as NaN and infinity, so that a figure that could not
// be computed is never turned into a device coordinate.
bool IsMissing(double v) { return v == kMissingReal || !std::isfinite(v); }

// --- settings ---

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    // The style is fetched by hand here and written back in AfterDialog, which is why its row in
    // kOptions names no remembered setting.
    r.style = static_cast<uint16_t>(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::MultipleGraphStyle)) & 0xFFFF);
    if (road == ProcedureRoad::Script)
        if (const ScriptArguments* arguments = CurrentScriptArguments()) r.notched = arguments->Notched ? 1 : 0;
}

void BeforeDialog(R& r, bool) { r.style = StyleForDialog(StyleOf(r)); }

// The mask is remembered as chosen; the record draws the notched box
// through the plain one.
void AfterDialog(R& r)
{
    // Written before the style is normalised, so the setting keeps the mask as chosen. Moving this
    // line below the normalising step would store the changed mask instead.
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, static_cast<uint32_t>(StyleOf(r)));
    // Cleared before the normalising call below reads it, so a flag left from an earlier run
    // cannot influence the newly chosen style.
    r.notched = 0;
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
}

// A stored block is outside input: a kind past the list draws no error
// bar, a centre other than the mean is the median, a flag byte not 0 is
// set.
void CheckStoredSettings(R& r, SavedAnalysis&)
{
    if (r.errorBarKind < ErrorBarNone || r.errorBarKind > ErrorBarSpread5) r.errorBarKind = ErrorBarNone;
    if (r.centreStatistic != CentreMean) r.centreStatistic = CentreMedian;
    r.logTransform = r.logTransform ? 1 : 0;
    r.notched = r.notched ? 1 : 0;
    r.style = static_cast<uint16_t>(r.style & 0xFFFF);
}

void AppendLabelOf(WideSpan name, WideView variable)
{
    // The buffer starts zeroed and the label call is given one unit less than its size, so the
    // last unit stays zero and the text can be read back as a terminated string.
    WCHAR label[kNameCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, variable, WideSpan(label, kNameCapacity - 1));
    AppendString(name, WideView(label));
}

// Rebuilt each time from the labels, so an edit never adds a second copy.
void ComposeName(const R& r, WideSpan name)
{
    CopyString(name, WideView());
    AppendLabelOf(name, WideView(r.variable));
    if (r.logTransform) AppendUiString(name, IDS_TITLE_LOG_SUFFIX);
    AppendString(name, WideView(u", "));
    AppendLabelOf(name, WideView(r.factor));
    AppendString(name, WideView(u", "));
    AppendLabelOf(name, WideView(r.secondFactor));
    // The criterion title is built in a second buffer because the unfinished name is one of its
    // inputs; it is copied over the name afterwards.
    WCHAR title[kSavedAnalysisNameCapacity] = {};
    ComposeCriterionTitle(WideSpan(title), WideView(name.data()), WideView(r.filter));
    CopyString(name, WideView(title));
}

void FreeCategoriesAndCells(R& r)
{
    // Walks all slots, not just those up to the counts, so a read that ended halfway leaves
    // nothing behind. Cell pointers are set to null because the table is filled again on the next
    // compute, and a null pointer there means that the combination has no cell.
    for (auto& g : r.groups) FreeComparisonCategory(g);
    for (auto& c : r.clusters) FreeComparisonCategory(c);
    for (auto& row : r.cells)
        for (auto& cell : row) {
            std::free(cell);
            cell = nullptr;
        }
    r.groupCount = r.clusterCount = 0;
    r.longestGroupLabel = 0;
}

void ReleaseArrays(R& r)
{
    FreeCategoriesAndCells(r);
    std::free(r.values);
    std::free(r.rows);
    r.values = nullptr;
    r.rows = nullptr;
    // The handle is just forgotten here; closing the pop-up is the work of CloseGraphPopup.
    r.popupWindow = nullptr;
}

bool ComputeStep(R& r) { return ComputeClusteredMultipleComparisonGraph(r); }

// Each row ties one record field to its places in the dialog, the stored block, the script and the
// remembered settings. The notched flag has no dialog slot, since AfterDialog clears it, and its
// script value is taken in StartRecord.
constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Dialog(DialogSlot::Name1).Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::factor>().Dialog(DialogSlot::Name2).Stored(B::Factor).Script(ScriptField::Factor1),
    Option<&R::secondFactor>().Dialog(DialogSlot::Name3).Stored(B::SecondFactor).Script(ScriptField::Factor2),
    Option<&R::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::style>().Dialog(DialogSlot::Choice).StoredAs(BlockField::Int16, B::Style),
    Option<&R::logTransform>().Dialog(DialogSlot::Flag1).Stored(B::Logarithmic).Script(ScriptField::LogX),
    Option<&R::notched>().Stored(B::Notched),
    Option<&R::centreStatistic>()
        .Dialog(DialogSlot::Option1)
        .Stored(B::Centre)
        .Remembered(ScriptSetting::MultipleGraphCentre),
    Option<&R::errorBarKind>()
        .Dialog(DialogSlot::Option2)
        .Stored(B::ErrorBars)
        .Remembered(ScriptSetting::MultipleGraphErrorBars),
};

// --- reading ---

// Each read row's cell as group x 9 + cluster, until the values are put
// cell by cell.
struct CellReader {
    std::vector<uint16_t> cellOf; // 1-based like the work vectors
};

enum class RowOutcome { Next, Stop };

// The category of a factor's value in a row; skip set for an empty text.
int32_t CategoryOfRow(RowBlockReader& rows, uint32_t i, ComparisonCategory** table, int32_t slots,
                      const ListEntry* entry, int32_t& count, bool& skip)
{
    // Finds the category of one cell of a factor column, adding it when it is new. A number is
    // matched by its key, any other content by its trimmed text. The caller reads the result as a
    // table index: above the slot count means the table is full, below 1 means that the category
    // could not be stored.
    WCHAR text[kNameCapacity] = {};
    double key = 0.0;
    const bool numeric = rows.Number(i, key, WideSpan(text, kNameCapacity));
    if (!numeric) {
        // The text is cut at kNameLength before trimming, so that it is terminated whatever the
        // reader put in the last unit.
        text[kNameLength] = 0;
        TrimSpaces(WideSpan(text, kNameCapacity));
        if (text[0] == 0) {
            skip = true;
            return 0;
        }
    }
    return FindOrAddComparisonCategory(table, slots, entry, numeric, WideView(text), key, count);
}

struct RowSources {
    FactorExpression filter, value, factor, second;
    const ListEntry* factorEntry = nullptr;
    const ListEntry* secondEntry = nullptr;
};

// Takes one worksheet row into the cell table. ClusteredReadDone covers both a stored row and one
// left out by the filter, a value that is no number or an empty factor text, so the caller just
// moves on; any other status ends the reading. The tests run from filter to second factor, so a
// row dropped by the filter adds no category.
ClusteredReadStatus ReadRow(R& r, CellReader& reader, RowSources& s, uint32_t i, int32_t row)
{
    if (!s.filter.rows.Condition(i)) return ClusteredReadDone;
    WCHAR unused[kNameCapacity] = {};
    double x = 0.0;
    if (!s.value.rows.Number(i, x, WideSpan(unused, kNameCapacity))) return ClusteredReadDone;
    bool skip = false;
    const int32_t g = CategoryOfRow(s.factor.rows, i, r.groups, kClusteredComparisonMaxGroups, s.factorEntry,
                                    r.groupCount, skip);
    if (skip) return ClusteredReadDone;
    // The limit is tested before the index is used, because the table has no slot for one category
    // more. The message names the factor and the limit, and reading ends rather than drawing part
    // of the groups.
    if (g > kClusteredComparisonMaxGroups) {
        WriteMessageReport(kClusteredComparisonGraphTypeCode, IDS_VARS_TITLE_CLUSTERED_GRAPHS,
                           IDS_CLUSTERED_COMPARISON_GROUP_LIMIT, WideView(r.factor), kClusteredComparisonMaxGroups);
        return ClusteredReadTooManyCategories;
    }
    const int32_t c = CategoryOfRow(s.second.rows, i, r.clusters, kClusteredComparisonMaxClusters, s.secondEntry,
                                    r.clusterCount, skip);
    if (skip) return ClusteredReadDone;
    if (c > kClusteredComparisonMaxClusters) {
        WriteMessageReport(kClusteredComparisonGraphTypeCode, IDS_VARS_TITLE_CLUSTERED_GRAPHS,
                           IDS_CLUSTERED_COMPARISON_CLUSTER_LIMIT, WideView(r.secondFactor),
                           kClusteredComparisonMaxClusters);
        return ClusteredReadTooManyCategories;
    }
    // A failed lookup is redirected to index 0 so that forming the reference stays inside the
    // table. The test below then sees g or c under 1 and leaves before slot 0 is given a cell. A
    // cell is allocated when its first row arrives, and calloc starts its count at 0.
    GroupStatistics*& cell = r.cells[g > 0 ? g : 0][c > 0 ? c : 0];
    if (g < 1 || c < 1 || (!cell && !(cell = static_cast<GroupStatistics*>(std::calloc(1, sizeof(GroupStatistics)))))) {
        ShowOutOfMemoryError(LongOperationWindow);
        return ClusteredReadNoMemory;
    }
    // Done before x is stored, so the values, the data range and all later figures are on the
    // logarithmic scale. A value without a logarithm ends the whole read instead of being skipped.
    if (r.logTransform && !TakeLogarithmOfReadValue(x, kClusteredComparisonGraphTypeCode,
                                                    IDS_VARS_TITLE_CLUSTERED_GRAPHS, WideView(r.variable), row))
        return ClusteredReadInvalidLogarithm;
    ++cell->n;
    // Raised before it serves as an index, which makes the work vector, WorkRowNumbers and cellOf
    // run from 1 to caseCount in step with each other.
    ++r.caseCount;
    GetWorkVector(kValueVector)[r.caseCount] = x;
    WorkRowNumbers[r.caseCount] = row;
    // Packs group and cluster into one number that PlaceByCell takes apart by division. With a
    // factor of 9, group 2 and cluster 3 give 2 * 9 + 3 = 21, and 21 / 9 = 2 with remainder 3
    // gives them back. If the limits are raised, the largest code must still fit in 16 bits.
    reader.cellOf[static_cast<size_t>(r.caseCount)] =
        static_cast<uint16_t>(g * (kClusteredComparisonMaxClusters + 1) + c);
    r.dataMin = std::fmin(r.dataMin, x);
    r.dataMax = std::fmax(r.dataMax, x);
    return ClusteredReadDone;
}

ClusteredReadStatus ReadRows(R& r, CellReader& reader, RowSources& s)
{
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is cut to the rows that remain. With blocks of 1000 and a last used row
        // of 2500, the third block starts at 2001 and reads 2500 - 2001 + 1 = 500 rows.
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        // All four expressions are read for the same block, so index i means the same worksheet
        // row in each of them.
        for (FactorExpression* e : {&s.filter, &s.value, &s.factor, &s.second}) e->rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return ClusteredReadStopped;
            // Full work vectors end the reading as a success, and the graph then covers the cases
            // read so far. The test comes before ReadRow raises the count, so the highest index
            // used is kWorkRows - 2, the same bound by which cellOf is sized.
            if (r.caseCount >= kWorkRows - 2) return ClusteredReadDone;
            const ClusteredReadStatus status = ReadRow(r, reader, s, i, first + static_cast<int32_t>(i));
            if (status != ClusteredReadDone) return status;
        }
    }
    return ClusteredReadDone;
}

// The reader of the compute, its cell of every row.
CellReader* g_lastRead = nullptr;

void WriteNoData(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variable), IDS_NO_DATA_VARIABLE};
    rows[1] = {WideView(r.factor), IDS_ONE_WAY_GROUPS_FACTOR};
    rows[2] = {WideView(r.secondFactor), IDS_CLUSTERED_COMPARISON_SECOND_FACTOR};
    WriteNoDataReport(kClusteredComparisonGraphTypeCode, IDS_VARS_TITLE_CLUSTERED_GRAPHS, r.caseCount, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER}, ShortReportRow{});
}

// Puts the values of vector 1 and their rows cell by cell (cells in the
// order group, cluster; rows within a cell in reading order) into vector 2
// and r.rows, and sets each cell's start.
void PlaceByCell(R& r, const CellReader& reader)
{
    // Cells lie one after another, and a start is the position just before the first value. With
    // cells of 3 and 2 values the starts are 0 and 3, so the values occupy 1 to 3 and 4 to 5.
    // Readers of a cell therefore go from start + 1 to start + n.
    int32_t offset = 0;
    int32_t next[kClusteredComparisonMaxGroups + 1][kClusteredComparisonMaxClusters + 1] = {};
    for (int32_t g = 1; g <= r.groupCount; ++g)
        for (int32_t c = 1; c <= r.clusterCount; ++c)
            if (GroupStatistics* cell = r.cells[g][c]) {
                cell->start = offset;
                next[g][c] = offset;
                offset += cell->n;
            }
    const double* read = GetWorkVector(kValueVector);
    double* placed = GetWorkVector(kCellOrderVector);
    for (int32_t k = 1; k <= r.caseCount; ++k) {
        const uint16_t code = reader.cellOf[static_cast<size_t>(k)];
        int32_t& at = next[code / (kClusteredComparisonMaxClusters + 1)][code % (kClusteredComparisonMaxClusters + 1)];
        // Each counter begins at its cell's start and is raised before use, so the first value
        // lands on start + 1.
        ++at;
        placed[at] = read[k];
        // The row numbers are saved here because ComputeCell overwrites WorkRowNumbers, which
        // until then still holds them in reading order.
        if (r.rows) r.rows[at] = WorkRowNumbers[k];
    }
}

// One cell's values sorted with their rows, then its figures.
bool ComputeCell(R& r, GroupStatistics& s, const CategoryStatisticsOptions& options)
{
    // Copies the cell out of vector 2 to positions 1 to n of vector 3, sorts it there and writes
    // it back, so that the other cells are untouched. WorkRowNumbers is filled in parallel and
    // read back after the sort, which keeps each value with its worksheet row. Without r.rows it
    // carries zeros.
    double* placed = GetWorkVector(kCellOrderVector);
    double* one = GetWorkVector(kCellVector);
    const int32_t n = s.n;
    for (int32_t i = 1; i <= n; ++i) {
        one[i] = placed[s.start + i];
        WorkRowNumbers[i] = r.rows ? r.rows[s.start + i] : 0;
    }
    // Leaves before anything is written back, so an unfinished sort does not reach vector 2; the
    // compute then fails as a whole.
    if (!SortWorkVector(kCellVector, n)) return false;
    for (int32_t i = 1; i <= n; ++i) {
        placed[s.start + i] = one[i];
        if (r.rows) r.rows[s.start + i] = WorkRowNumbers[i];
    }
    // The record's display range goes into each call, so after the last cell it reflects all of
    // them.
    return ComputeCategoryStatistics(kCellVector, n, options, s, r.rangeMin, r.rangeMax);
}

} // namespace

ClusteredReadStatus ReadClusteredMultipleComparisonData(R& r)
{
    AddVariableOrFilter(kVariablesList, WideView(r.variable));
    AddVariableOrFilter(kVariablesList, WideView(r.factor));
    AddVariableOrFilter(kVariablesList, WideView(r.secondFactor));
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    // The categories and cells of an earlier read go first, so a repeated compute does not add its
    // counts to the old ones.
    FreeCategoriesAndCells(r);
    r.caseCount = 0;
    // The range starts reversed, from the missing-value constant down to its negative, so the
    // first value read replaces both ends through fmin and fmax.
    r.dataMin = kMissingReal;
    r.dataMax = -kMissingReal;
    // The variable and both factors are required. The filter is not tested, as it may be left
    // empty.
    if (!IsFactorTextUsed(WideView(r.variable)) || !IsFactorTextUsed(WideView(r.factor)) ||
        !IsFactorTextUsed(WideView(r.secondFactor)))
        return ClusteredReadNoData;
    ClusteredReadStatus status = ClusteredReadDone;
    try {
        // Created inside the try block, so a failed allocation is reported in the same way as one
        // during reading.
        auto sources = std::make_unique<RowSources>();
        // A text that does not compile reads no row: the page for no data.
        if (!CompileFactorExpression(WideView(r.variable), sources->value) ||
            !CompileFactorExpression(WideView(r.factor), sources->factor) ||
            !CompileFactorExpression(WideView(r.secondFactor), sources->second) ||
            !CompileFactorExpression(WideView(r.filter), sources->filter))
            return ClusteredReadNoData;
        sources->factorEntry = FindVariable(WideView(r.factor));
        sources->secondEntry = FindVariable(WideView(r.secondFactor));
        // The caller must have set g_lastRead, as the compute does; without it the read ends here
        // before any row is taken.
        if (!g_lastRead) return ClusteredReadNoMemory;
        // One element more than the highest possible case number, because element 0 is unused. The
        // smaller of the row count and the work vector limit is enough, since each row gives at
        // most one case.
        g_lastRead->cellOf.assign(static_cast<size_t>(std::min<int64_t>(int64_t{LastUsedRow}, kWorkRows - 2)) + 1, 0);
        status = ReadRows(r, *g_lastRead, *sources);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(LongOperationWindow);
        return ClusteredReadNoMemory;
    }
    if (status != ClusteredReadDone) return status;
    // A read that went through without error but kept no group or no cluster, for example because
    // the filter excluded all rows, is reported as no data.
    return r.groupCount < 1 || r.clusterCount < 1 ? ClusteredReadNoData : ClusteredReadDone;
}

// Runs the whole calculation and returns false when there is nothing to draw, when a limit or an
// allocation failed, or when the operation was stopped. Whatever the record holds by then stays in
// it until ReleaseArrays or the next compute frees it.
bool ComputeClusteredMultipleComparisonGraph(R& r)
{
    BeginLongOperation(-1, true);
    // These settings are checked again because CheckStoredSettings is tied to loading a stored
    // block, while a record can also be filled from a script or from remembered settings.
    r.style = NormaliseGraphStyle(StyleOf(r), r.notched);
    if (r.centreStatistic != CentreMean) r.centreStatistic = CentreMedian;
    if (r.errorBarKind < ErrorBarNone || r.errorBarKind > ErrorBarSpread5) r.errorBarKind = ErrorBarNone;
    // Freed and set to null before reading, so a compute that fails leaves no values or rows that
    // belong to older cells.
    std::free(r.values);
    std::free(r.rows);
    r.values = nullptr;
    r.rows = nullptr;
    CellReader reader;
    // The reader is a local variable, so the global pointer is cleared straight after the read and
    // does not outlive it. Its cell codes are still needed below by PlaceByCell.
    g_lastRead = &reader;
    const ClusteredReadStatus status = ReadClusteredMultipleComparisonData(r);
    g_lastRead = nullptr;
    if (status == ClusteredReadNoData) WriteNoData(r);
    if (status != ClusteredReadDone) return false;
    // Taken once the rows are in; the pop-up later compares it with the last data change, so that
    // stale row numbers are not shown.
    r.dataStamp = TakeDataStamp();
    r.hasData = r.groupCount > 0 && r.clusterCount > 0 && r.caseCount > 0 ? 1 : 0;
    if (!r.hasData) {
        WriteNoData(r);
        return false;
    }
    FixAxisRange(r.dataMin, r.dataMax);
    const uint16_t style = StyleOf(r);
    const bool keeps = KeepsCategoryValues(style);
    StartDisplayRange(keeps, r.dataMin, r.dataMax, r.rangeMin, r.rangeMax);
    // Without room for the rows the graph still opens, without the pop-up.
    r.rows = static_cast<int32_t*>(std::calloc(static_cast<size_t>(r.caseCount) + 1, sizeof(int32_t)));
    // Must come before the two sorts at the end, because the cell codes use the category numbers
    // in the order in which the categories were first met.
    PlaceByCell(r, reader);
    const CategoryStatisticsOptions options{style, r.centreStatistic, r.errorBarKind, r.notched != 0};
    for (int32_t g = 1; g <= r.groupCount; ++g)
        for (int32_t c = 1; c <= r.clusterCount; ++c)
            if (GroupStatistics* cell = r.cells[g][c])
                if (!ComputeCell(r, *cell, options)) return false;
    // A range that no cell has widened is still reversed here; it becomes 0 to 0 so that
    // FixAxisRange receives an ordered pair.
    if (r.rangeMin > r.rangeMax) r.rangeMin = r.rangeMax = 0;
    FixAxisRange(r.rangeMin, r.rangeMax);
    // The values are copied after ComputeCell has sorted every cell in place, so they match the
    // whisker positions kept with each cell. If the allocation fails the graph still opens, but
    // DrawBarModeCell leaves out the single points.
    if (keeps) {
        r.values = static_cast<double*>(std::calloc(static_cast<size_t>(r.caseCount) + 1, sizeof(double)));
        if (r.values) CopyWorkVectorOut(kCellOrderVector, r.values, r.caseCount);
    }
    // Sorting moves categories and cell pointers, not the values. Each cell carries its own start
    // and count, so it still finds its values in r.values after it has moved.
    if (!HeapSortIndexed(static_cast<uint32_t>(r.clusterCount), ComparisonClusterLess, SwapComparisonClusters, &r))
        return false;
    if (!HeapSortIndexed(static_cast<uint32_t>(r.groupCount), ComparisonGroupLess, SwapComparisonGroups, &r))
        return false;
    // A stop requested during the last steps still counts, and the compute then fails.
    return !PollThrottleStep();
}

bool ComparisonClusterLess(void* context, uint32_t i, uint32_t j)
{
    const R& r = Of(context);
    return ComparisonCategoryAscending(*r.clusters[i], *r.clusters[j]);
}

void SwapComparisonClusters(void* context, uint32_t i, uint32_t j)
{
    R& r = Of(context);
    std::swap(r.clusters[i], r.clusters[j]);
    // The whole column moves along with its cluster, in each group's row, so r.cells[g][c] goes on
    // belonging to r.clusters[c].
    for (auto& row : r.cells) std::swap(row[i], row[j]);
}

bool ComparisonGroupLess(void* context, uint32_t i, uint32_t j)
{
    const R& r = Of(context);
    return ComparisonCategoryAscending(*r.groups[i], *r.groups[j]);
}

void SwapComparisonGroups(void* context, uint32_t i, uint32_t j)
{
    R& r = Of(context);
    std::swap(r.groups[i], r.groups[j]);
    // Swapping two rows of the table exchanges the pointers of all clusters at once, which keeps
    // the cells with their group.
    std::swap(r.cells[i], r.cells[j]);
}

// --- layout ---

ClusteredLayout ComputeClusteredComparisonLayout(const R& r, int32_t plotWidth, int32_t minimumGap)
{
    // Divides the plot width into groups separated by gaps, and each group into bars of equal
    // width. With 3 groups, 2 clusters, a width of 600 and a minimum gap of 5, k is 6 and d is 9,
    // so the gap is 66, the group width (600 - 4 * 66) / 3 = 112 and the bar width 56.
    ClusteredLayout l{};
    const int32_t groups = std::max(1, r.groupCount), clusters = std::max(1, r.clusterCount);
    // Counting at least 2 groups and 2 clusters keeps d at 6 or more. A single bar thus gets a gap
    // of one sixth of the width on each side, and the division below cannot be by zero.
    const int32_t k = std::max(2, r.groupCount) * std::max(2, r.clusterCount);
    const int32_t d = std::min(64, 3 * k / 2);
    l.gap = std::max(plotWidth / d, minimumGap);
    l.groupWidth = (plotWidth - l.gap * (groups + 1)) / groups;
    l.innerGap = 0;
    l.barWidth = l.groupWidth / clusters;
    return l;
}

int32_t ClusteredSlotCentre(const ClusteredLayout& l, int32_t plotLeft, int32_t i, int32_t j)
{
    // Continuing the layout example with the plot starting at 100, group 2 begins at 100 + 66 +
    // 178 = 344, and its bars are centred at 344 + 28 = 372 and 344 + 56 + 28 = 428. The sum is
    // made in 64 bits and then clamped to device units.
    const int64_t groupLeft = int64_t{plotLeft} + l.gap + int64_t{i - 1} * (l.groupWidth + l.gap);
    return ClampDeviceUnits(groupLeft + int64_t{j - 1} * l.barWidth + l.barWidth / 2);
}

int32_t ClusteredLinePointX(int32_t plotLeft, int32_t plotRight, int32_t groupCount, int32_t clusterCount,
                            int32_t capOffset, int32_t i, int32_t j)
{
    // Spreads the clusters evenly around the group's centre, capOffset apart. With 3 clusters and
    // an offset of 6 the shifts are -6, 0 and 6; with 2 clusters they are -3 and 3. An offset of 0
    // puts all clusters on the centre.
    const int32_t step = (plotRight - plotLeft) / std::max(1, groupCount);
    const int64_t centre = int64_t{plotLeft} + int64_t{i - 1} * step + step / 2;
    return ClampDeviceUnits(centre + (int64_t{2 * j - 1 - clusterCount} * capOffset) / 2);
}

uint8_t ClusteredLegendSymbolKind(uint16_t style, bool hasLegend)
{
    // The first row the style matches.
    static constexpr struct {
        uint16_t bits;
        uint8_t kind;
    } kRows[] = {
        {StyleNotchedBox, kInfoBoxLine}, {StyleBar, kInfoBoxBar}, {StyleLine, kInfoBoxLineWithMarkers},
        {StyleDataPoints, kInfoBoxMarker}, {StyleLevelLine, kInfoBoxLine},
    };
    // The box is decided first, then a centre marker standing alone, then the table. This starting
    // value remains for a style with none of these bits.
    uint8_t kind = hasLegend ? kInfoBoxBar : kInfoBoxLine;
    if (style & StyleBoxWhisker) {
        kind = (style & StyleDataPoints) ? kInfoBoxSeriesLineWithMarker : kInfoBoxSeriesLine;
    } else if ((style & (StyleNotchedBox | StyleBar | StyleLine | StyleDataPoints | StyleLevelLine)) == 0 &&
               (style & StyleCentreMarker)) {
        kind = kInfoBoxCategoryMarker;
    } else {
        for (const auto& row : kRows)
            if (style & row.bits) {
                kind = row.kind;
                break;
            }
    }
    // Two steps refine a plain line. A level line with a centre marker first becomes a line with
    // markers, and then, having neither data points nor the line style, a line with category
    // markers. A notched box with data points stops after the first step.
    if (kind == kInfoBoxLine && (style & (StyleDataPoints | StyleCentreMarker))) kind = kInfoBoxLineWithMarkers;
    if (kind == kInfoBoxLineWithMarkers && !(style & (StyleDataPoints | StyleLine)))
        kind = kInfoBoxLineWithCategoryMarkers;
    return kind;
}

// --- the window ---

namespace {

void RestoreScales(void* record, GraphRecord& g)
{
    R& r = Of(record);
    // Local copies are handed over, so nothing done to them reaches the record's own range.
    double low = r.rangeMin, high = r.rangeMax;
    RestoreAxisScales(kAxisArgumentY, r.logTransform != 0, (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

// The two-way analysis of variance hands over its two factors as the
// first and second names, the variable as the third and the filter; the
// dialog still opens.
void TakeLinkContext(void* record, const ReportLinkContext& context)
{
    R& r = Of(record);
    CopyString(WideSpan(r.variable), WideView(context.OptionText2, kLinkNameUnits - 1));
    CopyString(WideSpan(r.factor), WideView(context.FirstVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.secondFactor), WideView(context.SecondVariable, kLinkNameUnits - 1));
    CopyString(WideSpan(r.filter), WideView(context.Criterion, kLinkNameUnits - 1));
    r.logTransform = context.OptionFlag1 != 0 ? 1 : 0;
}

int32_t ValueY(const DrawContext* context, const GraphRecord& g, double v) { return CategoryValueY(context, g, v); }

void DrawClusteredErrorBar(DrawContext* context, const GraphRecord& g, int32_t x, int32_t width,
                           const GroupStatistics& s, int32_t j)
{
    // An error bar needs its centre and both ends; if one is missing the whole bar is left out.
    // Codes follow the cluster number, so cluster 3 uses colour code 1102 and mode code 2002.
    if (IsMissing(s.errorLow) || IsMissing(s.errorHigh) || IsMissing(s.centre)) return;
    DrawErrorBar(context, x, ValueY(context, g, s.centre), ValueY(context, g, s.errorLow),
                 ValueY(context, g, s.errorHigh), width / 6, kSeriesErrorColour + j - 1, kSeriesErrorMode + j - 1);
}

// The tick and the label of each group at its centre; a label that would
// overlap the previous one on the screen is left out.
void DrawGroupLabels(DrawContext* context, const GraphRecord& g, const R& r, const std::vector<int32_t>& centres,
                     bool lineMode)
{
    const bool everyLabel = IsExportOutput(context);
    const bool rotated = HasVerticalCategoryLabels(g);
    const int32_t average = std::max(1, GetAverageCharWidth(context));
    int32_t previousRight = 0;
    WCHAR text[kNameCapacity] = {};
    for (int32_t i = 1; i <= r.groupCount; ++i) {
        const int32_t x = centres[static_cast<size_t>(i)];
        // The tick is drawn before the overlap test, so a group whose label is left out still has
        // its mark on the axis.
        DrawXAxisTick(context, g, x);
        text[0] = 0;
        GetComparisonCategoryText(*r.groups[i], WideSpan(text, kNameCapacity));
        const int32_t length = static_cast<int32_t>(WideView(text).view().size());
        int32_t right = previousRight;
        // Export output keeps every label, even one that overlaps its neighbour.
        if (!FitsAfterPreviousLabel(x, length, average, right) && !everyLabel) continue;
        // Rotated labels take little width, so the limit is reset instead of moved on. For level
        // text the right edge is estimated from the average character width: 10 characters of 6
        // units centred at 200 end at 200 - 30 + 60 = 230.
        previousRight = rotated ? (lineMode ? INT32_MIN : 0)
                                : ClampDeviceUnits(x - int64_t{length} * average / 2 + int64_t{length} * average);
        DrawTextAt(context, kTextAlignCentre, x, context->tickLabelLine, WideView(text), kCategoryLabelColour);
    }
}

void DrawLineMode(DrawContext* context, const GraphRecord& g, const R& r)
{
    const int32_t left = context->clipLeft, right = context->clipRight;
    const int32_t step = (right - left) / std::max(1, r.groupCount);
    // Error bars of several clusters would cover each other at one x, so the clusters are moved
    // apart when bars are drawn and share the group's centre otherwise.
    const int32_t capOffset = r.errorBarKind > 0 ? ScaleToDevice(context, 6.0) : 0;
    std::vector<int32_t> centres(static_cast<size_t>(r.groupCount) + 1, 0);
    // The same step and rounding as in ClusteredLinePointX, so that ticks, labels and grid lines
    // meet the points; a change in one place must be made in the other.
    for (int32_t i = 1; i <= r.groupCount; ++i) centres[static_cast<size_t>(i)] = left + (i - 1) * step + step / 2;
    if (GraphStyleTable(g)[1] & kFrameGridLinesBit)
        for (int32_t i = 1; i <= r.groupCount; ++i) {
            SetElementPen(context, kGridStyle, kGridWidth);
            DrawLine(context, centres[static_cast<size_t>(i)], context->clipBottom - 1, centres[static_cast<size_t>(i)],
                     context->clipTop + 1, kGridColour);
        }
    DrawGroupLabels(context, g, r, centres, true);
    auto pointX = [&](int32_t i, int32_t j) {
        return ClusteredLinePointX(left, right, r.groupCount, r.clusterCount, capOffset, i, j);
    };
    if (r.errorBarKind > 0)
        for (int32_t i = 1; i <= r.groupCount; ++i)
            for (int32_t j = 1; j <= r.clusterCount; ++j)
                if (const GroupStatistics* s = r.cells[i][j])
                    DrawClusteredErrorBar(context, g, pointX(i, j), step, *s, j);
    // DrawClusteredConnectingLines: a group without the cell breaks the line.
    for (int32_t j = 1; j <= r.clusterCount; ++j) {
        SetSeriesPen(context, kSeriesPenKind, kSeriesLineStyle + j - 1, kJoinWidthCode);
        bool has = false;
        int32_t px = 0, py = 0;
        for (int32_t i = 1; i <= r.groupCount; ++i) {
            const GroupStatistics* s = r.cells[i][j];
            // With cells in groups 1, 2 and 4, the series gets a segment from 1 to 2 and none
            // towards 4, because the missing cell clears the flag. The point of group 4 still gets
            // its marker in the loop that follows, which runs after all lines so that markers lie
            // on top.
            if (!s || IsMissing(s->centre)) {
                has = false;
                continue;
            }
            const int32_t x = pointX(i, j), y = ValueY(context, g, s->centre);
            if (has) DrawLine(context, px, py, x, y, kSeriesLineColour + j - 1);
            has = true;
            px = x;
            py = y;
        }
    }
    // DrawClusteredLineMarkers.
    for (int32_t j = 1; j <= r.clusterCount; ++j)
        for (int32_t i = 1; i <= r.groupCount; ++i)
            if (const GroupStatistics* s = r.cells[i][j]; s && !IsMissing(s->centre))
                DrawMarker(context, pointX(i, j), ValueY(context, g, s->centre), kSeriesMarkerSymbol + j - 1,
                           kSeriesMarkerColour + j - 1);
}

void DrawBarModeCell(DrawContext* context, const GraphRecord& g, const R& r, int32_t x, int32_t barWidth,
                     const GroupStatistics& s, int32_t j)
{
    const uint16_t style = StyleOf(r);
    const int32_t series = j - 1;
    const bool centre = !IsMissing(s.centre);
    // Draws the elements from back to front, ending with the centre marker. A bar takes the place
    // of the level line when the style has both bits, and both need a valid centre.
    if ((style & StyleBar) && centre) {
        DrawBoxOrBar(context, g, 1, x, barWidth, s.centre, series);
    } else if ((style & StyleLevelLine) && centre) {
        SetSeriesPen(context, kSeriesPenKind, kSeriesLineStyle + series, kLevelWidthCode);
        DrawHorizontalTick(context, x, ValueY(context, g, s.centre), (barWidth - ScaleMarkerSize(context, 2)) / 2,
                           kSeriesLineColour + series);
    }
    if (style & StyleBoxWhisker)
        DrawBoxWhiskerElement(context, g, x, barWidth, r.notched != 0, s.lowerWhisker, s.upperWhisker, s.notchLow,
                              s.notchHigh, s.q1, s.median, s.q3, series);
    // The cell's start and count select its stretch of r.values. The box style comes here too,
    // with its whisker positions and fences, and r.values is null when the copy could not be kept.
    if ((style & (StyleBoxWhisker | StyleDataPoints)) && r.values)
        DrawStackedMarkers(context, g, s.start, s.n, x, barWidth, r.values, (style & StyleDataPoints) != 0,
                           (style & StyleBoxWhisker) != 0, s.lowerWhiskerPosition, s.upperWhiskerPosition,
                           s.lowerFence, s.upperFence, series);
    // Error bars belong to the elements that show the centre, so a style of just a box or data
    // points gets none.
    if ((style & (StyleBar | StyleCentreMarker | StyleLevelLine)) && r.errorBarKind > 0)
        DrawClusteredErrorBar(context, g, x, barWidth, s, j);
    if ((style & StyleCentreMarker) && centre) DrawCategoryMarker(context, x, ValueY(context, g, s.centre), series);
}

void DrawBarMode(DrawContext* context, const GraphRecord& g, R& r)
{
    const int32_t markerSize = ScaleMarkerSize(context, 3);
    // Kept from output kind 0 alone, because the pop-up repeats this layout in the same units.
    // Other outputs have their own scale, and their gap would shift the areas that respond to a
    // click.
    if (context->outputKind == 0) r.minimumGap = markerSize;
    const int32_t left = context->clipLeft;
    const ClusteredLayout l = ComputeClusteredComparisonLayout(r, context->clipRight - left, markerSize);
    std::vector<int32_t> centres(static_cast<size_t>(r.groupCount) + 1, 0);
    for (int32_t i = 1; i <= r.groupCount; ++i)
        centres[static_cast<size_t>(i)] = left + l.gap + (i - 1) * (l.groupWidth + l.gap) + l.groupWidth / 2;
    DrawGroupLabels(context, g, r, centres, false);
    for (int32_t i = 1; i <= r.groupCount; ++i)
        for (int32_t j = 1; j <= r.clusterCount; ++j)
            if (const GroupStatistics* s = r.cells[i][j])
                DrawBarModeCell(context, g, r, ClusteredSlotCentre(l, left, i, j), l.barWidth, *s, j);
}

} // namespace

void SetClusteredMultipleComparisonGraphTitles(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.factor), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
    // The buffer is cleared before reuse so that nothing of the longer factor title can remain
    // behind the variable's label.
    std::memset(title, 0, sizeof title);
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    // Chooses a fresh scale from the computed range, again through local copies.
    double low = r.rangeMin, high = r.rangeMax;
    ChooseNiceAxisScale(kClusteredComparisonGraphTypeCode, kAxisArgumentY, r.logTransform != 0,
                        (StyleOf(r) & StyleBar) != 0, -1, low, high, g);
}

void DrawClusteredMultipleComparisonGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    if (HasVerticalCategoryLabels(g)) {
        WCHAR text[kNameCapacity] = {};
        // Measured anew at each painting, as it depends on the labels in their current form.
        r.longestGroupLabel = 0;
        for (int32_t i = 1; i <= r.groupCount; ++i) {
            text[0] = 0;
            GetComparisonCategoryText(*r.groups[i], WideSpan(text, kNameCapacity));
            r.longestGroupLabel = std::max(r.longestGroupLabel, static_cast<int32_t>(WideView(text).view().size()));
        }
        // Room for upright labels is taken from the bottom before the frame is painted; 12
        // characters of 7 units lower the plot's edge by 84. Done later, the labels would fall
        // outside the space the frame leaves.
        context->clipBottom -= r.longestGroupLabel * GetAverageCharWidth(context);
    }
    // The legend: the second factor's label over the clusters' texts.
    std::unique_ptr<InfoBoxLabel[]> legend(new (std::nothrow) InfoBoxLabel[static_cast<size_t>(r.clusterCount) + 1]);
    const uint16_t style = StyleOf(r);
    // Entry 0 is the heading and entry j belongs to cluster j. Without memory for the entries the
    // graph is still drawn, with a legend count of 0. The array must stay alive while the layout
    // that points to it is in use.
    if (legend) {
        std::memset(legend.get(), 0, sizeof(InfoBoxLabel) * (static_cast<size_t>(r.clusterCount) + 1));
        GetVariableOrFilterLabel(kVariablesList, true, WideView(r.secondFactor),
                                 WideSpan(legend[0], kInfoBoxLabelCapacity - 1));
        for (int32_t j = 1; j <= r.clusterCount; ++j)
            GetComparisonCategoryText(*r.clusters[j], WideSpan(legend[j], kInfoBoxLabelCapacity - 1));
    }
    const FrameLayoutArguments layout{0, 0.0, 0.0, ClusteredLegendSymbolKind(style, legend != nullptr),
                                      legend ? r.clusterCount : 0, legend.get(), 0};
    PaintGraphFrame(kClusteredComparisonGraphTypeCode, context, g, view, {false, false, false},
                    {true, true, r.logTransform != 0}, layout);
    // The line style decides the whole drawing mode: points joined across groups, or separate
    // elements side by side. With it set, boxes and single data points are not drawn.
    if (style & StyleLine)
        DrawLineMode(context, g, r);
    else
        DrawBarMode(context, g, r);
    DrawGraphInfoBox(context, g, view);
}

HWND WriteClusteredMultipleComparisonGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_VARS_TITLE_CLUSTERED_GRAPHS)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FACTOR, WideView(r.factor));
    WriteLabelValueRow(false, IDS_LABEL_GROUPING_VARIABLE, WideView(r.secondFactor));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_NUMBER_OF_CASES, r.caseCount);
    return EndGraphReport(window);
}

bool ShowClusteredMultipleComparisonGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                               int32_t x, int32_t y)
{
    R& r = Of(record);
    // The pair -1, -1 is no position but a request to show the case whose row the last pop-up left
    // in popupRow. It has to be handled before that row is cleared below.
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable));
    r.popupRow = 0;
    CloseGraphPopup(r.popupWindow);
    const uint16_t style = StyleOf(r);
    // Single cases can be pointed at when the style shows them, both arrays were kept, the
    // worksheet has not changed since the stamp was taken and the position is near the plot.
    if (!(style & (StyleBoxWhisker | StyleDataPoints)) || !r.values || !r.rows || !view ||
        !IsNewerThanDataChange(r.dataStamp) || !IsNearPlot(*view, x, y))
        return false;
    const int32_t left = view->plot.left;
    // Rebuilds the layout from the plot on the screen and the gap saved while painting, so slot
    // centres and widths agree with what the user sees.
    const ClusteredLayout l = ComputeClusteredComparisonLayout(r, view->plot.right - left, r.minimumGap);
    for (int32_t i = 1; i <= r.groupCount; ++i)
        for (int32_t j = 1; j <= r.clusterCount; ++j) {
            const GroupStatistics* s = r.cells[i][j];
            if (!s || s->n < 1) continue;
            // Cells are tried in drawing order and the search ends at the first that shows a
            // pop-up. The call receives popupRow and popupWindow for the later request and for
            // closing.
            if (ShowPointInfoPopup(window, *graph, *view, s->start, s->n, ClusteredSlotCentre(l, left, i, j),
                                   l.barWidth, r.values, (style & StyleDataPoints) != 0,
                                   (style & StyleBoxWhisker) != 0, s->lowerWhiskerPosition, s->upperWhiskerPosition,
                                   x, y, r.rows, r.popupRow, r.popupWindow))
                return true;
        }
    return false;
}

// Ties the record to its option table and to the functions run at each stage. A new setting needs
// a row in kOptions and a place in the stored block; one that is outside input also needs a check
// in CheckStoredSettings.
constexpr ProcedureSpec kClusteredComparisonGraphSpec =
    ProcedureSpecOf<ClusteredComparisonRecord>()
        .Type(kClusteredComparisonGraphType)
        .Dialog(ProcedureDialog::Variables, kClusteredComparisonDialogKind)
        .Report(kClusteredComparisonGraphTypeCode, IDS_VARS_TITLE_CLUSTERED_GRAPHS, kClusteredComparisonHelpId)
        .Block(kGraphBlobSize)
        .Options(kOptions)
        .Prepares<StartRecord>()
        .BeforeDialog<BeforeDialog>()
        .AfterDialog<AfterDialog>()
        .AfterLoad<CheckStoredSettings>()
        .Computes<ComputeStep>()
        .Names<ComposeName>()
        .Releases<ReleaseArrays>();

// Filled in by a lambda evaluated at compile time, so the table is constant and needs no set-up at
// start.
constexpr GraphProcedureSpec kClusteredComparisonGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kClusteredComparisonGraphSpec;
    g.graphType = kClusteredComparisonGraphTypeCode;
    g.helpId = kClusteredComparisonHelpId;
    g.titleId = IDS_VARS_TITLE_CLUSTERED_GRAPHS;
    g.paint = DrawClusteredMultipleComparisonGraph;
    g.freeRecords = FreeClusteredMultipleComparisonGraphRecords;
    g.clickGraph = ShowClusteredMultipleComparisonGraphPopup;
    g.writeGraphInfo = WriteClusteredMultipleComparisonGraphInfo;
    g.resetScales = InInterfaceLanguage<SetClusteredMultipleComparisonGraphTitles>;
    g.restoreScales = RestoreScales;
    g.fromLink = TakeLinkContext;
    return g;
}();

// Shared start for menu, script and report link; a null link means that there is no context to
// take names from.
void RunClusteredMultipleComparisonGraph(bool fromScript, const ReportLinkContext* link)
{
    RunGraphProcedure(kClusteredComparisonGraph, fromScript, link);
}

void RunClusteredMultipleComparisonGraphEntry(bool fromScript, int32_t)
{
    RunClusteredMultipleComparisonGraph(fromScript, nullptr);
}

void RunClusteredMultipleComparisonGraphFromLink(ReportLinkContext& context)
{
    RunClusteredMultipleComparisonGraph(false, &context);
}

HWND RerunClusteredMultipleComparisonGraph(SavedAnalysis*& item, bool edit)
{
    return RerunGraphProcedure(kClusteredComparisonGraph, item, edit);
}

void RegisterClusteredMultipleComparisonGraph()
{
    // Links the stored type to its rerun function, so it must have run before a saved graph of
    // this type can be recalled.
    RegisterRecallProc(kClusteredComparisonGraphType, RerunClusteredMultipleComparisonGraph);
}

bool AskClusteredMultipleComparisonGraphVariables(R& r)
{
    return AskProcedureSettings(kClusteredComparisonGraphSpec, &r, false);
}

void StoreClusteredMultipleComparisonGraphAnalysis(WideSpan name, uint8_t* block, const R& r)
{
    StoreProcedureSettings(kClusteredComparisonGraphSpec, name, block, kParameterAreaSize, &r);
}

void CreateClusteredMultipleComparisonGraphItem(const R& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kClusteredComparisonGraphSpec, &r);
}

HWND CreateClusteredMultipleComparisonGraphWindow(R*& r, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kClusteredComparisonGraph, r, graph);
}

void FreeClusteredMultipleComparisonGraphRecords(void* record)
{
    FreeGraphProcedureRecord(kClusteredComparisonGraph, record);
}
