// Antialiased drawing, metafile recording and PNG files, each beside what
// it stands on: a long data series against cairo stroking the same path
// (goal: within 1.2 times), a graph recorded as a metafile against the same
// graph drawn on a bitmap (within 2 times), and a PNG file of a graph
// against libpng writing the same pixels itself (within 1.1 times).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/platform/gdi/gdi_fixture.h"
#include "../tests/platform/gdiplus/test_graph.h"
#include "platform/gdiplus.h"

namespace {

using namespace Gdiplus;

// Both polyline benchmarks and both PNG benchmarks take their sizes from here, so a change keeps
// each pair comparable.
constexpr int kWidth = 1200, kHeight = 900, kPoints = 100000;

// Keeps GDI+ running for its lifetime. Each benchmark that draws with GDI+ declares it first, so
// it is destroyed last, after the bitmaps, pens and graphics that must not outlive the shutdown.
struct Session {
    ULONG_PTR token = 0;
    Session()
    {
        GdiplusStartupInput input;
        input.SuppressExternalCodecs = TRUE;
        GdiplusStartup(&token, &input, nullptr);
    }
    ~Session() { GdiplusShutdown(token); }
};

// A noisy series across the whole width, as a long data series is drawn.
std::vector<Point> Series()
{
    std::vector<Point> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // Dividing by kPoints - 1 makes the last point land on x = 1199, the last pixel column.
        // The two sines stay within 400 of the middle, so y lies between 50 and 850.
        const double x = i * (kWidth - 1.0) / (kPoints - 1);
        const double y = kHeight / 2.0 + 300 * std::sin(i * 0.01) + 100 * std::sin(i * 0.37);
        // Rounding to whole pixels happens here, once, so GDI+ and cairo stroke the same
        // coordinates. Some 83 points share each pixel column.
        points.emplace_back(static_cast<INT>(std::lround(x)), static_cast<INT>(std::lround(y)));
    }
    return points;
}

void PolylineGraphics(benchmark::State& state)
{
    Session session;
    qvtest::Canvas surface(kWidth, kHeight);
    const std::vector<Point> points = Series();
    Graphics g(surface.dc);
    // With pixels as the page unit, the pen width of 1.0 is one pixel, like cairo's line width.
    g.SetPageUnit(UnitPixel);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(Color(0, 0, 160), 1.0f);
    for (auto _ : state) g.DrawLines(&pen, points.data(), kPoints);
}
BENCHMARK(PolylineGraphics)->Unit(benchmark::kMillisecond);

void PolylineCairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const std::vector<Point> points = Series();
    // The same blue as the GDI+ pen: cairo takes channels from 0 to 1, so 160 becomes about 0.63.
    cairo_set_source_rgb(cr, 0, 0, 160 / 255.0);
    cairo_set_line_width(cr, 1.0);
    for (auto _ : state) {
        // The path is built inside the timed loop because cairo_stroke consumes it, and because
        // DrawLines also starts from the bare points on each call.
        cairo_new_path(cr);
        // Whole numbers are pixel edges in cairo, so the half moves each point to a pixel centre:
        // 10 becomes 10.5.
        cairo_move_to(cr, points[0].X + 0.5, points[0].Y + 0.5);
        for (int i = 1; i < kPoints; ++i) cairo_line_to(cr, points[i].X + 0.5, points[i].Y + 0.5);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(PolylineCairo)->Unit(benchmark::kMillisecond);

void GraphAsMetafile(benchmark::State& state)
{
    Session session;
    HDC screen = GetDC(nullptr);
    for (auto _ : state) {
        // The dual type records every drawing call both as EMF+ and as plain EMF records, so this
        // measures the cost of writing both.
        Metafile metafile(screen, Rect(0, 0, qvtest::kGraphWidth, qvtest::kGraphHeight), MetafileFrameUnitPixel,
                          EmfTypeEmfPlusDual, reinterpret_cast<LPCWSTR>(u"Quorvel graph"));
        {
            // Recording ends when the Graphics is destroyed, so this scope must close before the
            // handle is taken below.
            Graphics g(&metafile);
            qvtest::DrawTestGraph(g);
        }
        // GetHENHMETAFILE detaches the handle from the Metafile object and leaves it to the
        // caller. Without this delete, each pass would leak one metafile.
        DeleteEnhMetaFile(metafile.GetHENHMETAFILE());
    }
    ReleaseDC(nullptr, screen);
}
BENCHMARK(GraphAsMetafile)->Unit(benchmark::kMicrosecond);

void GraphOnBitmap(benchmark::State& state)
{
    Session session;
    for (auto _ : state) {
        // Created anew in each pass, as the metafile is in GraphAsMetafile, so both timings
        // include making the target.
        Bitmap bitmap(qvtest::kGraphWidth, qvtest::kGraphHeight);
        Graphics g(&bitmap);
        qvtest::DrawTestGraph(g);
    }
}
BENCHMARK(GraphOnBitmap)->Unit(benchmark::kMicrosecond);

// Nine graphs on one 1,200 x 900 bitmap: what an exported picture holds.
struct Picture {
    Bitmap bitmap{kWidth, kHeight};
    Picture()
    {
        Graphics g(&bitmap);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // TranslateTransform adds to the current transform, so without the reset the
                // offsets would pile up from graph to graph.
                g.ResetTransform();
                g.TranslateTransform(static_cast<REAL>(col * qvtest::kGraphWidth), static_cast<REAL>(row * qvtest::kGraphHeight));
                qvtest::DrawTestGraph(g);
            }
    }
};

