// A recalled graph record and the data a procedure plots over it are
// anyone's numbers: the first 11,632 bytes of the input are the record
// (short inputs zero-padded), validated as every recall validates it; the
// bytes after it choose the graph type, the axis switches, the aspect mode
// and the info box, and the rest are the series, read as doubles (NaN,
// infinities and the missing value among them). The XY or polar frame, the
// info box, the category elements, the fit lines and smoothers and a
// function curve are drawn through a bitmap context. Whatever the bytes,
// nothing may crash, hang or write outside what it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/formula/formula_compiler.h"
#include "app/formula/function_library.h"
#include "app/formula/value_stack.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/graphs/polar_frame.h"
#include "app/graphs/xy_frame.h"
#include "app/statsupport/work_vectors.h"
// The font libraries keep caches for the life of the process: the leak
// checker is told so there.
#include "metafile_canvas.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 180;
constexpr int32_t kGraphTypes[] = {0, 10, 40, 80, 140, 150, 160, 170, 200, 210, 220, 230, 260, 1830, 1886, 1887, 1888};
constexpr int32_t kMostPoints = 256;
constexpr const char16_t* kFormulas[] = {u"1/X", u"SQRT(X)", u"X*X-3", u"LN(X)", u"SIN(X)/X", u"10^X"};

// The X that a compiled formula sees: the plot service set up below writes it and GetFormulaX
// reads it back, so the curve can step X without passing it through the formula code.
double g_x = 0;

// Everything that is set up once per process. The entry point holds it as a static, so the device
// context, work vectors and compiled formulas are shared by all inputs.
struct Surface {
    HDC dc = nullptr;
    std::vector<std::vector<uint8_t>> codes;
    std::vector<uint16_t> lengths;
    Surface()
    {
        static ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) abort();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, CreateCompatibleBitmap(dc, kWidth, kHeight));
        if (!AllocateWorkVectors()) abort();
        InitFormulaMachineModule();
        RegisterFormulaFunctions();
        // The present services are fetched first and only GetFormulaX is replaced, so the other
        // entries keep what they had.
        FormulaCompilerServices compiler = GetFormulaCompilerServices();
        compiler.GetFormulaX = [] { return g_x; };
        SetFormulaCompilerServices(compiler);
        SetPlotFunctionServices({[](double x) { g_x = x; }});
        for (const char16_t* formula : kFormulas) {
            // Each buffer has the full capacity whatever the formula's length, because the entry
            // point later copies kFormulaCodeCapacity bytes from it.
            std::vector<uint8_t> code(kFormulaCodeCapacity);
            uint16_t length = 0;
            CompileFormula(kCompileXMode, -1, -1, WideView(std::u16string_view(formula)), code.data(),
                           kFormulaCodeCapacity, length);
            codes.push_back(code);
            lengths.push_back(length);
        }
    }
};

