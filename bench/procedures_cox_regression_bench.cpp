// Cox regression run headless as a script line on 10^6 cases x 10
// covariates with many tied times, stepwise, report included (entering
// all covariates too). procedures_cox_regression_timing.R times coxph and
// basehaz on the same data (the stepwise selection a base-R loop over
// coxph fits with Wald P). Run by hand: build/bench/procedures_cox_regression_bench,
// then Rscript bench/procedures_cox_regression_timing.R.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;
constexpr int32_t kCovariates = 10;

// x_j = ((i (7919 + 104 j)) mod 1000003) / 1000003 - 0.5 for j = 1..10;
// time = 1 + floor(u 400 exp(-(2 x_1 - x_2 + x_3))), u = ((i 7919) mod
// 10007) / 10007, at most 1000; status 1 unless (i 31) mod 10 >= 7.
double X(int64_t i, int32_t j) { return static_cast<double>((i * (7919 + 104 * j)) % 1000003) / 1000003.0 - 0.5; }
double Time(int64_t i)
{
    const double u = static_cast<double>((i * 7919) % 10007) / 10007.0;
    const double t = 1.0 + std::floor(u * 400.0 * std::exp(-(2.0 * X(i, 1) - X(i, 2) + X(i, 3))));
    return std::min(1000.0, t);
}
double Status(int64_t i) { return (i * 31) % 10 >= 7 ? 0.0 : 1.0; }

std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    std::vector<double> t(kCases), s(kCases);
    for (int32_t i = 1; i <= kCases; ++i) {
        t[i - 1] = Time(i);
        s[i - 1] = Status(i);
    }
    columns.push_back(NumberColumn(u"Time", t));
    columns.push_back(NumberColumn(u"Status", s));
    for (int32_t j = 1; j <= kCovariates; ++j) {
        std::vector<double> x(kCases);
        for (int32_t i = 1; i <= kCases; ++i) x[i - 1] = X(i, j);
        columns.push_back(NumberColumn(u"X" + procedure_harness::FromUtf8(std::to_string(j)), x));
    }
    return columns;
}

std::vector<Parameter> LineOf(const char16_t* method)
{
    std::vector<Parameter> line = {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"SELECTMETHOD", method}};
    for (int32_t j = 1; j <= kCovariates; ++j) {
        const std::u16string n = procedure_harness::FromUtf8(std::to_string(j));
        line.push_back({u"COVARIATE" + n, u"X" + n});
    }
    return line;
}

void BM_CoxRegressionStepwise(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_cox_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"COXREGRESSION", LineOf(u"STEPWISE"));
}
BENCHMARK(BM_CoxRegressionStepwise)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CoxRegressionEnter(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_cox_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"COXREGRESSION", LineOf(u"ENTER"));
}
BENCHMARK(BM_CoxRegressionEnter)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
