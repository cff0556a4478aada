/*
 * Counts worksheet cases into a table of categories of one or two variables, and writes the report
 * page of the five tests that share this table. The mode picks a row in each of the parallel
 * tables of settings, options, specs and report bodies. ComputeFrequencyTable reads the rows and
 * fills the category lists and counts; WriteFrequencyTableReport then labels and sorts the
 * categories, writes the cross table and calls the mode's body. The bodies take no arguments, so
 * the record being worked on is kept in g_running. Lists and counts are indexed from 1, with index
 * 0 of the counts holding the totals.
 */
#include "app/procedures/anova/frequency_tables.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/pending.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/analysis_types.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/anova/chi_squared_table.h"
#include "app/procedures/anova/cross_table.h"
#include "app/procedures/anova/fisher_mcnemar_table.h"
#include "app/procedures/anova/kappa_table.h"
#include "app/procedures/anova/risk_ratio_table.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

using frequency_tables::CategoryEntry;

// By mode 1..5.
constexpr FrequencyTableMode kFrequencyTableModes[kFrequencyTableModeCount] = {
    {440, 10, 1220, 240, IDS_VARS_TITLE_FREQUENCY_TABLE, IDS_VARS_CODES_X, IDS_VARS_CODES_Y},
    {520, 20, 1221, 155, IDS_VARS_TITLE_AGREEMENT, IDS_FREQ_FIRST_RATER, IDS_FREQ_SECOND_RATER},
    {443, 23, 1222, 238, IDS_VARS_TITLE_CROSS_TABLE, IDS_VARS_CODES_X, IDS_VARS_CODES_Y},
    {446, 24, 1223, 239, IDS_VARS_TITLE_CATEGORY_TABLE, IDS_VARS_ROWS, IDS_VARS_COLUMNS},
    {1110, 49, 1892, 811, IDS_FREQ_TITLE_RELATIVE_RISK, IDS_FREQ_GROUP, IDS_FREQ_OUTCOME},
};

namespace {

constexpr int32_t kFirstColumnWidth = 130;

// The record last computed or written; it is not owned here. ComputeFrequencyTable and
// WriteFrequencyTableReport set it, and ReleaseRecord clears it when that record goes.
FrequencyTableParameters* g_running = nullptr;

// The report body of each mode; a mode without one says it is not
// available yet.
using FrequencyTableBody = void (*)();
// In the order of the modes, like kFrequencyTableModes, since both are indexed with mode - 1. A
// null entry is allowed and leads to the notice.
constexpr FrequencyTableBody kBodies[kFrequencyTableModeCount] = {
    WriteChiSquaredReport, WriteKappaReport, WriteFisherReport, WriteMcNemarReport, WriteRelativeRiskReport};

bool ValidMode(int32_t mode) { return mode >= 1 && mode <= kFrequencyTableModeCount; }
const FrequencyTableMode& ModeOf(const FrequencyTableParameters& p)
{
    // An unknown mode falls back to the first row, so the reference returned is valid whatever the
    // record holds.
    return kFrequencyTableModes[ValidMode(p.mode) ? p.mode - 1 : 0];
}

// A text of blanks alone names no variable.
bool IsUsed(WideView text)
{
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.at(i) != u' ') return true;
    return false;
}

// The text without its leading and trailing blanks, in place.
void TrimBlanks(WideSpan text)
{
    const WCHAR* s = text.data();
    uint32_t begin = 0, end = 0;
    while (s[end]) ++end;
    while (begin < end && s[begin] == u' ') ++begin;
    while (end > begin && s[end - 1] == u' ') --end;
    // Source and target overlap, hence memmove. For two blanks, "ab" and one blank, begin is 2 and
    // end is 4: two characters move to the front and the terminator goes to index 2.
    std::memmove(text.data(), s + begin, (end - begin) * sizeof(WCHAR));
    text.data()[end - begin] = 0;
}

// An empty text gives empty code, which every row passes as a filter and
// none reads as a value; false when the text does not compile (its code
// would be the literal text the compiler leaves, no expression of the
// user's).
bool Compile(WideView text, uint8_t* code, uint16_t& length)
{
    length = 0;
    code[0] = 0;
    if (!IsUsed(text)) return true;
    return CompileFormula(0, -1, -1, text, code, kFormulaCodeCapacity, length);
}

