// The results window: a 200 KB report from CreateResultsWindow to the page
// shown (the creation waits for the browser's navigation-complete event),
// goal under 1 s; and SaveResultsPage of a 5 MB page as a Web page. With
// DISPLAY set (run under xvfb-run) the windows are the desktop's and the
// page is WebKit's; without, the headless host's browser model.
#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"
#include "app/framework/results_window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/user.h"

namespace {

HWND g_frame = nullptr;
HWND g_client = nullptr;
std::u16string g_target;

void Prepare()
{
    if (g_frame) return;
    if (std::getenv("DISPLAY") != nullptr && !QvStartDisplayHost()) std::fprintf(stderr, "no display: headless\n");
    InitResultsWindow();
    InitReportWriter();
    g_frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr, nullptr,
                              nullptr);
    CLIENTCREATESTRUCT data{};
    g_client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 880, 660, g_frame, nullptr,
                               nullptr, &data);
    ReportWriterServices writer{};
    writer.FrameWindow = [] { return g_frame; };
    writer.MdiClient = [] { return g_client; };
    SetReportWriterServices(writer);
    ResultsWindowServices results{};
    results.RunSaveDialog = [](HWND, WideSpan fileName, uint32_t& filter) {
        CopyString(fileName, WideView(g_target));
        filter = kSaveAsWebPage;
        return true;
    };
    SetResultsWindowServices(results);
    LendResultsWindowToReportWriter();
}

// A report of about the given size in rows of a table.
HWND Report(size_t bytes)
{
    SavedAnalysis* none = nullptr;
    BeginReport(1100, 164, 0, none);
    BeginReportTable(400);
    const char* row = "<tr><td class='l'>Weight</td><td class='r'>12.345</td><td class='r'>0.0012</td></tr>\r\n";
    const size_t rows = bytes / std::char_traits<char>::length(row);
    for (size_t i = 0; i < rows; ++i) WriteHtml(row);
    EndReportTable();
    ReportFiles files{};
    return EndReport(400, files);
}

void BM_CreateResultsWindowFor200KbReport(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        SavedAnalysis* none = nullptr;
        BeginReport(1100, 164, 0, none);
        for (int i = 0; i < 2400; ++i)
            WriteHtml("<tr><td class='l'>Weight</td><td class='r'>12.345</td><td>0.0012</td></tr>\r\n");
        ReportFiles files{};
        state.ResumeTiming();
        HWND window = EndReport(400, files);
        state.PauseTiming();
        if (window) DestroyWindow(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateResultsWindowFor200KbReport)->Unit(benchmark::kMillisecond);

void BM_SaveResultsPageOf5MbPage(benchmark::State& state)
{
    Prepare();
    HWND window = Report(5u << 20);
    const std::string target = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/qv_results_window_bench.html";
    g_target.assign(target.begin(), target.end());
    for (auto _ : state) SaveResultsPage(g_frame, window, nullptr, false);
    if (window) DestroyWindow(window);
    std::remove(target.c_str());
}
BENCHMARK(BM_SaveResultsPageOf5MbPage)->Unit(benchmark::kMillisecond);

} // namespace
