// The Excel workbook writer on the format's full height: 65,536 rows by
// sixteen columns (a row of headings, then numbers with decimals and whole
// numbers), exported to a .xls. It reports the peak memory of the process
// (ru_maxrss) after it. bench/io_xls_export_timing.py times xlrd and
// LibreOffice's csv conversion on the same file.
#include <sys/resource.h>

#include <cstdlib>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/xls_export.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kColumns = 16;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const std::string& XlsPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/qv_xls_bench.xls";
    }();
    return path;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void FillSheet()
{
    StartEmptySheet();
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 1000);
    for (int32_t column = 0; column < kColumns; ++column) {
        std::u16string heading = Wide("v" + std::to_string(column + 1));
        heading.resize(16);
        SetCellText(column, 0, WideSpan(heading.data(), static_cast<uint32_t>(heading.size())));
    }
    for (int32_t row = 1; row <= kXlsLastRow; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            const bool whole = column % 2 == 1;
            SetCellNumber(column, row, whole ? double(row % 1000) : uniform(random), whole ? 0 : 3);
        }
    }
    UpdateUsedExtent();
}

void ExportXls(benchmark::State& state)
{
    FillSheet();
    const std::u16string path = Wide(XlsPath());
    for (auto _ : state) {
        if (!ExportXlsFile(WideView(std::u16string_view(path)))) state.SkipWithError("the export failed");
    }
    state.counters["cells"] = benchmark::Counter(double(kXlsLastRow + 1) * kColumns);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(ExportXls)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
