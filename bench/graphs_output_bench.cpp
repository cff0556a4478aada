// The graph output of the graph window tests' test graph at the default
// export size of 1,200 x 900: saved as PNG (rendered into a bitmap and
// encoded) and as an EMF+ file (recorded and written), the Windows
// metafile with its placeable header, and a copy to the clipboard as a
// metafile and a bitmap (goal: each well under the 100 ms a user notices
// between choosing the file and the status bar's return to idle).
#include <benchmark/benchmark.h>

#include <string>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_export.h"
#include "app/graphs/graph_window.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"

namespace {

struct Bench {
    ULONG_PTR token = 0;
    HWND graph = nullptr;
    std::u16string folder;
    Bench()
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
        GraphWindowServices s = qvtest::OpenGraphTestFrame();
        SetGraphWindowServices(s);
        GraphExportServices exports{};
        exports.PlaceableMetafileHeader = [] { return true; };
        SetGraphExportServices(exports);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        graph = OpenScatterTestGraph();
        MoveWindow(graph, 0, 0, 640, 480, TRUE);
        const std::string home = QvConfigHome();
        folder = std::u16string(home.begin(), home.end()) + u"/";
    }
    ~Bench()
    {
        qvtest::CloseGraphTestFrame();
        GdiplusShutdown(token);
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void SaveKind(benchmark::State& state, uint32_t kind, const char16_t* name)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    const std::u16string path = b.folder + name;
    int32_t width = 0, height = 0;
    GetExportSize(width, height);
    for (auto _ : state) {
        const bool saved = SaveGraphFile(b.graph, window, kind, WideView(std::u16string_view(path)), width, height);
        if (!saved) state.SkipWithError("not saved");
    }
}

void BM_SavePng(benchmark::State& state) { SaveKind(state, kGraphFilePng, u"bench.png"); }
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);

void BM_SaveEmfPlus(benchmark::State& state) { SaveKind(state, kGraphFileEmfPlus, u"bench.emf"); }
BENCHMARK(BM_SaveEmfPlus)->Unit(benchmark::kMillisecond);

void BM_SaveWmfWithHeader(benchmark::State& state) { SaveKind(state, kGraphFileWmf, u"bench.wmf"); }
BENCHMARK(BM_SaveWmfWithHeader)->Unit(benchmark::kMillisecond);

void BM_CopyToClipboard(benchmark::State& state)
{
    Bench& b = Shared();
    GraphWindowState* window = GetGraphWindowState(b.graph);
    for (auto _ : state) {
        if (!CopyGraphToClipboard(b.graph, window)) state.SkipWithError("not copied");
    }
}
BENCHMARK(BM_CopyToClipboard)->Unit(benchmark::kMillisecond);

} // namespace