// Goes through the whole capacity and not just the count, so the array must have capacity + 1
// entries. The nulls it leaves are what FindOrAddCategory takes for free places.
void FreeCategoryList(CategoryEntry** list, int32_t capacity)
{
    for (int32_t k = 0; k <= capacity; ++k) {
        if (!list[k]) continue;
        std::free(list[k]->text);
        std::free(list[k]);
        list[k] = nullptr;
    }
}

bool ReplaceCategoryText(CategoryEntry& category, WideView text)
{
    const uint32_t n = text.length();
    // The copy is made before the old text is freed, so a failure leaves the category as it was,
    // and the new text may even be a view of the old one. The category owns the copy.
    auto* copy = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
    if (!copy) return false;
    std::memcpy(copy, text.data(), n * sizeof(WCHAR));
    copy[n] = 0;
    std::free(category.text);
    category.text = copy;
    return true;
}

// The current case's value of one variable: usable when it is a number or
// a text that is not blank once trimmed (the trimmed text is kept).
bool ReadCaseValue(RowBlockReader& reader, uint32_t i, double& value, WCHAR* text, bool& numeric)
{
    text[0] = 0;
    numeric = reader.Number(i, value, WideSpan(text, kNameCapacity));
    if (numeric) return true;
    // Ends the text at its greatest length whatever the reader left there, because TrimBlanks
    // looks for the terminator without a bound.
    text[kNameLength] = 0;
    TrimBlanks(WideSpan(text, kNameCapacity));
    return text[0] != 0;
}

// The numbers of a list's categories side by side, NaN for a text (which no
// number equals), so that a case's number is found in one pass over
// contiguous memory; a category not found still goes through
// FindOrAddCategory, which makes it.
int32_t FindOrAddCounted(CategoryEntry** list, int32_t capacity, double* numbers, bool isNumber, WideView text,
                         double value, int32_t& count)
{
    // Only the first count entries are read, and each was written when its category was made, so
    // the array needs no initial values. It must start together with an empty list and a zero
    // count.
    if (isNumber)
        for (int32_t k = 1; k <= count; ++k)
            if (numbers[k] == value) return k;
    const int32_t at = frequency_tables::FindOrAddCategory(list, capacity, isNumber, text, value, count);
    // The result may also be -1 or kNoCategory. Neither is an index, so both skip the array and go
    // back to the caller as they are.
    if (at >= 1 && at <= capacity) numbers[at] = list[at]->text ? std::nan("") : list[at]->value;
    return at;
}

// Looks each category of one list up in (or adds it to) the other list.
bool AddCategoriesTo(CategoryEntry* const* from, int32_t fromCount, CategoryEntry** to, int32_t toCapacity,
                     int32_t& toCount, bool& overflow)
{
    // Returns false for a stop, for lack of memory, which it has reported itself, and for a full
    // list. Only the last sets overflow, which tells the caller that a page is still to be
    // written.
    for (int32_t k = 1; k <= fromCount; ++k) {
        if (PollThrottleStep()) return false;
        const CategoryEntry* c = from[k];
        const int32_t at = frequency_tables::FindOrAddCategory(to, toCapacity, c->text == nullptr,
                                                               c->text ? WideView(c->text) : WideView(), c->value,
                                                               toCount);
        if (at < 0) {
            ShowOutOfMemoryError(nullptr);
            return false;
        }
        // Depends on kNoCategory being greater than any capacity used here.
        if (at > toCapacity) {
            overflow = true;
            return false;
        }
    }
    return true;
}

// --- the sort ---

struct SortContext
{
    FrequencyTableParameters* params;
    bool rows;
};

CategoryEntry** ListOf(const SortContext& s) { return s.rows ? s.params->rowCategories : s.params->columnCategories; }

// Orders by value label position first, then numbers before texts, numbers by size and texts
// without regard to case: 2, 10, "apple", "Banana" when all are unlabelled. The indices go
// straight into the list, so they are category numbers from 1; entry 0 is null and must not be
// asked for.
bool CategoryLess(void* context, uint32_t i, uint32_t j)
{
    const SortContext& s = *static_cast<SortContext*>(context);
    const CategoryEntry* a = ListOf(s)[i];
    const CategoryEntry* b = ListOf(s)[j];
    if (a->order != b->order) return a->order < b->order;
    if (!a->text && !b->text) return a->value < b->value;
    if (a->text && b->text) return CompareStringsNoCase(WideView(a->text), WideView(b->text)) == kCompareLess;
    return a->text == nullptr;
}

