// A clipboard block of the format "Quorvel Graph Objects" may come from
// any program: the input is the block. Pasting it into a graph window must
// read no further than the block (it sits in a buffer of exactly its size),
// add no more records than it holds and none past the cap, keep no link or
// owner it carries, and give objects that draw through a bitmap context
// whatever their values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
// The font libraries keep caches for the life of the process: the leak
// checker is told so there.
#include "metafile_canvas.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/common/memory_bitmap.h"

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;
// Drawing more of them only repeats what the first ones reach, more slowly.
constexpr uint32_t kObjectsDrawn = 6;

struct Target {
    HWND window = nullptr;
    HDC dc = nullptr;
    std::optional<qvtest::MemoryBitmap> picture;
    uint8_t table[kElementStyleTableSize] = {};
    GraphRecord graph{};
    GraphViewState view{};
    Target()
    {
        static ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) abort();
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table);
        window = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        picture.emplace(kWidth, kHeight);
        dc = picture->dc;
        // One axis with a scale, one without.
        SetRecordInt32(graph, kXScaleKindOffset, kScaleLinear);
        SetRecordDouble(graph, kXStartOffset, -5);
        SetRecordDouble(graph, kXEndOffset, 5);
        SetRecordInt32(graph, kTextSizeOffset, 2043);
        std::memcpy(GraphStyleTable(graph), table, kElementStyleTableSize);
        view.plot = RECT{20, 10, kWidth - 10, kHeight - 20};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Target target;
    auto block = std::make_unique<uint8_t[]>(size);
    if (size > 0) std::memcpy(block.get(), data, size);
    const uint32_t added = PasteGraphObjectRecords(target.window, target.graph, target.view, block.get(), size);
    if (added > size / kGraphObjectRecordBytes || added > kMaximumObjectsPerGraph) abort();
    if (CountWindowGraphObjects(target.window) != added) abort();
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, target.dc, target.table, kWidth, kHeight);
    if (context) {
        context->outputKind = kOutputBitmap;
        context->clipLeft = target.view.plot.left;
        context->clipRight = target.view.plot.right;
        context->clipTop = target.view.plot.top;
        context->clipBottom = target.view.plot.bottom;
    }
    uint32_t drawn = 0;
    for (GraphObject* o = LiveGraphObjects(); o; o = o->next) {
        if (o->owner != target.window || !o->selected || o->analysisId != 0) abort();
        if (o->kind > kLastGraphObjectKind || o->font.lfFaceName[LF_FACESIZE - 1] != 0) abort();
        if (context && drawn++ < kObjectsDrawn) DrawGraphObject(context, target.dc, target.graph, target.view, *o, false);
    }
    FreeDrawContext(context);
    FreeWindowGraphObjects(target.window);
    return 0;
}
