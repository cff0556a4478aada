// Formulas over whole columns of 1,048,575 rows of uniform numbers in A and
// B (0 to 20): the Fill column command with values only, on A+B*2 and on
// IF(A>0,LOG(A),0), and the fill of =A1+B1*2 typed into C1, filled down
// and every cell recalculated. Reported: milliseconds per fill (the
// filling of the two columns of numbers is outside the timing).
// bench/worksheet_vectorised_timing.R times R's vectorised forms of the
// same formulas assigned into a data frame column.
#include <chrono>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/fill_commands.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"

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

} // namespace
