// The summary of one column: VAVG, VSTD, VMEDIAN and the quartiles by
// VPERCENTILE of 1,048,575 normal numbers in the worksheet store, after a
// data change, each formula evaluated once. The statistics pass with its
// sort runs once; the other figures come from the column statistics cache.
// bench/worksheet_summary_timing.R times R's summary() and sd() of the same
// kind of column.
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kRows = 1048575;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    WCHAR name[] = u"Weight";
    SetCellText(0, 0, WideSpan(name, 7));
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal(70, 12);
    for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(0, r, normal(random), -1);
    filled = true;
}

void SummaryOfAMillionRowColumn(benchmark::State& state)
{
    FillSheet();
    const char16_t* texts[] = {u"=VAVG(Weight)", u"=VSTD(Weight)", u"=VMEDIAN(Weight)",
                               u"=VPERCENTILE(25, Weight)", u"=VPERCENTILE(75, Weight)"};
    uint8_t codes[5][kFormulaCodeCapacity];
    uint16_t lengths[5] = {};
    for (int i = 0; i < 5; ++i)
        if (!CompileFormula(0, -1, -1, WideView(texts[i]), codes[i], kFormulaCodeCapacity, lengths[i])) {
            state.SkipWithError("a formula does not compile");
            return;
        }
    WCHAR text[264];
    double sum = 0;
    for (auto _ : state) {
        BumpChangeCounter(); // a data change drops what the cache holds
        for (int i = 0; i < 5; ++i) {
            double value = 0;
            EvaluateNumber(1, lengths[i], codes[i], kFormulaCodeCapacity, value, WideSpan(text, 264));
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(SummaryOfAMillionRowColumn)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
