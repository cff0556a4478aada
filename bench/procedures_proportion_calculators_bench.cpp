// The calculators on 2 x 2 tables: Fisher's exact test of a typed table
// with N = 2 * 10^6 and the McNemar test whose exact P sums b + c = 10^7
// discordant pairs. The peer is procedures_proportion_calculators_timing.R,
// which times fisher.test and binom.test on the same tables.
// Run by hand: build/bench/procedures_proportion_calculators_bench, then
// the R script.
#include <benchmark/benchmark.h>

#include "app/probability/fisher_exact.h"
#include "app/procedures/calculators/mcnemar_test.h"

namespace {

void BM_FisherExactOfTwoMillion(benchmark::State& state)
{
    for (auto _ : state) {
        // 510000, 490000 / 495000, 505000, its margins in row 0 and column 0.
        int32_t table[9] = {0, 0, 0, 0, 510000, 490000, 0, 495000, 505000};
        int32_t total = 0;
        double p = 0.0;
        benchmark::DoNotOptimize(ComputeFisherExactTest(table, 2, total, p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FisherExactOfTwoMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_McNemarOfTenMillionDiscordantPairs(benchmark::State& state)
{
    for (auto _ : state) {
        const McNemarResult r = ComputeMcNemarTest(1000, 4998000, 5002000, 1000);
        benchmark::DoNotOptimize(r.p);
    }
}
BENCHMARK(BM_McNemarOfTenMillionDiscordantPairs)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace
