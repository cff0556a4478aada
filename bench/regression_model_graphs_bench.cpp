// The survival graphs painted to a 1,200 x 900 bitmap: the Kaplan-Meier
// graph of six groups over 10^6 time rows with its band, censor marks and
// number-at-risk table, and the Cox graph of eight curves over 10^5
// baseline rows, each as its paint callback draws it (frame, curves,
// table, info box). The records are made here as the computation leaves
// them: one case per time row, group t mod 6, about 70% events.
// bench/regression_model_graphs_timing.R times R's plot(survfit(...),
// conf.int = TRUE) into png() on data of the same kind. Run by hand:
// build/bench/regression_model_graphs_bench, then Rscript
// bench/regression_model_graphs_timing.R.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/regression/cox_data.h"
#include "app/procedures/regression/cox_graph.h"
#include "app/procedures/regression/factor_list.h"
#include "app/procedures/regression/kaplan_meier_graph.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"
#include "bench_graphs.h"
#include "tests/common/memory_bitmap.h"

namespace {

constexpr int32_t kWidth = 1200;
constexpr int32_t kHeight = 900;
constexpr int32_t kTimeRows = 1000000;
constexpr int32_t kGroups = 6;
constexpr int32_t kBaselineRows = 100000;
constexpr int32_t kCurves = 8;

// Copies the text with its terminating zero, two bytes per character. Nothing checks the length,
// so the destination must have room for the text plus one.
void Copy(WCHAR* to, const char16_t* text) { std::memcpy(to, text, (std::char_traits<char16_t>::length(text) + 1) * 2); }

// Owns the time rows that p points into, so the record has to outlive each paint and rows must not
// be resized once p is filled. Row 0 stays as the vector made it, because the loop numbers rows
// from 1.
struct KmRecord {
    std::vector<KaplanMeierTimeRow> rows;
    KaplanMeierParameters p{};
    KmRecord() : rows(kTimeRows + 1)
    {
        // The fixed seed gives the same events and censorings in each run, so timings compare like
        // with like.
        std::mt19937 random(151);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        // Integer division gives 166,666 cases a group, 999,996 in all, four fewer than the time
        // rows.
        for (int32_t g = 1; g <= kGroups; ++g) p.caseCount[g] = kTimeRows / kGroups;
        int32_t atRisk[kGroups + 1];
        double s[kGroups + 1], greenwood[kGroups + 1] = {};
        for (int32_t g = 1; g <= kGroups; ++g) {
            atRisk[g] = p.caseCount[g];
            s[g] = 1.0;
        }
        for (int32_t t = 1; t <= kTimeRows; ++t) {
            KaplanMeierTimeRow& row = rows[static_cast<size_t>(t)];
            row.time = t / 10000.0;
            // The remainder runs 0 to 5, so t = 1 falls in group 2, t = 5 in group 6 and t = 6 in
            // group 1.
            const int32_t g = 1 + t % kGroups;
            // Groups 2 to 5 meet one row more than they have cases, so the last four rows (t =
            // 999,997 to 1,000,000) keep only their time. Without the skip, n would be 0 in the
            // divisions below.
            if (atRisk[g] == 0) continue;
            const bool event = uniform(random) < 0.7;
            (event ? row.events : row.censored)[g] = 1;
            if (event) {
                const int32_t n = atRisk[g];
                // The product-limit step: with 4 at risk, an event takes survival from 1 to 0.75
                // and adds 1/12 to the Greenwood sum, giving a standard error of 0.75 *
                // sqrt(1/12), about 0.217.
                s[g] *= (n - 1.0) / n;
                // At n = 1 the term would divide by zero. Survival is 0 by then, so leaving it out
                // gives a standard error of 0 instead of NaN.
                if (n > 1) greenwood[g] += 1.0 / (static_cast<double>(n) * (n - 1));
            }
            // Lowered only after the step above, since the case leaving at this time still counts
            // as at risk.
            --atRisk[g];
            row.survival[g] = s[g];
            row.standardError[g] = s[g] * std::sqrt(greenwood[g]);
            p.lastObservationTime[g] = row.time;
        }
        p.timeRows = rows.data();
        p.timeRowCount = kTimeRows;
        p.groupCount = kGroups;
        p.minimumTime = 0.0;
        p.lowestPercent = 0.0;
        p.showConfidenceBand = 1;
        p.markCensored = 1;
        p.numberAtRiskTable = 1;
        Copy(p.endpointName, u"Status");
        Copy(p.factorName, u"Group");
        for (int32_t g = 1; g <= kGroups; ++g) p.groups[g].label[0] = static_cast<WCHAR>(u'0' + g);
    }
};

// Owns both the baseline rows and the curve levels that p points into, so neither vector may be
// resized afterwards. Unlike the Kaplan-Meier rows, these are filled from index 0.
struct CoxRecord {
    std::vector<BaselineSurvivalRow> rows;
    std::vector<FactorLevel> levels;
    CoxParameters p{};
    CoxRecord() : rows(kBaselineRows), levels(kCurves)
    {
        for (int32_t i = 0; i < kBaselineRows; ++i) {
            rows[static_cast<size_t>(i)].time = (i + 1) / 1000.0;
            // The hazard rises in a straight line to 3.0 at the last row, time 100; row 49,999 has
            // 1.5 at time 50. The leading 3.0 keeps the whole expression in floating point.
            rows[static_cast<size_t>(i)].cumulativeHazard = 3.0 * (i + 1) / kBaselineRows;
        }
        for (int32_t l = 0; l < kCurves; ++l) {
            levels[static_cast<size_t>(l)].value = l;
            // Labels run one ahead of the values: value 0 is shown as 1, value 7 as 8.
            levels[static_cast<size_t>(l)].text[0] = static_cast<WCHAR>(u'1' + l);
        }
        p.baselineTable = rows.data();
        p.baselineRowCount = kBaselineRows;
        p.caseCount = 2 * kBaselineRows;
        p.columnCount = 1;
        p.minTime = 0.0;
        p.maxTime = kBaselineRows / 1000.0;
        p.curveMin = 0.0;
        p.curvesPerLevel = 1;
        p.curveFactorLevels = levels.data();
        p.curveFactorLevelCount = kCurves;
        p.curveFactorIndex = 1;
        Copy(p.timeName, u"Time");
        Copy(p.curveFactorName, u"Level");
    }
};

// Setup and Paint take the parameters as void*, so the compiler cannot catch a pairing with the
// wrong Record; each must expect the type of that record's p.
template <typename Record, void (*Setup)(void*, GraphRecord*),
          void (*Paint)(DrawContext*, void*, GraphRecord*, GraphViewState*)>
void BM_Paint(benchmark::State& state)
{
    bench_graphs::Session session;
    auto record = std::make_unique<Record>();
    auto graph = std::make_unique<GraphRecord>();
    // Building the record and setting up the graph stay outside the timed loop, which measures
    // creating a context, painting and freeing it. Each pass paints over the same bitmap.
    PrepareGraphRecord(0, *graph, false);
    Setup(&record->p, graph.get());
    qvtest::MemoryBitmap surface(kWidth, kHeight);
    for (auto _ : state) {
        DrawContext* context = nullptr;
        CreateDrawContext(nullptr, context, surface.dc, GraphStyleTable(*graph), kWidth, kHeight);
        context->outputKind = kOutputBitmap;
        context->colourFlag = 1;
        Paint(context, &record->p, graph.get(), nullptr);
        FreeDrawContext(context);
    }
}

BENCHMARK_TEMPLATE(BM_Paint, KmRecord, SetupKaplanMeierSurvivalGraph, DrawKaplanMeierSurvival)
    ->Name("KaplanMeier6Groups1e6RowsBandAndTable")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Paint, CoxRecord, SetupCoxRegressionGraph, DrawCoxRegression)
    ->Name("Cox8Curves1e5Rows")
    ->Unit(benchmark::kMillisecond);

} // namespace
