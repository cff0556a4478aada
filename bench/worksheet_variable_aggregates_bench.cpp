// A column of 1,048,575 cells holding =VAVG(Weight, Sex=1) over as many
// rows of the worksheet store, recalculated after a data change: the pass
// over Weight and Sex runs once and every other cell is answered from the
// column statistics cache. ns_per_cell is the figure; a cell that reads
// the rows itself would cost a whole pass each.
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kRows = 1048575;
constexpr int32_t kFormulaColumn = 2;

bool FillSheet()
{
    static bool filled = false;
    if (filled) return true;
    StartEmptySheet();
    ConnectFormulaMachine();
    WCHAR weight[] = u"Weight", sex[] = u"Sex";
    SetCellText(0, 0, WideSpan(weight, 7));
    SetCellText(1, 0, WideSpan(sex, 4));
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal(70, 12);
    for (int32_t r = 1; r <= kRows; ++r) {
        SetCellNumber(0, r, normal(random), -1);
        SetCellNumber(1, r, static_cast<double>(1 + (random() & 1)), -1);
    }
    for (int32_t r = 1; r <= kRows; ++r) {
        WCHAR formula[] = u"=VAVG(Weight, Sex=1)";
        SetCellText(kFormulaColumn, r, WideSpan(formula, sizeof formula / sizeof formula[0]));
    }
    filled = true;
    return true;
}

void RecalculateColumnOfVariableMeans(benchmark::State& state)
{
    FillSheet();
    int64_t cells = 0;
    double sum = 0;
    for (auto _ : state) {
        // A data change drops what the cache holds.
        BumpChangeCounter();
        for (int32_t r = 1; r <= kRows; ++r) {
            double value = 0;
            if (!RecalculateFormulaCell(true, kFormulaColumn, r, value)) {
                state.SkipWithError("a cell has no number");
                return;
            }
            sum += value;
        }
        cells += kRows;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(cells);
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
}
BENCHMARK(RecalculateColumnOfVariableMeans)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
