// Axis blocks of a recalled graph record as they come, unchecked: the bytes
// are laid over the axis block (start, end, step, counts, decimals, scale
// kinds, rotation) and the label options, and each axis' tick table is
// built and every label of it formatted; a few labels are measured and
// drawn through a bitmap context, and the bytes' first doubles go through
// the scale chooser as bounds. Whatever they hold, nothing may crash, hang
// or write a label past its capacity.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/graphs/axis_scale.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/ticks.h"
// The font libraries keep caches for the life of the process: the leak
// checker is told so there.
#include "metafile_canvas.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// The axis block and the X label rotation: offsets 272 ... 423.
constexpr uint32_t kAxisBlockBytes = 424 - kXDataMinimumOffset;
// Labels drawn and measured per input; the rest are formatted only.
constexpr int32_t kDrawnLabels = 3;

struct Surface {
    HDC dc = nullptr;
    uint8_t table[kElementStyleTableSize] = {};
    Surface()
    {
        static ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) abort();
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, CreateCompatibleBitmap(dc, kWidth, kHeight));
    }
};

double DoubleAt(const uint8_t* data, size_t size, size_t at)
{
    double value = 0;
    if (at + sizeof value <= size) std::memcpy(&value, data + at, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static Surface surface;
    static GraphRecord graph;
    const uint8_t flags = data[0];
    std::memset(&graph, 0, sizeof graph);
    std::memcpy(graph.bytes + kXDataMinimumOffset, data + 1, std::min<size_t>(size - 1, kAxisBlockBytes));
    SetRecordByte(graph, kPowerOfTenLabelsOffset, flags & 1);
    SetRecordByte(graph, kThousandsSeparatorsOffset, (flags >> 1) & 1);
    SetRecordByte(graph, kStyleTableOffset + 1, flags & kFrameInsetBit);
    SetRecordInt32(graph, kTextSizeOffset, (flags & 8) ? 2000 : GetRecordInt32(graph, kXDecimalsOffset));
    SetAxisRightToLeftSource((flags & 16) ? +[] { return true; } : nullptr);

    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, surface.dc, surface.table, kWidth, kHeight);
    if (context == nullptr) return 0;
    context->outputKind = kOutputBitmap;
    context->clipLeft = 20;
    context->clipRight = 140;
    context->clipTop = 10;
    context->clipBottom = 90;
    context->tickUnit = 3;

    static std::vector<TickTableEntry> table(kMaximumTickCount + 1);
    FixedString<kTickLabelBuffer> text;
    for (const GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        const GraphAxisFields f = ReadGraphAxis(graph, axis);
        const bool built = BuildTickTable(table.data(), f.scaleKind == kScaleLogarithmic, f.start, f.step,
                                          f.tickCount, f.decimals);
        if (built != IsUsableTickCount(f.tickCount)) abort();
        const int32_t kind = axis == GraphAxis::X ? kTickLabelXAxis : kTickLabelYAxis;
        for (int32_t i = 1; built && i <= f.tickCount; ++i) {
            const bool drawn = i <= kDrawnLabels;
            const int32_t width =
                FormatTickLabel(drawn, kind, drawn ? context : nullptr, graph, 1 + i % 3, 80, 60, f.decimals,
                                table[i].value, (flags & 32) ? kXTickLabelElement : 16, text, table[i].exponent);
            if (width < 0 || text.length() > kTickLabelLength) abort();
        }
        if (axis == GraphAxis::X)
            DrawXAxisTick(context, graph, 80);
        else
            DrawYAxisTick(context, graph, 50);
    }
    FormatTickLabel(false, kTickLabelFree, nullptr, graph, 2, 0, 0, GetRecordInt32(graph, kYDecimalsOffset),
                    DoubleAt(data, size, 1), 0, text, kNoTickExponent);
    FixedString<64> number;
    FormatAxisNumber(DoubleAt(data, size, 9), (flags & 64) != 0, (flags & 2) != 0, DoubleAt(data, size, 17),
                     GetRecordInt32(graph, kYDecimalsOffset), number);
    double mantissa = 0;
    int32_t exponent = GetRecordInt32(graph, kYTickCountOffset);
    SplitMantissaExponent(DoubleAt(data, size, 25), GetRecordInt32(graph, kXTickCountOffset), mantissa,
                          (flags & 128) != 0, exponent, number);

    // The same bytes as bounds and an interval count for a new scale.
    double min = DoubleAt(data, size, 1);
    double max = DoubleAt(data, size, 9);
    ChooseNiceAxisScale(GetRecordInt32(graph, kXScaleKindOffset), 1 + (flags & 1), (flags & 64) != 0,
                        (flags & 2) != 0, GetRecordInt32(graph, kYTickCountOffset), min, max, graph);
    for (const GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        const GraphAxisFields f = ReadGraphAxis(graph, axis);
        if (axis == ((flags & 1) ? GraphAxis::Y : GraphAxis::X) && !IsUsableTickCount(f.tickCount)) abort();
    }
    FreeDrawContext(context);
    return 0;
}
