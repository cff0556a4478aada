// The comparison of ROC curves as a script line "COMPAREROCC", headless:
// six variables on 10^6 cases (5 x 10^5 positives, 5 x 10^5 negatives,
// interleaved), the reading, the sort by group, the six areas with
// DeLong's error and the 15 pairs (no graph); and the same line under
// Hanley and McNeil, whose pairs take the rank correlations within both
// groups. The peer is procedures_roc_curve_comparison_timing.R, which
// times pROC::roc for each variable, roc.test for the 15 pairs and
// cor(method = "spearman") within the groups on the same values.
// Run by hand: build/bench/procedures_roc_curve_comparison_bench, then
// Rscript bench/procedures_roc_curve_comparison_timing.R, one after the
// other.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "app/framework/script_settings.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;
using S = ScriptSetting;

constexpr int32_t kCases = 1000000;
constexpr int64_t kSteps[6] = {7919, 104729, 15485863, 32452843, 49979687, 67867967};

// As the R script: floor(((i * k) mod 1000003) / 1000003 * 1e4) / 1e4 +
// 0.1 v C, C = i mod 2.
std::vector<Column> Sheet()
{
    std::vector<Column> columns;
    std::vector<double> c(kCases);
    for (int32_t i = 1; i <= kCases; ++i) c[i - 1] = i % 2;
    for (int32_t v = 0; v < 6; ++v) {
        std::vector<double> x(kCases);
        for (int32_t i = 1; i <= kCases; ++i)
            x[i - 1] = std::floor(static_cast<double>((i * kSteps[v]) % 1000003) / 1000003.0 * 1e4) / 1e4 +
                       0.1 * (v + 1) * c[i - 1];
        columns.push_back(NumberColumn(u"X" + std::u16string(1, static_cast<char16_t>(u'1' + v)), x));
    }
    columns.push_back(NumberColumn(u"C", c));
    return columns;
}

std::vector<Parameter> Line()
{
    std::vector<Parameter> line;
    for (int32_t v = 0; v < 6; ++v) {
        const std::u16string n(1, static_cast<char16_t>(u'1' + v));
        line.push_back({u"COVARIATE" + n, u"X" + n});
    }
    line.push_back({u"FACTOR", u"C"});
    return line;
}

void BM_RocCurveComparison(benchmark::State& state, int32_t method)
{
    Harness* harness = StartedWithSheet(state, "procedures_roc_curve_comparison_bench", Sheet());
    if (!harness) return;
    WriteScriptSetting(S::RocMethod, static_cast<uint32_t>(method));
    WriteScriptSetting(S::RocComparisonShowGraph, 0);
    TimeLine(state, *harness, u"COMPAREROCC", Line());
}
BENCHMARK_CAPTURE(BM_RocCurveComparison, DeLong, 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RocCurveComparison, HanleyMcNeil, 0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
