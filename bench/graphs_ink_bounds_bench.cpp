// The ink search on a large bitmap, one scan line at a time: a 2,400 x
// 1,800 white page with a small mark in its middle (every line read, one
// box found) and a blank page (every line read, none found), in 24 and 32
// bits per pixel; and the colour exchange over a whole 1,200 x 900 page.
#include <benchmark/benchmark.h>

#include "app/graphs/bitmaps.h"
#include "platform/gdi.h"

namespace {

struct Page {
    Page(int32_t width, int32_t height, int32_t bitsPerPixel)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Page()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

constexpr int32_t kWidth = 2400;
constexpr int32_t kHeight = 1800;

void BM_FindInkBoundsOnWhite(benchmark::State& state)
{
    const int32_t bits = static_cast<int32_t>(state.range(0));
    const bool marked = state.range(1) != 0;
    Page page(kWidth, kHeight, bits);
    if (marked) {
        RECT mark{1150, 880, 1260, 930};
        FillRect(page.dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    for (auto _ : state) {
        RECT box{};
        benchmark::DoNotOptimize(FindInkBoundsOnWhite(page.dc, page.bitmap, kWidth, kHeight, box));
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FindInkBoundsOnWhite)->ArgsProduct({{24, 32}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_SwapColorsInRect(benchmark::State& state)
{
    Page page(1200, 900, 32);
    RECT half{0, 0, 600, 900};
    FillRect(page.dc, &half, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT all{0, 0, 1200, 900};
    for (auto _ : state) benchmark::DoNotOptimize(SwapColorsInRect(page.dc, all, RGB(0, 0, 0), RGB(255, 255, 255)));
    state.SetItemsProcessed(state.iterations() * 1200 * 900);
}
BENCHMARK(BM_SwapColorsInRect)->Unit(benchmark::kMillisecond);

} // namespace