// The categories change places, and their counts with them: whole rows of
// the count table for row categories, whole columns (totals included) for
// column categories.
void CategorySwap(void* context, uint32_t i, uint32_t j)
{
    const SortContext& s = *static_cast<SortContext*>(context);
    if (i == j) return;
    CategoryEntry** list = ListOf(s);
    // Only the pointers change places. An entry's index field still gives the order in which it
    // was added, so after the sort it need not match its place in the list.
    CategoryEntry* t = list[i];
    list[i] = list[j];
    list[j] = t;
    auto& counts = s.params->counts;
    if (s.rows) {
        // Starts at 0 so that the row's total in column 0 moves along with its cells; the branch
        // for columns does the same with row 0.
        for (int32_t c = 0; c <= kFrequencyColumnLimit; ++c) {
            const int32_t n = counts[i][c];
            counts[i][c] = counts[j][c];
            counts[j][c] = n;
        }
    } else {
        for (int32_t r = 0; r <= kFrequencyRowLimit; ++r) {
            const int32_t n = counts[r][i];
            counts[r][i] = counts[r][j];
            counts[r][j] = n;
        }
    }
}

// --- the descriptors ---

template <int32_t Mode>
void StartRecord(FrequencyTableParameters& p, ProcedureRoad, int32_t)
{
    // The mode is fixed by the template argument, so each spec starts its record with its own
    // mode, dialog kind and report code.
    p.mode = Mode;
    p.dialogKind = kFrequencyTableModes[Mode - 1].dialogKind;
    p.reportCode = kFrequencyTableModes[Mode - 1].reportCode;
}

// After a re-run's block: the mode's own dialog kind, whatever the block
// says.
void KeepModeDialogKind(FrequencyTableParameters& p, SavedAnalysis&)
{
    p.dialogKind = ModeOf(p).dialogKind;
}

void ReleaseRecord(FrequencyTableParameters& p)
{
    FreeFrequencyTableRecords(p);
    // Only cleared when it points at this record, since another one may have become the running
    // one in the meantime.
    if (g_running == &p) g_running = nullptr;
}

// "First - Second", then the filter.
void ComposeFrequencyTableName(const FrequencyTableParameters& p, WideSpan name)
{
    ComposeVariablePairTitle(name, WideView(p.firstVariable), false, WideView(p.secondVariable), false, WideView(),
                             WideView(p.filter));
}

using P = FrequencyTableParameters;
namespace B = FrequencyTableBlob;
using S = ScriptSetting;

using FrequencyOptionTable = ProcedureOptionTable<10>;
// Five rows are common to all modes; the mode and its dialog kind are stored as constants, and a
// re-run reads the mode back to find its spec. Kappa ends with seven rows and relative risk with
// eight, within the ten the table holds.
constexpr FrequencyOptionTable FrequencyOptions(int32_t mode)
{
    FrequencyOptionTable table{{
                                   Option<&P::firstVariable>()
                                       .Dialog(DialogSlot::Name1)
                                       .Stored(B::FirstVariable)
                                       .Script(ScriptField::Factor1),
                                   Option<&P::secondVariable>()
                                       .Dialog(DialogSlot::Name2)
                                       .Stored(B::SecondVariable)
                                       .Script(ScriptField::Factor2),
                                   Option<&P::filter>().Dialog(DialogSlot::Name9).Stored(B::Filter).Script(
                                       ScriptField::Filter1),
                                   StoredConstant(BlockField::Int32, B::Mode, mode),
                                   StoredConstant(BlockField::Int32, B::DialogKind,
                                                  kFrequencyTableModes[mode - 1].dialogKind),
                               },
                               5};
    // kappaWeighted and showRelativeRisk below share the place Flag1 in the block. That works
    // because a block belongs to one mode, and no mode has both options.
    if (mode == kKappaMode) {
        table.rows[table.count++] =
            Option<&P::kappaWeighted>().Dialog(DialogSlot::Flag1).Stored(B::Flag1).Remembered(S::KappaWeighted);
        table.rows[table.count++] =
            Option<&P::kappaWeights>().Dialog(DialogSlot::Choice).Stored(B::KappaWeights).Remembered(S::KappaWeights);
    }
    if (mode == kRelativeRiskMode) {
        table.rows[table.count++] =
            Option<&P::showRelativeRisk>().Dialog(DialogSlot::Flag2).Stored(B::Flag1).Remembered(S::RelativeRisk);
        table.rows[table.count++] =
            Option<&P::showOddsRatio>().Dialog(DialogSlot::Flag3).Stored(B::Flag2).Remembered(S::OddsRatio);
        table.rows[table.count++] = Option<&P::showNumberNeededToTreat>()
                                        .Dialog(DialogSlot::Flag4)
                                        .Stored(B::Flag3)
                                        .Remembered(S::NumberNeededToTreat);
    }
    return table;
}
constexpr FrequencyOptionTable kOptions[kFrequencyTableModeCount] = {
    FrequencyOptions(1), FrequencyOptions(2), FrequencyOptions(3), FrequencyOptions(4), FrequencyOptions(5)};

