/*
 * Counts how often the distinct values of the listed variables occur, alone or crossed with a
 * grouping variable, and writes the tables to one report page. ComputeMultipleFrequencyTables
 * drives the run: it compiles the expressions, then for each variable empties the shared store,
 * counts the worksheet rows, applies value labels, sorts and writes. That order matters: matching
 * relies on number categories having no text, labels give them one, and sorting reads the keys
 * that labels set. In the FrequencyTables store, rows are the variable's categories, which the
 * grouped table displays as columns.
 */
#include "app/procedures/roctables/multiple_frequency_tables.h"

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/probability.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

FrequencyTableStore* FrequencyTables = nullptr;

namespace {

constexpr int32_t kReportId = 1900;
constexpr int32_t kHelpId = 833;
constexpr int32_t kPercentDigits = 1;
constexpr int32_t kNameDecimals = 6;
constexpr int32_t kChiSquaredDecimals = 3;
constexpr int32_t kPDigits = 4;
constexpr double kPLevel = 0.05;
// Only fills the value field of a text category. Matches tells numbers from texts by the text
// pointer, so a worksheet number this large still gets a category of its own.
constexpr double kTextValue = std::numeric_limits<double>::max();

// A view without data is copied as an empty string. The callers own the result, release it with
// std::free and treat null as out of memory.
WCHAR* CopyText(WideView text)
{
    return CopyGroupLabel(std::u16string_view(text.data() ? text.data() : u"", text.length()));
}

// Takes the slot by reference and sets it to null, because a null slot is what marks the end of
// the used ones for the next variable. The text is released with std::free and the category with
// delete, matching how each was allocated.
void FreeCategory(FrequencyCategory*& category)
{
    if (!category) return;
    std::free(category->text);
    delete category;
    category = nullptr;
}

bool Matches(const FrequencyCategory& category, bool isNumber, WideView text, double number)
{
    // A number category that has received a label carries a text and would no longer match its own
    // number here, so labels may be applied only after counting is finished.
    if (isNumber) return category.text == nullptr && category.value == number;
    return category.text != nullptr && StringsEqualNoCase(WideView(category.text), text);
}

bool CategoryLess(const FrequencyCategory* a, const FrequencyCategory* b)
{
    // Unlabelled categories share the highest key, so they fall behind labelled ones and are then
    // ordered by kind. With a label at position 2, an unlabelled 7.5 and an unlabelled text abc,
    // the order is the labelled one, 7.5, abc.
    if (a->sortKey != b->sortKey) return a->sortKey < b->sortKey;
    const bool aNumber = a->text == nullptr;
    const bool bNumber = b->text == nullptr;
    if (aNumber && bNumber) return a->value < b->value;
    if (aNumber != bNumber) return aNumber;
    return CompareStringsNoCase(WideView(a->text), WideView(b->text)) == kCompareLess;
}

// One value of a row: a number, or the text it gave trimmed of spaces;
// false when it gave neither (an empty text).
struct RowValue
{
    bool isNumber = false;
    double number = 0.0;
    WCHAR text[kNameCapacity] = {};
};

// Returns false for a row that must be left out of the table. The text is emptied first so that
// nothing from the previous row survives in the reused buffer, and it is terminated at its last
// place before trimming.
bool ReadValue(FactorExpression& e, uint32_t i, RowValue& v)
{
    v.text[0] = 0;
    v.isNumber = e.rows.Number(i, v.number, WideSpan(v.text));
    if (v.isNumber) return true;
    v.text[kNameLength] = 0;
    TrimSpaces(WideSpan(v.text));
    return v.text[0] != 0;
}

// How one variable's reading ended.
enum class Reading { Counted, TooManyValues, TooManyGroups, Stopped, NoMemory };

// The running state for one variable. It must start fresh after the store is cleared, since the
// remembered indexes would otherwise point at slots that are empty again.
struct Counting
{
    FrequencyTableStore& store;
    uint32_t rowCount = 0;
    uint32_t columnCount = 0;
    uint32_t total = 0;
    // The category a value found last: the next row usually finds it again.
    uint32_t lastRow = 0;
    uint32_t lastColumn = 0;
};

// The category of a number, trying the one found last first.
uint32_t NumberCategory(FrequencyCategory** slots, uint32_t limit, double x, uint32_t& count, uint32_t& last)
{
    // Zero means nothing has been remembered yet, and slot 0 holds no category. A run of equal
    // numbers is settled here without scanning the slots.
    if (last != 0 && slots[last]->text == nullptr && slots[last]->value == x) return last;
    const uint32_t found = FindOrAddFrequencyCategory(slots, limit, true, WideView(), x, count);
    // Neither 0 (no memory) nor kFrequencyCategoriesFull is a slot number, so remembering one of
    // them would break the shortcut above on the next row.
    if (found != 0 && found <= limit) last = found;
    return found;
}

// Turns the two category lookups into a verdict before touching the counts, because the failure
// answers are not valid indexes. For r = 2 and g = 3 it raises counts[2][3], the margins
// counts[2][0] and counts[0][3], and the total. counts[0][0] stays zero; the grand total is kept
// in Counting.
Reading Count(Counting& c, uint32_t r, uint32_t g)
{
    if (r == 0 || g == 0) return Reading::NoMemory;
    if (r > kFrequencyVariableCategories) return Reading::TooManyValues;
    if (g > kFrequencyGroupingCategories) return Reading::TooManyGroups;
    ++c.store.counts[r][g];
    ++c.store.counts[r][0];
    ++c.store.counts[0][g];
    ++c.total;
    return Reading::Counted;
}

struct Expressions
{
    FactorExpression filter;
    FactorExpression variable;
    FactorExpression grouping;
    bool grouped = false;
};

// A block whose every row gave a number to the variable (and to the
// grouping variable) and a verdict to the filter, taken from the blocks'
// values.
Reading CountWholeBlock(Expressions& e, Counting& c, uint32_t n)
{
    const double* x = e.variable.rows.Values();
    const double* g = e.grouped ? e.grouping.rows.Values() : nullptr;
    // Becomes true once a row passes the filter, that is, once the variable's value was really
    // needed. Settle is told this for the variable and the grouping, but not for the filter.
    bool asked = false;
    Reading reading = Reading::Counted;
    uint32_t i = 0;
    for (; i < n && reading == Reading::Counted; ++i) {
        if (PollThrottleStep()) {
            reading = Reading::Stopped;
            break;
        }
        if (!e.filter.rows.Passes(i)) continue;
        asked = true;
        const uint32_t r = NumberCategory(c.store.rows, kFrequencyVariableCategories, x[i], c.rowCount, c.lastRow);
        const uint32_t col =
            g ? NumberCategory(c.store.columns, kFrequencyGroupingCategories, g[i], c.columnCount, c.lastColumn) : 1;
        reading = Count(c, r, col);
    }
    // The loop has already stepped past the row it handled last, both at the block's end and after
    // a failed count, hence i - 1. A stop before the first row gives 0 instead of wrapping around.
    const uint32_t last = i > 0 ? i - 1 : 0;
    e.filter.rows.Settle(last, false);
    e.variable.rows.Settle(last, asked);
    if (e.grouped) e.grouping.rows.Settle(last, asked);
    return reading;
}

uint32_t CategoryOf(FrequencyCategory** slots, uint32_t limit, const RowValue& v, uint32_t& count, uint32_t& last)
{
    if (v.isNumber) return NumberCategory(slots, limit, v.number, count, last);
    // Texts skip the remembered category and scan the slots each time. The last index is left
    // alone, so a number after a text can still use it.
    return FindOrAddFrequencyCategory(slots, limit, false, WideView(v.text), 0.0, count);
}

// Reads the worksheet in blocks and picks the way of counting for each block: the fast one when
// every expression in use has whole values, otherwise row by row. The first reading other than
// Counted ends the work, leaving partial counts that the caller does not write out.
Reading CountVariable(Expressions& e, Counting& c)
{
    auto value = std::make_unique<RowValue>();
    auto group = std::make_unique<RowValue>();
    for (int32_t first = 1; first <= LastUsedRow; first += int32_t(kRowBlockSize)) {
        // The last block is cut to the rows that remain. The subtraction is done in 64 bits so
        // that it cannot overflow.
        const uint32_t n = uint32_t(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e.filter.rows.Read(first, n);
        e.variable.rows.Read(first, n);
        if (e.grouped) e.grouping.rows.Read(first, n);
        if (e.filter.rows.Whole() && e.variable.rows.Whole() && (!e.grouped || e.grouping.rows.Whole())) {
            const Reading reading = CountWholeBlock(e, c, n);
            if (reading != Reading::Counted) return reading;
            continue;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (PollThrottleStep()) return Reading::Stopped;
            if (!e.filter.rows.Condition(i)) continue;
            if (!ReadValue(e.variable, i, *value)) continue;
            // A row lacking either value is dropped before any category is created for it. The
            // margins and the total therefore cover the same rows as the cells.
            if (e.grouped && !ReadValue(e.grouping, i, *group)) continue;
            const uint32_t r = CategoryOf(c.store.rows, kFrequencyVariableCategories, *value, c.rowCount, c.lastRow);
            const uint32_t g =
                e.grouped ? CategoryOf(c.store.columns, kFrequencyGroupingCategories, *group, c.columnCount,
                                       c.lastColumn)
                          : 1;
            const Reading reading = Count(c, r, g);
            if (reading != Reading::Counted) return reading;
        }
    }
    return Reading::Counted;
}

// --- the page ---

void WriteLabel(WideView expression)
{
    NameString label;
    GetVariableOrFilterLabel(kVariablesList, true, expression, label);
    WriteReportText(kNormalText, label);
}

void OpenCountCell(bool bottomRule)
{
    WriteHtml(bottomRule ? "<td class='r' style='border-bottom-style:solid'>" : "<td class='r'>");
}

// Multiplying by 100.0 first makes the arithmetic floating point: 3 of 8 gives 37.5. The whole
// must not be zero; the table writers run only when something was counted, and a category exists
// only because a row was counted in it.
double Percent(uint32_t part, uint32_t whole) { return 100.0 * part / whole; }

void WriteTooMany(WideView name, int32_t limit)
{
    NameString label;
    GetVariableOrFilterLabel(kVariablesList, true, name, label);
    WCHAR format[kNameCapacity] = {};
    WCHAR text[kNameCapacity] = {};
    LoadUiString(IDS_LIMIT_VARIABLE_HAS, WideSpan(format));
    FormatWithTextAndInt(WideSpan(text), WideView(format), label, limit);
    WriteHtml("<p>");
    WriteReportText(kWarningText, WideView(text));
    WriteHtml("</p>");
}

// Expects sorted categories and a total above zero.
void WriteOneVariableTable(const FrequencyTableStore& s, uint32_t rows, uint32_t total, int32_t width)
{
    BeginReportTable(width);
    for (uint32_t i = 1; i <= rows; ++i) {
        const bool last = i == rows;
        WriteHtml("<tr>");
        WriteFrequencyCategoryHeader(*s.rows[i], last, false);
        OpenCountCell(last);
        // Without a grouping variable each row counts in column 1, so column 1 and the margin in
        // column 0 hold the same number.
        WriteUiText(int32_t(s.counts[i][1]));
        WriteHtml("</td>");
        OpenCountCell(last);
        WriteOptionalNumberNowrap(Percent(s.counts[i][0], total), kPercentDigits, false);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th class='thtl' style='border-top-style: solid'>");
    WriteUiLabel(kNormalText, IDS_GROUPS_TOTAL);
    WriteHtml("</th><td class='r'>");
    WriteUiText(int32_t(total));
    WriteHtml("</td><td class='r'>");
    // Written as fixed text, not added up from the rows above. Three equal categories show 33.3%
    // each, which would add up to 99.9%.
    WriteReportText(kResultText, WideView(u"100.0%"));
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WritePercentPart(double percent, const char16_t* colour, uint32_t textId)
{
    WriteColouredNumberNowrap(percent, kPercentDigits, WideView(colour), true);
    WriteUiStringHtml(textId);
}

double ChiSquared(const FrequencyTableStore& s, uint32_t rows, uint32_t columns, uint32_t total)
{
    // Two by two tables use the form with N - 1 in place of N. For counts 10, 20 and 30, 40 it is
    // (400 - 600) squared, times 99, divided by 30 * 70 * 40 * 60, which is about 0.786; the
    // general sum below would give about 0.794.
    if (rows == 2 && columns == 2) {
        const double a = s.counts[1][1], b = s.counts[1][2], c = s.counts[2][1], d = s.counts[2][2];
        return CheckedSquare(a * d - b * c) * (double(total) - 1.0) / ((a + b) * (c + d) * (a + c) * (b + d));
    }
    double sum = 0.0;
    for (uint32_t r = 1; r <= rows; ++r)
        for (uint32_t g = 1; g <= columns; ++g) {
            // The count expected if the variables were independent. With margins 30 and 20 in a
            // total of 100 it is 6, and an observed 9 adds 9 / 6 = 1.5 to the sum. Margins are at
            // least 1, so the division is defined.
            const double expected = double(s.counts[r][0]) * double(s.counts[0][g]) / double(total);
            const double difference = double(s.counts[r][g]) - expected;
            sum += difference * difference / expected;
        }
    return sum;
}

void WriteChiSquaredRows(const FrequencyTableStore& s, uint32_t rows, uint32_t columns, uint32_t total)
{
    // Both counts must be at least 2, which the caller checks; a table of 3 by 4 categories has 6
    // degrees of freedom. Zero categories would wrap around in the unsigned subtraction.
    const int32_t df = int32_t((rows - 1) * (columns - 1));
    const double chi = ChiSquared(s, rows, columns, total);
    double p = kMissingReal;
    // Set again on failure, so that whatever the calculation left in p is shown as missing.
    if (!ChiSquaredUpperTail(df, chi, p)) p = kMissingReal;
    char open[96] = {};
    std::snprintf(open, sizeof open, "<tr><th class='thll'>");
    WriteHtml(open);
    WriteUiLabel(kNormalText, IDS_FREQ_CHI_SQUARED);
    // The table is rows + 2 columns wide: the heading, one for each variable category and the row
    // total. The value cell spans everything after the heading.
    std::snprintf(open, sizeof open, "</th><td class='r topsolidline' colspan=%u>", rows + 1);
    WriteHtml(open);
    NameString text;
    FormatReal(2, chi, kChiSquaredDecimals, text);
    WriteReportText(kResultText, text);
    WriteHtml("</td></tr><tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_DEGREES_OF_FREEDOM);
    std::snprintf(open, sizeof open, "</th><td class='r' colspan=%u>", rows + 1);
    WriteHtml(open);
    WriteUiText(df);
    WriteHtml("</td></tr><tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_LABEL_SIGNIFICANCE_LEVEL);
    WriteHtml("</th>");
    WriteNumberCell(kPLevel, false, false, p, kPDigits, false, int32_t(rows + 1));
    WriteHtml("</tr>");
}

// Display rows: the grouping categories; display columns: the variable's.
void WriteGroupedTable(const FrequencyTableStore& s, WideView variable, WideView grouping, uint32_t rows,
                       uint32_t columns, uint32_t total, int32_t width)
{
    BeginReportTable(width);
    // A tag goes to the page in one piece: the writer opens a cell's
    // paragraph after the tag's end.
    char open[96] = {};
    std::snprintf(open, sizeof open, "<tr><th width=130>&nbsp;</th><th class='thtc' colspan=%u>", rows);
    WriteHtml(open);
    WriteLabel(variable);
    WriteHtml("</th><th>&nbsp;</th></tr>");
    WriteHtml("<tr><th class='thtl' style='border-top-style:none'>");
    WriteLabel(grouping);
    WriteHtml("</th>");
    for (uint32_t c = 1; c <= rows; ++c) WriteFrequencyCategoryHeader(*s.rows[c], false, true);
    WriteHtml("<th class='thtl' style='border-top-style:none'>&nbsp;</th></tr>");

    int32_t span = 0;
    // The loops run across the store: the outer index is the second subscript of counts and the
    // inner one the first.
    for (uint32_t g = 1; g <= columns; ++g) {
        const bool last = g == columns;
        WriteHtml("<tr>");
        WriteFrequencyCategoryHeader(*s.columns[g], last, false);
        for (uint32_t c = 1; c <= rows; ++c) {
            const uint32_t count = s.counts[c][g];
            OpenCountCell(last);
            WriteUiText(int32_t(count));
            WriteHtml("<br>");
            std::snprintf(open, sizeof open, "<span style='display: none;  ' id='perc%d'>", ++span);
            WriteHtml(open);
            // Row and column here mean those on the page, so the percentage of the row divides by
            // the grouping margin and that of the column by the variable margin. A count of 5 with
            // margins 20 and 50 in a total of 200 shows 25%, 10% and 2.5%.
            WritePercentPart(Percent(count, s.counts[0][g]), u"red", IDS_FREQ_PERCENT_OF_ROW);
            WriteHtml("<br>");
            WritePercentPart(Percent(count, s.counts[c][0]), u"green", IDS_FREQ_PERCENT_OF_COLUMN);
            WriteHtml("<br>");
            WritePercentPart(Percent(count, total), u"black", IDS_FREQ_PERCENT_OF_TOTAL);
            WriteHtml("</span></td>");
        }
        OpenCountCell(last);
        WriteFormattedValueNowrap(int32_t(s.counts[0][g]), Percent(s.counts[0][g], total), kPercentDigits);
        WriteHtml("</td></tr>");
    }

    WriteHtml("<tr><th class='thtl' style='border-top-style:solid'>&nbsp;</th>");
    for (uint32_t c = 1; c <= rows; ++c) {
        WriteHtml("<td class='r'>");
        WriteUiText(int32_t(s.counts[c][0]));
        WriteHtml("<br>");
        WriteOptionalNumberNowrap(Percent(s.counts[c][0], total), kPercentDigits, true);
        WriteHtml("</td>");
    }
    WriteHtml("<td class='l'>");
    WriteUiText(int32_t(total));
    WriteHtml("</td></tr>");
    // With a single category on either side there would be no degrees of freedom, so the test is
    // left out.
    if (rows >= 2 && columns >= 2) WriteChiSquaredRows(s, rows, columns, total);
    EndReportTable();
    AddReportLineCount(-2 * int32_t(columns));
}

// Fewer than two items are in order already and count as success. False means the sort did not
// finish, and the caller then ends the page without writing the table. The callbacks ignore their
// context and reach the store through FrequencyTables.
bool Sort(uint32_t n, SortItemLess less, SortItemSwap swap)
{
    return n < 2 || HeapSortIndexed(n, less, swap, nullptr);
}

// Frees the store on every way out of the computation, including early returns, and leaves
// FrequencyTables null.
struct StoreRelease
{
    ~StoreRelease() { ClearFrequencyTable(true); }
};

} // namespace

// Used slots must follow each other from 1 without a gap, and count must equal their number. Only
// then is the slot returned for a known value the same as the index given to a new one.
uint32_t FindOrAddFrequencyCategory(FrequencyCategory** slots, uint32_t limit, bool isNumber, WideView text,
                                    double number, uint32_t& count)
{
    uint32_t i = 1;
    for (; i <= limit && slots[i]; ++i)
        if (Matches(*slots[i], isNumber, text, number)) return i;
    if (i > limit) return kFrequencyCategoriesFull;
    auto* category = new (std::nothrow) FrequencyCategory{kTextValue, nullptr, 0, kFrequencyUnlabelled};
    if (!category) return 0;
    if (isNumber) {
        category->value = number;
    } else if (!(category->text = CopyText(text))) {
        // Nothing has been stored or counted yet, so giving up here leaves the slots and the count
        // as they were.
        delete category;
        return 0;
    }
    category->index = ++count;
    slots[i] = category;
    return category->index;
}

void ApplyFrequencyValueLabels(WideView variable, FrequencyCategory** slots, uint32_t count)
{
    if (!IsFactorTextUsed(variable)) return;
    const ListEntry* entry = FindVariable(variable);
    if (!entry) return;
    for (uint32_t k = 1; k <= count; ++k) {
        FrequencyCategory* c = slots[k];
        if (!c) continue;
        WCHAR label[kNameCapacity] = {};
        int32_t position = kNoValueLabelPosition;
        // A text category passes the filler number along with its text, and a number passes an
        // empty text. A category without a label keeps kFrequencyUnlabelled as its key.
        if (!FindValueLabel(entry, c->value, c->text ? WideView(c->text) : WideView(), WideSpan(label), position))
            continue;
        // Without memory for the label the category keeps its own text and
        // its place among the unlabelled.
        WCHAR* copy = CopyText(WideView(label));
        if (!copy) continue;
        std::free(c->text);
        // The value field stays, but a number category now counts as a text for naming and
        // sorting.
        c->text = copy;
        c->sortKey = uint32_t(position);
    }
}

bool FrequencyRowLess(void*, uint32_t i, uint32_t j)
{
    return CategoryLess(FrequencyTables->rows[i], FrequencyTables->rows[j]);
}

bool FrequencyColumnLess(void*, uint32_t i, uint32_t j)
{
    return CategoryLess(FrequencyTables->columns[i], FrequencyTables->columns[j]);
}

void SwapFrequencyRows(void*, uint32_t i, uint32_t j)
{
    FrequencyTableStore& s = *FrequencyTables;
    std::swap(s.rows[i], s.rows[j]);
    // Exchanges the whole line of counts, including the margin in column 0. The index field is not
    // renumbered, so after sorting it no longer tells the slot.
    std::swap(s.counts[i], s.counts[j]);
}

void SwapFrequencyColumns(void*, uint32_t i, uint32_t j)
{
    FrequencyTableStore& s = *FrequencyTables;
    std::swap(s.columns[i], s.columns[j]);
    // A column is spread over the lines of counts, so each line is visited. Starting at 0 moves
    // the margin too.
    for (uint32_t r = 0; r <= kFrequencyVariableCategories; ++r) std::swap(s.counts[r][i], s.counts[r][j]);
}

void GetFrequencyCategoryName(const FrequencyCategory& category, WideSpan name)
{
    if (category.text) {
        CopyString(name, WideView(category.text));
        return;
    }
    // Rounding affects only the name. Numbers that differ beyond the sixth decimal remain separate
    // categories even if their names look alike.
    FormatReal(2, category.value, kNameDecimals, name);
    TrimTrailingZeros(name);
}

void WriteFrequencyCategoryHeader(const FrequencyCategory& category, bool bottomRule, bool rightAligned)
{
    // Right-aligned headings stand above columns, and for them bottomRule is ignored.
    WriteHtml(rightAligned ? "<th class='thtr'>"
              : bottomRule ? "<th class='thll' style='border-bottom-style:solid'>"
                           : "<th class='thll'>");
    WCHAR name[kNameCapacity] = {};
    GetFrequencyCategoryName(category, WideSpan(name));
    WriteReportText(kResultText, WideView(name));
    WriteHtml("</th>");
}

// Does nothing when there is no store. Without release the emptied store stays allocated for the
// next variable.
void ClearFrequencyTable(bool release)
{
    FrequencyTableStore* s = FrequencyTables;
    if (!s) return;
    for (FrequencyCategory*& c : s->rows) FreeCategory(c);
    for (FrequencyCategory*& c : s->columns) FreeCategory(c);
    std::memset(s->counts, 0, sizeof s->counts);
    if (!release) return;
    delete s;
    FrequencyTables = nullptr;
}

HWND ComputeMultipleFrequencyTables(const MultiVariableTableRecord& record, SavedAnalysis*& item)
{
    ClearFrequencyTable(true);
    FrequencyTables = new (std::nothrow) FrequencyTableStore{};
    if (!FrequencyTables) {
        ShowOutOfMemoryError(nullptr);
        return nullptr;
    }
    const StoreRelease release;
    FrequencyTableStore& store = *FrequencyTables;
    // The page takes the item from here, or frees it.
    SavedAnalysis* handed = item;
    item = nullptr;
    if (!BeginReport(kReportId, kHelpId, int32_t(IDS_MULTIPLE_FREQUENCY_TABLES_ITEM), handed)) return nullptr;

    auto e = std::make_unique<Expressions>();
    NameString filter, grouping;
    MultiVariableTableFilter(record, filter);
    MultiVariableTableGrouping(record, grouping);
    AddVariableOrFilter(kFiltersList, filter);
    AddVariableOrFilter(kVariablesList, grouping);
    e->grouped = IsFactorTextUsed(grouping);
    bool compiled = CompileFactorExpression(filter, e->filter);
    // The call stands before the && so that the grouping is compiled even when the filter failed.
    // One failure is enough to keep every variable from being counted.
    if (e->grouped) compiled = CompileFactorExpression(grouping, e->grouping) && compiled;
    const uint32_t n = ReadMultiVariableTableField(record, kMultiVariableTableCountOffset);
    // A stop while reading or sorting leaves the cancel state set, and the
    // page is then abandoned.
    ReportFiles files{};
    int32_t width = 400;
    for (uint32_t v = 0; v < n; ++v) {
        ClearFrequencyTable(false);
        NameString variable;
        MultiVariableTableName(record, v, variable);
        AddVariableOrFilter(kVariablesList, variable);
        Counting c{store};
        Reading reading = Reading::Counted;
        // A text that does not compile counts nothing.
        if (compiled && CompileFactorExpression(variable, e->variable) && IsFactorTextUsed(variable))
            reading = CountVariable(*e, c);
        if (reading == Reading::Stopped) return EndReport(width, files);
        // The page keeps the tables written before.
        if (reading == Reading::NoMemory) {
            ShowOutOfMemoryError(nullptr);
            break;
        }
        // Each variable category adds 50 to the width of a grouped table: 4 categories give 350 +
        // 200 = 550.
        width = e->grouped ? 350 + 50 * int32_t(c.rowCount) : 400;
        BeginReportTable(width);
        if (e->grouped)
            WriteVariableRows(130, IDS_VARS_CODES_X, variable, false, IDS_VARS_CODES_Y, grouping, false,
                              IDS_LABEL_FILTER, filter);
        else
            WriteVariableRows(130, IDS_COCHRAN_VARIABLE, variable, false, 0, WideView(), false, IDS_LABEL_FILTER,
                              filter);
        EndReportTable();
        // The heading with the variable names is already on the page, so the message appears
        // beneath it and the run goes on with the next variable.
        if (reading == Reading::TooManyValues) {
            WriteTooMany(variable, int32_t(kFrequencyVariableCategories));
            continue;
        }
        if (reading == Reading::TooManyGroups) {
            WriteTooMany(grouping, int32_t(kFrequencyGroupingCategories));
            continue;
        }
        // Only the heading remains for a variable without counted rows. This also keeps a zero
        // total away from the percentages and the chi-squared test.
        if (c.total == 0) continue;
        ApplyFrequencyValueLabels(variable, store.rows, c.rowCount);
        if (e->grouped) ApplyFrequencyValueLabels(grouping, store.columns, c.columnCount);
        // Without a grouping variable, column 1 has counts but no category to compare, so the
        // column sort is given 0 items.
        if (!Sort(e->grouped ? c.columnCount : 0, FrequencyColumnLess, SwapFrequencyColumns) ||
            !Sort(c.rowCount, FrequencyRowLess, SwapFrequencyRows))
            return EndReport(width, files);
        if (e->grouped)
            WriteGroupedTable(store, variable, grouping, c.rowCount, c.columnCount, c.total, width);
        else
            WriteOneVariableTable(store, c.rowCount, c.total, width);
    }
    return EndReport(width, files);
}
