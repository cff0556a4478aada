// The categorical factor list over a real worksheet store and the real
// formula machine: the levels of numbers and texts, their order, counts,
// reference and labels, the rows that count, the formula each level gives a
// design, a stop during the pass and during the sort, and memory that runs
// out.
//
// The expected levels are those of R on the same cells: sort(unique(x)) for
// the numbers (texts after them, alphabetically ignoring case, the form met
// first kept), table(x) for the counts, and the reference rule written out
// in base R:
//   ref <- function(counts) { k <- which.max(counts);
//     if (counts[length(counts)] == max(counts)) length(counts) else k }
// (the first level with the highest count, the last when it ties for it).
// Each case names its call; for a mixed column
//   num <- suppressWarnings(as.numeric(x)); txt <- x[is.na(num)]
//   cnt <- c(table(num[!is.na(num)]), table(tolower(txt)))
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/procedures/regression/factor_list.h"
#include "app/statsupport/real_arrays.h"
#include "app/worksheet/formula_cells.h"
#include "doubles/seam_doubles.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/worksheet/worksheet_fixture.h"

namespace {

using worksheet_test::WorksheetTest;

struct Level {
    std::u16string text;  // the level's text (numbers as GetFactorLevels writes them)
    int32_t count;
    bool reference;
    std::u16string label;
};

class FactorListTest : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        QvClearDialogAnswers();
        LongOperation.CancelRequested = false;
        InitFactorList(list_);
    }
    void TearDown() override
    {
        FreeFactorList(list_);
        EXPECT_EQ(list_, nullptr);
        FailFactorListAllocation(0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "a message that was expected did not come";
        UINT failed[8] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "a message came unasked";
        QvClearDialogAnswers();
        LongOperation.CancelRequested = false;
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
    // A heading in row 0 and the cells, entered as a user types them, from
    // row 1 down.
    static void Column(int32_t column, std::u16string_view heading, const std::vector<std::u16string>& cells)
    {
        Text(column, 0, heading);
        for (size_t k = 0; k < cells.size(); ++k) Text(column, static_cast<int32_t>(k + 1), cells[k]);
    }
    static void FreshSheet()
    {
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
    }
    // One categorical variable in column 0, read; its levels.
    const FactorLevel* ReadOneFactor(std::u16string_view name, const std::vector<std::u16string>& cells, int32_t& count)
    {
        Column(0, name, cells);
        FactorLevel* levels = nullptr;
        count = 0;
        EXPECT_TRUE(AddFactor(list_, WideView(name), FactorKind::kCategorical));
        EXPECT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
        GetFactorLevels(list_, WideView(name), levels, count);
        return levels;
    }
    static void ExpectOutOfMemoryMessage()
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
    }
    std::vector<Level> Levels(std::u16string_view name)
    {
        FactorLevel* levels = nullptr;
        int32_t count = -1;
        GetFactorLevels(list_, WideView(name), levels, count);
        std::vector<Level> out;
        for (int32_t k = 0; k < count; ++k)
            out.push_back({levels[k].text, levels[k].count, levels[k].isReference != 0, levels[k].label});
        return out;
    }
    CategoricalFactorList list_ = nullptr;
};

// The design's dummy column of a level formula over rows 1..rows: how many
// rows give 1.
int32_t DummyColumnSum(const WCHAR* formula, int32_t rows)
{
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    EXPECT_TRUE(CompileFormula(0, -1, -1, WideView(formula), code, kFormulaCodeCapacity, length));
    int32_t ones = 0;
    for (int32_t row = 1; row <= rows; ++row) {
        double value = -1;
        WCHAR text[kNameCapacity];
        EXPECT_TRUE(EvaluateNumber(row, length, code, kFormulaCodeCapacity, value, WideSpan(text, kNameCapacity)));
        ones += value == 1.0;
    }
    return ones;
}

