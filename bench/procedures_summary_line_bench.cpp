// The whole Summary statistics line on 10^6 rows on the headless program:
// the values read through the variable's reader, the computation with the
// trimmed, geometric and harmonic means and the D'Agostino-Pearson test, and
// the report written and shown in its results window. Run twice: as a
// user's script runs it (the parameter assignments and the procedure
// statement through the interpreter, the procedure driver's road), and as
// the run entry called directly with the same parameters, so that the
// script road's own cost shows as the difference. summary_compute_bench
// times the computation alone, and summary_compute_timing.R times R's
// summary(x); sd(x) on the same column. Reported: milliseconds per line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

constexpr int32_t kN = 1000000;

Harness* StartedHarness()
{
    static Harness* harness = [] {
        // A configuration folder of its own: a run never touches the user's.
        std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        static std::string folder = base + "/qvbench-XXXXXX";
        if (!mkdtemp(folder.data())) return static_cast<Harness*>(nullptr);
        setenv("QV_CONFIG_HOME", folder.c_str(), 1);
        setenv("TZ", "UTC", 0);
        static char name[] = "procedures_summary_line_bench";
        static char* argv[] = {name, nullptr};
        QvProcessStart(1, argv);
        auto* started = new Harness;
        return started->Start() ? started : nullptr;
    }();
    return harness;
}

const std::vector<Parameter>& Line()
{
    static const std::vector<Parameter> line = {{u"VARIABLE", u"X"},
                                                {u"NORMALITYTEST", u"DAGOSTINOPEARSON"},
                                                {u"TRIMMEDMEAN", u"1"},
                                                {u"TRIMMEDMEANPERCENTAGE", u"10"},
                                                {u"GEOMETRICMEAN", u"1"},
                                                {u"HARMONICMEAN", u"1"}};
    return line;
}

template <bool Script>
void RunSummaryStatistics(benchmark::State& state)
{
    Harness* harness = StartedHarness();
    if (!harness) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1
    static bool built = false;
    if (!built) {
        std::vector<double> x(kN);
        for (int32_t i = 1; i <= kN; ++i)
            x[i - 1] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0 + 1.0;
        if (!harness->BuildWorksheet({NumberColumn(u"X", x)})) {
            state.SkipWithError("no worksheet");
            return;
        }
        built = true;
    }
    for (auto _ : state) {
        RunCapture capture;
        const bool ran = Script ? harness->RunLine(u"SUMMARYSTATS", Line(), capture)
                                : harness->RunEntry(u"SUMMARYSTATS", Line(), capture);
        if (!ran || capture.pages.size() != 1) {
            state.SkipWithError("the line gave no report");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
}
void BM_SummaryStatisticsScript(benchmark::State& state) { RunSummaryStatistics<true>(state); }
void BM_SummaryStatisticsEntry(benchmark::State& state) { RunSummaryStatistics<false>(state); }
BENCHMARK(BM_SummaryStatisticsScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SummaryStatisticsEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
