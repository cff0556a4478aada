// Graph objects by the thousand: 1,000 objects of every kind (a sixth
// each: text boxes with rich text, lines with arrow heads, ellipses,
// rectangles, brackets, range bars) drawn on a 1,000 x 750 bitmap, and on
// the screen, where each line and range bar is also drawn off-screen to
// find the area it paints and every text-bearing object measures its ink;
// and a "GraphObjects1" stream of 1,000 objects read back into the stored
// list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>

#include "app/base/storage_stream.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/gdiplus_session.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/common/memory_bitmap.h"
#include "tests/fuzz/memory_storage.h"

namespace {

// Times drawing a list of 1,000 graph objects and reading as many back from a stream. Both
// benchmarks build a Surface, which starts GDI+, resets the formatting defaults and makes the
// bitmap, the window and the graph record; Fill then puts the objects in that window's live list.
// The drawing loop makes a fresh context for each pass, while the other benchmark stores the live
// list, writes it to memory once and reads that one stream again and again.
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 750;
constexpr int32_t kObjects = 1000;

struct Surface {
    Surface()
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table);
        picture.emplace(kWidth, kHeight);
        dc = picture->dc;
        window = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        SetRecordInt32(graph, kTextSizeOffset, 2043);
        std::memcpy(GraphStyleTable(graph), table, kElementStyleTableSize);
        view.plot = RECT{60, 30, kWidth - 30, kHeight - 60};
    }
    ~Surface()
    {
        // The objects are freed while their window handle is still valid, and the bitmap goes
        // before GDI+ is shut down.
        FreeWindowGraphObjects(window);
        DestroyWindow(window);
        picture.reset();
        GdiplusShutdown(token);
    }
    // The thousand objects, in the window's live list.
    void Fill()
    {
        FreeWindowGraphObjects(window);
        for (int32_t i = 0; i < kObjects; ++i) {
            GraphObject* o = NewGraphObject();
            SetGraphObjectDefaults(*o, window, graph, static_cast<uint8_t>(i % 6));
            // The objects stand on a grid of 40 columns and 25 rows, in fractions of the whole.
            // Object 41 is in column 1 of row 1, so x is 0.025 and y is 0.04; i / 40 must stay an
            // integer division for a row to share one y. Each object spans 0.02 by 0.035, less
            // than its cell of 0.025 by 0.04, so neighbours do not overlap.
            const double x = (i % 40) / 40.0, y = (i / 40) / 25.0;
            o->x1 = x;
            o->y1 = y + 0.035;
            o->x2 = x + 0.02;
            o->y2 = y;
            o->selected = 0;
            o->endArrow = o->kind == kObjectLine ? 1 : 0;
            if (o->kind != kObjectTextBox && o->kind != kObjectLine && o->kind != kObjectRangeBar) {
                const std::u16string text = u"Label " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
                // memcpy counts bytes, so the 7 characters of "Label A" make 14.
                std::memcpy(o->text, text.data(), text.size() * 2);
            }
            AppendLiveGraphObject(o);
        }
    }
    ULONG_PTR token = 0;
    uint8_t table[kElementStyleTableSize] = {};
    HDC dc = nullptr;
    // An optional, so that the bitmap can be made after GdiplusStartup and destroyed before
    // GdiplusShutdown; a plain member would outlive the destructor's body.
    std::optional<qvtest::MemoryBitmap> picture;
    HWND window = nullptr;
    GraphRecord graph{};
    GraphViewState view{};
};

void BM_DrawThousandObjects(benchmark::State& state)
{
    const auto kind = static_cast<uint8_t>(state.range(0));
    Surface surface;
    surface.Fill();
    for (auto _ : state) {
        DrawContext* context = nullptr;
        CreateDrawContext(surface.window, context, surface.dc, surface.table, kWidth, kHeight);
        context->outputKind = kind;
        // The clip edges repeat the view's plot rectangle, here 60 to 970 across and 30 to 690
        // down.
        context->clipLeft = surface.view.plot.left;
        context->clipRight = surface.view.plot.right;
        context->clipTop = surface.view.plot.top;
        context->clipBottom = surface.view.plot.bottom;
        DrawGraphObjectLayer(context, surface.dc, surface.graph, surface.view, false);
        FreeDrawContext(context);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetLabel(kind == kOutputScreen ? "screen" : "bitmap");
}
BENCHMARK(BM_DrawThousandObjects)->Arg(kOutputBitmap)->Arg(kOutputScreen)->Unit(benchmark::kMillisecond);

void BM_ReadThousandObjectsStream(benchmark::State& state)
{
    Surface surface;
    surface.Fill();
    StoreWindowGraphObjects(surface.window, 1, 1);
    qvfuzz::MemoryStorage storage;
    WriteGraphObjectsStream(&storage);
    // The stored list is emptied here and after each pass, so that each timed read starts with no
    // objects left from the one before.
    FreeStoredGraphObjects();
    const size_t bytes = storage.streams[kGraphObjectsStreamName].bytes.size();
    for (auto _ : state) {
        // Each pass has to start at the stream's first byte, so the position is put back to 0.
        storage.streams[kGraphObjectsStreamName].at = 0;
        ReadGraphObjectsStream(&storage, false);
        state.PauseTiming();
        FreeStoredGraphObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadThousandObjectsStream)->Unit(benchmark::kMillisecond);

} // namespace
