// The DIF and SYLK writers and readers on the sheet's full height:
// a heading and 1,048,575 rows by ten columns (numbers with decimals,
// integers and short texts). Each format's export writes the filled sheet
// and its import reads the file back through the stage; each reports the
// peak memory of the process (ru_maxrss) after it.
// bench/io_interchange_file_timing.sh times the spreadsheet program's and
// ssconvert's conversion of the same files to csv.
#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/dif_file.h"
#include "app/io/io_services.h"
#include "app/io/sylk_file.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// Export and Import each take the format's function as a pointer, so DIF and SYLK run through the
// same steps. An export fills the sheet outside the timed loop and leaves its file in the
// temporary folder. The import of that format opens the same path, so it depends on the export
// having run. This count leaves out the heading in row 0; with it the sheet has 1,048,576 rows,
// and the last used row equals kRows.
constexpr int32_t kRows = 1048575;

std::string BenchPath(const char* extension)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/qv_interchange_bench." + extension;
}

// Widens byte by byte, which is right only for ASCII paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The peak covers the life of the process and never falls, so a later benchmark's figure includes
// what earlier ones used. Run a benchmark on its own to get its own peak.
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
    ImportExportServices services{};
    services.SetImportedFromFile = NoteSource;
    SetImportExportServices(services);
}

void FillSheet()
{
    Start();
    static const char16_t* kWords[] = {u"alpha", u"beta", u"gamma", u"delta", u"epsilon"};
    static const char16_t* kHeadings[] = {u"x1", u"x2", u"x3", u"n1", u"n2", u"n3", u"t1", u"t2", u"t3", u"x4"};
    for (int32_t c = 0; c < 10; ++c) {
        FixedString<16> heading;
        CopyString(heading, WideView(std::u16string_view(kHeadings[c])));
        SetCellText(c, 0, heading);
    }
    // The fixed seed gives the same cell values on each run, as long as the order of the draws
    // below is kept.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(0, 1000);
    for (int32_t r = 1; r <= kRows; ++r) {
        SetCellNumber(0, r, uniform(random), -1);
        SetCellNumber(1, r, uniform(random), -1);
        SetCellNumber(2, r, uniform(random), -1);
        SetCellNumber(3, r, r, 0);
        SetCellNumber(4, r, r % 97, 0);
        SetCellNumber(5, r, -(r % 1000), 0);
        for (int32_t c = 6; c < 9; ++c) {
            FixedString<16> word;
            // Neighbouring columns get different words: row 1 has gamma, delta and epsilon in
            // columns 6 to 8, from (1 + 6) % 5 = 2 onwards.
            CopyString(word, WideView(std::u16string_view(kWords[(r + c) % 5])));
            SetCellText(c, r, word);
        }
        SetCellNumber(9, r, uniform(random) / 7.0, -1);
    }
}

void Export(benchmark::State& state, bool (*writer)(WideView), const char* extension)
{
    FillSheet();
    const std::u16string path = Wide(BenchPath(extension));
    for (auto _ : state) {
        if (!writer(WideView(std::u16string_view(path)))) state.SkipWithError("the export failed");
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

void Import(benchmark::State& state, bool (*reader)(WideView), const char* extension)
{
    const std::u16string path = Wide(BenchPath(extension));
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the sheet with the clock stopped, so that the row check below does not pass on
        // cells left by the export.
        Start();
        state.ResumeTiming();
        // A reader that reports success but stops early also fails here, because its last used row
        // falls short of kRows.
        if (!reader(WideView(std::u16string_view(path))) || LastUsedRow != kRows) {
            state.SkipWithError("the import did not fill the sheet (run the export first)");
        }
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

void ExportDif(benchmark::State& state) { Export(state, ExportDifFile, "dif"); }
void ImportDif(benchmark::State& state) { Import(state, ImportDifFile, "dif"); }
void ExportSylk(benchmark::State& state) { Export(state, ExportSylkFile, "slk"); }
void ImportSylk(benchmark::State& state) { Import(state, ImportSylkFile, "slk"); }

} // namespace

// Benchmarks run in the order of registration by default, so each export stands before the import
// that reads its file. A filter that picks only an import needs the file from an earlier run.
BENCHMARK(ExportDif)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportDif)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportSylk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportSylk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