std::string Show(const std::vector<Level>& levels)
{
    std::string s;
    for (const Level& l : levels) {
        for (char16_t c : l.label) s += c < 128 ? static_cast<char>(c) : '?';
        s += " n=" + std::to_string(l.count) + (l.reference ? " ref" : "") + "; ";
    }
    return s;
}

struct EdgeCase {
    const char* what;
    std::vector<std::u16string> cells;
    bool referenceIsFirst;
    std::vector<Level> levels;
};

const EdgeCase kEdgeCases[] = {
    // x <- c(3, "b", "Yes", 1, "yes", "B", "a", 1): numbers first, then the
    // texts ignoring case; "b"/"B" and "Yes"/"yes" one level each, named by
    // the form met first. cnt: 1:2, 3:1, a:1, b:2, yes:2; ref(cnt) = 5.
    {"numbers and texts mixed",
     {u"3", u"b", u"Yes", u"1", u"yes", u"B", u"a", u"1"},
     false,
     {{u"1", 2, false, u"g=1"},
      {u"3", 1, false, u"g=3"},
      {u"a", 1, false, u"g=\"a\""},
      {u"b", 2, false, u"g=\"b\""},
      {u"Yes", 2, true, u"g=\"Yes\""}}},
    // g <- rep(1:3, c(5, 9, 9)); table(g): 5, 9, 9; ref(table(g)) = 3.
    {"the last level ties for the most",
     {u"1", u"1", u"1", u"1", u"1", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"3", u"3", u"3", u"3",
      u"3", u"3", u"3", u"3", u"3"},
     false,
     {{u"1", 5, false, u"g=1"}, {u"2", 9, false, u"g=2"}, {u"3", 9, true, u"g=3"}}},
    // g <- rep(1:4, c(5, 9, 9, 4)); table(g): 5, 9, 9, 4; ref(table(g)) = 2.
    {"a tie before the last level",
     {u"4", u"1", u"1", u"1", u"1", u"1", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"2", u"3", u"3", u"3",
      u"3", u"3", u"3", u"3", u"3", u"3", u"4", u"4", u"4"},
     false,
     {{u"1", 5, false, u"g=1"}, {u"2", 9, true, u"g=2"}, {u"3", 9, false, u"g=3"}, {u"4", 4, false, u"g=4"}}},
    // g <- c(3, 3, 3, 2, 7, 2); sort(unique(g)): 2, 3, 7; table(g): 2, 3, 1.
    // With the reference-is-first option the lowest level, whatever the
    // counts.
    {"the reference is the first level",
     {u"3", u"3", u"3", u"2", u"7", u"2"},
     true,
     {{u"2", 2, true, u"g=2"}, {u"3", 3, false, u"g=3"}, {u"7", 1, false, u"g=7"}}},
    // sort(unique(c(2.50, -1.25, 2.5, -1e-3))): -1.25, -0.001, 2.5; table:
    // 1, 1, 2. A number shown with its trailing zeros gone; a text holding a
    // double quote in single quotes, after the numbers. Empty texts (="")
    // count for no level.
    {"labels",
     {u"2.50", u"say \"hi\"", u"-1.25", u"=\"\"", u"2.5", u"-1e-3"},
     false,
     {{u"-1.25", 1, false, u"g=-1.25"},
      {u"-0.001", 1, false, u"g=-0.001"},
      {u"2.5", 2, true, u"g=2.5"},
      {u"say \"hi\"", 1, false, u"g='say \"hi\"'"}}},
};

