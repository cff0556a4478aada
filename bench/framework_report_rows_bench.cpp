// A report of 10,000 table rows of six cells written through the writers
// (a row begun, six cell texts, the cell boundaries, the row closed, each a
// fragment of its own as the row writers make them), against writing the
// same bytes with one fwrite. The goal is within three times the fwrite.
#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
std::string g_lastPage;
// The page is read back only for the fwrite measure, outside its loop.
bool g_keepPage = false;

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
    if (g_keepPage) {
        std::ifstream in(page, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        g_lastPage = bytes.str();
    }
    TakePageFiles();
    std::filesystem::remove(page);
    std::filesystem::remove(style);
    FreeReportState(state);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
}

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

void Setup()
{
    InitPageFiles();
    InitReportWriter();
    SetReportWindowSeams({TakeAndDiscard, nullptr, nullptr, nullptr});
}

void BM_RowsThroughTheWriters(benchmark::State& state)
{
    Setup();
    g_keepPage = true;
    WriteRows();
    g_keepPage = false;
    for (auto _ : state) WriteRows();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_lastPage.size()));
}
BENCHMARK(BM_RowsThroughTheWriters)->Unit(benchmark::kMillisecond);

void BM_SameBytesWithOneFwrite(benchmark::State& state)
{
    Setup();
    g_keepPage = true;
    WriteRows();
    g_keepPage = false;
    const std::string bytes = g_lastPage;
    const std::string path = (std::filesystem::temp_directory_path() / "qv_report_rows_bench.html").string();
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_SameBytesWithOneFwrite)->Unit(benchmark::kMillisecond);

} // namespace
