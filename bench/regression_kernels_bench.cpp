// The kernels of the model procedures on a million cases: ReadFactorLevels
// over 10^6 worksheet rows with 10 and with 10^5 distinct levels, and
// FitBinaryResponseModel (logit and probit) on 10^6 cases x 10 columns with
// the column store in memory and in files. bench/regression_kernels_timing.R
// times R's factor() and table() and glm() on the same kind of data. Run by
// hand: build/bench/regression_kernels_bench, then Rscript
// bench/regression_kernels_timing.R.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/factor_list.h"
#include "app/statsupport/column_store.h"

namespace {

constexpr int32_t kRows = 1000000;
constexpr int32_t kColumns = 10;

void FillFactorSheet(int32_t levels)
{
    static int32_t filled = 0;
    if (filled == levels) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    WCHAR name[] = u"g";
    SetCellText(0, 0, WideSpan(name, 2));
    std::mt19937_64 random(levels);
    std::uniform_int_distribution<int32_t> pick(1, levels);
    for (int32_t r = 1; r <= kRows; ++r) SetCellNumber(0, r, pick(random), -1);
    filled = levels;
}

void ReadFactorLevelsOfAMillionRows(benchmark::State& state)
{
    const int32_t levels = static_cast<int32_t>(state.range(0));
    FillFactorSheet(levels);
    for (auto _ : state) {
        CategoricalFactorList list = nullptr;
        AddFactor(list, WideView(u"g"), FactorKind::kCategorical);
        if (!ReadFactorLevels(nullptr, false, list, WideView(u""))) state.SkipWithError("the read failed");
        FactorLevel* found = nullptr;
        int32_t count = 0;
        GetFactorLevels(list, WideView(u"g"), found, count);
        // A million draws from 10^5 values miss a few of them.
        if (count < levels * 99 / 100 || count > levels) state.SkipWithError("not the levels drawn");
        FreeFactorList(list);
    }
}
BENCHMARK(ReadFactorLevelsOfAMillionRows)->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// y from a logit model on 10 normal columns, as the R script makes it.
struct Cases {
    std::vector<uint8_t> outcome0, outcome1;
    std::vector<double> caseMatrix;
    int32_t n0 = 0, n1 = 0;
};

Cases& FillStore(bool inFiles)
{
    static Cases cases;
    if (inFiles) FailColumnStoreAllocation(1);
    OpenColumnStore(kColumns, kRows);
    FailColumnStoreAllocation(0);
    cases.outcome0.assign(kRows + 1, 0);
    cases.outcome1.assign(kRows + 1, 0);
    cases.caseMatrix.assign(static_cast<size_t>(kRows + 1) * (kColumns + 1), 0.0);
    cases.n0 = cases.n1 = 0;
    std::mt19937_64 random(141);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int32_t i = 1; i <= kRows; ++i) {
        double eta = -0.5;
        for (int32_t j = 1; j <= kColumns; ++j) {
            const double x = normal(random);
            eta += 0.1 * j * (j % 2 == 0 ? 1 : -1) * x;
            ColumnStoreWriteNext(j, x);
        }
        const bool one = uniform(random) < 1 / (1 + std::exp(-eta));
        (one ? cases.outcome1 : cases.outcome0)[static_cast<size_t>(i)] = 1;
        (one ? cases.n1 : cases.n0) += 1;
    }
    return cases;
}

void FitAMillionCases(benchmark::State& state)
{
    const bool probit = state.range(0) != 0;
    const bool inFiles = state.range(1) != 0;
    Cases& cases = FillStore(inFiles);
    if (ColumnStoreInFiles() != inFiles) state.SkipWithError("the store is not where it was asked");
    LogisticFit fit{};
    AllocateLogisticFit(fit, kColumns);
    for (int32_t j = 1; j <= kColumns; ++j) {
        fit.included[j] = 1;
        fit.modelColumns[j] = j;
    }
    for (auto _ : state) {
        if (!FitBinaryResponseModel(probit, kRows, kColumns, cases.n0, cases.n1, cases.caseMatrix.data(),
                                    cases.outcome0.data(), cases.outcome1.data(), fit))
            state.SkipWithError("the fit failed");
    }
    state.counters["iterations"] = fit.iterations;
    FreeLogisticFit(fit);
    CloseColumnStore();
}
BENCHMARK(FitAMillionCases)
    ->ArgNames({"probit", "files"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
