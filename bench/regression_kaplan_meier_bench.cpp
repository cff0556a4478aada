// The Kaplan-Meier computation on a million cases: survival times drawn
// from exponentials of six rates (mostly distinct times), about 70% events,
// a factor of six groups; ComputeKaplanMeierSurvival reads the sheet,
// sorts, builds the product-limit tables of the six groups and all cases,
// the medians, means and the logrank test with the test for trend.
// bench/regression_kaplan_meier_timing.R times R's survfit() and survdiff()
// on data of the same kind. Run by hand: build/bench/regression_kaplan_meier_bench,
// then Rscript bench/regression_kaplan_meier_timing.R.
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/procedures/regression/kaplan_meier_tables.h"
#include "app/statsupport/work_vectors.h"

namespace {

constexpr int32_t kRows = 1000000;

void FillSurvivalSheet()
{
    static bool filled = false;
    if (filled) return;
    StartEmptySheet();
    ConnectFormulaMachine();
    const char16_t* names[] = {u"time", u"status", u"group"};
    for (int32_t c = 0; c < 3; ++c) {
        WCHAR text[kNameCapacity] = {};
        CopyString(WideSpan(text), WideView(names[c]));
        SetCellText(c, 0, WideSpan(text));
    }
    std::mt19937_64 random(145);
    std::uniform_int_distribution<int32_t> pick(1, 6);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int32_t r = 1; r <= kRows; ++r) {
        const int32_t g = pick(random);
        std::exponential_distribution<double> time(0.1 * (1.0 + 0.1 * g));
        // Times to 10^-6: mostly distinct, with some ties.
        SetCellNumber(0, r, std::round(time(random) * 1e6) / 1e6, -1);
        SetCellNumber(1, r, uniform(random) < 0.7 ? 1.0 : 0.0, -1);
        SetCellNumber(2, r, g, -1);
    }
    filled = true;
}

void KaplanMeierOfAMillionCases(benchmark::State& state)
{
    if (!WorkVectorsAllocated() && !AllocateWorkVectors()) {
        state.SkipWithError("no work vectors");
        return;
    }
    FillSurvivalSheet();
    for (auto _ : state) {
        KaplanMeierParameters* p = NewKaplanMeierParameters();
        CopyString(WideSpan(p->timeName, kNameCapacity), WideView(u"time"));
        CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(u"status"));
        CopyString(WideSpan(p->factorName, kNameCapacity), WideView(u"group"));
        p->trendTest = 1;
        if (!ComputeKaplanMeierSurvival(*p) || p->groupCount != 6 || p->caseCount[0] != kRows)
            state.SkipWithError("the computation failed");
        state.counters["distinct times"] = p->timeRowCount;
        FreeKaplanMeierSurvivalRecords(p);
    }
}
BENCHMARK(KaplanMeierOfAMillionCases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