// Builds a mode's spec at compile time from its row of settings and its options. All five share
// the same compute, write, name and release functions, which tell the modes apart by p.mode.
template <int32_t Mode>
constexpr ProcedureSpec FrequencySpec()
{
    const FrequencyTableMode& m = kFrequencyTableModes[Mode - 1];
    return ProcedureSpecOf<FrequencyTableParameters>()
        .Type(m.typeId)
        .Dialog(ProcedureDialog::Variables, m.dialogKind)
        .Report(m.reportCode, m.titleId, m.helpId)
        .template Width<&P::reportWidth>()
        .template LinkContext<&P::linkContextKey>()
        .Options(kOptions[Mode - 1].rows, kOptions[Mode - 1].count)
        .template Prepares<StartRecord<Mode>>()
        .template AfterLoad<KeepModeDialogKind>()
        .template Computes<ComputeFrequencyTable>()
        .template Writes<WriteFrequencyTableReport>()
        .template Names<ComposeFrequencyTableName>()
        .template Releases<ReleaseRecord>();
}

// The notice of a procedure whose report body is not built yet; true when
// it was shown.
bool NoticeBodyMissing(int32_t mode)
{
    // The mode must already be known to be valid, as it is used as an index here.
    if (kBodies[mode - 1]) return false;
    WCHAR title[kNameCapacity] = {};
    LoadUiString(kFrequencyTableModes[mode - 1].titleId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
    return true;
}

void RunMode(int32_t mode, bool fromScript)
{
    if (NoticeBodyMissing(mode)) return;
    RunProcedure(kFrequencyTableSpecs[mode - 1], fromScript);
}

// The one-row table of a table that has no second category to test.
void WriteOneCategoryTable()
{
    BeginReportTable(0);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, IDS_FREQ_ONE_CATEGORY);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// Expects the variables in the order the user gave them, which is how ComputeFrequencyTable leaves
// them, so it has to run before the report turns the roles round. Relative risk lists the second
// variable first, each with its own label; with one variable there is a single row.
void WriteHeaderRows(const FrequencyTableParameters& p, const FrequencyTableMode& m)
{
    BeginReportTable(p.reportWidth);
    const WideView row(p.rowVariable), column(p.columnVariable), filter(p.filter);
    const int32_t first = static_cast<int32_t>(m.firstLabelId), second = static_cast<int32_t>(m.secondLabelId);
    if (!p.twoVariables)
        WriteVariableRows(kFirstColumnWidth, first, row, false, 0, WideView(), false, IDS_LABEL_FILTER, filter);
    else if (p.mode == kRelativeRiskMode)
        WriteVariableRows(kFirstColumnWidth, second, column, false, first, row, false, IDS_LABEL_FILTER, filter);
    else
        WriteVariableRows(kFirstColumnWidth, first, row, false, second, column, false, IDS_LABEL_FILTER, filter);
    EndReportTable();
}

// McNemar counts the second variable in the row role; the other modes the
// first. A McNemar run given one variable counts it in the row role.
bool SwapsRoles(const FrequencyTableParameters& p)
{
    return p.mode == kMcNemarMode && IsUsed(WideView(p.secondVariable));
}

// Refills both names from the user's two fields, so it can be called any number of times and in
// either direction. For McNemar with A first and B second, swapped gives rows B and columns A.
void SetRoles(FrequencyTableParameters& p, bool swapped)
{
    CopyString(p.rowVariable, WideView(swapped ? p.secondVariable : p.firstVariable));
    CopyString(p.columnVariable, WideView(swapped ? p.firstVariable : p.secondVariable));
}

} // namespace

