// The formula machine per row, as procedures use it: EvaluateNumber of
// (A-B*2)/3+C^2>100 over three column variables of 1,048,576 rows of the
// worksheet store; the counter ns_per_row is the figure.
// bench/worksheet_formula_timing.sh times the same formula filled down a
// column of LibreOffice Calc headless.
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kRows = 1048576;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    FillUniformColumns({u"A", u"B", u"C"}, 3, kRows, 7);
    filled = true;
}

void EvaluateNumberPerRow(benchmark::State& state)
{
    FillSheet();
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    if (!CompileFormula(0, -1, -1, WideView(u"=(A-B*2)/3+C^2>100"), code, kFormulaCodeCapacity, length)) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    WCHAR text[264];
    int64_t rows = 0;
    double sum = 0;
    for (auto _ : state) {
        for (int32_t r = 1; r <= kRows; ++r) {
            double value = 0;
            EvaluateNumber(r, length, code, kFormulaCodeCapacity, value, WideSpan(text, 264));
            sum += value;
        }
        rows += kRows;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(rows);
    state.counters["ns_per_row"] = NanosecondsPerItem(rows);
}
BENCHMARK(EvaluateNumberPerRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