TEST_F(FactorListTest, LevelsAreSortedCountedAndHaveOneReference)
{
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.what);
        FreeFactorList(list_);
        FreshSheet();
        Column(0, u"g", c.cells);
        ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
        ASSERT_TRUE(ReadFactorLevels(nullptr, c.referenceIsFirst, list_, WideView(u"")));
        const std::vector<Level> levels = Levels(u"g");
        ASSERT_EQ(levels.size(), c.levels.size()) << Show(levels);
        for (size_t k = 0; k < levels.size(); ++k) {
            EXPECT_EQ(levels[k].text, c.levels[k].text) << k << ": " << Show(levels);
            EXPECT_EQ(levels[k].count, c.levels[k].count) << k << ": " << Show(levels);
            EXPECT_EQ(levels[k].reference, c.levels[k].reference) << k << ": " << Show(levels);
            EXPECT_EQ(levels[k].label, c.levels[k].label) << k << ": " << Show(levels);
        }
    }
}

// A row counts only when the criterion holds and every node evaluates: a
// text in the continuous variable, a code the coding table does not map, an
// error in the factor or an empty text leave the row out of every level.
TEST_F(FactorListTest, OnlyRowsWhereEveryNodeEvaluatesCount)
{
    //                 1     2       3      4       5       6      7      8
    Column(0, u"g", {u"a", u"b", u"a", u"b", u"=1/0", u"a", u"b", u"a"});
    Column(1, u"h", {u"1", u"1", u"2", u"2", u"1", u"1", u"2", u"2"});
    Column(2, u"c", {u"0.5", u"0.7", u"x", u"1.5", u"2", u"3", u"4", u"5"});
    Column(3, u"y", {u"0", u"1", u"1", u"5", u"1", u"0", u"1", u"0"});
    Column(4, u"f", {u"1", u"1", u"1", u"1", u"1", u"1", u"1", u"0"});
    ValueCodingTable codes{};
    codes.values[0] = 0;
    codes.values[1] = 1;
    codes.valueCodes[0] = 0;
    codes.valueCodes[1] = 1;
    codes.valueCount = 2;
    ASSERT_TRUE(AddFactor(list_, WideView(u"y"), FactorKind::kCoded));
    ASSERT_TRUE(AddFactor(list_, WideView(u"c"), FactorKind::kContinuous));
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    ASSERT_TRUE(AddFactor(list_, WideView(u"h"), FactorKind::kCategorical));
    ASSERT_TRUE(ReadFactorLevels(&codes, false, list_, WideView(u"f=1")));
    // Row 3: a text in c; row 4: y = 5 has no code; row 5: g is an error;
    // row 8: the criterion fails. Rows 1, 2, 6, 7 count.
    const std::vector<Level> g = Levels(u"g");
    ASSERT_EQ(g.size(), 2u) << Show(g);
    EXPECT_EQ(g[0].count, 2);
    EXPECT_EQ(g[1].count, 2);
    const std::vector<Level> h = Levels(u"h");
    ASSERT_EQ(h.size(), 2u) << Show(h);
    EXPECT_EQ(h[0].count, 3);
    EXPECT_EQ(h[1].count, 1);
    EXPECT_TRUE(h[0].reference);
    // The other kinds never have levels.
    EXPECT_TRUE(Levels(u"c").empty());
    EXPECT_TRUE(Levels(u"y").empty());
}

TEST_F(FactorListTest, NamesAreFoundExactlyAndTheLastAddedFirst)
{
    Column(0, u"g", {u"1", u"2", u"2"});
    Column(1, u"G2", {u"5", u"5", u"6"});
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    ASSERT_TRUE(AddFactor(list_, WideView(u""), FactorKind::kCategorical));  // no node
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kContinuous));
    ASSERT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    // Front insertion: the continuous "g" is met first and has no levels.
    int nodes = 0;
    for (FactorNode* node = list_; node != nullptr; node = node->next) ++nodes;
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(list_->kind, FactorKind::kContinuous);
    EXPECT_TRUE(Levels(u"g").empty());
    FactorLevel* levels = reinterpret_cast<FactorLevel*>(1);
    int32_t count = -1;
    GetFactorLevels(list_, WideView(u"G"), levels, count);
    EXPECT_EQ(levels, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list_->next->levelCount, 2);
}

