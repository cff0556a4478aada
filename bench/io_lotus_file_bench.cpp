// The WK1 reader and writer on a sheet of 8,191 rows by 256 columns: the
// import of a file whose every third cell is a formula (the sum of the two
// cells to its left, translated and compiled), the rest numbers under a
// row of labels; and the export of a sheet of numbers of the same size.
// bench/io_lotus_file_timing.sh times LibreOffice's and ssconvert's
// conversion of the same file to csv.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/io_services.h"
#include "app/io/lotus_file.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr int kRows = 8191;
constexpr int kColumns = 256;

void Record(std::string& out, int type, const std::string& body)
{
    const unsigned char head[4] = {static_cast<unsigned char>(type), static_cast<unsigned char>(type >> 8),
                                   static_cast<unsigned char>(body.size()),
                                   static_cast<unsigned char>(body.size() >> 8)};
    out.append(reinterpret_cast<const char*>(head), 4);
    out += body;
}

std::string Cell(int format, int column, int row)
{
    const char bytes[5] = {static_cast<char>(format), static_cast<char>(column), static_cast<char>(column >> 8),
                           static_cast<char>(row), static_cast<char>(row >> 8)};
    return std::string(bytes, 5);
}

std::string Double(double v)
{
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    return std::string(bytes, 8);
}

std::string Word(int v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }

const std::string& FilePath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_lotus_bench.wk1";
        std::string out;
        Record(out, 0, Word(0x0404));
        for (int c = 0; c < kColumns; ++c) Record(out, 15, Cell(0xFF, c, 0) + "'v" + std::to_string(c) + '\0');
        // The formula's byte code: the cells one and two columns to the
        // left (relative words), added, end.
        const std::string code = std::string("\x01", 1) + Word(0x8000 + 16383) + Word(0x8000) +
                                 std::string("\x01", 1) + Word(0x8000 + 16382) + Word(0x8000) +
                                 std::string("\x09\x03", 2);
        for (int r = 1; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                if (c % 3 == 2) {
                    Record(out, 16, Cell(0xFF, c, r) + Double(0) + Word(int(code.size())) + code);
                } else {
                    Record(out, 14, Cell(0x71, c, r) + Double((r * kColumns + c) / 7.0));
                }
            }
        }
        Record(out, 1, "");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void NoteSource(WideView) {}

void StartSheet()
{
    StartEmptySheet();
    ImportExportServices services{};
    services.SetImportedFromFile = NoteSource;
    SetImportExportServices(services);
}

void ImportAFullWk1Sheet(benchmark::State& state)
{
    const std::string path = FilePath();
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        state.PauseTiming();
        StartSheet();
        state.ResumeTiming();
        if (!ImportLotusFile(WideView(std::u16string_view(wide))) || LastUsedRow != kRows - 1)
            state.SkipWithError("the import did not fill the sheet");
    }
    state.counters["ns_per_cell"] = NanosecondsPerItem(int64_t(state.iterations()) * kRows * kColumns);
}

void ExportAFullWk1Sheet(benchmark::State& state)
{
    StartSheet();
    for (int r = 1; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) SetCellNumber(c, r, (r * kColumns + c) / 7.0, -1);
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/qv_lotus_bench_out.wk1";
    const std::u16string wide(path.begin(), path.end());
    for (auto _ : state) {
        if (!ExportLotusFile(WideView(std::u16string_view(wide)))) state.SkipWithError("the export failed");
    }
    state.counters["ns_per_cell"] = NanosecondsPerItem(int64_t(state.iterations()) * kRows * kColumns);
}

} // namespace

BENCHMARK(ImportAFullWk1Sheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportAFullWk1Sheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
