// What the report benchmarks share: the results window's place taken by a
// stand-in that closes the page and throws it away, and the fwrite of the
// same bytes that the writers are measured against. The page is read back
// once, outside the timed loops, for the fwrite measure.
#pragma once

#include "app/framework/page_files.h"
#include "app/framework/report_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_report {

inline std::string& LastPage()
{
    static std::string page;
    return page;
}
inline bool& KeepPage()
{
    static bool keep = false;
    return keep;
}

inline std::string LinuxPath(WideView path)
{
    std::string out;
    for (char16_t c : path.view()) out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

// Takes the page over as the results window will and throws it away,
// keeping its bytes when asked.
inline HWND TakeAndDiscard(HWND, ReportState*& state, int32_t, ReportFiles&, bool, bool)
{
    WritePageTail();
    const PageWriterState& pair = CurrentPageFiles();
    const std::string page = LinuxPath(WideView(pair.PagePath));
    const std::string style = LinuxPath(WideView(pair.StylePath));
    if (KeepPage()) {
        std::ifstream in(page, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        LastPage() = bytes.str();
    }
    TakePageFiles();
    std::filesystem::remove(page);
    std::filesystem::remove(style);
    FreeReportState(state);
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
}

inline void SetUpReports()
{
    InitPageFiles();
    InitReportWriter();
    SetReportWindowSeams({TakeAndDiscard, nullptr, nullptr, nullptr});
}

// One report written with its page kept, for the bytes it makes.
inline const std::string& PageOf(void (*write)())
{
    SetUpReports();
    KeepPage() = true;
    write();
    KeepPage() = false;
    return LastPage();
}

inline void MeasureWriters(benchmark::State& state, void (*write)())
{
    const int64_t size = static_cast<int64_t>(PageOf(write).size());
    for (auto _ : state) write();
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

inline void MeasureOneFwrite(benchmark::State& state, void (*write)(), const char* name)
{
    const std::string bytes = PageOf(write);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace bench_report
