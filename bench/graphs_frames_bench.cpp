// A scatter diagram of a million points with its axes, grid, titles and
// info box, as a paint callback draws it: the XY frame, the markers placed
// by the frame's scales and the box, on a 1,200 x 900 bitmap and into an SVG
// file, and the frame and box alone. bench/graphs_frames_timing.R times R's
// png() and svg() devices on the same plot, run by hand beside this bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/svg_writer.h"
#include "app/graphs/xy_frame.h"
#include "bench_graphs.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 900;
constexpr int32_t kPoints = 1000000;

// The same points as the R script: x uniform on 0 ... 10, y = x plus noise
// of a sum of three uniforms, from one linear congruential generator.
struct Data {
    std::vector<double> x, y;
    Data() : x(kPoints), y(kPoints)
    {
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state / 4294967296.0;
        };
        for (int32_t i = 0; i < kPoints; ++i) {
            x[i] = 10 * next();
            y[i] = x[i] + 2 * (next() + next() + next() - 1.5);
        }
    }
};

void PrepareGraph(GraphRecord& graph)
{
    graph = GraphRecord{};
    GetGraphColorScheme(1, GraphStyleTable(graph));
    LOGFONTW font{};
    const std::u16string face = u"DejaVu Sans";
    for (size_t i = 0; i < face.size(); ++i) font.lfFaceName[i] = face[i];
    font.lfWeight = 400;
    SetRecordFont(graph, kGraphFontOffset, font);
    SetRecordInt32(graph, kTextSizeOffset, 2200);
    for (uint32_t slot = 0; slot < 2 * kReferenceValueSlots; ++slot)
        SetRecordDouble(graph, kXReferenceValuesOffset + 8 * slot, kGraphMissingValue);
    double xMin = 0, xMax = 10, yMin = -3, yMax = 13;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, xMin, xMax, graph);
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, yMin, yMax, graph);
    SetRecordText(graph, kLabelText1Offset, kLabelTextCapacity, WideView(std::u16string_view(u"A million points")));
    SetRecordText(graph, kLabelText2Offset, kLabelTextCapacity, WideView(std::u16string_view(u"x")));
    SetRecordText(graph, kLabelText3Offset, kLabelTextCapacity, WideView(std::u16string_view(u"y")));
    InitLegendSpec(graph, WideView(std::u16string_view(u"")), 4, 1);
}

InfoBoxLabel g_labels[2];

void Paint(DrawContext* context, GraphRecord& graph, const Data& data, std::vector<POINT>& points, int32_t count)
{
    context->colourFlag = 1;
    GetRecordFont(graph, kGraphFontOffset, context->fontDescription);
    RecreateDrawFont(context, GetRecordInt32(graph, kTextSizeOffset), 0);
    const FrameLayoutArguments layout{0, 0, 0, 3, 1, g_labels, 0};
    PaintGraphFrame(0, context, graph, nullptr, {true, true, false}, {true, true, false}, layout);
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    for (int32_t i = 0; i < count; ++i)
        points[i] = POINT{context->clipLeft + DeviceUnits((data.x[i] - xStart) * context->xScale + 0.5),
                          context->clipBottom - DeviceUnits((data.y[i] - yStart) * context->yScale + 0.5)};
    if (count > 0) DrawMarkers(context, points.data(), count, 500, 600);
    DrawGraphInfoBox(context, graph, nullptr);
}

void BM_Scatter(benchmark::State& state, uint8_t kind, int32_t count)
{
    bench_graphs::Session session;
    const Data data;
    std::vector<POINT> points(kPoints);
    GraphRecord graph{};
    PrepareGraph(graph);
    // No title, one entry.
    const std::u16string_view entry = u"Observations";
    for (size_t k = 0; k < entry.size(); ++k) g_labels[1][k] = entry[k];
    // The points as a hollow circle each, as R's default symbol, of about
    // its size: R's circle at cex 1 on a 72-dpi device has a radius of
    // 0.375 x 12 = 4.5 pixels, ours of size 12 on this drawing 5.
    GraphStyleTable(graph)[500] = kMarkerHollowCircle;
    GraphStyleTable(graph)[kMarkerSizeEntry] = 12;
    qvtest::MemoryBitmap surface(kWidth, kHeight);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qv-frames-bench.svg";
    const std::u16string svg(path.begin(), path.end());
    for (auto _ : state) {
        if (kind == kOutputSvg) BeginSvgFile(WideView(svg.data(), static_cast<uint32_t>(svg.size())), kWidth, kHeight);
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, surface.dc, GraphStyleTable(graph), kWidth, kHeight);
        context->outputKind = kind;
        Paint(context, graph, data, points, count);
        FreeDrawContext(context);
        if (kind == kOutputSvg) EndSvgFile();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_Scatter, MillionPointsBitmap, kOutputBitmap, kPoints)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, MillionPointsSvg, kOutputSvg, kPoints)->Unit(benchmark::kMillisecond);
// The frame and the box alone: what the frames add to the points.
BENCHMARK_CAPTURE(BM_Scatter, FrameAndBoxBitmap, kOutputBitmap, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, FrameAndBoxSvg, kOutputSvg, 0)->Unit(benchmark::kMillisecond);

} // namespace
