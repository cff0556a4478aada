// The calculators on summary data: the two kinds' computations over 10^6
// input sets, and the Calculate cycle of the two-means dialog headless
// (six fields read, the t-test computed, the page written and loaded into
// the view). The peer is procedures_summary_data_calculators_timing.R,
// which computes the same formulas vectorised over the same 10^6 sets.
// Run by hand: build/bench/procedures_summary_data_calculators_bench, then
// the R script.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/probability/two_sample_summary_tests.h"
#include "app/procedures/calculators/one_mean_test.h"
#include "bench_procedure_line.h"
#include "lang/resource_ids.h"
#include "platform/user.h"

namespace {

using namespace bench_line;

constexpr int32_t kSets = 1000000;

// Set i: mean 10 + (i % 97) / 10, SD 1 + (i % 13) / 4, n 5 + i % 200; the
// second sample's mean 0.5 higher, its SD 1.1 times, its size 3 more.
struct Sets {
    std::vector<double> mean, sd, n;
    Sets() : mean(kSets), sd(kSets), n(kSets)
    {
        for (int32_t i = 0; i < kSets; ++i) {
            mean[i] = 10 + (i % 97) / 10.0;
            sd[i] = 1 + (i % 13) / 4.0;
            n[i] = 5 + i % 200;
        }
    }
};
const Sets& TheSets()
{
    static const Sets sets;
    return sets;
}

void BM_OneMeanTests(benchmark::State& state)
{
    const Sets& s = TheSets();
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i < kSets; ++i) sum += ComputeOneMeanTest(s.mean[i], s.sd[i], s.n[i], 10.0).p;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OneMeanTests)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TwoMeansComparisons(benchmark::State& state)
{
    const Sets& s = TheSets();
    WCHAR pText[264] = {};
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i < kSets; ++i) {
            TwoSampleTTestResult r{};
            const double sd2 = 1.1 * s.sd[i];
            ComputeTTestEqualVariances(s.mean[i], s.mean[i] + 0.5, s.sd[i] * s.sd[i], sd2 * sd2,
                                       static_cast<int32_t>(s.n[i]), static_cast<int32_t>(s.n[i]) + 3, r,
                                       WideSpan(pText));
            sum += r.p;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TwoMeansComparisons)->Unit(benchmark::kMillisecond)->Iterations(3);

benchmark::State* g_state = nullptr;

void BM_TwoMeansCalculateCycle(benchmark::State& state)
{
    Harness* harness = StartedHarness("procedures_summary_data_calculators_bench");
    if (!harness) {
        state.SkipWithError("no program");
        return;
    }
    g_state = &state;
    RunCapture capture;
    harness->RunMenuCommand(
        ID_TESTS_COMPARISON_OF_MEANS, IDD_CALC_MEAN_COMPARISON, capture,
        [](HWND dialog) {
            const int32_t items[] = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_2, IDC_CALC_FIELD_3,
                                     IDC_CALC_FIELD_4, IDC_CALC_FIELD_5, IDC_CALC_FIELD_6};
            const char16_t* texts[] = {u"10", u"2", u"20", u"12", u"3", u"25"};
            for (size_t i = 0; i < 6; ++i) SetDlgItemTextW(dialog, items[i], texts[i]);
            for (auto _ : *g_state) SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        },
        true);
}
BENCHMARK(BM_TwoMeansCalculateCycle)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