// Looks up the encoder by MIME type. Returns false and leaves clsid untouched if none matches.
bool PngEncoder(CLSID& clsid)
{
    UINT count = 0, size = 0;
    GdipGetImageEncodersSize(&count, &size);
    // The size is in bytes and exceeds count times the struct, because the strings that the
    // entries point to lie in the same buffer. The CLSID is therefore copied out before the buffer
    // goes.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GdipGetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (std::u16string(reinterpret_cast<const char16_t*>(codecs[i].MimeType)) == u"image/png") {
            clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

void PngByImageSave(benchmark::State& state)
{
    Session session;
    Picture picture;
    CLSID png{};
    // This return comes before the timed loop, so the benchmark is reported as an error and not as
    // a fast save.
    if (!PngEncoder(png)) {
        state.SkipWithError("no PNG encoder");
        return;
    }
    const std::u16string path = u"/tmp/qv_bench_image_save.png";
    // Each pass overwrites the same file. The path is spelled again in narrow characters for the
    // removal below, and the two must stay equal.
    for (auto _ : state) picture.bitmap.Save(reinterpret_cast<LPCWSTR>(path.c_str()), &png);
    std::remove("/tmp/qv_bench_image_save.png");
}
BENCHMARK(PngByImageSave)->Unit(benchmark::kMillisecond);

void PngByLibpng(benchmark::State& state)
{
    Session session;
    Picture picture;
    std::vector<ARGB> pixels(static_cast<size_t>(kWidth) * kHeight);
    // Reading pixel by pixel is slow but stays outside the timed loop, which starts from a plain
    // ARGB array.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color c;
            picture.bitmap.GetPixel(x, y, &c);
            pixels[static_cast<size_t>(y) * kWidth + x] = c.GetValue();
        }
    for (auto _ : state) {
        // The same work: rows of RGB from the pixels, one file, its resolution.
        std::vector<png_byte> rgb(pixels.size() * 3);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // A pixel is 0xAARRGGBB, and the cast keeps the low byte: 0xFF0000A0 gives 0, 0, 160.
            // Alpha is dropped.
            rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
            rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
            rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
        }
        FILE* file = std::fopen("/tmp/qv_bench_libpng.png", "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // 3780 pixels per metre is 96 dots per inch (3780 x 0.0254 = 96.01).
        png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
        std::vector<png_bytep> rows(kHeight);
        // libpng wants one pointer per row. They point into rgb, row 2 at byte 7200, so rgb must
        // not be resized before png_write_image returns.
        for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = rgb.data() + static_cast<size_t>(y) * kWidth * 3;
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        // The file is closed last, since libpng writes through it until png_write_end is done.
        std::fclose(file);
    }
    std::remove("/tmp/qv_bench_libpng.png");
}
BENCHMARK(PngByLibpng)->Unit(benchmark::kMillisecond);

} // namespace
