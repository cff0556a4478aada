// A formula filled down a column: (A-B*2)/3+C^2>100 typed into 1,048,575
// cells of column D beside three columns of numbers, each text compiled and
// stored, then every cell recalculated; ns_per_cell is the figure for the
// whole fill, ns_per_store and ns_per_recalc its two halves.
// FillColumnAsValues runs the Fill column command on the same formula over
// rows 1 to 1,048,575 with the values-only setting: each row evaluated and
// its result stored as a number.
// bench/worksheet_formula_timing.py fills the same formula in LibreOffice
// Calc; bench/machine_compile_timing.R evaluates it in R.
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

void FillNumbers()
{
    FillUniformColumns({u"A", u"B", u"C"}, 3, kRows, 7);
}

void FillFormulaDownAColumn(benchmark::State& state)
{
    int64_t cells = 0;
    double sum = 0;
    double storeSeconds = 0;
    double recalcSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillNumbers();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t r = 1; r <= kRows; ++r) {
            WCHAR formula[] = u"=(A-B*2)/3+C^2>100";
            SetCellText(3, r, WideSpan(formula, sizeof formula / sizeof formula[0]));
        }
        const auto stored = std::chrono::steady_clock::now();
        for (int32_t r = 1; r <= kRows; ++r) {
            double value = 0;
            RecalculateFormulaCell(true, 3, r, value);
            sum += value;
        }
        const auto end = std::chrono::steady_clock::now();
        storeSeconds += std::chrono::duration<double>(stored - start).count();
        recalcSeconds += std::chrono::duration<double>(end - stored).count();
        cells += kRows;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(cells);
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
    if (cells > 0) {
        state.counters["ns_per_store"] = 1e9 * storeSeconds / static_cast<double>(cells);
        state.counters["ns_per_recalc"] = 1e9 * recalcSeconds / static_cast<double>(cells);
    }
}
BENCHMARK(FillFormulaDownAColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

void FillColumnAsValues(benchmark::State& state)
{
    DataWindowServices services{};
    services.RunFillColumnDialog = [](int32_t& column, int32_t& first, int32_t& last, WideSpan formula,
                                      bool& valuesOnly, bool& emptyOnly) {
        column = 3;
        first = 1;
        last = kRows;
        CopyString(formula, WideView(u"(A-B*2)/3+C^2>100"));
        valuesOnly = true;
        emptyOnly = false;
        return true;
    };
    SetDataWindowServices(services);
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FillNumbers();
        state.ResumeTiming();
        FillColumnCommand(nullptr);
        cells += kRows;
    }
    double value = 0;
    RecalculateFormulaCell(true, 3, kRows, value);
    benchmark::DoNotOptimize(value);
    SetDataWindowServices(DataWindowServices{});
    state.SetItemsProcessed(cells);
    state.counters["ns_per_cell"] = NanosecondsPerItem(cells);
}
BENCHMARK(FillColumnAsValues)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
