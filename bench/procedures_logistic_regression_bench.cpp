// Logistic regression run headless as the script line "LOGISTICREGRESSION"
// on 10^6 cases x 10 covariates, every column entered and stepwise
// (p-to-enter 0.05, p-to-remove 0.1), the report included: the reading,
// the fits, the per-case values, the ROC area, the Hosmer-Lemeshow test
// and the page. bench/regression_logistic_timing.R times glm(),
// pROC::auc() and a base-R stepwise loop of glm() fits on data of the same
// kind. Run by hand: build/bench/procedures_logistic_regression_bench, then
// Rscript bench/regression_logistic_timing.R.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;
constexpr int32_t kColumns = 10;

// Ten standard-normal covariates to 4 decimals, y from a logit of the
// first five.
std::vector<Column> Sheet()
{
    std::mt19937_64 random(143);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<std::vector<double>> x(kColumns, std::vector<double>(kCases));
    std::vector<double> y(kCases);
    for (int32_t i = 0; i < kCases; ++i) {
        double eta = -0.5;
        for (int32_t c = 0; c < kColumns; ++c) {
            x[c][i] = std::round(normal(random) * 1e4) / 1e4;
            if (c < 5) eta += 0.2 * (c + 1) * x[c][i];
        }
        y[i] = uniform(random) < 1.0 / (1.0 + std::exp(-eta)) ? 1.0 : 0.0;
    }
    std::vector<Column> columns = {NumberColumn(u"y", y)};
    for (int32_t c = 0; c < kColumns; ++c)
        columns.push_back(NumberColumn(u"x" + procedure_harness::FromUtf8(std::to_string(c + 1)), x[c]));
    return columns;
}

std::vector<Parameter> LineOf(const char16_t* method)
{
    std::vector<Parameter> line = {{u"VARIABLEY", u"y"}, {u"SELECTMETHOD", method}};
    for (int32_t c = 1; c <= kColumns; ++c) {
        const std::u16string n = procedure_harness::FromUtf8(std::to_string(c));
        line.push_back({u"COVARIATE" + n, u"x" + n});
    }
    return line;
}

void BM_LogisticRegressionEnter(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_logistic_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"LOGISTICREGRESSION", LineOf(u"ENTER"));
}
BENCHMARK(BM_LogisticRegressionEnter)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LogisticRegressionStepwise(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_logistic_regression_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"LOGISTICREGRESSION", LineOf(u"STEPWISE"));
}
BENCHMARK(BM_LogisticRegressionStepwise)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
