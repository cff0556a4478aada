// The memory of a sheet: what the worksheet store holds and how much the
// process grew for a wide sparse sheet (a CSV of 16,384 columns, a
// heading line and one line of numbers, imported through the text reader
// and the commit as File > Open does after the column choice; and the
// same 2 x 16,384 cells written straight into the store) and for ten
// columns of a million numbers. Goals: the wide sheet under 20 MB, the
// ten columns at most 21 bytes a cell. bench/io_sheet_memory.R prints
// object.size of the same data frames in R. Run by hand:
// build/bench/io_sheet_memory_bench
#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_memory.h"
#include "bench/bench_sheet.h"

#include "app/document/variables_list.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int32_t kWideColumns = 16384;

// The store's three tables (column table, column properties, row words).
constexpr double kTableBytes = 2.0 * kWideColumns * sizeof(void*) + 1048576.0 * sizeof(uint16_t);

double StoreMegabytes()
{
    return (static_cast<double>(WorksheetSlotBytes() + CellHeapReservedBytes()) + kTableBytes) / 1048576.0;
}

const std::string& WideCsvPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_wide_bench.csv";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        for (int32_t c = 1; c <= kWideColumns; ++c) std::fprintf(f, c < kWideColumns ? "V%d," : "V%d\r\n", c);
        for (int32_t c = 1; c <= kWideColumns; ++c) std::fprintf(f, c < kWideColumns ? "%d.5," : "%d.5\r\n", c);
        std::fclose(f);
        return p;
    }();
    return path;
}

void NoteSource(WideView) {}

// As ClearWorksheet empties them in the program, whose document hooks the
// benchmark has not.
void Start()
{
    StartEmptySheet();
    ClearVariablesOrFilters(kVariablesList);
    ImportExportServices services{};
    services.SetImportedFromFile = NoteSource;
    SetImportExportServices(services);
}

void Report(benchmark::State& state, double before, double cells)
{
    state.counters["store_MB"] = StoreMegabytes();
    state.counters["grown_MB"] = ResidentMegabytes() - before;
    state.counters["store_bytes_per_cell"] = StoreMegabytes() * 1048576.0 / cells;
}

void WideCsvImport(benchmark::State& state)
{
    const std::string file = WideCsvPath();
    const std::u16string path(file.begin(), file.end());
    double before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        before = ResidentMegabytes();
        state.ResumeTiming();
        TextImportWork work;
        uint32_t reason = 0;
        const WideView name(std::u16string_view{path});
        if (!OpenTextImage(name, work, false, 0, reason)) {
            state.SkipWithError("the file did not open");
            return;
        }
        SetTextSeparator(work, u',');
        DetectTextLayout(work);
        work.Position = work.Image.Begin;
        ReadTextColumnNames(work);
        for (int32_t i = 0; i < kWideColumns; ++i) work.Selection[i >> 6] |= uint64_t(1) << (i & 63);
        ImportStage* stage = CreateImportStage();
        const bool ok = StageTextImport(work, stage) && CommitImportStage(stage, name);
        CloseTextImage(work);
        if (!ok || LastUsedColumn != kWideColumns - 1 || LastUsedRow != 1) state.SkipWithError("not imported whole");
    }
    Report(state, before, 2.0 * kWideColumns);
}
BENCHMARK(WideCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

void WideCellsWritten(benchmark::State& state)
{
    double before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        before = ResidentMegabytes();
        state.ResumeTiming();
        for (int32_t c = 0; c < kWideColumns; ++c) {
            const std::string digits = std::to_string(c + 1);
            FixedString<16> name;
            CopyString(name, WideView(u"V" + std::u16string(digits.begin(), digits.end())));
            SetCellText(c, 0, name);
            SetCellNumber(c, 1, c + 1.5, 1);
        }
    }
    Report(state, before, 2.0 * kWideColumns);
}
BENCHMARK(WideCellsWritten)->Unit(benchmark::kMillisecond)->Iterations(1);

void TenColumnsOfAMillionNumbers(benchmark::State& state)
{
    double before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        before = ResidentMegabytes();
        state.ResumeTiming();
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> uniform(0, 1);
        for (int32_t c = 0; c < 10; ++c)
            for (int32_t r = 1; r <= 1000000; ++r) SetCellNumber(c, r, uniform(random), -1);
    }
    Report(state, before, 1e7);
    state.counters["slot_bytes_per_cell"] = static_cast<double>(WorksheetSlotBytes()) / 1e7;
    state.counters["node_bytes_per_cell"] = static_cast<double>(CellHeapUsedBytes()) / 1e7;
}
BENCHMARK(TenColumnsOfAMillionNumbers)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
