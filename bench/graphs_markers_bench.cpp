// A million markers drawn on a 1,200 x 900 bitmap and into an SVG file,
// and the SVG writer taking a polyline of a million points and a million
// short texts: the costs a dense scatter plot and its export put on the
// marker symbols and the writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/markers.h"
#include "app/graphs/svg_writer.h"
#include "bench_graphs.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

// Times a million scattered points as markers on a bitmap, in an SVG file and under a hit test,
// then the SVG writer called directly with a polyline and with a million texts. Scatter supplies
// the same points each time, and SvgPath gives one file name that the SVG runs share. Each SVG
// pass begins and ends the file inside the timed loop, so that cost is counted, and the file is
// removed after the loop.
constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 900;
constexpr int32_t kPoints = 1000000;

std::vector<POINT> Scatter()
{
    std::vector<POINT> points(kPoints);
    uint32_t state = 12345;
    for (POINT& p : points) {
        // The unsigned product wraps modulo 2^32, which the generator relies on. Each point takes
        // two steps, one for x and one for y, and the remainders keep it inside the 1,200 x 900
        // area. The first step turns 12345 into 87,628,868, so the first x is 68.
        state = state * 1664525u + 1013904223u;
        p.x = static_cast<LONG>(state % kWidth);
        state = state * 1664525u + 1013904223u;
        p.y = static_cast<LONG>(state % kHeight);
    }
    return points;
}

std::u16string SvgPath()
{
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qv-bench.svg";
    // Each byte becomes one char16_t, and the calls to remove narrow the path back in the same
    // way, which holds for an ASCII path.
    return std::u16string(path.begin(), path.end());
}

void BM_MillionMarkers(benchmark::State& state, uint8_t kind, int32_t symbol)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    const std::vector<POINT> points = Scatter();
    qvtest::MemoryBitmap surface(kWidth, kHeight);
    const std::u16string svg = SvgPath();
    for (auto _ : state) {
        // The SVG file is begun before the context exists and ended after it is freed, so all
        // drawing falls between the two calls. Making and freeing the context is part of the time
        // measured here, unlike in the hit test below.
        if (kind == kOutputSvg) BeginSvgFile(WideView(svg.data(), static_cast<uint32_t>(svg.size())), kWidth, kHeight);
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, surface.dc, table, kWidth, kHeight);
        context->outputKind = kind;
        DrawMarkers(context, points.data(), kPoints, symbol, 600);
        FreeDrawContext(context);
        if (kind == kOutputSvg) EndSvgFile();
    }
    std::remove(std::string(svg.begin(), svg.end()).c_str());
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK_CAPTURE(BM_MillionMarkers, BitmapFilledCircle, kOutputBitmap, kMarkerFilledCircle)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MillionMarkers, BitmapHollowDiamond, kOutputBitmap, kMarkerHollowDiamond)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MillionMarkers, SvgFilledCircle, kOutputSvg, kMarkerFilledCircle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MillionMarkers, SvgHollowDiamond, kOutputSvg, kMarkerHollowDiamond)
    ->Unit(benchmark::kMillisecond);

void BM_MillionMarkersHitTest(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    const std::vector<POINT> points = Scatter();
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, nullptr, table, kWidth, kHeight);
    context->hitTestFlag = 1;
    // The point tested, (600, 450), is the centre of the 1,200 x 900 area.
    context->hitX = 600;
    context->hitY = 450;
    for (auto _ : state) {
        DrawMarkers(context, points.data(), kPoints, kMarkerFilledCircle, 600);
        benchmark::DoNotOptimize(context->hitElement);
    }
    FreeDrawContext(context);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MillionMarkersHitTest)->Unit(benchmark::kMillisecond);

void BM_SvgMillionPointPolyline(benchmark::State& state)
{
    const std::vector<POINT> points = Scatter();
    const std::u16string svg = SvgPath();
    for (auto _ : state) {
        BeginSvgFile(WideView(svg.data(), static_cast<uint32_t>(svg.size())), kWidth, kHeight);
        // The points go straight to the writer, so no context is set up and no marker or line
        // drawing code is timed.
        WriteSvgPolyline(points.data(), kPoints, 0, 1, 0);
        EndSvgFile();
    }
    std::remove(std::string(svg.begin(), svg.end()).c_str());
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SvgMillionPointPolyline)->Unit(benchmark::kMillisecond);

void BM_SvgMillionTexts(benchmark::State& state)
{
    const std::u16string svg = SvgPath();
    for (auto _ : state) {
        BeginSvgFile(WideView(svg.data(), static_cast<uint32_t>(svg.size())), kWidth, kHeight);
        // The positions repeat every 3,600 texts, the least common multiple of 1,200 and 900, so
        // text 3,600 is at (0, 0) again. The ampersand in the text is a character that XML does
        // not allow bare.
        for (int32_t i = 0; i < kPoints; ++i)
            WriteSvgText(i % kWidth, i % kHeight, WideView(u"Mean & SD"), WideView(u"Arial"), 14, 2, 0, 0);
        EndSvgFile();
    }
    std::remove(std::string(svg.begin(), svg.end()).c_str());
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SvgMillionTexts)->Unit(benchmark::kMillisecond);

} // namespace
