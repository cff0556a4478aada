// The whole Outliers line with all three methods on 10^6 rows, as a script
// runs it on the headless program: the values read through the variable's
// reader and sorted, the description of the sample, the two-sided Grubbs
// test, the Tukey fences and the generalized ESD test of 10 steps, and the
// report written (every listed value a link) and shown in its results
// window. outliers_compute_bench times the methods alone, and
// outliers_compute_timing.R times R on the same column.
// Reported: milliseconds per line.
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
        static char name[] = "procedures_outliers_line_bench";
        static char* argv[] = {name, nullptr};
        QvProcessStart(1, argv);
        auto* started = new Harness;
        return started->Start() ? started : nullptr;
    }();
    return harness;
}

void BM_OutliersLine(benchmark::State& state)
{
    Harness* harness = StartedHarness();
    if (!harness) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The same values as the R script: ((1:n) * 7919) %% 1000003 / 7 + 1,
    // the last ten raised by 10^6.
    std::vector<double> x(kN);
    for (int32_t i = 1; i <= kN; ++i) {
        x[i - 1] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0 + 1.0;
        if (i > kN - 10) x[i - 1] += 1e6;
    }
    if (!harness->BuildWorksheet({NumberColumn(u"X", x)})) {
        state.SkipWithError("no worksheet");
        return;
    }
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"},          {u"NORMALITYTEST", u"NONE"},
                                         {u"GRUBBS", u"DOUBLE"},       {u"OUTLIERSTUKEY", u"YES"},
                                         {u"GENERALIZEDESDTEST", u"YES"}, {u"MAXOUTLIERS", u"10"}};
    for (auto _ : state) {
        RunCapture capture;
        if (!harness->RunLine(u"OUTLIERS", line, capture) || capture.pages.size() != 1) {
            state.SkipWithError("the line gave no report");
            break;
        }
        state.PauseTiming();
        harness->CloseResultsWindows();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OutliersLine)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
