// One matching pass of the case-control matching tool over 2,000, 20,000
// and 200,000 rows, half of them cases, with one tolerance criterion (age
// within 2) and one exact criterion (one of four groups): the rows stand
// in the work vectors as the reading leaves them, and each iteration runs
// the pass (its random order, the sort and the greedy pairing). The index
// of the controls by their exact value is on, as in the program; the
// plain scan of every position is measured beside it up to 20,000 rows.
#include "app/formula/random_numbers.h"
#include "app/worksheet/case_control_matching.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/matching_settings.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

struct Work
{
    std::vector<double> vectors[6];
    std::vector<int32_t> rows, saved;
    std::vector<uint8_t> groups;
};
Work& W()
{
    static Work w;
    return w;
}

void Fill(int32_t n)
{
    Work& w = W();
    for (auto& v : w.vectors)
        v.assign(static_cast<size_t>(n) + 2, 0.0);
    w.rows.assign(static_cast<size_t>(n) + 2, 0);
    w.saved = w.rows;
    w.groups.assign(static_cast<size_t>(n) + 2, 0);
    uint32_t x = 7;
    for (int32_t i = 1; i <= n; ++i) {
        x = x * 1103515245u + 12345u;
        w.vectors[1][i] = 20 + (x >> 16) % 60;
        x = x * 1103515245u + 12345u;
        w.vectors[2][i] = (x >> 16) % 4;
        w.groups[i] = i % 2 ? 1 : 0;
        w.rows[i] = i;
    }
    DataToolStatistics s{};
    s.GetWorkVector = [](int32_t v) { return W().vectors[v].data(); };
    s.GetWorkRowNumbers = [] { return W().rows.data(); };
    s.GetWorkGroupBytes = [] { return W().groups.data(); };
    s.SaveRowNumbers = [](int32_t m) {
        std::copy(W().rows.begin(), W().rows.begin() + m + 1, W().saved.begin());
    };
    s.RestoreRowNumbers = [](int32_t m) {
        std::copy(W().saved.begin(), W().saved.begin() + m + 1, W().rows.begin());
    };
    SetDataToolStatistics(s);
}

void RunPass(benchmark::State& st, bool index)
{
    const int32_t n = static_cast<int32_t>(st.range(0));
    Fill(n);
    SetMatchingProgressPause(0);
    UseMatchingKeyIndex(index);
    MatchingSettings settings{};
    SetDefaultMatchingSettings(settings);
    settings.passes = 1;
    int32_t pairs = 0;
    for (auto _ : st) {
        SeedRandom(11);
        MatchingState* state = CreateMatchingState();
        state->accepted = n;
        state->cases = (n + 1) / 2;
        state->controls = n / 2;
        state->criteriaUsed = 2;
        state->exact[0] = 0;
        state->tolerance[0] = 2;
        state->deviation[0] = 17.3;
        state->exact[1] = 1;
        state->tolerance[1] = 1.7976931348623157e308;
        state->deviation[1] = 1;
        // With two criteria the pass takes a random order of the rows.
        MatchCasesToControls(*state, settings);
        pairs = state->pairs;
        FreeMatchingRecords(state);
    }
    st.counters["pairs"] = pairs;
}

void BM_MatchingPassIndexed(benchmark::State& st)
{
    RunPass(st, true);
}
void BM_MatchingPassScan(benchmark::State& st)
{
    RunPass(st, false);
}

} // namespace

BENCHMARK(BM_MatchingPassIndexed)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchingPassScan)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
