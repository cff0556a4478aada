// Opening the data window on a sheet of 1,048,576 rows by 10 columns: the
// window, its children and their layout, with the rescan of the used extent
// that the opening makes. Each iteration opens the window afresh and closes
// it again outside the timing. Reported: microseconds per opening.
#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "bench/bench_sheet.h"
#include "platform/user.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kColumns = 10;

struct Frame
{
    HWND frame = nullptr;
    HWND client = nullptr;
};

Frame StartFullSheet()
{
    StartEmptySheet();
    for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 1; r < kSheetRows; ++r)
            SetCellNumber(c, r, r * 0.5 + c, -1);
    UpdateUsedExtent();
    InitDataWindowState();
    SetDefaultDataWindowSettings();
    DataWindowSettings.width = 800;
    DataWindowSettings.height = 600;
    Frame f;
    f.frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800,
                              nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT data{};
    f.client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               980, 760, f.frame, nullptr, nullptr, &data);
    WorksheetMdiClient = f.client;
    return f;
}

void BM_OpenDataWindowOnAFullSheet(benchmark::State& state)
{
    const Frame f = StartFullSheet();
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
    WorksheetMdiClient = nullptr;
    DestroyWindow(f.frame);
    FreeWorksheetStore();
}
BENCHMARK(BM_OpenDataWindowOnAFullSheet)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
