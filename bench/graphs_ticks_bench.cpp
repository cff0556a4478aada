// 10^5 data ranges, each given a nice scale, its tick table and the text of
// every tick label, as the frame painter does for each axis of each paint
// (goal: under 500 ms for all of them; some 250 ms on the shared build
// machine). The ranges are random in magnitude (10^-8 ... 10^8) and sign,
// a third with power-of-ten labels, a sixth on logarithmic axes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/base/number_format.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/ticks.h"

namespace {

constexpr int32_t kRanges = 100000;

struct Range {
    double min, max;
    bool logarithmic, powerOfTen;
};

std::vector<Range> Ranges()
{
    std::mt19937 random(96);
    std::uniform_real_distribution<double> magnitude(-8, 8);
    std::uniform_real_distribution<double> share(-1, 1);
    std::vector<Range> ranges(kRanges);
    for (int32_t i = 0; i < kRanges; ++i) {
        const double scale = std::pow(10.0, magnitude(random));
        double a = share(random) * scale, b = share(random) * scale;
        if (a > b) std::swap(a, b);
        const bool logarithmic = i % 6 == 0;
        if (logarithmic) a = magnitude(random), b = a + std::fabs(share(random)) * 6;
        ranges[i] = {a, b, logarithmic, i % 3 == 0};
    }
    return ranges;
}

void BM_ScaleTicksAndLabels(benchmark::State& state)
{
    NumberFormat = {u'.', u',', u';'};
    const std::vector<Range> ranges = Ranges();
    static GraphRecord graph{};
    SetRecordByte(graph, kThousandsSeparatorsOffset, 1);
    std::vector<TickTableEntry> table(kMaximumTickCount + 1);
    FixedString<kTickLabelBuffer> text;
    int64_t labels = 0;
    for (auto _ : state) {
        for (const Range& r : ranges) {
            double min = r.min, max = r.max;
            FixAxisRange(min, max);
            ChooseNiceAxisScale(0, kAxisArgumentY, r.logarithmic, false, -1, min, max, graph);
            SetRecordByte(graph, kPowerOfTenLabelsOffset, r.powerOfTen);
            const GraphAxisFields f = ReadGraphAxis(graph, GraphAxis::Y);
            if (!BuildTickTable(table.data(), r.logarithmic, f.start, f.step, f.tickCount, f.decimals)) continue;
            for (int32_t i = 1; i <= f.tickCount; ++i) {
                FormatTickLabel(false, kTickLabelYAxis, nullptr, graph, 3, 0, 0, f.decimals, table[i].value, 0, text,
                                table[i].exponent);
                ++labels;
            }
            benchmark::DoNotOptimize(text.units[0]);
        }
    }
    state.counters["labels"] = benchmark::Counter(double(labels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScaleTicksAndLabels)->Unit(benchmark::kMillisecond);

} // namespace
