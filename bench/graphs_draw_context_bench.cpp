// The drawing context's set-up and release, and the scaling every
// primitive calls for every size it draws.
#include <benchmark/benchmark.h>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "bench_graphs.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

namespace {

// Times one create-and-free pair of a draw context per iteration, then a million scaling calls
// against a single context kept for the whole run. Both fill a style table from scheme 1 first and
// hold a session object for the whole function.
void BM_CreateAndFreeDrawContext(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    HDC dc = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, dc, table, 800, 600);
        benchmark::DoNotOptimize(context);
        FreeDrawContext(context);
    }
    DeleteDC(dc);
}
BENCHMARK(BM_CreateAndFreeDrawContext);

void BM_ScaleToDeviceMillion(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, nullptr, table, 800, 600);
    for (auto _ : state) {
        int64_t sum = 0;
        // The sizes run from 0 to 999.999 in steps of 0.001, and the sum goes to DoNotOptimize so
        // that the results stay in use.
        for (int i = 0; i < 1000000; ++i) sum += ScaleToDevice(context, i * 0.001);
        benchmark::DoNotOptimize(sum);
    }
    FreeDrawContext(context);
}
BENCHMARK(BM_ScaleToDeviceMillion)->Unit(benchmark::kMillisecond);

} // namespace
