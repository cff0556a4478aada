// The general linear model on a million cases: two factors of 10 levels
// with their interaction and 2 covariates (101 design columns);
// BuildGeneralLinearModelDesign reads the sheet into the column store and
// EstimateGeneralLinearModel makes its T + 2 passes (the type III fits,
// the full model) and the marginal means, with the store in memory and in
// files. bench/regression_glm_timing.R times R's lm() and
// car::Anova(type = 3) on data of the same kind. Run by hand:
// build/bench/regression_glm_bench, then Rscript bench/regression_glm_timing.R.
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/long_operation.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_estimation.h"
#include "app/procedures/regression/glm_marginal_means.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kRows = 1000000;

void FillSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    const char16_t* names[] = {u"y", u"f", u"g", u"x1", u"x2"};
    for (int32_t c = 0; c < 5; ++c) {
        WCHAR text[kNameCapacity] = {};
        CopyString(WideSpan(text), WideView(names[c]));
        SetCellText(c, 0, WideSpan(text));
    }
    std::mt19937_64 random(147);
    std::uniform_int_distribution<int32_t> pick(1, 10);
    std::normal_distribution<double> normal(0, 1);
    for (int32_t r = 1; r <= kRows; ++r) {
        const int32_t f = pick(random);
        const int32_t g = pick(random);
        const double x1 = 50 + 10 * normal(random);
        const double x2 = 5 * normal(random);
        SetCellNumber(1, r, f, -1);
        SetCellNumber(2, r, g, -1);
        SetCellNumber(3, r, x1, -1);
        SetCellNumber(4, r, x2, -1);
        SetCellNumber(0, r, 0.3 * f - 0.2 * g + 0.05 * f * g + 0.1 * x1 - 0.4 * x2 + normal(random), -1);
    }
    filled = true;
}

void GeneralLinearModel(benchmark::State& state, bool inFiles)
{
    if (!WorkVectorsAllocated() && !AllocateWorkVectors()) {
        state.SkipWithError("no work vectors");
        return;
    }
    FillSheet();
    for (auto _ : state) {
        GeneralLinearModelParameters* p = NewGeneralLinearModelParameters();
        CopyString(WideSpan(p->dependentName, kNameCapacity), WideView(u"y"));
        CopyString(WideSpan(p->factorNames[0], kNameCapacity), WideView(u"f"));
        CopyString(WideSpan(p->factorNames[1], kNameCapacity), WideView(u"g"));
        CopyString(WideSpan(p->covariateNames[1], kNameCapacity), WideView(u"x1"));
        CopyString(WideSpan(p->covariateNames[2], kNameCapacity), WideView(u"x2"));
        p->hasInteraction = 1;
        p->factorCount = 2;
        p->titleStringId = 20221;
        if (inFiles) FailColumnStoreAllocation(1);
        BeginLongOperation(-1, true);
        bool ok = BuildGeneralLinearModelDesign(*p) && p->caseCount == kRows && p->columnCount == 101;
        FailColumnStoreAllocation(0);
        if (ok) {
            TakeCovariateMeans(*p);
            ok = AllocateGeneralLinearModelArrays(*p) && EstimateGeneralLinearModel(*p) && p->totalSS > 0.0;
        }
        EndLongOperation();
        if (!ok) state.SkipWithError("the computation failed");
        state.counters["in files"] = ColumnStoreInFiles() ? 1 : 0;
        state.counters["R2"] = p->rSquared;
        FreeGeneralLinearModelRecords(p);
    }
}
BENCHMARK_CAPTURE(GeneralLinearModel, in_memory, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(GeneralLinearModel, in_files, true)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
