// The workbook and OpenDocument spreadsheet readers and writers on a sheet
// of 1,048,575 rows by ten columns (a row of headings, then numbers):
// export and import of .xlsx and of .ods, each reporting the peak memory
// of the process (ru_maxrss) after it. The imports read the files the
// exports wrote, so run the whole set in order.
// bench/io_office_sheets_timing.py times openpyxl (read-only and
// write-only modes) and LibreOffice's csv conversion on the same files.
#include <sys/resource.h>

#include <cstdlib>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/io_services.h"
#include "app/io/ods_file.h"
#include "app/io/xml_excel.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/shell_ids.h"
#include "platform/resources.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 1048575;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string BenchPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

HMODULE g_shared = nullptr;

void Connect()
{
    if (!g_shared) g_shared = LoadLibraryW(Wide(std::string(QV_BIN_DIR) + "/qvshared64.dll").c_str());
    ImportExportServices services{};
    services.SetImportedFromFile = [](WideView) {};
    services.GetOdsTemplate = [](const uint8_t*& bytes, uint32_t& size) {
        HRSRC found = FindResourceW(g_shared, MAKEINTRESOURCEW(IDR_ODS_TEMPLATE), MAKEINTRESOURCEW(RT_QV_SHARED_FILE));
        if (!found) return false;
        bytes = static_cast<const uint8_t*>(LockResource(LoadResource(g_shared, found)));
        size = SizeofResource(g_shared, found);
        return bytes != nullptr;
    };
    SetImportExportServices(services);
}

void FillSheet()
{
    StartEmptySheet();
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 1000);
    for (int32_t column = 0; column < kColumns; ++column) {
        std::u16string heading = Wide("v" + std::to_string(column + 1));
        SetCellText(column, 0, WideSpan(heading.data(), static_cast<uint32_t>(heading.size())));
    }
    for (int32_t row = 1; row <= kRows - 1; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            SetCellNumber(column, row, column % 2 ? double(row % 1000) : uniform(random), -1);
        }
    }
    UpdateUsedExtent();
}

template <bool (*Run)(WideView)>
void RunOn(benchmark::State& state, const char* name, bool fill)
{
    Connect();
    if (fill) FillSheet();
    const std::u16string path = Wide(BenchPath(name));
    for (auto _ : state) {
        if (!Run(WideView(std::u16string_view(path)))) state.SkipWithError("the run failed");
    }
    state.counters["cells"] = benchmark::Counter(double(kRows) * kColumns);
    state.counters["peak_MB"] = PeakMegabytes();
}

void ExportXlsx(benchmark::State& state) { RunOn<ExportXlsxFile>(state, "qv_office_bench.xlsx", true); }
void ImportXlsx(benchmark::State& state) { RunOn<ImportXlsxFile>(state, "qv_office_bench.xlsx", false); }
void ExportOds(benchmark::State& state) { RunOn<ExportOdsFile>(state, "qv_office_bench.ods", true); }
void ImportOds(benchmark::State& state) { RunOn<ImportOdsFile>(state, "qv_office_bench.ods", false); }
BENCHMARK(ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportOds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportOds)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
