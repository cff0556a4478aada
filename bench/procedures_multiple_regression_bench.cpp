// Multiple regression run headless as a script line on 10^6 cases x 24
// variables, entering all variables and stepwise, and the fit alone (the
// moments, the fit, the collinearity check and the predicted values, over
// cases already in the work vectors). procedures_multiple_regression_timing.R
// times lm and a base-R stepwise loop on the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/regression/multiple_regression_fit.h"
#include "app/statsupport/work_vectors.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;
constexpr int32_t kVariables = 24;

// x_j = ((i * (7919 + 104 j)) %% 1000003) / 1000 for j = 1..24;
// y = sum over j = 1..8 of j x_j / 4 + ((i * 7919) %% 10007) / 10.
double X(int64_t i, int32_t j) { return static_cast<double>((i * (7919 + 104 * j)) % 1000003) / 1000.0; }
double Y(int64_t i)
{
    double y = static_cast<double>((i * 7919) % 10007) / 10.0;
    for (int32_t j = 1; j <= 8; ++j) y += j * X(i, j) / 4.0;
    return y;
}

std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    std::vector<double> y(kCases);
    for (int32_t i = 1; i <= kCases; ++i) y[i - 1] = Y(i);
    columns.push_back(NumberColumn(u"Y", y));
    for (int32_t j = 1; j <= kVariables; ++j) {
        std::vector<double> x(kCases);
        for (int32_t i = 1; i <= kCases; ++i) x[i - 1] = X(i, j);
        columns.push_back(NumberColumn(u"X" + procedure_harness::FromUtf8(std::to_string(j)), x));
    }
    return columns;
}

std::vector<Parameter> LineOf(const char16_t* method)
{
    std::vector<Parameter> line = {{u"VARIABLEY", u"Y"}, {u"SELECTMETHOD", method}};
    for (int32_t j = 1; j <= kVariables; ++j) {
        const std::u16string n = procedure_harness::FromUtf8(std::to_string(j));
        line.push_back({u"COVARIATE" + n, u"X" + n});
    }
    return line;
}

void BM_MultipleRegressionEnter(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"MULTIREGRESSION", LineOf(u"ENTER"));
}
BENCHMARK(BM_MultipleRegressionEnter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MultipleRegressionStepwise(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"MULTIREGRESSION", LineOf(u"STEPWISE"));
}
BENCHMARK(BM_MultipleRegressionStepwise)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MultipleRegressionFitAlone(benchmark::State& state)
{
    if (!StartedHarness("procedures_multiple_regression_bench")) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (int32_t i = 1; i <= kCases; ++i) {
        GetWorkVector(kMultipleRegressionDependentVector)[i] = Y(i);
        for (int32_t j = 1; j <= kVariables; ++j) GetWorkVector(j)[i] = X(i, j);
    }
    auto p = std::make_unique<MultipleRegressionParameters>();
    for (auto _ : state) {
        std::memset(p.get(), 0, sizeof *p);
        p->caseCount = kCases;
        p->variableCount = kVariables;
        BeginLongOperation(-1, true);
        benchmark::DoNotOptimize(FitMultipleRegressionCases(*p));
        EndLongOperation();
    }
}
BENCHMARK(BM_MultipleRegressionFitAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