// The bytes after the record, read in turn; past their end zeros.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // With fewer than eight bytes left the result is 0, but the position still moves on. With size
    // 10 and at 5, at becomes 13, the last five bytes are dropped and later reads give 0. The copy
    // through memcpy allows any alignment.
    double Double()
    {
        double v = 0;
        if (at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
        at += sizeof v;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Surface surface;
    static auto graph = std::make_unique<GraphRecord>();
    // The record is static and still holds the previous input; without clearing, a short input
    // would be followed by old bytes instead of zeros.
    std::memset(graph->bytes, 0, kGraphRecordBytes);
    std::memcpy(graph->bytes, data, size < kGraphRecordBytes ? size : kGraphRecordBytes);
    ValidateGraphRecord(*graph);
    // An input no longer than the record leaves an empty reader: every choice below reads 0, so
    // the graph type is 0 and there are no points.
    Reader in{size > kGraphRecordBytes ? data + kGraphRecordBytes : nullptr,
              size > kGraphRecordBytes ? size - kGraphRecordBytes : 0};

    const int32_t graphType = kGraphTypes[in.Byte() % std::size(kGraphTypes)];
    const uint8_t switches = in.Byte();
    // The low three bits go to X and the next three to Y: 0x0A sets the second X switch and the
    // first Y switch.
    const FrameAxisSwitches x{(switches & 1) != 0, (switches & 2) != 0, (switches & 4) != 0};
    const FrameAxisSwitches y{(switches & 8) != 0, (switches & 16) != 0, (switches & 32) != 0};
    const uint8_t options = in.Byte();
    // Set on every input, to null as well, so that a choice made by one input does not last into
    // the next.
    SetAxisRightToLeftSource((options & 1) ? +[] { return true; } : nullptr);
    static InfoBoxLabel labels[kMostPoints + 1];
    // The sign is kept for the layout, while the labels use the magnitude. Byte 0xFB is -5: the
    // layout gets -5 and labels 0 to 5 are filled. The magnitude is at most 127, well within the
    // array.
    const int32_t count = static_cast<int8_t>(in.Byte()) % (kMostPoints / 2);
    const int32_t labelCount = count < 0 ? -count : count;
    for (int32_t i = 0; i <= labelCount; ++i) {
        const uint8_t length = in.Byte() % 8;
        // Writing the whole capacity also wipes what an earlier input left after the new text.
        for (uint32_t k = 0; k < kInfoBoxLabelCapacity; ++k) labels[i][k] = k < length ? u'a' + (in.Byte() % 26) : 0;
    }
    // Braces evaluate their items from left to right, so the bytes are taken from the input in the
    // order written.
    const FrameLayoutArguments layout{in.Byte() % 3, in.Double(), in.Double(), in.Byte(), count,
                                      (options & 2) ? labels : nullptr, static_cast<int8_t>(in.Byte())};
    // A byte gives at most 255 points. The series count from 1, and the two extra slots leave room
    // for index 0 and index n + 1.
    const int32_t n = std::min<int32_t>(in.Byte(), kMostPoints);
    static double values[kMostPoints + 2];
    static int32_t rows[kMostPoints + 2];
    for (int32_t i = 1; i <= n; ++i) {
        values[i] = in.Double();
        rows[i] = i;
        SetWorkValue(1, i, in.Double());
        SetWorkValue(2, i, values[i]);
    }

    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, surface.dc, GraphStyleTable(*graph), kWidth, kHeight);
    if (context == nullptr) return 0;
    context->outputKind = (options & 4) ? kOutputScreen : kOutputBitmap;
    context->colourFlag = 1;
    context->hitTestFlag = (options & 8) ? 1 : 0;
    GetRecordFont(*graph, kGraphFontOffset, context->fontDescription);
    RecreateDrawFont(context, GetRecordInt32(*graph, kTextSizeOffset), 0);
    GraphViewState view{};
    if (graphType == 1886)
        PaintPolarFrame(graphType, context, *graph, &view, x, y, layout);
    else
        PaintGraphFrame(graphType, context, *graph, &view, x, y, layout);

    const int32_t column = (context->clipLeft + context->clipRight) / 2;
    // Runs from -512 to 508, so elements are also drawn with negative widths and widths beyond the
    // bitmap.
    const int32_t width = static_cast<int32_t>(static_cast<int8_t>(in.Byte())) * 4;
    POINT points[kMostPoints];
    // Points count from 0 but the series from 1, hence the i + 1.
    for (int32_t i = 0; i < n; ++i)
        points[i] = POINT{DeviceUnits(GetWorkValue(1, i + 1) * context->xScale), DeviceUnits(values[i + 1] * context->yScale)};
    DrawMarkers(context, points, n, 500, 600);
    // Needs seven values of this input; beyond n the static array may still hold those of an
    // earlier one. The last argument runs from -3 to 1, as the remainder keeps the sign of the
    // byte.
    if (n >= 7)
        DrawBoxWhiskerElement(context, *graph, column, width, (options & 16) != 0, values[1], values[2], values[3],
                              values[4], values[5], values[6], values[7], static_cast<int8_t>(in.Byte()) % 3 - 1);
    if (n >= 3) {
        DrawErrorBar(context, column, 0, DeviceUnits(values[1]), DeviceUnits(values[2]), width, in.Byte(), 0);
        DrawSideErrorBar(context, *graph, static_cast<int8_t>(in.Byte()), values[1], values[2], values[3], 15);
        DrawBoxOrBar(context, *graph, in.Byte() % 2, column, width, values[3], in.Byte());
    }
    DrawHorizontalTick(context, column, context->clipTop, width, -13);
    DrawCategoryMarker(context, column, context->clipBottom, in.Byte() % 100);
    // Both run from 0 to n + 1, one step outside the rows 1 to n at either end: with n = 5 they
    // are 0 to 6. The divisor is at least 2, so no points is no problem.
    const int32_t first = in.Byte() % (n + 2), last = in.Byte() % (n + 2);
    DrawStackedMarkers(context, *graph, 0, n, column, width, values, (options & 32) != 0, (options & 64) != 0, first,
                       last, in.Double(), in.Double(), in.Byte() % 100);
    int32_t row = 0;
    HWND popup = nullptr;
    ShowPointInfoPopup(nullptr, *graph, view, 0, n, column, width, values, (options & 32) != 0, (options & 64) != 0,
                       first, last, DeviceUnits(in.Double()), DeviceUnits(in.Double()), rows, row, popup);

    DrawLinearFitLine(context, *graph, in.Double(), in.Double(), in.Double(), in.Double(), -1600);
    DrawMovingAverageCurve(context, *graph, 1, 1, 2, n, in.Byte(), (options & 128) != 0);
    // Starts null for each input and is freed straight after the curve, so no fit carries over to
    // other data.
    IsotonicCache cache = nullptr;
    DrawIsotonicCurve(context, *graph, 1, 1, 2, n, cache);
    FreeIsotonicCache(cache);
    DrawLoessCurve(context, *graph, 2, 1, 2, n, static_cast<int8_t>(in.Byte()));
    const uint8_t formula = in.Byte() % std::size(kFormulas);
    const uint8_t powers = in.Byte();
    // The curve is given a copy, which leaves the code compiled at start-up as it was for later
    // inputs.
    FormulaCode code{};
    std::memcpy(code, surface.codes[formula].data(), kFormulaCodeCapacity);
    DrawFunctionCurve(context, *graph, -1600, (powers & 1) != 0, (powers & 2) != 0, code, surface.lengths[formula]);
    DrawGraphInfoBox(context, *graph, &view);
    DrawInfoBoxSelection(context, &view, *graph);
    // Only the context ends here; the device context it drew on belongs to the static surface and
    // serves the next input.
    FreeDrawContext(context);
    return 0;
}
