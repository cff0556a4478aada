// Two-way analysis of variance and analysis of covariance run headless as
// script lines on 10^6 cases: "ANCOVA" with one factor of 10 levels and 3
// covariates (the slopes test included), "2WAYANOVA" with 10 x 10 levels
// and their interaction. procedures_general_linear_model_timing.R times
// lm, car::Anova(type = 3), leveneTest, the marginal means and the slopes
// test on the same data. Run by hand: build/bench/procedures_general_linear_model_bench,
// then Rscript bench/procedures_general_linear_model_timing.R.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

constexpr int32_t kCases = 1000000;

// f = i %% 10, g = (i %/% 10) %% 10, x_j = ((i * (7919 + 104 j)) %% 10007) / 100,
// y = f / 2 + g / 3 + x_1 / 5 - x_2 / 7 + x_3 / 9 + ((i * 7919) %% 1009) / 100.
double F(int64_t i) { return static_cast<double>(i % 10); }
double G(int64_t i) { return static_cast<double>((i / 10) % 10); }
double X(int64_t i, int32_t j) { return static_cast<double>((i * (7919 + 104 * j)) % 10007) / 100.0; }
double Y(int64_t i)
{
    return F(i) / 2 + G(i) / 3 + X(i, 1) / 5 - X(i, 2) / 7 + X(i, 3) / 9 +
           static_cast<double>((i * 7919) % 1009) / 100.0;
}

std::vector<Column> Sheet()
{
    std::vector<double> y(kCases), f(kCases), g(kCases), x[3];
    for (auto& v : x) v.resize(kCases);
    for (int32_t i = 1; i <= kCases; ++i) {
        y[i - 1] = Y(i);
        f[i - 1] = F(i);
        g[i - 1] = G(i);
        for (int32_t j = 0; j < 3; ++j) x[j][i - 1] = X(i, j + 1);
    }
    return {NumberColumn(u"Y", y), NumberColumn(u"F", f), NumberColumn(u"G", g),
            NumberColumn(u"X1", x[0]), NumberColumn(u"X2", x[1]), NumberColumn(u"X3", x[2])};
}

void BM_AncovaTenLevelsThreeCovariates(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_general_linear_model_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"ANCOVA",
             {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"F"}, {u"COVARIATE1", u"X1"}, {u"COVARIATE2", u"X2"},
              {u"COVARIATE3", u"X3"}});
}
BENCHMARK(BM_AncovaTenLevelsThreeCovariates)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TwoWayTenByTen(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_general_linear_model_bench", Sheet());
    if (!harness) return;
    TimeLine(state, *harness, u"2WAYANOVA", {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"F"}, {u"FACTOR2", u"G"}});
}
BENCHMARK(BM_TwoWayTenByTen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