// In the order of the modes and in one array: lookups use mode - 1, and
// LastFrequencyTableDialogConfirmed tests whether a pointer lies inside it.
constexpr ProcedureSpec kFrequencyTableSpecs[kFrequencyTableModeCount] = {
    FrequencySpec<1>(), FrequencySpec<2>(), FrequencySpec<3>(), FrequencySpec<4>(), FrequencySpec<5>(),
};

// Null before the first computation and after the running record has been released.
FrequencyTableParameters* RunningFrequencyTable() { return g_running; }

// Lists are filled from 1 without gaps, so the first null entry means the category is new and also
// where it goes: after three categories the fourth is put in list[4] and count becomes 4. Returns
// its number, -1 without memory, or kNoCategory when all places are taken by others.
int32_t frequency_tables::FindOrAddCategory(CategoryEntry** list, int32_t capacity, bool isNumber, WideView text,
                                            double value, int32_t& count)
{
    for (int32_t k = 1; k <= capacity; ++k) {
        CategoryEntry* entry = list[k];
        if (!entry) {
            entry = static_cast<CategoryEntry*>(std::calloc(1, sizeof(CategoryEntry)));
            if (!entry) return -1;
            // A text category has DBL_MAX for its value; whether text is null is what tells the
            // two kinds apart.
            entry->value = isNumber ? value : DBL_MAX;
            entry->order = kUnlabelledOrder;
            if (!isNumber && !ReplaceCategoryText(*entry, text)) {
                // The entry is not in the list yet and count is unchanged, so freeing it here
                // undoes everything.
                std::free(entry);
                return -1;
            }
            list[k] = entry;
            entry->index = ++count;
            return entry->index;
        }
        // Numbers match only numbers and texts only texts, so the number 1 and the text "1" are
        // two categories. "Yes" and "YES" are one, shown in the spelling met first.
        if (isNumber) {
            if (!entry->text && entry->value == value) return k;
        } else if (entry->text && StringsEqualNoCase(WideView(entry->text), text)) {
            return k;
        }
    }
    return kNoCategory;
}

void RunChiSquaredTest(bool fromScript) { RunMode(kChiSquaredMode, fromScript); }
void RunKappa(bool fromScript) { RunMode(kKappaMode, fromScript); }
void RunFisherExactTest(bool fromScript) { RunMode(kFisherMode, fromScript); }
void RunMcNemarTest(bool fromScript) { RunMode(kMcNemarMode, fromScript); }
void RunRelativeRiskAndOddsRatio(bool fromScript) { RunMode(kRelativeRiskMode, fromScript); }

HWND RerunFrequencyTableTest(SavedAnalysis*& item, bool withDialog)
{
    if (!item || !item->blob) return nullptr;
    // The mode comes from the stored block, so this one function can serve all five analysis
    // types.
    const int32_t mode = ReadBlobInt32(item->blob, item->blobSize, FrequencyTableBlob::Mode);
    // A mode this module does not know re-runs to nothing.
    if (!ValidMode(mode) || NoticeBodyMissing(mode)) return nullptr;
    return RerunProcedure(kFrequencyTableSpecs[mode - 1], item, withDialog);
}

void RegisterFrequencyTableTests()
{
    // These are the type ids of kFrequencyTableModes; a mode added there needs its type here too,
    // or its saved items find no re-run function.
    for (uint32_t type : {440u, 443u, 446u, 520u, 1110u}) RegisterRecallProc(type, RerunFrequencyTableTest);
}

bool AskFrequencyTableVariables(FrequencyTableParameters& p)
{
    return AskProcedureSettings(kFrequencyTableSpecs[ValidMode(p.mode) ? p.mode - 1 : 0], &p, false);
}

