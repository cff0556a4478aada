// Opening the data window on a sheet of 1,048,576 rows by 10 columns: the
// window, its children and their layout, with the rescan of the used extent
// that the opening makes. Each iteration opens the window afresh and closes
// it again outside the timing. Reported: microseconds per opening.
#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "bench/bench_data_window.h"
#include "platform/user.h"

#include <benchmark/benchmark.h>

namespace {


void BM_OpenDataWindowOnAFullSheet(benchmark::State& state)
{
    FillFullSheet();
    const BenchFrame f = MakeDataWindowFrame(800, 600);
    int64_t openings = 0;
    for (auto _ : state) {
        HWND window = ShowDataWindow(WideView(), true);
        benchmark::DoNotOptimize(window);
        state.PauseTiming();
        if (window == nullptr) {
            state.SkipWithError("the window was not made");
            break;
        }
        DestroyWindow(window);
        ++openings;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(LastUsedRow);
    state.counters["us_per_open"] =
        benchmark::Counter(static_cast<double>(openings) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CloseDataWindowFrame(f);
}
BENCHMARK(BM_OpenDataWindowOnAFullSheet)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
