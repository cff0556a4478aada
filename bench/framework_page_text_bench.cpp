// The page writer's encoding of UTF-16 text into the page file: 10 MB of
// mixed text (ASCII words, accented Latin, CJK, characters beyond the
// Basic Multilingual Plane) per iteration, through WritePageText.
#include <benchmark/benchmark.h>

#include <string>

#include "app/framework/page_files.h"

namespace {

std::u16string MixedText(size_t units)
{
    const std::u16string piece = u"Mean 12.5 \u00E9t\u00E9 \u65E5\u672C\u8A9E \U0001F600 <td class='r'> ";
    std::u16string text;
    text.reserve(units + piece.size());
    while (text.size() < units) text += piece;
    text.resize(units);
    return text;
}

void BM_WritePageText10MB(benchmark::State& state)
{
    // 5 Mi units: 10 MB of UTF-16.
    const std::u16string text = MixedText(5u << 20);
    InitPageFiles();
    for (auto _ : state) {
        if (!WriteReportPageHead(false, true, 0, WideView(u"Arial"), -16, -1)) {
            state.SkipWithError("no page file");
            break;
        }
        WritePageText(WideView(std::u16string_view(text)));
        WritePageTail();
        DiscardPageFiles();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
    FinishResultsModule();
}
BENCHMARK(BM_WritePageText10MB)->Unit(benchmark::kMillisecond);

} // namespace
