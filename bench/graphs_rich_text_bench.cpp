// Repainting a graph of 50 rich labels (titles, axis labels, legend texts
// with bold, italic, superscripts and Symbol letters) on a 1,000 x 700
// bitmap, each run measured by its ink off-screen; and the ink box of one
// 200-character label, which places annotation objects: the costs a
// repaint and a drag put on the rich-text renderer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/rich_text.h"
#include "bench_graphs.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "tests/common/memory_bitmap.h"

namespace {

// Both benchmarks draw on an in-memory bitmap through a draw context given colour scheme 1. The
// repaint loop creates and frees its context and font on each pass, so that cost is part of its
// time. The ink-box loop sets them up once and times the measuring alone. The context is freed
// while the bitmap whose DC it was given still exists.
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 700;
constexpr int32_t kSizeCode = 2400;

// Opens the outer RTF group and leaves it open, so a text built on it must end with one more
// closing brace. The trailing space only ends the \f0 control word.
const std::u16string kHeader =
    u"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}{\\f1\\fnil\\fcharset2 Symbol;}}"
    u"{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\f0 ";

std::vector<std::u16string> Labels()
{
    std::vector<std::u16string> labels;
    for (int i = 0; i < 50; ++i) {
        // For i = 27 the series letter is B (27 % 26 = 1) and the lowered digit is 7. The last two
        // braces close the \dn6 group and then the group kHeader opened.
        labels.push_back(kHeader + u"Series " + std::u16string(1, char16_t(u'A' + i % 26)) +
                         u" {\\b mean} {\\f1 m} = x{\\up6 2} {\\i SD}{\\dn6 " + std::u16string(1, char16_t(u'0' + i % 10)) +
                         u"}}");
    }
    return labels;
}

void BM_RepaintFiftyRichLabels(benchmark::State& state)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    qvtest::MemoryBitmap surface(kWidth, kHeight);
    const std::vector<std::u16string> labels = Labels();
    for (auto _ : state) {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, surface.dc, table, kWidth, kHeight);
        context->outputKind = kOutputBitmap;
        RecreateDrawFont(context, kSizeCode, 0);
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::u16string& label = labels[i];
            // Three columns at x = 20, 340 and 660, with rows 40 apart: the last label, i = 49,
            // lands at x = 340, y = 670, within the height of 700.
            DrawLabelText(context, 1, kSizeCode, 20 + int32_t(i % 3) * 320, 30 + int32_t(i / 3) * 40,
                          WideView(label.data(), static_cast<uint32_t>(label.size())), 16);
        }
        FreeDrawContext(context);
    }
    // Makes the rate one per label; the 50 must match the count Labels() builds.
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_RepaintFiftyRichLabels)->Unit(benchmark::kMillisecond);

void BM_InkBoxOfLongLabel(benchmark::State& state, bool rich)
{
    bench_graphs::Session session;
    uint8_t table[kElementStyleTableSize];
    GetGraphColorScheme(1, table);
    qvtest::MemoryBitmap surface(kWidth, kHeight);
    std::u16string body;
    while (body.size() < 200) body += u"Mean of the differences ";
    // Nine copies of the 24-character phrase make 216 characters, cut here to 200.
    body.resize(200);
    // Both forms carry the same 200 characters of text. The rich one sets the first 20 in bold, so
    // the run changes in the middle of "differences".
    const std::u16string label = rich ? kHeader + u"{\\b " + body.substr(0, 20) + u"}" + body.substr(20) + u"}" : body;
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, surface.dc, table, kWidth, kHeight);
    context->outputKind = kOutputBitmap;
    RecreateDrawFont(context, 6000, 0);
    for (auto _ : state) {
        RECT box{};
        GetLabelInkBox(context, 1, 6000, WideView(label.data(), static_cast<uint32_t>(label.size())), 10, 100, box);
        benchmark::DoNotOptimize(box);
    }
    FreeDrawContext(context);
}
BENCHMARK_CAPTURE(BM_InkBoxOfLongLabel, Plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkBoxOfLongLabel, Rich, true)->Unit(benchmark::kMillisecond);

} // namespace