// Without a categorical node nothing is compiled and no row is read.
TEST_F(FactorListTest, AListWithoutCategoricalNodesReadsNothing)
{
    Column(0, u"c", {u"1", u"2"});
    ASSERT_TRUE(AddFactor(list_, WideView(u"c"), FactorKind::kContinuous));
    ASSERT_TRUE(AddFactor(list_, WideView(u"c"), FactorKind::kCoded));
    const uint64_t polls = LongOperationPollCount();
    EXPECT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"c>0")));
    EXPECT_EQ(LongOperationPollCount(), polls);
    for (FactorNode* node = list_; node != nullptr; node = node->next) {
        EXPECT_EQ(node->codeInfo, 0);
        EXPECT_EQ(node->levels, nullptr);
    }
    CategoricalFactorList empty = nullptr;
    EXPECT_TRUE(ReadFactorLevels(nullptr, false, empty, WideView(u"")));
}

// The formula of each level, compiled and run on every row as a design's
// dummy column, is 1 on exactly the rows of the level: numbers that 10
// decimals do not show exactly (1/3, 2/3, 0.1 + 0.2, 1.00000000001) as well.
// d <- c(1/3, 2/3, 0.1 + 0.2, 1/3, 0.25, 1.00000000001, 1, 2/3, 1/3);
// sort(unique(d)): 0.25, 0.30000000000000004, 1/3, 2/3, 1, 1.00000000001;
// table(factor(d)): 1, 1, 3, 2, 1, 1.
TEST_F(FactorListTest, EachLevelsFormulaFindsItsRows)
{
    Column(0, u"dose", {u"=1/3", u"=2/3", u"=0.1+0.2", u"=1/3", u"0.25", u"1.00000000001", u"1", u"=2/3", u"=1/3"});
    Column(1, u"word", {u"it's", u"say \"hi\"", u"Yes", u"yes", u"it's", u"x", u"y", u"z", u"w"});
    ASSERT_TRUE(AddFactor(list_, WideView(u"dose"), FactorKind::kCategorical));
    ASSERT_TRUE(AddFactor(list_, WideView(u"word"), FactorKind::kCategorical));
    ASSERT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    for (const char16_t* name : {u"dose", u"word"}) {
        SCOPED_TRACE(std::string(name, name + 4));
        FactorLevel* levels = nullptr;
        int32_t count = 0;
        GetFactorLevels(list_, WideView(name), levels, count);
        ASSERT_GT(count, 0);
        int32_t total = 0;
        for (int32_t k = 0; k < count; ++k) {
            const FactorLevel& level = levels[k];
            total += level.count;
            ASSERT_EQ(level.matchByValue, 0);
            EXPECT_EQ(DummyColumnSum(level.formula, 9), level.count) << "level " << k;
        }
        EXPECT_EQ(total, 9);
    }
    // Their labels stay the 10-decimal ones the report shows.
    const std::vector<Level> dose = Levels(u"dose");
    ASSERT_EQ(dose.size(), 6u) << Show(dose);
    EXPECT_EQ(dose[0].label, u"dose=0.25");
    EXPECT_EQ(dose[1].label, u"dose=0.3");
    EXPECT_EQ(dose[2].label, u"dose=0.3333333333");
    const int32_t counts[] = {1, 1, 3, 2, 1, 1};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(dose[k].count, counts[k]) << k;
    EXPECT_EQ(dose[3].label, u"dose=0.6666666667");
    EXPECT_EQ(dose[4].label, u"dose=1");
    EXPECT_EQ(dose[5].label, u"dose=1");
}

