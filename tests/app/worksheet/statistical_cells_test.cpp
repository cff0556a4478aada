// The statistical table functions typed into cells and computed by the
// formula machine with the statistics' own routines, as the program wires
// them; the expected values come from R and from the tables.
#include "tests/app/worksheet/worksheet_fixture.h"

#include "app/formula/machine_services.h"
#include "app/formula/statistical_functions.h"
#include "app/studentizedrange/studentized_range.h"
#include "app/statsupport/statistical_tables.h"
#include "app/worksheet/formula_cells.h"

namespace worksheet_test {
namespace {

class StatisticalCells : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        StatisticalTableServices services{};
        services.StudentizedRangeProbability = StudentizedRangeProbability;
        services.StudentizedRangeQuantile = StudentizedRangeQuantile;
        services.KolmogorovSmirnovProbability = KolmogorovSmirnovProbability;
        services.LookupRocAreaCorrelation = LookupRocAreaCorrelation;
        SetStatisticalTableServices(services);
    }
    void TearDown() override
    {
        SetStatisticalTableServices({});
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
};

TEST_F(StatisticalCells, GiveTheRoutinesValues)
{
    struct Case {
        const char16_t* formula;
        double value;
        double tolerance;
    };
    const Case cases[] = {
        {u"=PTUKEY(3.5, 3, 12)", 0.06999548528, 1e-4}, // ptukey(3.5, 3, 12, lower.tail = FALSE)
        {u"=PTUKEY(4, 15, 60)", 0.2604553767, 1e-4},   // ptukey(4, 15, 60, lower.tail = FALSE)
        {u"=QTUKEY(0.05, 3, 12)", 3.773, 0},           // the table: qtukey(0.95, 3, 12) to 3 decimals
        {u"=QTUKEY(0.01, 10, 1)", 246, 0},             // the table's df 1 row
        {u"=QTUKEY(0.05, 12, 30)", 5.000798414, 5e-3}, // qtukey(0.95, 12, 30)
        // 1 - .Call(stats:::C_pKS2, (sqrt(20) + 0.12 + 0.11 / sqrt(20)) * 0.2, tol = 1e-12)
        {u"=@KSTABLE(0.2, 20)", 0.36131292028979001, 1e-9},
        {u"=@HMTABLE(0.9, 0.975)", 0.82, 1e-12},
        {u"=@HMTABLE(0.31, 0.8125)", 0.265, 1e-12},
    };
    int32_t row = 1;
    for (const Case& c : cases) {
        Text(1, row, c.formula);
        EXPECT_NEAR(Value(1, row), c.value, c.tolerance) << std::string(c.formula, c.formula + 24);
        ++row;
    }
}

TEST_F(StatisticalCells, ArgumentsFromOtherCells)
{
    Number(0, 1, 0.05);
    Number(0, 2, 4);
    Number(0, 3, 20);
    Number(0, 4, 3.958);
    Text(1, 1, u"=QTUKEY(A1, A2, A3)");
    EXPECT_EQ(Value(1, 1), 3.958); // the table at df 20, k 4
    Text(1, 2, u"=PTUKEY(A4, A2, A3)");
    EXPECT_NEAR(Value(1, 2), 0.05, 3e-4);
}

} // namespace
} // namespace worksheet_test
