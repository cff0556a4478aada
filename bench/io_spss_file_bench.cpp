// The SPSS file writer and reader on a sheet of the full height: 1,048,575
// cases by twenty numeric variables (numbers with decimals and whole
// numbers), exported once to a .sav and imported again with every variable
// chosen in the column choice (answered by the dialog hook). Each reports
// the peak memory of the process (ru_maxrss) after it.
// bench/io_spss_file_timing.R times haven::read_sav and write_sav on the
// same file, and pspp-convert when it is installed.
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/sheet_dimensions.h"
#include "app/base/ui_strings.h"
#include "app/io/field_selection.h"
#include "app/io/io_services.h"
#include "app/io/spss_file.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/core.h"
#include "platform/dialog_testing.h"

namespace {

constexpr int32_t kVariables = 20;
constexpr UINT kImportVariablesDialog = 3004;
constexpr int kSelectAllButton = 7047;

HMODULE g_english = nullptr;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const std::string& SavPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/qv_spss_bench.sav";
    }();
    return path;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void NoteSource(WideView) {}

void Start()
{
    StartEmptySheet();
    if (!g_english) {
        const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
        g_english = LoadLibraryW(Wide(path).c_str());
        SetUiStringLibrarySource(&g_english);
        InitImportVariablesDialog();
    }
    ImportExportServices services{};
    services.SetImportedFromFile = NoteSource;
    SetImportExportServices(services);
}

void FillSheet()
{
    Start();
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(0, 1000);
    for (int32_t column = 0; column < kVariables; ++column) {
        const std::string name = "v" + std::to_string(column + 1);
        std::u16string heading = Wide(name);
        heading.resize(16);
        SetCellText(column, 0, WideSpan(heading.data(), static_cast<uint32_t>(heading.size())));
    }
    for (int32_t row = 1; row <= kLastRow; ++row) {
        for (int32_t column = 0; column < kVariables; ++column) {
            const bool whole = column % 2 == 1;
            SetCellNumber(column, row, whole ? double(row % 1000) : uniform(random), whole ? 0 : 3);
        }
    }
    UpdateUsedExtent();
}

void ExportSpss(benchmark::State& state)
{
    FillSheet();
    const std::u16string path = Wide(SavPath());
    for (auto _ : state) {
        if (!ExportSpssFile(WideView(std::u16string_view(path)))) state.SkipWithError("the export failed");
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(ExportSpss)->Unit(benchmark::kMillisecond)->Iterations(2);

void ImportSpss(benchmark::State& state)
{
    const std::u16string path = Wide(SavPath());
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        QvClearDialogAnswers();
        QvAnswerDialog(kImportVariablesDialog);
        QvAnswerPress(kSelectAllButton);
        QvAnswerPress(IDOK);
        state.ResumeTiming();
        if (!ImportSpssFile(WideView(std::u16string_view(path))) || LastUsedRow != kLastRow) {
            state.SkipWithError("the import did not fill the sheet");
        }
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(ImportSpss)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
