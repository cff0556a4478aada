// The category table and the grouped readers over a real worksheet store
// and the real formula machine: accepted rows, criteria, text results,
// errors and excluded rows, the categories of numbers and texts, group
// limits and their messages, texts that do not compile, Esc, and the
// whole sheet.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/ui_strings.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/value_stack.h"
#include "app/formula/numeric_program.h"
#include "app/formula/text_functions.h"
#include "app/statsupport/category_table.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/formula_cells.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "lang/base_ids.h"
#include "platform/dialog_testing.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "tests/app/worksheet/worksheet_fixture.h"

namespace {

using worksheet_test::WorksheetTest;

// Message texts caught by LookAtBox, in the order the boxes came. The callback has no fixture at
// hand, so they are kept in a static, which SetUp empties for each test.
std::vector<std::u16string>& Boxes()
{
    static std::vector<std::u16string> boxes;
    return boxes;
}

// Runs while the message box is open. 0xFFFF is the control id that holds the text of a standard
// message box.
void LookAtBox(HWND box, void*)
{
    WCHAR text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    Boxes().push_back(text);
}

// The next message box: its text is kept, then it is closed.
void ExpectBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    // The order of the queued answers matters: the text must be read before the press of OK closes
    // the box.
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
}

// Builds the message to expect: the first %i of the interface text is replaced by the number in
// decimal digits. A text without %i comes back as it is.
std::u16string WithNumber(uint32_t id, int number)
{
    std::u16string text = qvtest::UiText(id);
    const size_t at = text.find(u"%i");
    if (at != std::u16string::npos) text.replace(at, 2, std::u16string(u"") + [&] {
        std::string digits = std::to_string(number);
        return std::u16string(digits.begin(), digits.end());
    }());
    return text;
}

// What one call of ReadVariableByGroups gives back, the result and its three outputs, so that a
// test can compare two reads side by side.
struct Read {
    bool result;
    // Number of values stored, in places 1 to count of the vector.
    int32_t count;
    // The sheet row of the first stored value of 0 or below, not its place in the vector: with
    // rows 1, 3, 7 and 8 stored and -2 in row 3, it is 3 and not 2.
    int32_t firstNonPositive;
    // Rows whose criterion held, including those whose variable turned out to be a text or an
    // error, so it can exceed count.
    int32_t passCount;
};

// Joins the real formula machine, the worksheet store and the English texts. SetUp and TearDown
// swap global services, so what is connected here has to be put back, in an order that never
// leaves a service pointing at something already freed.
class GroupedReadersTest : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The string code receives the address of the member, not a copy of the handle, so the
        // fixture must outlive its use; TearDown switches back to the test strings before it frees
        // the library.
        SetUiStringLibrarySource(&english_);
        // The vectors are allocated once and stay for later tests. Their contents can therefore
        // come from an earlier read, which is why tests write a marker value where they want to
        // prove that nothing was stored.
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        InitCategoryTableModule();
        Boxes().clear();
        QvClearDialogAnswers();
        LongOperation.CancelRequested = false;
    }
    void TearDown() override
    {
        // Both checks come before QvClearDialogAnswers, which would wipe the evidence. The first
        // finds an announced box that never opened, the second a box that nobody announced.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "a message that was expected did not come";
        UINT failed[8] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "a message came unasked";
        QvClearDialogAnswers();
        UseTestStrings();
        FreeLibrary(english_);
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }

    // Turns the output parameters into a Read. They start at 0, so a count of 0 alone does not
    // prove that the reader set it.
    static Read ReadByGroups(std::u16string_view variable, std::u16string_view criterion,
                             std::u16string_view grouping, int32_t limit, int32_t vector = 1,
                             bool reset = true)
    {
        Read r{};
        r.result = ReadVariableByGroups(WideView(variable), WideView(criterion), WideView(grouping), limit,
                                        vector, r.count, r.firstNonPositive, r.passCount, reset);
        return r;
    }
    // Copies places from to to, both included. Place 0 and the place after the last value can be
    // asked for as well, as the reader puts copies of the end values there.
    static std::vector<double> Values(int32_t v, int32_t from, int32_t to)
    {
        std::vector<double> out;
        for (int32_t k = from; k <= to; ++k) out.push_back(GetWorkValue(v, k));
        return out;
    }
    // Places count from 1, so n entries run from pointer + 1 up to, but not including, pointer + n
    // + 1.
    static std::vector<int32_t> Rows(int32_t n) { return {WorkRowNumbers + 1, WorkRowNumbers + n + 1}; }
    static std::vector<int32_t> Groups(int32_t n)
    {
        return std::vector<int32_t>(WorkGroupBytes + 1, WorkGroupBytes + n + 1);
    }
    // The label of the grouping stands at index 0 and the categories follow in sorted order, hence
    // the <= in the loop. The buffer has kMaxCategories + 1 places to hold a full table and its
    // label.
    static std::vector<std::u16string> Names()
    {
        std::vector<NameString> names(kMaxCategories + 1);
        CopyCategoryNames(names.data(), static_cast<int32_t>(names.size()));
        std::vector<std::u16string> out;
        for (int32_t k = 0; k <= CountCategories(); ++k) out.emplace_back(names[k].view());
        return out;
    }
    // Column A "Value", column B "Group", column C "Flag" from row 1 on.
    static void Sheet(const std::vector<std::u16string>& values, const std::vector<std::u16string>& groups = {},
                      const std::vector<std::u16string>& flags = {})
    {
        Text(0, 0, u"Value");
        Text(1, 0, u"Group");
        Text(2, 0, u"Flag");
        // Row 0 holds the headings that the formulas use as names, so list index k goes to row k +
        // 1. A shorter list leaves the remaining cells as they were.
        for (size_t k = 0; k < values.size(); ++k) Text(0, static_cast<int32_t>(k + 1), values[k]);
        for (size_t k = 0; k < groups.size(); ++k) Text(1, static_cast<int32_t>(k + 1), groups[k]);
        for (size_t k = 0; k < flags.size(); ++k) Text(2, static_cast<int32_t>(k + 1), flags[k]);
    }

    HMODULE english_ = nullptr;
};

