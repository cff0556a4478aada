// A report of 10,000 table rows of six cells written through the writers
// (a row begun, six cell texts, the cell boundaries, the row closed, each a
// fragment of its own as the row writers make them), against writing the
// same bytes with one fwrite. The goal is within three times the fwrite.
#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"
#include "bench/bench_report_page.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;

// The cells' texts, made once: the measure is of the writers, not of the
// number formatting.
const std::vector<std::u16string>& CellTexts()
{
    static const std::vector<std::u16string> texts = [] {
        std::vector<std::u16string> made;
        char value[32];
        for (int row = 0; row < kRows; ++row) {
            for (int cell = 0; cell < 6; ++cell) {
                snprintf(value, sizeof value, "%d.%03d", row, cell * 111);
                made.emplace_back(value, value + strlen(value));
            }
        }
        return made;
    }();
    return texts;
}

void WriteRows()
{
    const std::vector<std::u16string>& texts = CellTexts();
    SavedAnalysis* none = nullptr;
    BeginReport(1100, 164, 0, none);
    BeginReportTable(400);
    size_t next = 0;
    for (int row = 0; row < kRows; ++row) {
        WriteHtml(u"<tr><td class='l'>");
        for (int cell = 0; cell < 6; ++cell) {
            if (cell > 0) WriteHtml(u"</td><td class='r'>");
            const std::u16string& text = texts[next++];
            WriteHtml(WideView(std::u16string_view(text)));
            AddTableRowCount(static_cast<int32_t>(text.size()));
        }
        WriteHtml(u"</td></tr>");
    }
    EndReportTable();
    ReportFiles files{};
    EndReport(400, files);
}

void BM_RowsThroughTheWriters(benchmark::State& state)
{
    bench_report::MeasureWriters(state, WriteRows);
}
BENCHMARK(BM_RowsThroughTheWriters)->Unit(benchmark::kMillisecond);

void BM_SameBytesWithOneFwrite(benchmark::State& state)
{
    bench_report::MeasureOneFwrite(state, WriteRows, "qv_report_rows_bench.html");
}
BENCHMARK(BM_SameBytesWithOneFwrite)->Unit(benchmark::kMillisecond);

} // namespace
