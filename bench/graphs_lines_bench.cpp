// A data series of a million points drawn as one polyline on a 1,200 x 900
// bitmap and into an SVG file, and hit-tested segment by segment (goal:
// under 100 ms for the hit test). The series is a random walk, so thinning
// removes few points and the bitmap draws nearly all of them in pieces.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/lines.h"
#include "app/graphs/svg_writer.h"
#include "bench_graphs.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

namespace {

// Times one polyline of a million points as it is drawn on a bitmap, written to an SVG file and
// hit-tested, and then times HitTestLine alone over the same segments. All four benchmarks take
// their points from Walk. The first three go through DrawPolyline, and the context's outputKind or
// hitTestFlag, set before the loop, tells them apart.
constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 900;
constexpr int32_t kPoints = 1000000;

std::vector<POINT> Walk()
{
    // The fixed seed gives each benchmark the same walk, so their times refer to the same line.
    std::mt19937 random(94);
    std::uniform_int_distribution<int> step(-3, 3);
    std::vector<POINT> points(kPoints);
    LONG y = kHeight / 2;
    for (int32_t i = 0; i < kPoints; ++i) {
        // y is held between 10 and 890: from 889 a step of 3 would give 892, which is cut to 890.
        y = std::min<LONG>(kHeight - 10, std::max<LONG>(10, y + step(random)));
        // x rises from 10 to 1189, with about 847 points to each column. The product comes before
        // the division, because i / kPoints alone would be 0 for each i; point 500,000 gets 10 +
        // 590 = 600.
        points[i] = {static_cast<LONG>(10 + static_cast<int64_t>(i) * (kWidth - 20) / kPoints), y};
    }
    return points;
}

// Members are initialised in the order declared, and old needs both dc and bitmap, so it must stay
// last. The destructor selects old back first, since a bitmap should not be deleted while a DC
// still holds it.
struct Bitmap {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ~Bitmap()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void BM_PolylineMillionOnBitmap(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    const std::vector<POINT> walk = Walk();
    Bitmap target;
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, target.dc, table, kWidth, kHeight);
    context->outputKind = kOutputBitmap;
    for (auto _ : state) {
        // Copying the million points is kept out of the measured time.
        state.PauseTiming();
        std::vector<POINT> points = walk; // drawing changes them in place
        state.ResumeTiming();
        DrawPolyline(context, points.data(), kPoints, 700);
    }
    FreeDrawContext(context);
}
BENCHMARK(BM_PolylineMillionOnBitmap)->Unit(benchmark::kMillisecond);

void BM_PolylineMillionToSvg(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    std::vector<POINT> points = Walk();
    const std::u16string name = u"/tmp/qv_lines_bench.svg";
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, nullptr, table, kWidth, kHeight);
    context->outputKind = kOutputSvg;
    for (auto _ : state) {
        BeginSvgFile(WideView(name.data(), static_cast<uint32_t>(name.size())), kWidth, kHeight);
        DrawPolyline(context, points.data(), kPoints, 700);
        EndSvgFile();
    }
    FreeDrawContext(context);
}
BENCHMARK(BM_PolylineMillionToSvg)->Unit(benchmark::kMillisecond);

void BM_HitTestMillionPointPolyline(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    std::vector<POINT> points = Walk();
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, nullptr, table, kWidth, kHeight);
    context->hitTestFlag = 1;
    context->hitX = kWidth / 2;
    context->hitY = kHeight / 2;
    for (auto _ : state) {
        // Cleared for each pass so that an earlier hit is not taken for a new one.
        context->hitElement = 0;
        DrawPolyline(context, points.data(), kPoints, 700);
        benchmark::DoNotOptimize(context->hitElement);
    }
    FreeDrawContext(context);
}
BENCHMARK(BM_HitTestMillionPointPolyline)->Unit(benchmark::kMillisecond);

void BM_HitTestLineMillion(benchmark::State& state)
{
    const std::vector<POINT> points = Walk();
    for (auto _ : state) {
        int32_t hits = 0;
        // Segment i joins points i - 1 and i, so a pass tests 999,999 segments.
        for (int32_t i = 1; i < kPoints; ++i)
            hits += HitTestLine(nullptr, kWidth / 2, kHeight / 2, points[i - 1].x, points[i - 1].y, points[i].x,
                                points[i].y);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_HitTestLineMillion)->Unit(benchmark::kMillisecond);

} // namespace
