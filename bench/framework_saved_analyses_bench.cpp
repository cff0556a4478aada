// The document's list of saved analyses: 10,000 window items added one by
// one, each add looking for its id among the listed items and making its
// name unique under its type (ten names over the tests and graphs of the
// table, so every add meets hundreds of namesakes). Goal, with the
// navigator's tree built and sorted over the list: under 1 s in all; the
// tree is the navigator's and is timed with it.
#include "app/framework/analysis_types.h"
#include "app/framework/saved_analyses.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kItems = 10000;

void AddTenThousand(benchmark::State& state)
{
    std::vector<uint8_t> blob(kTestBlobSize, 0);
    for (size_t i = 0; i < blob.size(); i += 97) blob[i] = static_cast<uint8_t>(i);
    std::vector<uint32_t> types;
    BuildAnalysisTypeTable();
    for (uint32_t row = 1; row <= kAnalysisTypeCount; ++row)
        if (AnalysisTypeTable[row].kind != kAnalysisKindFolder) types.push_back(AnalysisTypeTable[row].typeId);
    InstallSavedAnalysisHooks();
    for (auto _ : state) {
        state.PauseTiming();
        FreeSavedAnalysisNodes();
        state.ResumeTiming();
        for (int i = 0; i < kItems; ++i) {
            SavedAnalysis item{};
            item.typeId = types[static_cast<size_t>(i) % 8];
            const std::u16string name = u"Analysis " + std::u16string(1, static_cast<char16_t>(u'A' + i % 10));
            std::copy(name.begin(), name.end(), item.name);
            item.id = NewSavedAnalysisId();
            item.kind = 0;
            item.blob = blob.data();
            item.blobSize = kTestBlobSize;
            AddSavedAnalysis(&item);
        }
    }
    FreeSavedAnalysisNodes();
    SetSavedAnalysisListHooks({});
}
BENCHMARK(AddTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
