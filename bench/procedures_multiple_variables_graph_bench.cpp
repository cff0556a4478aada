// The multiple variables graph: its computation over 24 variables of 10^6
// rows with boxes and points (each variable read, sorted and described),
// and one paint of case lines over 10^5 cases of six variables into a
// 1,200 x 900 bitmap; and the floors of the computation, its steps one by
// one. The peer is procedures_multiple_variables_graph_timing.R,
// which times sapply(df, quantile, type = 5) on the same columns and
// matplot of the same case lines to png(). Run by hand:
// build/bench/procedures_multiple_variables_graph_bench, then the R script.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/base/long_operation.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/common/vector_means.h"
#include "app/procedures/statgraphs/multiple_graph_family.h"
#include "app/procedures/statgraphs/multiple_variables_graph.h"
#include "app/statsupport/work_vectors.h"
#include "bench_procedure_line.h"

namespace {

using namespace bench_line;

std::u16string Name(int32_t j)
{
    std::u16string name = u"V";
    for (char c : std::to_string(j + 1)) name += static_cast<char16_t>(c);
    return name;
}

// Variable j (0-based) at row i: ((i * (7919 + 2 j)) mod 1000003) / 7 + 1,
// the R script's columns.
std::vector<Column> Sheet(int32_t variables, int32_t rows)
{
    std::vector<Column> columns;
    for (int32_t j = 0; j < variables; ++j) {
        const int64_t p = 7919 + 2 * j;
        std::vector<double> x(static_cast<size_t>(rows));
        for (int32_t i = 1; i <= rows; ++i) x[size_t(i - 1)] = double((int64_t(i) * p) % 1000003) / 7.0 + 1.0;
        columns.push_back(NumberColumn(Name(j), x));
    }
    return columns;
}

MultipleVariablesRecord* NewRecord(int32_t variables, int32_t style)
{
    auto* r = static_cast<MultipleVariablesRecord*>(std::calloc(1, sizeof(MultipleVariablesRecord)));
    r->constants = SetMultipleVariablesMode;
    r->style = style;
    r->centre = CentreMedian;
    for (int32_t j = 0; j < variables; ++j) CopyString(WideSpan(r->variables[j]), WideView(Name(j)));
    return r;
}

void BM_ComputeBoxesAndPoints(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_variables_graph_bench", Sheet(24, 1000000));
    if (!harness) return;
    MultipleVariablesRecord* r = NewRecord(24, StyleBoxWhisker | StyleDataPoints);
    for (auto _ : state)
        if (!ComputeMultipleVariablesGraph(*r) || r->largestCount != 1000000) {
            state.SkipWithError("no graph");
            break;
        }
    FreeMultipleVariablesGraphRecords(r);
}
BENCHMARK(BM_ComputeBoxesAndPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floors of that computation, each step alone, the steps before it
// done outside the timing: the reading of the 24 columns into the work
// vectors with their rows; the 24 sorts with their rows (the full order
// the points and their pop-ups need), the values and rows already in the
// vectors; and the statistics of the 24 sorted vectors. What is left of
// the computation (the value arrays handed over) costs next to nothing.
enum class Floor { Read, Sorts, Statistics };

bool ReadAll(MultipleVariablesRecord& r) { return ReadMultipleVariablesGraphData(r) == 0; }

bool SortAll(MultipleVariablesRecord& r)
{
    for (int32_t i = 0; i < 24; ++i)
        if (!SortWorkVectorWithRows(i + 1, r.categories[i].rows, r.categories[i].statistics.n)) return false;
    return true;
}

// As the computation makes them: the means and spreads of three vectors
// side by side, then each variable's figures.
bool DescribeAll(MultipleVariablesRecord& r)
{
    const CategoryStatisticsOptions options{static_cast<uint16_t>(r.style), r.centre, r.errorBars, false};
    for (int32_t i = 0; i < 24; i += kMostVectorsAtOnce) {
        int32_t vectors[kMostVectorsAtOnce], counts[kMostVectorsAtOnce];
        VectorMeanAndSd figures[kMostVectorsAtOnce];
        for (int32_t j = 0; j < kMostVectorsAtOnce; ++j) {
            vectors[j] = i + j + 1;
            counts[j] = r.categories[i + j].statistics.n;
        }
        if (!ComputeVectorsMeanAndSd(vectors, counts, kMostVectorsAtOnce, figures)) return false;
        for (int32_t j = 0; j < kMostVectorsAtOnce; ++j)
            if (!ComputeCategoryStatistics(vectors[j], counts[j], options, r.categories[i + j].statistics,
                                           r.displayMinimum, r.displayMaximum, &figures[j]))
                return false;
    }
    return true;
}

void BM_Floor(benchmark::State& state, Floor floor)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_variables_graph_bench", Sheet(24, 1000000));
    if (!harness) return;
    MultipleVariablesRecord* r = NewRecord(24, StyleBoxWhisker | StyleDataPoints);
    for (auto _ : state) {
        state.PauseTiming();
        BeginLongOperation(-1, true);
        bool done = floor == Floor::Read || ReadAll(*r);
        if (done && floor == Floor::Statistics) done = SortAll(*r);
        r->displayMinimum = r->dataMinimum;
        r->displayMaximum = r->dataMaximum;
        state.ResumeTiming();
        if (done) done = floor == Floor::Read ? ReadAll(*r) : floor == Floor::Sorts ? SortAll(*r) : DescribeAll(*r);
        EndLongOperation();
        if (!done || r->categories[23].statistics.n != 1000000) {
            state.SkipWithError("no figures");
            break;
        }
    }
    FreeMultipleVariablesGraphRecords(r);
}
BENCHMARK_CAPTURE(BM_Floor, ReadAlone, Floor::Read)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Floor, SortsAlone, Floor::Sorts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Floor, StatisticsAlone, Floor::Statistics)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaintCaseLines(benchmark::State& state)
{
    Harness* harness = StartedWithSheet(state, "procedures_multiple_variables_graph_bench", Sheet(6, 100000));
    if (!harness) return;
    MultipleVariablesRecord* r = NewRecord(6, StyleCaseLines);
    if (!ComputeMultipleVariablesGraph(*r) || r->largestCount != 100000) {
        state.SkipWithError("no graph");
        return;
    }
    GraphRecord* graph = NewGraphRecord();
    HWND window = CreateMultipleVariablesGraphWindow(r, graph);
    GraphBitmap bitmap(1200, 900);
    for (auto _ : state) bitmap.Paint(window);
    DestroyWindow(window);
}
BENCHMARK(BM_PaintCaseLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