// Walks 8 rows, each with a different reason to be taken or left. With the criterion, rows 1, 3, 7
// and 8 are stored; without it, row 5 joins them, because only its criterion of 2 had kept it out.
TEST_F(GroupedReadersTest, AcceptedRowsAreNumbersWhoseCriterionIsExactlyOne)
{
    // Row 2 a text, row 4 an error, row 5 a criterion of 2, row 6
    // excluded, row 8 a formula.
    Sheet({u"5", u"abc", u"-2", u"=1/0", u"7", u"3", u"0", u"=Flag*4"}, {},
          {u"1", u"1", u"1", u"1", u"2", u"1", u"1", u"1"});
    SetRowExcluded(6, true);
    const Read r = ReadByGroups(u"Value", u"Flag", u"", 0);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.count, 4);
    // Place 0 repeats the first value and place 5 the last, so the 4 stored values 5, -2, 0, 4
    // have a copy at either end. The final 4 is the formula of row 8, Flag*4 with a Flag of 1.
    EXPECT_EQ(Values(1, 0, 5), (std::vector<double>{5, 5, -2, 0, 4, 4}));
    EXPECT_EQ(Rows(4), (std::vector<int32_t>{1, 3, 7, 8}));
    EXPECT_EQ(r.firstNonPositive, 3);
    // The criterion held for the text and the error too, not for the
    // excluded row.
    EXPECT_EQ(r.passCount, 6);

    // An empty criterion takes every row.
    const Read all = ReadByGroups(u"Value", u"", u"", 0);
    EXPECT_EQ(all.count, 5);
    // Without a criterion the pass count is all 8 rows, the excluded row 6 among them, while count
    // and the row numbers still leave it out.
    EXPECT_EQ(all.passCount, 8);
    EXPECT_EQ(Rows(5), (std::vector<int32_t>{1, 3, 5, 7, 8}));
}

