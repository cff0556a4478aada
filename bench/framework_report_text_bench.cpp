// A report of 10,000 table rows of six cells written through the text
// writers as the procedures write them: a name escaped in its class span,
// four numbers in significant digits and a P value cell, against writing
// the same bytes with one fwrite. The goal is within three times the fwrite.
#include "app/framework/page_files.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "bench/bench_report_page.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 10000;

void WriteRows()
{
    SavedAnalysis* none = nullptr;
    BeginReport(1100, 164, 0, none);
    BeginReportTable(400);
    for (int row = 0; row < kRows; ++row) {
        WriteHtml("<tr><td class='l'>");
        WriteReportText(kNormalText, u"Weight & height <kg>");
        for (int cell = 1; cell < 5; ++cell) {
            WriteHtml("</td><td class='r'>");
            WriteNumberNowrap(row * 0.001 + cell, 4);
        }
        WriteHtml("</td>");
        WriteNumberCell(kSignificanceLevel, true, false, row % 2 ? 0.01 : 0.5, 4, false, 0);
        WriteHtml("</tr>");
    }
    EndReportTable();
    ReportFiles files{};
    EndReport(400, files);
}

void BM_TextRowsThroughTheWriters(benchmark::State& state)
{
    bench_report::MeasureWriters(state, WriteRows);
}
BENCHMARK(BM_TextRowsThroughTheWriters)->Unit(benchmark::kMillisecond);

void BM_SameTextBytesWithOneFwrite(benchmark::State& state)
{
    bench_report::MeasureOneFwrite(state, WriteRows, "qv_report_text_bench.html");
}
BENCHMARK(BM_SameTextBytesWithOneFwrite)->Unit(benchmark::kMillisecond);

} // namespace