// Counts in one pass over the worksheet, and returns true only when there is a table to report. On
// false it has either written a page or message of its own, or the user stopped, or no row
// variable was given. Categories already made stay in the record until the next computation or its
// release.
bool ComputeFrequencyTable(FrequencyTableParameters& p)
{
    g_running = &p;
    const FrequencyTableMode& m = ModeOf(p);
    BeginLongOperation(-1, true);
    const bool swapped = SwapsRoles(p);
    // The roles decide which variable fills rows and which fills columns, so they are set before
    // anything is compiled.
    SetRoles(p, swapped);
    AddVariableOrFilter(kVariablesList, WideView(p.rowVariable));
    AddVariableOrFilter(kVariablesList, WideView(p.columnVariable));
    AddVariableOrFilter(kFiltersList, WideView(p.filter));
    if (!IsUsed(WideView(p.rowVariable))) return false;
    p.twoVariables = IsUsed(WideView(p.columnVariable));
    // A variable or filter that does not compile counts no case: the page
    // then says there are no data.
    bool compiled = Compile(WideView(p.rowVariable), p.rowCode, p.rowCodeLength);
    // Compile stands before && so that it runs even after an earlier failure; otherwise this code
    // and length would be left over from before.
    if (p.twoVariables) compiled = Compile(WideView(p.columnVariable), p.columnCode, p.columnCodeLength) && compiled;
    compiled = Compile(WideView(p.filter), p.filterCode, p.filterCodeLength) && compiled;

    // Lists, counts and the numbers beside them must all start empty: a category left from an
    // earlier run would be matched by position against counts that are now zero.
    FreeFrequencyTableRecords(p);
    std::memset(p.counts, 0, sizeof(p.counts));
    p.rowCount = 0;
    p.caseCount = 0;
    // With one variable all cases fall in column 1, which has a count but no entry in
    // columnCategories.
    p.columnCount = p.twoVariables ? 0 : 1;

    if (compiled) {
        double rowNumbers[kFrequencyRowLimit + 1], columnNumbers[kFrequencyColumnLimit + 1];
        RowBlockReader rows, columns, filter;
        rows.Start(p.rowCodeLength, p.rowCode, kFormulaCodeCapacity);
        if (p.twoVariables) columns.Start(p.columnCodeLength, p.columnCode, kFormulaCodeCapacity);
        filter.Start(p.filterCodeLength, p.filterCode, kFormulaCodeCapacity);
        for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
            // Rows are read in blocks and the last one may be shorter. With blocks of 1000 and
            // 2500 rows, first takes 1, 1001 and 2001, and n is 1000, 1000 and 500.
            const int64_t left = int64_t{LastUsedRow} - first + 1;
            const uint32_t n = left < kRowBlockSize ? static_cast<uint32_t>(left) : kRowBlockSize;
            filter.Read(first, n);
            rows.Read(first, n);
            if (p.twoVariables) columns.Read(first, n);
            for (uint32_t i = 0; i < n; ++i) {
                if (PollThrottleStep()) return false;
                if (!filter.Condition(i)) continue;
                p.worksheetRow = first + static_cast<int32_t>(i);
                p.rowUsable = ReadCaseValue(rows, i, p.firstValue, p.rowText, p.rowNumeric);
                p.columnUsable = true;
                if (p.twoVariables)
                    p.columnUsable = ReadCaseValue(columns, i, p.secondValue, p.columnText, p.columnNumeric);
                // With two variables a case counts only if both values are usable, so the row and
                // column totals are taken over the same cases.
                if (!p.rowUsable || !p.columnUsable) continue;
                const int32_t r = FindOrAddCounted(p.rowCategories, kFrequencyRowLimit, rowNumbers, p.rowNumeric,
                                                   WideView(p.rowText), p.firstValue, p.rowCount);
                // Stays 1 for one variable, and also when the row lookup failed, so the checks
                // below then report the row's failure and no column is added for a case that will
                // not be counted.
                int32_t c = 1;
                if (r > 0 && r <= kFrequencyRowLimit && p.twoVariables)
                    c = FindOrAddCounted(p.columnCategories, kFrequencyColumnLimit, columnNumbers, p.columnNumeric,
                                         WideView(p.columnText), p.secondValue, p.columnCount);
                if (r < 0 || c < 0) {
                    ShowOutOfMemoryError(nullptr);
                    return false;
                }
                if (r > kFrequencyRowLimit) {
                    WriteMessageReport(m.reportCode, m.titleId, m.firstLabelId, WideView(p.rowVariable),
                                       kFrequencyRowLimit);
                    return false;
                }
                if (c > kFrequencyColumnLimit) {
                    WriteMessageReport(m.reportCode, m.titleId, m.secondLabelId, WideView(p.columnVariable),
                                       kFrequencyColumnLimit);
                    return false;
                }
                p.currentRow = r;
                p.currentColumn = c;
                // A case in row 2 and column 1 adds to counts[2][1], to the row total counts[2][0]
                // and to the column total counts[0][1]. counts[0][0] is not used; the grand total
                // is caseCount.
                ++p.counts[r][c];
                ++p.counts[r][0];
                ++p.counts[0][c];
                ++p.caseCount;
            }
        }
    }
    p.total = p.caseCount;
    // From here the names are in the user's order again, while lists and counts keep the roles
    // they were counted in. For McNemar the two disagree until the report sets the roles anew.
    SetRoles(p, false);

    // Kappa and McNemar compare one classification with another: their
    // tables are square, a category only one side used added to the other
    // with zero counts. One variable has no other side to square with.
    const bool square = (p.mode == kKappaMode || p.mode == kMcNemarMode) && p.twoVariables &&
                        (p.rowCount >= 2 || p.columnCount >= 2);
    if (square) {
        // With rows A, B and columns B, C the first call makes the columns B, C, A and the second
        // makes the rows A, B, C. Both then hold the same categories, though in different orders
        // until they are sorted. The new cells are zero from the clearing above.
        bool overflow = false;
        const bool done = AddCategoriesTo(p.rowCategories, p.rowCount, p.columnCategories, kFrequencyColumnLimit,
                                          p.columnCount, overflow) &&
                          AddCategoriesTo(p.columnCategories, p.columnCount, p.rowCategories, kFrequencyRowLimit,
                                          p.rowCount, overflow);
        if (overflow)
            WriteTwoVariableMessageReport(m.reportCode, m.titleId, m.firstLabelId, WideView(p.rowVariable),
                                          m.secondLabelId, WideView(p.columnVariable), kFrequencyRowLimit);
        // Covers a full list, lack of memory and a stop alike; whatever had to be shown has been
        // by now.
        if (!done) return false;
    }

    // Also reached when a text did not compile, since the loop was then skipped and the count is
    // still 0.
    if (p.caseCount < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(p.rowVariable), m.firstLabelId};
        if (p.twoVariables) rows[1] = {WideView(p.columnVariable), m.secondLabelId};
        WriteNoDataReport(m.reportCode, m.titleId, 0, false, 0, rows, ShortReportRow{WideView(p.filter), IDS_LABEL_FILTER},
                          ShortReportRow{});
        return false;
    }
    // Comes after the squaring, so categories added there widen the page too: four row categories
    // give 350 + 200 = 550.
    p.reportWidth = p.twoVariables ? 350 + 50 * p.rowCount : 400;
    // A stop asked for after the last poll is still honoured here.
    return !LongOperation.CancelRequested;
}