// Blocks of number cells read whole give what the rows read one by one
// through the machine give: the counts, the values with their rows, the
// first value of 0 or below, the machine's result slots and the cell in
// evaluation, the maths error state; blocks with a text, an error or a
// formula cell among them go row by row.
TEST_F(GroupedReadersTest, WholeBlocksReadAsTheRowsOneByOne)
{
    Text(0, 0, u"Value");
    Text(1, 0, u"Flag");
    const int32_t rows = 1300;
    for (int32_t r = 1; r <= rows; ++r) {
        // The sine gives values of both signs between -10 and 10, so the criteria on Value split
        // the rows irregularly and the first value of 0 or below is a real search.
        SetCellNumber(0, r, std::sin(r * 0.37) * 10.0, -1);
        SetCellNumber(1, r, r % 3 == 0 ? 0.0 : 1.0, -1);
    }
    for (int variant = 0; variant < 2; ++variant) {
        // Then something other than numbers in the fourth block.
        if (variant == 1) {
            Text(0, 900, u"abc");
            Text(0, 901, u"=1/0");
        }
        // From no criterion over a plain column and comparisons to a logarithm, which is also
        // taken of negative values and so brings the maths error state into the comparison.
        for (const char16_t* criterion : {u"", u"Flag", u"Value>2", u"(Value>0) AND (Flag=1)", u"LOG(Value)>0"}) {
            struct Outcome {
                Read read;
                std::vector<double> values;
                std::vector<int32_t> rows;
                uint8_t kind;
                int32_t cells;
                int32_t column, row;
                bool ok;
                int32_t code;
            } outcomes[2];
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 runs with the numeric programs off and is the yardstick; pass 1 runs with
                // them on.
                EnableNumericPrograms(pass == 1);
                ClearMathError();
                // Both passes start from the same result kind and a cleared error. What the first
                // pass left behind would otherwise make the second look right.
                VmResultKind = 7;
                Outcome& o = outcomes[pass];
                o.read = ReadByGroups(u"Value", criterion, u"", -1);
                // One place more than count, so that the copies at both ends are compared too.
                o.values = Values(1, 0, o.read.count + 1);
                o.rows = Rows(o.read.count);
                o.kind = VmResultKind;
                o.cells = CellsInEvaluationCount;
                GetCellInEvaluation(1, o.column, o.row);
                o.ok = IsMathOk();
                o.code = GetMathErrorCode();
            }
            // The switch is global and is turned on again before the next criterion and the tests
            // that follow.
            EnableNumericPrograms(true);
            const std::string name(criterion, criterion + std::char_traits<char16_t>::length(criterion));
            const Outcome& a = outcomes[0];
            const Outcome& b = outcomes[1];
            EXPECT_EQ(a.read.result, b.read.result) << name;
            EXPECT_EQ(a.read.count, b.read.count) << name;
            EXPECT_EQ(a.read.passCount, b.read.passCount) << name;
            EXPECT_EQ(a.read.firstNonPositive, b.read.firstNonPositive) << name;
            // Compared exactly, without a tolerance: the faster path has to give the same doubles,
            // not merely close ones.
            EXPECT_EQ(a.values, b.values) << name;
            EXPECT_EQ(a.rows, b.rows) << name;
            EXPECT_EQ(a.kind, b.kind) << name;
            EXPECT_EQ(a.cells, b.cells) << name;
            EXPECT_EQ(a.column, b.column) << name;
            EXPECT_EQ(a.row, b.row) << name;
            EXPECT_EQ(a.ok, b.ok) << name;
            EXPECT_EQ(a.code, b.code) << name;
            // Two empty reads would agree on everything, so a fair number of rows must have been
            // accepted.
            EXPECT_GT(a.read.count, 100) << name;
        }
    }
}

TEST_F(GroupedReadersTest, NothingToReadIsNoFailure)
{
    Sheet({u"1", u"2"});
    // In turn: no variable, a variable that does not compile, and a criterion that does not
    // compile. Each time the reader answers true with a count of 0, so a caller has to look at the
    // count and not only at the result.
    for (const auto& [variable, criterion] :
         {std::pair<std::u16string_view, std::u16string_view>{u"", u""}, {u"A1 +", u""}, {u"Value", u"A1 +"}}) {
        SetWorkValue(1, 1, -99);
        const Read r = ReadByGroups(variable, criterion, u"", 0);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.passCount, 0);
        EXPECT_EQ(GetWorkValue(1, 1), -99) << "nothing was stored";
    }
    // A grouping text that does not compile reads nothing either.
    const Read g = ReadByGroups(u"Value", u"", u"Group +", -1);
    EXPECT_EQ(g.count, 0);
    // Started at -1 so that outputs left untouched show up: the sum would be -3 instead of 0.
    int32_t count = -1, all = -1, pass = -1;
    EXPECT_TRUE(ReadVariablePairAllRows(u"Value +", u"Value", u"", 1, 2, 4, 5, count, all, pass));
    EXPECT_EQ(count + all + pass, 0);
}

