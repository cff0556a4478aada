// The computation of the reference interval depending on a covariate run
// headless on a worksheet: 10^6 cases without the bootstrap (reading,
// sorting, the two two-stage fits with the collinearity checks, z-scores,
// the summary and the tabulation values), and with the bootstrap at 95%
// (1 + B + n refits of both models; B = 5000 and n = 10^5 by default, or
// QV_BENCH_COVARIATE_CASES and QV_BENCH_COVARIATE_REPLICATIONS for a run
// of a size that finishes in minutes). procedures_covariate_reference_
// timing.R times the same fits in R (lm, car::vif, boot and boot.ci).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_interval.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

int32_t FromEnvironment(const char* name, int32_t fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

// The values of the R script: x = 20 + 60 ((i * 7919) mod 1000003) /
// 1000003, y = 3 + 0.05 x + (0.2 + 0.01 x) sin(1.3 i), i = 1..n.
std::vector<Column> Sheet(int32_t n)
{
    std::vector<double> x(n), y(n);
    for (int32_t i = 0; i < n; ++i) {
        const double k = static_cast<double>((static_cast<int64_t>(i + 1) * 7919) % 1000003);
        x[i] = 20.0 + 60.0 * k / 1000003.0;
        y[i] = 3.0 + 0.05 * x[i] + (0.2 + 0.01 * x[i]) * std::sin(1.3 * (i + 1));
    }
    return {NumberColumn(u"X", x), NumberColumn(u"Y", y)};
}

void TimeComputation(benchmark::State& state, int32_t n, int32_t level, int32_t replications)
{
    Harness* harness = StartedWithSheet(state, "procedures_covariate_reference_bench", Sheet(n));
    if (!harness) return;
    for (auto _ : state) {
        auto* p = NewProcedureParams<CovariateReferenceIntervalParams>();
        StartCovariateReferenceIntervalParams(*p);
        CopyString(WideSpan(p->covariate), WideView(u"X"));
        CopyString(WideSpan(p->measurement), WideView(u"Y"));
        p->bootstrapLevel = level;
        p->bootstrapReplications = replications;
        const bool done = ComputeCovariateReferenceInterval(*p, nullptr, false, false);
        EndLongOperation();
        if (!done || p->computed != 1) state.SkipWithError("not computed");
        benchmark::DoNotOptimize(p->sdModel.coefficients[0]);
        FreeCovariateReferenceIntervalRecords(p);
    }
}

void BM_CovariateReferenceMillionCases(benchmark::State& state) { TimeComputation(state, 1000000, 0, 0); }
BENCHMARK(BM_CovariateReferenceMillionCases)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CovariateReferenceBootstrap(benchmark::State& state)
{
    TimeComputation(state, FromEnvironment("QV_BENCH_COVARIATE_CASES", 100000), 2,
                    FromEnvironment("QV_BENCH_COVARIATE_REPLICATIONS", 5000));
}
BENCHMARK(BM_CovariateReferenceBootstrap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
