// Gathering the distinct values of a variable, as the properties and the
// define-status dialogs fill their lists, over 1,000,000 rows holding 255
// distinct values (the 255th in the last row, so that the whole column is
// read), against a bare pass of EvaluateNumber over the same rows: the
// goal is at most 1.5 times the bare pass. Per row.
#include "app/document/data_values.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "bench/bench_sheet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kRows = 1000000;
constexpr size_t kDistinct = 255;

void StartValuesSheet()
{
    static bool started = false;
    if (started) return;
    started = true;
    StartEmptySheet();
    ConnectFormulaMachine();
    WCHAR header[] = u"V";
    SetCellText(0, 0, WideSpan(header));
    for (int32_t r = 1; r < kRows; ++r) SetCellNumber(0, r, (r % (kDistinct - 1)) * 0.5, -1);
    SetCellNumber(0, kRows, 1e6, -1);
}

void BareEvaluation(benchmark::State& state)
{
    StartValuesSheet();
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(0, -1, -1, WideView(u"V"), code, kFormulaCodeCapacity, length);
    double sum = 0;
    for (auto _ : state) {
        for (int32_t row = 1; row <= LastUsedRow; ++row) {
            double number = 0;
            WCHAR text[kNameCapacity] = {};
            if (EvaluateNumber(row, length, code, kFormulaCodeCapacity, number, WideSpan(text))) sum += number;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_row"] = NanosecondsPerItem(kRows);
}
BENCHMARK(BareEvaluation)->Unit(benchmark::kMillisecond);

void GatherValues(benchmark::State& state)
{
    StartValuesSheet();
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::u16string> values;
        GatherDistinctValues(WideView(u"V"), kDistinct, true, values);
        found = values.size();
    }
    if (found != kDistinct) state.SkipWithError("not every value was found");
    state.counters["ns_per_row"] = NanosecondsPerItem(kRows);
}
BENCHMARK(GatherValues)->Unit(benchmark::kMillisecond);

} // namespace
