// The cells' entry points into the formula machine: cached results and
// their generation, circles, chains far longer than the nesting guard, the
// two recalculation orders, the header row and excluded cells.
#include "tests/app/worksheet/worksheet_fixture.h"

#include <algorithm>

#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/formula_machine.h"
#include "app/formula/machine_services.h"
#include "app/formula/system_functions.h"
#include "app/formula/text_functions.h"
#include "app/formula/value_stack.h"
#include "app/worksheet/formula_cells.h"

namespace worksheet_test {
namespace {

int gRuns = 0;

class FormulaCellsTest : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        gRuns = 0;
        // A counting operation: 220 250 gives 7 and counts its runs.
        RegisterFormulaOperation(true, 250, [](FormulaContext& context) {
            context.reader.Byte();
            ++gRuns;
            PushNumber(7.0);
        });
    }
    void TearDown() override
    {
        RegisterFormulaOperation(true, 250, nullptr);
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
    static std::vector<uint8_t> Compiled(std::u16string_view text, int32_t column, int32_t row)
    {
        uint8_t code[kFormulaCodeCapacity];
        uint16_t length = 0;
        EXPECT_TRUE(CompileFormula(0, column, row, WideView(text), code, kFormulaCodeCapacity, length));
        return std::vector<uint8_t>(code, code + length);
    }
    static void Put(int32_t column, int32_t row, const std::vector<uint8_t>& code)
    {
        ASSERT_TRUE(PutCellRecord(column, row, code.data(), static_cast<uint16_t>(code.size())));
    }
    static uint8_t Read(int32_t column, int32_t row, double& value, std::u16string* text = nullptr,
                        bool display = false)
    {
        bool excluded = false, fromColumn = false;
        WCHAR buffer[264] = {};
        const uint8_t kind = EvaluateFormulaCell(display, true, column, row, excluded, fromColumn,
                                                 value, WideSpan(buffer, 264));
        if (text != nullptr) *text = std::u16string(WideView(buffer, 264).view());
        return kind;
    }
};

TEST_F(FormulaCellsTest, CachedUntilTheSheetChanges)
{
    Number(0, 1, 3);
    // 7 + A1 written by hand: 220 250, +, the reference to A1.
    std::vector<uint8_t> code = {220, 250, 10};
    const std::vector<uint8_t> ref = Compiled(u"=A1", 1, 1);
    code.insert(code.end(), ref.begin() + 1, ref.end());
    Put(1, 1, code);
    double value = 0;
    EXPECT_EQ(Read(1, 1, value), 1);
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(gRuns, 1);
    EXPECT_EQ(Read(1, 1, value), 1);
    EXPECT_EQ(value, 10.0);
    EXPECT_EQ(gRuns, 1);
    // The tools that change cells bump the counter after their writes.
    Number(0, 1, 4);
    EXPECT_EQ(Read(1, 1, value), 1);
    EXPECT_EQ(value, 10.0);
    BumpChangeCounter();
    EXPECT_EQ(Read(1, 1, value), 1);
    EXPECT_EQ(value, 11.0);
    EXPECT_EQ(gRuns, 2);
    // 249 and 498 changes bring the 8-bit counter back to its value: the
    // result is recomputed all the same.
    for (int changes : {249, 498}) {
        const uint8_t counter = ChangeCounter;
        Number(0, 1, changes);
        for (int i = 0; i < changes; ++i) BumpChangeCounter();
        ASSERT_EQ(ChangeCounter, counter);
        EXPECT_EQ(Read(1, 1, value), 1);
        EXPECT_EQ(value, 7.0 + changes);
    }
}

TEST_F(FormulaCellsTest, TextsHeaderRowAndExclusion)
{
    Text(0, 2, u"abc");
    double value = 0;
    std::u16string text;
    EXPECT_EQ(Read(0, 2, value, &text), 2);
    EXPECT_EQ(text, u"abc");
    // Row 0 is the name, even when it looks like a formula.
    Text(0, 0, u"Weight");
    EXPECT_EQ(Read(0, 0, value, &text), 2);
    EXPECT_EQ(text, u"Weight");
    Number(1, 3, 5);
    Put(2, 3, Compiled(u"=B3*2", 2, 3));
    EXPECT_EQ(Read(2, 3, value, &text, true), 1);
    EXPECT_EQ(text, u"10");
    SetCellExcluded(1, 3, true); // bumps the counter itself
    EXPECT_EQ(Read(2, 3, value), 0);
    EXPECT_FALSE(RecalculateFormulaCell(true, 1, 3, value));
    // A formula on itself fails and shows its text.
    Put(3, 3, Compiled(u"=D3+1", 3, 3));
    EXPECT_EQ(Read(3, 3, value, &text, true), 0);
    EXPECT_EQ(text, u"=D3+1");
}

// A column variable's column is read directly in the form the compiler
// writes (a 16-bit literal) and through the grammar in any other: both
// must give the same for every kind of cell the variable reads, and a
// number cell must read as its record would.
TEST_F(FormulaCellsTest, AColumnVariableReadsTheSameInEveryLiteralForm)
{
    Text(0, 0, u"Weight");
    Number(0, 1, 2.5, 1);
    Number(0, 2, -4);
    SetCellExcluded(0, 2, true);
    Text(0, 3, u"abc");
    Put(0, 5, Compiled(u"=A1*3", 0, 5));
    Number(0, 6, 8);
    SetCellAttributes(0, 6, kAttrBold);
    Number(0, 7, 9);
    SetRowExcluded(7, true);
    std::vector<uint8_t> direct = Compiled(u"=-Weight+1", 1, 1);
    ASSERT_GE(direct.size(), 6u);
    // After the sign: 28, 204, the column (16 bits), 22.
    const auto at = std::find(direct.begin(), direct.end(), fc::kColumnVariable);
    ASSERT_NE(at, direct.end());
    ASSERT_EQ(at[1], fc::kInteger16);
    std::vector<uint8_t> wide(direct.begin(), at + 1);
    wide.insert(wide.end(), {fc::kInteger32, at[2], at[3], 0, 0});
    wide.insert(wide.end(), at + 4, direct.end());
    for (int32_t row = 1; row <= 8; ++row) {
        Put(1, row, direct);
        Put(2, row, wide);
        BumpChangeCounter();
        for (bool display : {false, true}) {
            double a = 0, b = 0;
            std::u16string ta, tb;
            const uint8_t kind = Read(1, row, a, &ta, display);
            EXPECT_EQ(kind, Read(2, row, b, &tb, display)) << row;
            EXPECT_EQ(a, b) << row;
            // A failed formula shows its listing, which the hand-made form
            // does not have.
            if (display && kind != 0) { EXPECT_EQ(ta, tb) << row; }
        }
    }
    double value = 0;
    EXPECT_EQ(Read(1, 1, value), 1);
    EXPECT_EQ(value, -1.5);
    EXPECT_EQ(Read(1, 6, value), 1);
    EXPECT_EQ(value, -7.0);
    EXPECT_EQ(Read(1, 2, value), 0) << "an excluded cell fails the formula";
}

// A1 = 1 and Ak = A(k-1) + 1: far deeper than the nesting guard, read from
// the last row, edited at row 1 and recalculated in both orders.
TEST_F(FormulaCellsTest, LongRunningTotal)
{
    constexpr int32_t kRows = 100000;
    Number(0, 1, 1);
    const std::vector<uint8_t> code = Compiled(u"=A1+1", 0, 2);
    for (int32_t r = 2; r <= kRows; ++r) Put(0, r, code);
    double value = 0;
    EXPECT_EQ(Read(0, kRows, value), 1);
    EXPECT_EQ(value, kRows);
    EXPECT_EQ(StackDepth(), 0u);
    for (int32_t r = 1; r <= kRows; r += 997) {
        ASSERT_EQ(Read(0, r, value), 1) << r;
        ASSERT_EQ(value, r);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t order = NextRecalculationOrder();
        Number(0, 1, 1 + pass + 1);
        BumpChangeCounter();
        RecalculateSpreadsheet();
        EXPECT_NE(NextRecalculationOrder(), order);
        for (int32_t r = 1; r <= kRows; ++r) {
            ASSERT_TRUE(IsCellResultCurrent(0, r)) << r;
            ASSERT_TRUE(RecalculateFormulaCell(true, 0, r, value));
            ASSERT_EQ(value, r + pass + 1) << "order " << order << " row " << r;
        }
    }
}

TEST_F(FormulaCellsTest, CirclesEnd)
{
    // A two-cell circle inside the guard, and a 200-cell circle beyond it.
    Put(0, 1, Compiled(u"=B1+1", 0, 1));
    Put(1, 1, Compiled(u"=A1+1", 1, 1));
    double value = 0;
    EXPECT_EQ(Read(0, 1, value), 0);
    EXPECT_EQ(Read(1, 1, value), 0);
    Put(2, 1, Compiled(u"=C200+1", 2, 1));
    const std::vector<uint8_t> code = Compiled(u"=C1+1", 2, 2);
    for (int32_t r = 2; r <= 200; ++r) Put(2, r, code);
    EXPECT_EQ(Read(2, 200, value), 0);
    EXPECT_EQ(Read(2, 1, value), 0);
    EXPECT_EQ(Read(2, 100, value), 0);
    RecalculateSpreadsheet();
    RecalculateSpreadsheet();
    EXPECT_EQ(StackDepth(), 0u);
    // Broken, the chain computes.
    Number(2, 1, 0);
    BumpChangeCounter();
    EXPECT_EQ(Read(2, 200, value), 1);
    EXPECT_EQ(value, 199.0);
}

// A row entry reaching the end of a long chain settles it as well.
TEST_F(FormulaCellsTest, RowEntryOverALongChain)
{
    Number(0, 1, 1);
    const std::vector<uint8_t> code = Compiled(u"=A1+1", 0, 2);
    for (int32_t r = 2; r <= 1000; ++r) Put(0, r, code);
    const std::vector<uint8_t> criterion = Compiled(u"=$A$1000*2", -1, -1);
    double value = 0;
    WCHAR text[264];
    EXPECT_TRUE(EvaluateNumber(5, uint16_t(criterion.size()), criterion.data(), kFormulaCodeCapacity,
                               value, WideSpan(text, 264)));
    EXPECT_EQ(value, 2000.0);
}

// A number turned into text by a text function is written with the
// decimals of the cell's column.
TEST_F(FormulaCellsTest, TextOfANumberTakesTheColumnsDecimals)
{
    SetColumnDecimals(0, 2);
    Put(0, 1, Compiled(u"REVERSE(1.5)", 0, 1));
    double value = 0.0;
    std::u16string text;
    EXPECT_EQ(Read(0, 1, value, &text), 2);
    EXPECT_EQ(text, u"05.1");
}

TEST_F(FormulaCellsTest, AColumnOfTemporaryFilesKeepsOneFilePerCell)
{
    // 100 cells of SYS(2054), recalculated 100 times: 10,000 evaluations.
    DeleteSystemInfoTempFiles();
    const std::vector<uint8_t> code = Compiled(u"=SYS(2054)", 0, 1);
    for (int32_t row = 1; row <= 100; ++row) Put(0, row, code);
    std::vector<std::u16string> first(101);
    for (int pass = 0; pass < 100; ++pass) {
        BumpChangeCounter();
        for (int32_t row = 1; row <= 100; ++row) {
            double value = 0;
            std::u16string name;
            Read(0, row, value, &name);
            ASSERT_FALSE(name.empty());
            if (pass == 0) first[row] = name;
            else ASSERT_EQ(name, first[row]) << "row " << row << " pass " << pass;
        }
    }
    EXPECT_EQ(SystemInfoTempFileCount(), 100u);
    EXPECT_NE(first[1], first[2]) << "each cell a file of its own";
    DeleteSystemInfoTempFiles();
}

} // namespace
} // namespace worksheet_test