// Levels no formula can say are matched by value, the others keep their
// formulas: two numbers a few units in the last place apart (0.3 and
// 0.1 + 0.2), one value to the formula language's =, and a text holding
// both quote characters.
TEST_F(FactorListTest, LevelsNoFormulaCanSayAreMatchedByValue)
{
    int32_t count = 0;
    const FactorLevel* dose = ReadOneFactor(u"dose", {u"0.3", u"=0.1+0.2", u"0.5", u"=0.1+0.2"}, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(dose[0].count, 1);
    EXPECT_EQ(dose[1].count, 2);
    EXPECT_EQ(dose[0].matchByValue, 1);
    EXPECT_EQ(dose[1].matchByValue, 1);
    EXPECT_EQ(dose[2].matchByValue, 0);
    EXPECT_EQ(DummyColumnSum(dose[2].formula, 4), 1);

    FreeFactorList(list_);
    FreshSheet();
    const FactorLevel* w = ReadOneFactor(u"w", {u"it's \"x\"", u"b"}, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(w[0].matchByValue, 0);
    EXPECT_EQ(w[1].matchByValue, 1);
    EXPECT_EQ(w[1].formula[0], 0);
    EXPECT_EQ(std::u16string(w[1].label), u"w='it's \"x\"'");
}

// Thousands of levels, all kept, in order; Esc at the first poll of the
// pass and at the last poll of the sort answers false and the list is
// still released whole.
TEST_F(FactorListTest, ManyLevelsAndEscDuringThePassAndTheSort)
{
    const int32_t rows = 20000;
    Text(0, 0, u"g");
    for (int32_t r = 1; r <= rows; ++r) SetCellNumber(0, r, static_cast<double>((int64_t{r} * 7919) % rows), -1);
    const uint64_t before = LongOperationPollCount();
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    BeginLongOperation(-1, true);
    ASSERT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_EQ(list_->levelCount, rows);
    for (int32_t k = 0; k < rows; ++k) {
        ASSERT_EQ(list_->levels[k].value, k);
        ASSERT_EQ(list_->levels[k].count, 1);
    }
    EXPECT_TRUE(list_->levels[rows - 1].isReference);
    ASSERT_GT(polls, 8u) << "the pass and the sort both poll";
    for (uint64_t at : {uint64_t{1}, polls}) {
        SCOPED_TRACE("Esc at poll " + std::to_string(at));
        FreeFactorList(list_);
        ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
        LongOperation.CancelRequested = false;
        PressEscAtPoll(at);
        EXPECT_FALSE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
        EXPECT_TRUE(LongOperation.CancelRequested);
    }
    PressEscAtPoll(0);
    EndLongOperation();
}

// Memory that runs out, at the node, at the first level and at a growth of
// the array: the message, false, and the list releasable.
TEST_F(FactorListTest, MemoryThatRunsOutStopsWithTheMessage)
{
    Text(0, 0, u"g");
    for (int32_t r = 1; r <= 40; ++r) SetCellNumber(0, r, static_cast<double>(r % 20), -1);
    ExpectOutOfMemoryMessage();
    FailFactorListAllocation(1);
    EXPECT_FALSE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    EXPECT_EQ(list_, nullptr);
    // The allocations of a read of 20 levels: the array of 8, its growths
    // to 16 and 32.
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        FreeFactorList(list_);
        ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
        ExpectOutOfMemoryMessage();
        FailFactorListAllocation(nth);
        EXPECT_FALSE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    }
    FailFactorListAllocation(0);
    FreeFactorList(list_);
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    EXPECT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    EXPECT_EQ(list_->levelCount, 20);
}

TEST_F(FactorListTest, FreeFactorLevelsReleasesTheUserArrays)
{
    Column(0, u"g", {u"1", u"2"});
    ASSERT_TRUE(AddFactor(list_, WideView(u"g"), FactorKind::kCategorical));
    ASSERT_TRUE(ReadFactorLevels(nullptr, false, list_, WideView(u"")));
    EXPECT_EQ(list_->levels[0].userArray, nullptr);
    EXPECT_EQ(list_->levels[0].userValue, 0.0);
    list_->levels[1].userArray = NewRealArray(5);
    ASSERT_NE(list_->levels[1].userArray, nullptr);
    // Released with the list (LeakSanitizer watches).
}

} // namespace