// Groups are numbered as they first appear: 1, 2, b, a become 1 to 4. The formula gives "B " with
// a blank, which joins b because blanks at the end and letter case do not count. The mapped copies
// use the sorted order 1, 2, a, b instead, so group 3 (b) becomes 4 and group 4 (a) becomes 3.
TEST_F(GroupedReadersTest, NumbersAndTextsMakeCategoriesInOrderOfAppearance)
{
    Sheet({u"10", u"11", u"12", u"13", u"14", u"15"}, {u"1", u"2", u"1", u"b", u"=\"B \"", u"a"});
    const Read r = ReadByGroups(u"Value", u"", u"Group", 32);
    ASSERT_TRUE(r.result);
    ASSERT_EQ(r.count, 6);
    EXPECT_EQ(Groups(6), (std::vector<int32_t>{1, 2, 1, 3, 3, 4}));
    ASSERT_EQ(CountCategories(), 4);
    // Place 0 is unused, so 6 rows need 7 places, and that size is passed along as the capacity.
    uint8_t mapped[7] = {};
    CopyGroupBytesMapped(6, mapped, 7);
    EXPECT_EQ(std::vector<int32_t>(mapped + 1, mapped + 7), (std::vector<int32_t>{1, 2, 1, 4, 4, 3}));
    int32_t indexes[7] = {};
    CopyGroupIndexesMapped(6, indexes, 7);
    EXPECT_EQ(std::vector<int32_t>(indexes + 1, indexes + 7), (std::vector<int32_t>{1, 2, 1, 4, 4, 3}));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Group", u"1", u"2", u"a", u"b"}));
}

// Drives the table without a reader. The numbers take 1 to 4 in the order given and x takes 5;
// sorting then gives -1, 1e-7, 2.5, 3, x.
TEST_F(GroupedReadersTest, CategoryNamesOfNumbersAndTheTableItself)
{
    ResetCategoryTable(WideView(u"Dose"));
    NameString t;
    const double numbers[] = {2.5, -1, 3, 1e-7};
    for (double x : numbers) FindOrAddCategory(true, t, x);
    CopyString(t, u"  x  ");
    EXPECT_EQ(FindOrAddCategory(false, t, 0), 5);
    EXPECT_EQ(std::u16string(t.view()), u"x") << "trimmed in the caller's buffer";
    CopyString(t, u"X");
    EXPECT_EQ(FindOrAddCategory(false, t, 0), 5);
    // A number already in the table gives back its old place, the third, and adds nothing.
    EXPECT_EQ(FindOrAddCategory(true, t, 3), 3);
    ASSERT_TRUE(SortCategories());
    const std::vector<std::u16string> names = Names();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[1], u"-1");
    EXPECT_EQ(names[3], u"2.5");
    EXPECT_EQ(names[4], u"3");
    EXPECT_EQ(names[0], u"Dose");
    EXPECT_EQ(names[5], u"x") << "texts after every number";
    // CategoryOrder leads from the number given at first appearance to the sorted place: 2.5 came
    // first and stands third, -1 came second and stands first, x is fifth in both.
    EXPECT_EQ(CategoryOrder[1], 3);
    EXPECT_EQ(CategoryOrder[2], 1);
    EXPECT_EQ(CategoryOrder[5], 5);

    // The table is full at 127.
    ResetCategoryTable(WideView(u""));
    for (int k = 1; k <= kMaxCategories; ++k) ASSERT_EQ(FindOrAddCategory(true, t, k), k);
    EXPECT_EQ(FindOrAddCategory(true, t, 1000), kCategoryTableFull);
    // A full table refuses new categories only; one it already holds is still found.
    EXPECT_EQ(FindOrAddCategory(true, t, 127), 127);
    EXPECT_EQ(CategorySlot(0), nullptr) << "no label without a grouping text";
}

