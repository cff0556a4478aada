// Reading the variables stream of 10,000 and of 100,000 entries, each with
// a label and a value label. Each entry read goes to the head of its list
// without a comparison of names, so the read is linear. Goal: the larger
// stream within 12 times the time of the smaller.
#include "app/document/document_file.h"
#include "app/document/variables_list.h"
#include "app/document/variables_stream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void ClearLists()
{
    ClearVariablesOrFilters(kVariablesList);
    ClearVariablesOrFilters(kFiltersList);
}

// A compound file in memory holding the stream of n variables.
IStorage* StreamOfEntries(int64_t n)
{
    ClearLists();
    // Added while loading and in descending order, each new name is the
    // list's first: building the lists is linear as well.
    DocumentLoading = true;
    for (int64_t i = n - 1; i >= 0; --i) {
        char name[24];
        std::snprintf(name, sizeof name, "V%07lld", static_cast<long long>(i));
        const std::u16string wide(name, name + std::char_traits<char>::length(name));
        SetVariableOrFilterLabel(kVariablesList, WideView(wide), WideView(u"Measured value"), 0);
        SetValueLabel(FirstListEntry(kVariablesList), 1.0, WideView(), WideView(u"One"));
    }
    DocumentLoading = false;
    IStorage* storage = nullptr;
    StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                     &storage);
    if (storage && !WriteVariablesStream(storage)) {
        storage->Release();
        storage = nullptr;
    }
    ClearLists();
    return storage;
}

void BM_ReadVariablesStream(benchmark::State& state)
{
    InitVariablesListModule();
    IStorage* storage = StreamOfEntries(state.range(0));
    if (!storage) {
        state.SkipWithError("the stream could not be written");
        return;
    }
    for (auto _ : state) {
        DocumentLoading = true;
        ReadVariablesStream(storage, false);
        DocumentLoading = false;
        state.PauseTiming();
        if (CountListEntries(kVariablesList) != static_cast<uint32_t>(state.range(0)))
            state.SkipWithError("entries were lost");
        ClearLists();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    storage->Release();
}
BENCHMARK(BM_ReadVariablesStream)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
