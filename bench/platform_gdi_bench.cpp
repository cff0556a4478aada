// Drawing speed of what the data grid does on every paint: cell fills,
// dotted grid lines, cell texts, and the inverted selection.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gdi.h"

namespace {

// Memory DC with a 32-bit bitmap to draw on. The destructor puts the old bitmap back first, since
// GDI does not delete a bitmap that is still selected into a DC.
struct Surface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Surface(int w, int h)
    {
        BITMAPINFO info{};
        // The negative height makes the rows run top-down, as in the grid's own coordinates.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void GridPaint(benchmark::State& state)
{
    Surface s(1000, 700);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    LOGBRUSH lb{BS_SOLID, RGB(192, 192, 192), 0};
    HPEN dotted = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    SelectObject(s.dc, font);
    SelectObject(s.dc, dotted);
    const std::u16string text = u"12345.678";
    for (auto _ : state) {
        // Repainting the whole surface white each pass keeps the inversion at the end from
        // carrying over into the next pass.
        const RECT all{0, 0, 1000, 700};
        FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (int row = 0; row < 35; ++row) {
            MoveToEx(s.dc, 0, row * 20, nullptr);
            LineTo(s.dc, 1000, row * 20);
            for (int col = 0; col < 12; ++col) {
                // Starts one pixel in, so the opaque text background leaves the grid line alone:
                // row 1, column 1 gives 81,21 to 160,40, below the line at y = 20.
                const RECT cell{col * 80 + 1, row * 20 + 1, col * 80 + 80, row * 20 + 20};
                ExtTextOutW(s.dc, cell.left + 2, cell.top + 2, ETO_CLIPPED | ETO_OPAQUE, &cell, text.c_str(),
                            static_cast<UINT>(text.size()), nullptr);
            }
        }
        const RECT selection{80, 40, 400, 300};
        InvertRect(s.dc, &selection);
    }
    // Stock objects take the place of the font and pen, which must be out of the DC before they
    // are deleted.
    SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(s.dc, GetStockObject(BLACK_PEN));
    DeleteObject(font);
    DeleteObject(dotted);
}
BENCHMARK(GridPaint)->Unit(benchmark::kMillisecond);

} // namespace