TEST_F(GroupedReadersTest, NamesAreWrittenOnlyUpToTheCapacity)
{
    ResetCategoryTable(WideView(u"G"));
    NameString t;
    // 40 categories are more than the 33 names asked for. With the label at index 0, the copy ends
    // with category 32 at index 32.
    for (int k = 1; k <= 40; ++k) FindOrAddCategory(true, t, k);
    ASSERT_TRUE(SortCategories());
    // Exactly 33 names on the heap: a write beyond is the address
    // checker's to see; the sentinel shows it in any build.
    std::vector<NameString> names(34);
    CopyString(names[33], u"untouched");
    CopyCategoryNames(names.data(), 33);
    EXPECT_EQ(std::u16string(names[0].view()), u"G");
    EXPECT_EQ(std::u16string(names[32].view()), u"32");
    EXPECT_EQ(std::u16string(names[33].view()), u"untouched");
}

TEST_F(GroupedReadersTest, MoreGroupsThanTheLimitReadWithoutGroupsAndSaySoOnce)
{
    std::vector<std::u16string> values, groups;
    // 128 rows, each with a group of its own, one more than the table can hold. The cases below
    // use the first rows of these lists.
    for (int k = 1; k <= 128; ++k) {
        values.push_back(u"1");
        const std::string digits = std::to_string(k);
        groups.emplace_back(digits.begin(), digits.end());
    }
    // The fields are the rows filled, the limit passed, whether the message comes and the number
    // it names. A limit of 255 or none at all still ends at the table's 127, so 128 rows overflow
    // there and 127 do not.
    const struct {
        int32_t rows, limit;
        bool overflow;
        int32_t named;
    } cases[] = {{33, 32, true, 32}, {32, 32, false, 0}, {100, kNoGroupLimit, false, 0},
                 {128, kNoGroupLimit, true, 127}, {128, 255, true, 127}, {127, 255, false, 0}};
    for (const auto& c : cases) {
        ClearWorksheet(true);
        Sheet(std::vector<std::u16string>(values.begin(), values.begin() + c.rows),
              std::vector<std::u16string>(groups.begin(), groups.begin() + c.rows));
        Boxes().clear();
        if (c.overflow) ExpectBox();
        const Read r = ReadByGroups(u"Value", u"", u"Group", c.limit);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(r.count, c.rows) << "every value is read";
        // Too many groups drop the grouping altogether instead of keeping the first ones: the
        // values are all stored, but no category remains.
        EXPECT_EQ(CountCategories(), c.overflow ? 0 : c.rows) << c.rows << " rows, limit " << c.limit;
        QvClearDialogAnswers();
        if (c.overflow) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0], WithNumber(IDS_ONLY_FIRST_GROUPS, c.named));
        }
    }
    // The other readers say it with their own message.
    ExpectBox();
    int32_t count = 0, pass = 0;
    EXPECT_TRUE(ReadVariablePairByGroups(u"Value", u"Value", u"", u"", u"", u"Group", 32, 1, 2, 0, count, pass));
    EXPECT_EQ(CountCategories(), 0);
    // The last case had cleared the list and brought no box, so this one box belongs to the pair
    // reader. The sheet still holds that case's 127 groups, well over the limit of 32.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], qvtest::UiText(IDS_NOT_READ_BY_GROUPS));
    // The four-variable reader has no limit but the table's.
    EXPECT_TRUE(ReadFourVariablesByGroups(u"Value", u"Value", u"", u"", u"", u"Group", 1, 2, 0, 0, count, pass));
    EXPECT_EQ(CountCategories(), 127);
    // Row 128 brings the 128th group, which takes the four-variable reader past the table as well.
    Text(0, 128, u"1");
    Text(1, 128, u"128");
    ExpectBox();
    EXPECT_TRUE(ReadFourVariablesByGroups(u"Value", u"Value", u"", u"", u"", u"Group", 1, 2, 0, 0, count, pass));
    EXPECT_EQ(count, 128);
    EXPECT_EQ(CountCategories(), 0);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1], qvtest::UiText(IDS_NOT_READ_BY_GROUPS));
}

