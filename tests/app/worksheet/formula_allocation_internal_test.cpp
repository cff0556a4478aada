// Procedures evaluate a variable's formula once per row: after the first
// call, EvaluateNumber over column variables allocates nothing. This test
// program counts the global allocator's blocks.
#include <cstdlib>
#include <new>

#include "tests/app/worksheet/worksheet_fixture.h"

#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/formula_cells.h"

namespace {
// Replaces the global operator new with one that counts blocks, then compares the count before and
// after 10,000 evaluations of one compiled formula. The first evaluation runs before the count is
// read, so what it sets up once is left out. The loop then runs through rows 1 to 100 again and
// again.
size_t gAllocations = 0;
}

void* operator new(size_t size)
{
    ++gAllocations;
    // malloc(0) may return null, which the next line would take for a lack of memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    return block;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace worksheet_test {
namespace {

class FormulaAllocationTest : public WorksheetTest {};

TEST_F(FormulaAllocationTest, NoAllocationPerRowAfterTheFirst)
{
    ConnectFormulaMachine();
    SetFormulaMachineSheet(WorksheetMachineSheet());
    SetTextFunctionServices(WorksheetTextFunctionServices());
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    Text(2, 0, u"C");
    for (int32_t r = 1; r <= 100; ++r) {
        Number(0, r, r);
        // Half the row number makes A-B*2 zero, so C^2 alone decides: row 10 gives 100>100, false,
        // and row 11 gives 121>100, true.
        Number(1, r, r * 0.5);
        Number(2, r, r % 13);
    }
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    ASSERT_TRUE(CompileFormula(0, -1, -1, WideView(u"=(A-B*2)/3+C^2>100"), code, kFormulaCodeCapacity, length));
    double value = 0;
    WCHAR text[264];
    ASSERT_TRUE(EvaluateNumber(1, length, code, kFormulaCodeCapacity, value, WideSpan(text, 264)));
    // The counter sees the test's own allocations too, so nothing in the loop, ASSERT_TRUE
    // included, may allocate when it succeeds.
    const size_t before = gAllocations;
    int passed = 0;
    for (int i = 0; i < 10000; ++i) {
        const int32_t row = 1 + i % 100;
        ASSERT_TRUE(EvaluateNumber(row, length, code, kFormulaCodeCapacity, value, WideSpan(text, 264)));
        passed += value == 1.0;
    }
    EXPECT_EQ(gAllocations, before);
    // C^2 > 100 for C from 11 on: rows 11, 12, 24, 25, ... of each hundred.
    EXPECT_GT(passed, 0);
    SetWorksheetEvaluator(ConstantOnlyEvaluator());
}

} // namespace
} // namespace worksheet_test
