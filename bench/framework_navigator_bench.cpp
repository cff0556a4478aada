// The navigator: 10,000 saved analyses added one by one through the add
// command (each finds whether its id is listed and makes its name unique
// among its type's), then the tree built from the list and sorted whole;
// goal under 1 s in all.
#include "app/framework/analysis_types.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/saved_analyses.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "app/document/notes.h"
#include "platform/user.h"

namespace {

HWND g_frame = nullptr;
constexpr uint32_t kTypes[] = {20, 60, 80, 100, 160, 240, 302, 305, 322, 325};

void Prepare()
{
    if (g_frame) return;
    InitNotesModule();
    InitAnalysisNavigator();
    g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr,
                              nullptr);
    NavigatorServices services{};
    services.MainWindow = [] { return g_frame; };
    services.ResizeMdiClient = [](int32_t, int32_t, int32_t) {};
    SetNavigatorServices(services);
}

void AddTenThousand()
{
    static uint8_t blob[kTestBlobSize] = {};
    for (int i = 0; i < 10000; ++i) {
        SavedAnalysis item{};
        item.typeId = kTypes[i % 10];
        // A tenth of the names repeat, so numbering has work to do.
        const char16_t* name = i % 10 == 0 ? u"Mean" : u"Analysis";
        std::memcpy(item.name, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
        item.blob = blob;
        item.blobSize = kTestBlobSize;
        item.id = NewSavedAnalysisId();
        AddSavedAnalysis(&item);
    }
}

void AddBuildAndSort(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        DestroyAnalysisNavigator();
        ClearNavigator(true);
        state.ResumeTiming();
        AddTenThousand();
        CreateNavigatorPanel(g_frame);
        SortWholeNavigator();
        benchmark::DoNotOptimize(GetNavigatorPanelWindow());
    }
    DestroyAnalysisNavigator();
    ClearNavigator(true);
}
BENCHMARK(AddBuildAndSort)->Unit(benchmark::kMillisecond)->Iterations(1);

// The tree's share alone: the panel made (the tree built from the list)
// and sorted whole over a list of 10,000.
void BuildAndSort(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        DestroyAnalysisNavigator();
        ClearNavigator(true);
        AddTenThousand();
        state.ResumeTiming();
        CreateNavigatorPanel(g_frame);
        SortWholeNavigator();
        benchmark::DoNotOptimize(GetNavigatorPanelWindow());
    }
    DestroyAnalysisNavigator();
    ClearNavigator(true);
}
BENCHMARK(BuildAndSort)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