// Of the five rows, row 2 has a text for y, row 3 fails Flag and row 5 fails Value<5, which leaves
// rows 1 and 4. Row 2 still met both criteria, so the pass count is 3 against a count of 2.
TEST_F(GroupedReadersTest, ThePairReaderNeedsBothCriteriaAndEveryVariable)
{
    Sheet({u"1", u"2", u"3", u"4", u"5"}, {u"10", u"x", u"30", u"40", u"50"}, {u"1", u"1", u"0", u"1", u"1"});
    int32_t count = 0, pass = 0;
    ASSERT_TRUE(ReadVariablePairByGroups(u"Value", u"Group", u"Value*2", u"Flag", u"Value<5", u"", 0, 1, 2, 3,
                                         count, pass));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pass, 3);
    EXPECT_EQ(Values(1, 0, 3), (std::vector<double>{1, 1, 4, 4}));
    EXPECT_EQ(Values(2, 0, 3), (std::vector<double>{10, 10, 40, 40}));
    // The third variable is the formula Value*2, worked out for the accepted rows 1 and 4: 2 and
    // 8.
    EXPECT_EQ(Values(3, 1, 2), (std::vector<double>{2, 8}));
    EXPECT_EQ(Rows(2), (std::vector<int32_t>{1, 4}));
    // Without y nothing is read.
    EXPECT_TRUE(ReadVariablePairByGroups(u"Value", u"", u"", u"", u"", u"", 0, 1, 2, 3, count, pass));
    EXPECT_EQ(count, 0);
}

TEST_F(GroupedReadersTest, TheFourVariableReaderReadsTheVectorsItIsGiven)
{
    Sheet({u"1", u"2", u"3"}, {u"4", u"5", u"6"}, {u"7", u"x", u"9"});
    // A marker in vector 3, to prove that the first read, which gives c the vector 0, does not
    // write there.
    SetWorkValue(3, 1, -1);
    int32_t count = 0, pass = 0;
    ASSERT_TRUE(ReadFourVariablesByGroups(u"Value", u"Group", u"Flag", u"", u"", u"", 1, 2, 0, 0, count, pass));
    EXPECT_EQ(count, 3) << "c is not read when its vector is 0";
    EXPECT_EQ(GetWorkValue(3, 1), -1);
    ASSERT_TRUE(ReadFourVariablesByGroups(u"Value", u"Group", u"Flag", u"Value", u"", u"Group", 1, 2, 3, 4, count,
                                          pass));
    // Now that c is read, its text in row 2 costs the whole row.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Values(3, 1, 2), (std::vector<double>{7, 9}));
    EXPECT_EQ(Values(4, 1, 2), (std::vector<double>{1, 3}));
    // The sheet has three groups, but the one of the dropped row 2 makes no category. The rest are
    // numbered 1 and 2 without a gap.
    EXPECT_EQ(CountCategories(), 2);
    EXPECT_EQ(Groups(2), (std::vector<int32_t>{1, 2}));
}

