// Formulas over whole columns of 1,048,575 rows of uniform numbers in A and
// B (0 to 20): the Fill column command with values only, on A+B*2 and on
// IF(A>0,LOG(A),0), and the fill of =A1+B1*2 typed into C1, filled down
// and every cell recalculated. Reported: milliseconds per fill (the
// filling of the two columns of numbers is outside the timing).
// bench/worksheet_vectorised_timing.R times R's vectorised forms of the
// same formulas assigned into a data frame column.
//
// The Floor cases time only what no fill of this store can do without,
// each part on its own, the rest given: what the two columns' nodes are
// read for, the shown numbers of A+B*2, the compact nodes and slots of the
// filled column, and the formula nodes of the fill down. Their sum against
// R tells how near the store's layout lets a fill come.
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/numeric_program.h"

#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/fill_commands.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"

namespace {

constexpr int32_t kRows = 1048575;
const char16_t* gFormula = u"";

void FillTwoColumns()
{
    FillUniformColumns({u"A", u"B", u"C"}, 2, kRows, 7);
}

void FillColumnValues(benchmark::State& state, const char16_t* formula)
{
    gFormula = formula;
    DataWindowServices services{};
    services.RunFillColumnDialog = [](int32_t& column, int32_t& first, int32_t& last, WideSpan text,
                                      bool& valuesOnly, bool& emptyOnly) {
        column = 2;
        first = 1;
        last = kRows;
        CopyString(text, WideView(gFormula));
        valuesOnly = true;
        emptyOnly = false;
        return true;
    };
    SetDataWindowServices(services);
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillTwoColumns();
        state.ResumeTiming();
        FillColumnCommand(nullptr);
        state.PauseTiming();
        double value = 0;
        for (int32_t r = 1; r <= kRows; r += 1000) {
            uint8_t decimals = 0;
            if (ReadCellNumber(2, r, value, decimals)) sum += value;
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    SetDataWindowServices(DataWindowServices{});
}

void FillColumnValuesSum(benchmark::State& state) { FillColumnValues(state, u"A+B*2"); }
BENCHMARK(FillColumnValuesSum)->Unit(benchmark::kMillisecond)->Iterations(3);

void FillColumnValuesIf(benchmark::State& state) { FillColumnValues(state, u"IF(A>0,LOG(A),0)"); }
BENCHMARK(FillColumnValuesIf)->Unit(benchmark::kMillisecond)->Iterations(3);

// =A1+B1*2 in C1, Fill down to the last row, every cell computed.
void FillDownAndRecalculate(benchmark::State& state)
{
    DataWindowServices services{};
    services.GetSelection = [](int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
        kind = 0;
        c1 = 2, r1 = 1, c2 = 2, r2 = kRows;
        return true;
    };
    SetDataWindowServices(services);
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillTwoColumns();
        state.ResumeTiming();
        WCHAR formula[] = u"=A1+B1*2";
        SetCellText(2, 1, WideSpan(formula, sizeof formula / sizeof formula[0]));
        FillSelection(kFillDown);
        for (int32_t r = 1; r <= kRows; ++r) {
            double value = 0;
            RecalculateFormulaCell(true, 2, r, value);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    SetDataWindowServices(DataWindowServices{});
}
BENCHMARK(FillDownAndRecalculate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The values of A+B*2 over the rows, the two columns read from the store
// as FillTwoColumns leaves them.
std::vector<double> SumValues()
{
    FillTwoColumns();
    std::vector<double> values(kRows);
    double a = 0, b = 0;
    uint8_t decimals = 0;
    for (int32_t r = 1; r <= kRows; ++r) {
        ReadCellNumber(0, r, a, decimals);
        ReadCellNumber(1, r, b, decimals);
        values[static_cast<size_t>(r - 1)] = a + b * 2;
    }
    return values;
}

// Floor: the two columns' numbers read from their nodes, a slot block at a
// time, and A+B*2 of each row; no machine, no bookkeeping.
void FloorReadTwoColumns(benchmark::State& state)
{
    FillTwoColumns();
    std::vector<double> a(kRows), b(kRows), sum(kRows);
    std::vector<uint8_t> plain(kRows);
    for (auto _ : state) {
        for (int32_t column = 0; column < 2; ++column) {
            double* into = column == 0 ? a.data() : b.data();
            constexpr uint16_t kSkipped = kAttrExcluded | kAttrExcludedByReference;
            for (int32_t r = 1; r <= kRows;) {
                const int32_t n = std::min(kRows, r | (kSlotBlockRows - 1)) - r + 1;
                ReadPlainNumberNodes(CellSlot(column, r), static_cast<uint32_t>(n), kSkipped, into + r - 1,
                                     plain.data() + r - 1);
                r += n;
            }
        }
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = a[i] + b[i] * 2;
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(FloorReadTwoColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

// Floor: the shown number and decimals of every row's A+B*2, the values
// given, a numeric block of rows at a time as the fill has them.
void FloorShownNumbers(benchmark::State& state)
{
    const std::vector<double> values = SumValues();
    std::vector<double> shown(kRows);
    std::vector<int8_t> decimals(kRows);
    for (auto _ : state) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(kRows); i += kNumericBlockRows)
            AutomaticShownNumbers(values.data() + i, std::min<uint32_t>(kNumericBlockRows, kRows - i),
                                  shown.data() + i, decimals.data() + i);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(FloorShownNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

// Floor: the compact nodes and slots of the filled column C written
// through the store's cheapest road (a slot block's nodes had and placed at
// once), the shown numbers and decimals given, in the change set the fill
// keeps to be taken back whole.
void StoreNumberNodes(benchmark::State& state, bool warm)
{
    const std::vector<double> values = SumValues();
    std::vector<double> shown(kRows);
    std::vector<int8_t> decimals(kRows);
    AutomaticShownNumbers(values.data(), kRows, shown.data(), decimals.data());
    const std::vector<uint8_t> places(decimals.begin(), decimals.end());
    auto store = [&] {
        BeginCellOperation(nullptr);
        NumberCellWriter numbers(2);
        for (int32_t r = 1; r <= kRows;) {
            const int32_t n = std::min(kRows, r | (kSlotBlockRows - 1)) - r + 1;
            numbers.PutTypedNumbers(r, static_cast<uint32_t>(n), shown.data() + r - 1, places.data() + r - 1);
            r += n;
        }
        EndCellOperation(nullptr, false);
    };
    for (auto _ : state) {
        state.PauseTiming();
        FillTwoColumns();
        if (warm) {
            store();
            ClearColumn(false, 2);
        }
        state.ResumeTiming();
        store();
    }
}

void FloorStoreNumberNodes(benchmark::State& state) { StoreNumberNodes(state, false); }
BENCHMARK(FloorStoreNumberNodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Not a floor: the same into memory the process has touched already (the
// column stored once and cleared, its nodes and slot blocks freed), which
// leaves out what the first touch of fresh pages costs in the kernel.
void StoreNumberNodesWarm(benchmark::State& state) { StoreNumberNodes(state, true); }
BENCHMARK(StoreNumberNodesWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

// Floor: the fill down's formula nodes (the code of =A1+B1*2 in each row
// below C1, as the fill copies it) written a slot block at a time, in the
// fill's change set.
void FloorStoreFormulaNodes(benchmark::State& state)
{
    FillTwoColumns();
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(0, 2, 1, WideView(u"=A1+B1*2"), code, kFormulaCodeCapacity, length);
    for (auto _ : state) {
        state.PauseTiming();
        FillTwoColumns();
        state.ResumeTiming();
        BeginCellOperation(nullptr);
        for (int32_t r = 2; r <= kRows;) {
            const int32_t n = std::min(kRows, r | (kSlotBlockRows - 1)) - r + 1;
            PutCellRecordRun(2, r, static_cast<uint32_t>(n), code, length);
            r += n;
        }
        EndCellOperation(nullptr, false);
    }
}
BENCHMARK(FloorStoreFormulaNodes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