void WriteFrequencyTableReport(FrequencyTableParameters& p)
{
    // Set again, because another record may have been computed since this one and the body finds
    // its table through it.
    g_running = &p;
    const FrequencyTableMode& m = ModeOf(p);
    WriteHeaderRows(p, m);
    // Value labels and headings follow the counts' roles.
    SetRoles(p, SwapsRoles(p));
    // Labels come before the sort, which orders by the positions they bring, and after all
    // counting: a labelled number gets a text and would no longer be found as a number.
    ApplyValueLabelsToCategories(WideView(p.rowVariable), p.rowCategories, kFrequencyRowLimit, p.rowCount);
    ApplyValueLabelsToCategories(WideView(p.columnVariable), p.columnCategories, kFrequencyColumnLimit,
                                 p.columnCount);
    // A stop while sorting ends the page here; the report writer shows no
    // page that Esc stopped.
    if (!SortFrequencyCategories(p, false) || !SortFrequencyCategories(p, true)) return;

    if (p.twoVariables)
        WriteCrossTable(p.columnCategories, kFrequencyColumnLimit, p.columnCount, p.rowCount);
    else
        WriteCrossTable(p.rowCategories, kFrequencyRowLimit, p.rowCount, 1);
    // Both tests compare two classifications, so with one variable a warning row takes the place
    // of the body. The other modes call their body even then.
    if ((p.mode == kKappaMode || p.mode == kMcNemarMode) && !p.twoVariables)
        WriteOneCategoryTable();
    else if (const FrequencyTableBody body = kBodies[p.mode - 1])
        body();

    BeginReportFooter(p.reportWidth);
    // The link carries the variables in the user's order, not in the roles used for counting, and
    // is written only when its context could be registered.
    if (RegisterReportLinkContext(p.linkContextKey, WideView(p.firstVariable), WideView(p.secondVariable), nullptr,
                                  WideView(p.filter), WideView(), WideView(), 0, 0, 0, -1, false, false)) {
        WriteHtml("<p><a href='cmd:FREQUENCYCHART'>");
        WriteUiStringHtml(IDS_FREQ_CHART_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

void CreateFrequencyTableSavedItem(const FrequencyTableParameters& p, SavedAnalysis*& item)
{
    // A mode out of range gives a null item, so the spec array is not read outside its bounds.
    item = ValidMode(p.mode) ? NewProcedureItem(kFrequencyTableSpecs[p.mode - 1], &p) : nullptr;
}

void StoreFrequencyTableParameters(WideSpan name, uint8_t* blob, const FrequencyTableParameters& p)
{
    if (!ValidMode(p.mode)) return;
    StoreProcedureSettings(kFrequencyTableSpecs[p.mode - 1], name, blob, kParameterAreaSize, &p);
}

// Frees the category entries only. rowCount, columnCount and the counts keep their values, so they
// describe nothing until ComputeFrequencyTable resets them.
void FreeFrequencyTableRecords(FrequencyTableParameters& p)
{
    FreeCategoryList(p.rowCategories, kFrequencyRowLimit);
    FreeCategoryList(p.columnCategories, kFrequencyColumnLimit);
}

void ApplyValueLabelsToCategories(WideView variable, CategoryEntry** list, int32_t capacity, int32_t count)
{
    // Something that is not in the variables list, such as an expression, has no value labels, and
    // its categories stay as they are.
    const ListEntry* entry = FindVariable(variable);
    if (!entry) return;
    for (int32_t k = 1; k <= count && k <= capacity; ++k) {
        CategoryEntry* c = list[k];
        // Needed for a single variable, where the column count is 1 but the list has no entry.
        if (!c) continue;
        WCHAR label[kNameCapacity] = {};
        int32_t position = kNoValueLabelPosition;
        if (!FindValueLabel(entry, c->value, c->text ? WideView(c->text) : WideView(), WideSpan(label), position))
            continue;
        // Without memory for the label the category keeps its own text and
        // its place among the unlabelled.
        if (ReplaceCategoryText(*c, WideView(label))) c->order = position;
    }
}

// Sorts one list together with its side of the counts. Returns false when the sort was stopped,
// and then the order is not to be used.
bool SortFrequencyCategories(FrequencyTableParameters& p, bool rows)
{
    SortContext context{&p, rows};
    const int32_t n = rows ? p.rowCount : p.columnCount;
    // A single variable has no column entries, and comparing them would follow null pointers.
    if (!rows && !p.twoVariables) return true;
    return HeapSortIndexed(static_cast<uint32_t>(n), CategoryLess, CategorySwap, &context);
}

// Gives an empty text for a null category, the text or value label if there is one, and otherwise
// the number without its trailing zeros, so that 2.500000 reads 2.5.
void GetCategoryText(const CategoryEntry* category, WideSpan buffer)
{
    buffer.terminate(0);
    if (!category) return;
    if (category->text) {
        CopyString(buffer, WideView(category->text));
        return;
    }
    FormatReal(2, category->value, 6, buffer);
    TrimTrailingZeros(buffer);
}

bool LastFrequencyTableDialogConfirmed()
{
    // The last run may have been any procedure. Its confirmation counts only if its spec is one of
    // the five here, which the pointer's place in the array shows.
    const ProcedureSpec* spec = LastProcedureRun().spec;
    return spec >= kFrequencyTableSpecs && spec < kFrequencyTableSpecs + kFrequencyTableModeCount &&
           LastProcedureRun().dialogConfirmed;
}
