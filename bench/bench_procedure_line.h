// What the benchmarks of whole procedure lines share: the headless program
// started once for the benchmark program, in a configuration folder of its
// own so that a run never touches the user's; the spread values of the R
// timing scripts; and the timed loop of one line, its results windows
// closed outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphs/graph_render.h"
#include "app/graphs/graph_window.h"
#include "platform/gdi.h"
#include "app/framework/report_writer.h"
#include "bench_report_page.h"
#include "platform/testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace bench_line {

using namespace procedure_harness;

// The started program, or none when it did not start; `program` names the
// process as its command line does.
inline Harness* StartedHarness(const char* program)
{
    static Harness* harness = [program] {
        std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        static std::string folder = base + "/qvbench-XXXXXX";
        if (!mkdtemp(folder.data())) return static_cast<Harness*>(nullptr);
        setenv("QV_CONFIG_HOME", folder.c_str(), 1);
        setenv("TZ", "UTC", 0);
        static std::string name = program;
        static char* argv[] = {name.data(), nullptr};
        QvProcessStart(1, argv);
        auto* started = new Harness;
        return started->Start() ? started : nullptr;
    }();
    return harness;
}

// The program started with the columns as its worksheet; none, with the
// benchmark skipped, when either failed.
inline Harness* StartedWithSheet(benchmark::State& state, const char* program,
                                 const std::vector<Column>& columns)
{
    Harness* harness = StartedHarness(program);
    if (!harness) {
        state.SkipWithError("the program did not start");
        return nullptr;
    }
    if (!harness->BuildWorksheet(columns)) {
        state.SkipWithError("no worksheet");
        return nullptr;
    }
    return harness;
}

// The R scripts' ((1:n) * 7919) %% 1000003 / 7: n values without ties,
// spread over 0 to 142,858.
inline std::vector<double> SpreadValues(int32_t n)
{
    std::vector<double> x(n);
    for (int32_t i = 1; i <= n; ++i)
        x[i - 1] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000003) / 7.0;
    return x;
}

// The two-sample benchmarks' sheet: W holds SpreadValues(2 n), the first n
// in group 1 of G and the next n in group 2; the line takes the two groups
// as two samples of one variable.
inline std::vector<Column> TwoGroupsSheet(int32_t n)
{
    std::vector<double> g(2 * static_cast<size_t>(n));
    for (int32_t i = 0; i < 2 * n; ++i)
        g[i] = i < n ? 1 : 2;
    return {NumberColumn(u"W", SpreadValues(2 * n)), NumberColumn(u"G", g)};
}
inline const std::vector<Parameter> kTwoGroupsLine = {
    {u"VARIABLE1", u"W"}, {u"VARIABLE2", u"W"}, {u"FILTER", u"G=1"}, {u"FILTER2", u"G=2"}};

// Times the line as a user's script runs it (or, with `entry`, its run
// entry called directly with the same parameters): what the user waits
// for, the computation and the page written and shown in its window. The
// page is not read back into the capture, which a test does and a user
// does not. The benchmark is skipped when a run gives no report.
inline void TimeLine(benchmark::State& state, Harness& harness, const std::u16string& keyword,
                     const std::vector<Parameter>& line, bool entry = false)
{
    harness.ReadCapturedPages(false);
    for (auto _ : state) {
        RunCapture capture;
        const bool ran = entry ? harness.RunEntry(keyword, line, capture)
                               : harness.RunLine(keyword, line, capture);
        if (!ran || capture.pages.size() != 1) {
            state.SkipWithError("the line gave no report");
            break;
        }
        state.PauseTiming();
        harness.CloseResultsWindows();
        state.ResumeTiming();
    }
    harness.ReadCapturedPages(true);
}

// The pages the stand-in below took over since it was last reset.
inline int32_t& PagesWritten()
{
    static int32_t pages = 0;
    return pages;
}

// The results window's place taken by a stand-in that counts the page, ends
// its file and throws it away.
inline HWND CountAndDiscard(HWND parent, ReportState*& report, int32_t width, ReportFiles& files, bool smallIcon,
                            bool tableRules)
{
    ++PagesWritten();
    return bench_report::TakeAndDiscard(parent, report, width, files, smallIcon, tableRules);
}

// Times the line as TimeLine does up to the page written whole: the
// reading, the computation and the page's file, what the user waits for
// before the results window shows it. A page of many rows costs the
// headless stand-in for the browser more than the procedure (it parses the
// whole page into its model), and that stand-in is not what a user's
// browser does; the window is left out here. The benchmark is skipped when
// a run writes no page.
inline void TimeLineToPage(benchmark::State& state, Harness& harness, const std::u16string& keyword,
                           const std::vector<Parameter>& line, bool entry = false)
{
    const ReportWindowSeams shown = GetReportWindowSeams();
    ReportWindowSeams seams = shown;
    seams.CreateResultsWindow = CountAndDiscard;
    SetReportWindowSeams(seams);
    for (auto _ : state) {
        PagesWritten() = 0;
        RunCapture capture;
        const bool ran = entry ? harness.RunEntry(keyword, line, capture) : harness.RunLine(keyword, line, capture);
        if (!ran || PagesWritten() != 1) {
            state.SkipWithError("the line wrote no page");
            break;
        }
    }
    SetReportWindowSeams(shown);
}

// A bitmap that graph windows are painted into as their paint draws the
// whole graph, for the benches that time a paint.
class GraphBitmap {
public:
    GraphBitmap(int32_t width, int32_t height) : width_(width), height_(height)
    {
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, width, height);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~GraphBitmap()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
    }
    GraphBitmap(const GraphBitmap&) = delete;
    GraphBitmap& operator=(const GraphBitmap&) = delete;
    void Paint(HWND window)
    {
        int32_t hit = 0;
        RenderGraph(WholeGraphRequest(window, dc_, kOutputBitmap, width_, height_), GetGraphWindowState(window), hit);
    }

private:
    int32_t width_;
    int32_t height_;
    HDC screen_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace bench_line
