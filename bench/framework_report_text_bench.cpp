// A report of 10,000 table rows of six cells written through the text
// writers as the procedures write them: a name escaped in its class span,
// four numbers in significant digits and a P value cell, against writing
// the same bytes with one fwrite. The goal is within three times the fwrite.
#include "app/framework/page_files.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kRows = 10000;
std::string g_lastPage;

std::string LinuxPath(WideView path)
{
    std::string out;
    for (char16_t c : path.view()) out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

// Takes the page over as the results window will and throws it away,
// keeping its bytes for the fwrite measure.
HWND TakeAndDiscard(HWND, ReportState*& state, int32_t, ReportFiles&, bool, bool)
{
    WritePageTail();
    const PageWriterState& pair = CurrentPageFiles();
    const std::string page = LinuxPath(WideView(pair.PagePath));
    const std::string style = LinuxPath(WideView(pair.StylePath));
    std::ifstream in(page, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    g_lastPage = bytes.str();
    TakePageFiles();
    std::filesystem::remove(page);
    std::filesystem::remove(style);
    FreeReportState(state);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
}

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

void Setup()
{
    InitPageFiles();
    InitReportWriter();
    SetReportWindowSeams({TakeAndDiscard, nullptr, nullptr, nullptr});
}

void BM_TextRowsThroughTheWriters(benchmark::State& state)
{
    Setup();
    for (auto _ : state) WriteRows();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_lastPage.size()));
}
BENCHMARK(BM_TextRowsThroughTheWriters)->Unit(benchmark::kMillisecond);

void BM_SameTextBytesWithOneFwrite(benchmark::State& state)
{
    Setup();
    WriteRows();
    const std::string bytes = g_lastPage;
    const std::string path = (std::filesystem::temp_directory_path() / "qv_report_text_bench.html").string();
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SameTextBytesWithOneFwrite)->Unit(benchmark::kMillisecond);

} // namespace
