// The filter editor's values list: the distinct values of a variable over
// the worksheet, against a bare pass that only evaluates the same compiled
// variable for every row. The sheet holds 1,048,575 rows of 254 values in
// turn and a 255th value in its last row, so the list fills up only at the
// end and every row is read. Goal: within 1.5 times the bare pass.
#include "app/base/long_operation.h"
#include "app/document/variable_editor.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "bench/bench_sheet.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kRows = 1048575;

void StartValueSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    WCHAR heading[8] = u"AGE";
    SetCellText(0, 0, WideSpan(heading));
    for (int32_t row = 1; row < kRows; ++row) SetCellNumber(0, row, (row % 254) * 0.25, -1);
    SetCellNumber(0, kRows, 1000.5, -1);
    UpdateUsedExtent();
    filled = true;
}

void FillFromData(benchmark::State& state)
{
    StartValueSheet();
    std::vector<std::u16string> values;
    for (auto _ : state) {
        CollectDistinctValues(WideView(u"AGE"), kValueListLimit, values);
        benchmark::DoNotOptimize(values.data());
    }
    if (values.size() != kValueListLimit || values.back() != u"1000.5")
        state.SkipWithError("the list did not fill from every row");
    state.counters["ns_per_row"] = NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * kRows);
}

void BareEvaluation(benchmark::State& state)
{
    StartValueSheet();
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(0, -1, -1, WideView(u"AGE"), code, kFormulaCodeCapacity, length);
    WCHAR text[kNameCapacity] = {};
    double sum = 0.0;
    for (auto _ : state) {
        for (int32_t row = 1; row <= LastUsedRow; ++row) {
            double number = 0.0;
            if (EvaluateNumber(row, length, code, kFormulaCodeCapacity, number, WideSpan(text))) sum += number;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_row"] = NanosecondsPerItem(static_cast<int64_t>(state.iterations()) * kRows);
}

BENCHMARK(FillFromData)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEvaluation)->Unit(benchmark::kMillisecond);

} // namespace