// Vectors 1 and 2 take only the complete rows, closed up; vectors 4 and 5 keep a place for every
// row. Row 2 has a text for x and row 3 fails the criterion, so rows 1 and 4 are complete, and the
// pass count is 3 because row 2 met the criterion.
TEST_F(GroupedReadersTest, TheAllRowsReaderKeepsEveryRowAndFlagsTheCompleteOnes)
{
    Sheet({u"1", u"x", u"3", u"4"}, {u"5", u"6", u"7", u"8"}, {u"1", u"1", u"0", u"1"});
    int32_t count = 0, all = 0, pass = 0;
    ASSERT_TRUE(ReadVariablePairAllRows(u"Value", u"Group", u"Flag", 1, 2, 4, 5, count, all, pass));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(all, 4);
    EXPECT_EQ(pass, 3);
    EXPECT_EQ(Values(1, 0, 3), (std::vector<double>{1, 1, 4, 4}));
    EXPECT_EQ(Values(2, 1, 2), (std::vector<double>{5, 8}));
    // The text of row 2 becomes DBL_MAX, while row 3 keeps its 3 although its criterion failed.
    // Only the flags tell which rows are complete.
    EXPECT_EQ(Values(4, 1, 4), (std::vector<double>{1, DBL_MAX, 3, 4}));
    EXPECT_EQ(Values(5, 1, 4), (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(std::vector<int32_t>(WorkIncludedFlags + 1, WorkIncludedFlags + 5),
              (std::vector<int32_t>{1, 0, 0, 1}));
    EXPECT_EQ(Rows(2), (std::vector<int32_t>{1, 4}));
}

TEST_F(GroupedReadersTest, ACellBlockIsReadColumnByColumnWithinTheUsedArea)
{
    Sheet({u"1", u"2", u"abc"}, {u"=Value*10", u"5"});
    int32_t count = -1;
    // The corners are given as column, row, column, row, and may lie far outside the data.
    // Headings and abc are passed over, so column A gives 1 and 2, then column B gives 10 and 5.
    ASSERT_TRUE(ReadCellBlockValues(0, 0, 100, 1000, 7, count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Values(7, 1, 4), (std::vector<double>{1, 2, 10, 5}));
    // Wholly beyond the used area.
    ASSERT_TRUE(ReadCellBlockValues(40, 50, 60, 70, 7, count));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(ReadCellBlockValues(0, 100, 1, 200, 7, count));
    EXPECT_EQ(count, 0);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST_F(GroupedReadersTest, EscStopsAReadWhereItIs)
{
    constexpr int32_t kRows = 20000;
    // Each cell holds its own row number, so the last value stored tells how far the read came.
    for (int32_t r = 1; r <= kRows; ++r) Number(0, r, r);
    Text(0, 0, u"Value");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"QvTestReaderFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestReaderFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    BeginLongOperation(1, false);
    // The key is posted and so waits in the queue until the read looks for messages. It is posted
    // after the operation has begun and before the read starts.
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    const Read r = ReadByGroups(u"Value", u"", u"", 0);
    EXPECT_FALSE(r.result);
    EXPECT_GT(r.count, 0);
    EXPECT_LT(r.count, kRows);
    // With no criterion and only numbers in the column, both counts must stop at the same row.
    EXPECT_EQ(r.passCount, r.count);
    EXPECT_EQ(GetWorkValue(1, r.count), r.count) << "the values read so far stay";
    EndLongOperation();
    // A block read stopped answers true and leaves the stop recorded.
    BeginLongOperation(1, false);
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    int32_t count = 0;
    EXPECT_TRUE(ReadCellBlockValues(0, 1, 0, kRows, 1, count));
    // A caller of the block reader learns of the stop only from this flag, since the return value
    // is true either way.
    EXPECT_TRUE(LongOperation.CancelRequested);
    EXPECT_LT(count, kRows);
    EndLongOperation();
    // The global pointer is cleared before the window goes, so nothing can use a destroyed window
    // through it.
    LongOperationWindow = nullptr;
    DestroyWindow(frame);
}

// Texts at the length of 263 characters, for the variable (Value and 258 blanks), the criterion
// (blanks only, which counts as none) and the group cells. After that a column filled down to the
// last row.
TEST_F(GroupedReadersTest, LongTextsAndTheWholeSheet)
{
    // A grouping result of 263 characters, the last ones blanks: trimmed
    // and matched with the same text without them.
    const std::u16string body(260, u'x');
    NameString cell;
    CopyString(cell, WideView(body + u"   "));
    const std::u16string variable = u"Value" + std::u16string(258, u' ');
    Sheet({u"1", u"2", u"3"});
    SetCellText(1, 1, cell);
    Text(1, 2, body);
    Text(1, 3, std::u16string(263, u'y'));
    const Read r = ReadByGroups(variable, std::u16string(263, u' '), u"Group", -1);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.passCount, 3);
    EXPECT_EQ(r.count, 3);
    ASSERT_EQ(CountCategories(), 2);
    // Row 1 is the 260 x with three blanks behind them and row 2 the same without; trimming puts
    // both into group 1.
    EXPECT_EQ(Groups(3), (std::vector<int32_t>{1, 1, 2}));
    const std::vector<std::u16string> names = Names();
    EXPECT_EQ(names[1], body);
    EXPECT_EQ(names[2].size(), 263u);

    // Every data row of the sheet (rows 1 to kLastRow, one fewer than a
    // read may keep).
    for (int32_t row = 1; row <= kLastRow; ++row) Number(0, row, row);
    // A marker just past the last value. A shorter read puts a copy of its last value in that
    // place; a read that fills the sheet must not.
    SetWorkValue(1, kLastRow + 1, -5);
    const Read whole = ReadByGroups(u"Value", u"", u"", 0);
    ASSERT_TRUE(whole.result);
    EXPECT_EQ(whole.count, kLastRow);
    EXPECT_EQ(GetWorkValue(1, kLastRow), kLastRow);
    EXPECT_EQ(GetWorkValue(1, kLastRow + 1), -5) << "no end copy at the sheet's end";
    EXPECT_EQ(WorkRowNumbers[kLastRow], kLastRow);
}

} // namespace
