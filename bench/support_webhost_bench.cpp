// Showing a 200 KB report in a new web host on the headless host, from the
// creation call to its return, against the browser control's own navigation
// to the same report in a host that is already there. The host's share (the
// object, its storage, the step markers, the wait) should stay within 10 ms
// of the navigation.
//
// The run keeps its registry in a folder of its own, in memory where the
// machine has /dev/shm: each of the twelve step markers is a registry write
// that the layer flushes to disk, and the disk's flushes are the machine's
// speed, not the host's. BM_TwelveStepMarkers shows what they cost there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/browser_testing.h"
#include "platform/files.h"
#include "platform/user.h"
#include "support/debug_output.h"
#include "support/web_host.h"

namespace {

// Before anything reads the configuration folder.
char g_configHome[64];
[[maybe_unused]] const bool g_configHomeMade = [] {
    std::snprintf(g_configHome, sizeof g_configHome, "%s/qvbench-XXXXXX",
                  std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    if (!mkdtemp(g_configHome)) return false;
    setenv("QV_CONFIG_HOME", g_configHome, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_configHome, ignored);
    });
    return true;
}();

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// About 200 KB of report in the private temporary folder: tables of results
// with headings and command links.
const std::u16string& ReportPath()
{
    static const std::u16string path = [] {
        std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset='utf-8'><title>Report</title>"
                           "</head>\r\n<!--Quorvel--><body>\r\n";
        for (int block = 0; html.size() < 200 * 1024; ++block) {
            html += "<h2><a href='cmd:SHOW" + std::to_string(block) + "'>Variable " + std::to_string(block) +
                    "</a></h2>\r\n<table><tr><th>Statistic</th><th>Value</th></tr>\r\n";
            for (int row = 0; row < 20; ++row) {
                html += "<tr><td>Mean " + std::to_string(row) + "</td><td>" + std::to_string(block * 0.37 + row) +
                        "</td></tr>\r\n";
            }
            html += "</table>\r\n";
        }
        html += "</body></html>";
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::string name;
        for (const WCHAR* p = temp; *p; ++p) name += static_cast<char>(*p);
        name += "bench-report.html";
        FILE* file = fopen(name.c_str(), "wb");
        if (file) {
            fwrite(html.data(), 1, html.size(), file);
            fclose(file);
        }
        return Wide(name);
    }();
    return path;
}

HWND Owner()
{
    static HWND owner = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvWebHostBenchOwner";
        RegisterClassW(&wc);
        return CreateWindowExW(0, u"QvWebHostBenchOwner", u"Results", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    }();
    return owner;
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void BM_ControlNavigatesToTheReport(benchmark::State& state)
{
    WebControlHost* host = CreateEmbeddedWebControlW(Owner(), u"about:blank", 0);
    if (!host) {
        state.SkipWithError("no host");
        return;
    }
    HWND page = FindWindowExW(Owner(), nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
    UINT entries = 1;
    for (auto _ : state) {
        EmbeddedWebControlNavigate2(host, ReportPath().c_str());
        Pump();
        ++entries;
        if (QvBrowserLogEntry(page, entries - 1, nullptr, 0) != QV_BROWSE_LOADED) state.SkipWithError("not loaded");
    }
    DestroyEmbeddedWebControl(host);
    Pump();
}
BENCHMARK(BM_ControlNavigatesToTheReport)->Unit(benchmark::kMillisecond);

void BM_HostCreatedOnTheReport(benchmark::State& state)
{
    for (auto _ : state) {
        WebControlHost* host = CreateEmbeddedWebControlW(Owner(), ReportPath().c_str(), 0);
        state.PauseTiming();
        if (!host) state.SkipWithError("no host");
        DestroyEmbeddedWebControl(host);
        Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HostCreatedOnTheReport)->Unit(benchmark::kMillisecond);

void BM_TwelveStepMarkers(benchmark::State& state)
{
    for (auto _ : state) {
        for (int step = 0; step < 12; ++step) DBRecStep("WH1");
    }
}
BENCHMARK(BM_TwelveStepMarkers)->Unit(benchmark::kMillisecond);

} // namespace
