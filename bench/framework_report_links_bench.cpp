// The save links: SaveLinkValuesToColumn of 10^6 residuals, from the
// link-values file into a new worksheet column (the column dialog answered
// at once with the proposal).
#include "app/framework/report_links.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/base/file_layer.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// Writes one link-values file, then times loading it into a worksheet column again and again.
// Prepare makes the store, the dialog's answer and the file, and leaves the file's path in
// g_values, which the timed call reads.
constexpr int32_t kCases = 1000000;
WCHAR g_values[kPathCapacity + 1] = {};

void Prepare()
{
    // A filled path means the setup is done; if it is still empty after Prepare, the benchmark
    // stops with an error.
    if (g_values[0]) return;
    InitWorksheetStoreModule();
    InitWorksheetStore();
    ReportLinkServices services{};
    services.AskSaveColumn = [](WideView, int32_t, int32_t& column, WideSpan, bool, bool& standardise) {
        column = 0;
        standardise = false;
        return true;
    };
    SetReportLinkServices(services);
    // Cases are numbered from 1, so each array has one element more and element 0 stays zero.
    std::vector<int32_t> rows(kCases + 1);
    std::vector<double> residuals(kCases + 1), predicted(kCases + 1);
    for (int32_t i = 1; i <= kCases; ++i) {
        rows[i] = i;
        // The residuals repeat every 101 cases between -0.5 and 0.5: case 100 gives 0.5 and case
        // 101 gives -0.5.
        residuals[i] = (i % 101) * 0.01 - 0.5;
        predicted[i] = i * 0.001;
    }
    SaveLinkValuesArrays(WideSpan(g_values), 332, WideView(u"MREGR"), kCases, rows.data(), residuals.data(),
                         predicted.data(), true, true, 1.0);
}

void BM_SaveLinkValuesToColumnOfAMillionResiduals(benchmark::State& state)
{
    Prepare();
    if (!g_values[0]) {
        state.SkipWithError("the link-values file could not be written");
        return;
    }
    for (auto _ : state) {
        SaveLinkValuesToColumn(1, WideSpan(g_values));
        // The column is cleared with the clock paused, so the clearing doesn't count towards the
        // save.
        state.PauseTiming();
        ClearColumn(true, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCases);
}
BENCHMARK(BM_SaveLinkValuesToColumnOfAMillionResiduals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


