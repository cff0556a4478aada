// The text file reader and writer on a CSV of the sheet's full height:
// 1,048,576 lines (a heading and 1,048,575 data rows) by ten columns
// (numbers with decimals, integers, short texts and a date text). The
// import is timed through the stage and through the direct pass that
// writes into the cleared worksheet, and through the stage over the file
// read block by block; each reports the peak memory of the
// process (ru_maxrss) after it. The export writes the imported sheet
// back. bench/io_text_file_timing.sh times Python's csv module and R on
// the same file.
//
// Three more cases measure the floor of the import, each in a process of
// its own: the reading alone (the file read, its lines split and its
// fields read as numbers, nothing stored), the storing alone (the same
// cells, their numbers, decimals and texts already had, written through
// the store's cheapest road, a slot block of a column at a time), and the
// memory alone (the bytes of the nodes and slots those cells take, had
// from the system and written once, with no cell made).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/memory_fill.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/text_file.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"

namespace {

const std::string& CsvPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_text_bench.csv";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> uniform(0, 1000);
        static const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
        std::fputs("x1,x2,x3,n1,n2,n3,t1,t2,t3,day\r\n", f);
        char line[256];
        for (int r = 1; r < 1048576; ++r) {
            std::snprintf(line, sizeof line, "%.3f,%.2f,%.4f,%d,%d,%d,%s,%s%d,\"%s x\",%d/%d/20%02d\r\n",
                          uniform(random), uniform(random), uniform(random), r, r % 97, -(r % 1000),
                          kWords[r % 5], kWords[(r / 5) % 5], r % 13, kWords[(r / 25) % 5], 1 + r % 28,
                          1 + r % 12, r % 30);
            std::fputs(line, f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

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

// The file opened and its layout proposed and read as the import does it:
// the proposal from the first lines; the whole file is examined for fixed
// width only where none is proposed.
bool OpenAsTheImportDoes(const WideView name, TextImportWork& work, bool blocks)
{
    uint32_t reason = 0;
    if (!OpenTextImage(name, work, blocks, 0, reason)) return false;
    SetTextSeparator(work, u',');
    WCHAR separator = u',';
    if (!ProposeTextSeparator(work, separator)) DetectTextLayout(work);
    SetTextSeparator(work, separator);
    work.Position = work.Image.Begin;
    ReadTextColumnNames(work);
    return true;
}

bool LoadSheet(const std::u16string& path, bool direct, bool blocks = false)
{
    TextImportWork work;
    const WideView name(std::u16string_view{path});
    if (!OpenAsTheImportDoes(name, work, blocks)) return false;
    for (int32_t i = 0; i < 10; ++i) work.Selection[0] |= uint64_t(1) << i;
    ImportStage* stage = CreateImportStage();
    bool ok;
    if (direct) {
        ok = CommitImportStage(
            stage, name, [](void* context) { StageTextImport(*static_cast<TextImportWork*>(context), nullptr); },
            &work);
    } else {
        ok = StageTextImport(work, stage) && CommitImportStage(stage, name);
    }
    CloseTextImage(work);
    return ok && LastUsedRow == 1048575;
}

void Import(benchmark::State& state, bool direct, bool blocks = false)
{
    const std::u16string path = Wide(CsvPath());
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        state.ResumeTiming();
        if (!LoadSheet(path, direct, blocks)) state.SkipWithError("the import did not fill the sheet");
    }
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["heap_MB"] = static_cast<double>(CellHeapUsedBytes()) / (1 << 20);
}

void ImportThroughTheStage(benchmark::State& state) { Import(state, false); }
void ImportStraightIntoTheSheet(benchmark::State& state) { Import(state, true); }
// The road of a file too large to be had in one allocation: read block by
// block (1 MiB windows), through the stage.
void ImportBlockByBlockThroughTheStage(benchmark::State& state) { Import(state, false, true); }

// The floor: the reading alone. The file read and its layout proposed, then
// every line split and every field read as a number where it reads as
// one, as the data pass reads them; nothing is stored.
void ReadTheFileOnly(benchmark::State& state)
{
    const std::u16string path = Wide(CsvPath());
    uint64_t numbers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        state.ResumeTiming();
        TextImportWork work;
        if (!OpenAsTheImportDoes(WideView(std::u16string_view{path}), work, false)) {
            state.SkipWithError("the file did not open");
            break;
        }
        numbers = ReadTextImportFieldsOnly(work);
        CloseTextImage(work);
    }
    // The zeros are read by the number parser, not here.
    if (numbers < 6 * 1040000ull) state.SkipWithError("the fields were not read");
    state.counters["peak_MB"] = PeakMegabytes();
}

// The cells of the bench's file as the import stores them: each column's
// numbers and decimals, or its texts (views of the file's bytes).
struct BenchCells {
    std::string Bytes;
    std::vector<double> Values[6];
    std::vector<uint8_t> Decimals[6];
    std::vector<const char*> Texts[4];
    std::vector<uint32_t> Lengths[4];
    uint64_t NodeBytes = 0;
};

// Split by hand (no field of the file holds a separator or a doubled quote),
// the numbers read as the import reads them.
bool ReadBenchCells(BenchCells& cells)
{
    std::FILE* f = std::fopen(CsvPath().c_str(), "rb");
    if (f == nullptr) return false;
    std::fseek(f, 0, SEEK_END);
    cells.Bytes.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool read = std::fread(cells.Bytes.data(), 1, cells.Bytes.size(), f) == cells.Bytes.size();
    std::fclose(f);
    if (!read) return false;
    const char* p = cells.Bytes.data();
    const char* end = p + cells.Bytes.size();
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))) + 1;
    while (p < end) {
        for (int c = 0; c < 10; ++c) {
            const char* q = p;
            while (*q != ',' && *q != '\r') ++q;
            const char* from = p;
            const char* to = q;
            if (*from == '"') {
                ++from;
                --to;
            }
            const uint32_t length = static_cast<uint32_t>(to - from);
            if (c < 6) {
                double value = 0;
                uint8_t decimals = 0;
                // A zero is left to the number parser, which reads it as 0
                // with no decimals here.
                if (!ReadPlainNumber(from, length, u'.', value, decimals) &&
                    std::strspn(from, "-0.") < length)
                    return false;
                cells.Values[c].push_back(value);
                cells.Decimals[c].push_back(decimals);
                cells.NodeBytes += kNumberNodeSize;
            } else {
                cells.Texts[c - 6].push_back(from);
                cells.Lengths[c - 6].push_back(length);
                cells.NodeBytes += kFullNodeHeader + 2 * length + 4;
            }
            p = q + 1;
        }
        p += 1; // the line feed after the carriage return
    }
    return true;
}

// The floor: the storing alone. The cells already had; each column's rows
// of a slot block written at once, the numbers through PutTypedNumbers and
// the texts through PutAsciiTexts, into the fresh sheet of a fresh process.
void StoreTheCellsOnly(benchmark::State& state)
{
    BenchCells cells;
    if (!ReadBenchCells(cells) || cells.Values[0].size() != 1048575) {
        state.SkipWithError("the cells were not read");
        return;
    }
    const uint32_t rows = static_cast<uint32_t>(cells.Values[0].size());
    for (auto _ : state) {
        state.PauseTiming();
        Start();
        state.ResumeTiming();
        std::vector<NumberCellWriter> writers;
        for (int32_t c = 0; c < 10; ++c) writers.emplace_back(c);
        for (uint32_t from = 1, to = 0; from <= rows; from = to) {
            to = std::min(rows + 1, (from | (kCellSlotBlockRows - 1)) + 1);
            for (int c = 0; c < 6; ++c)
                writers[c].PutTypedNumbers(static_cast<int32_t>(from), to - from, &cells.Values[c][from - 1],
                                           &cells.Decimals[c][from - 1]);
            for (int c = 0; c < 4; ++c)
                writers[6 + c].PutAsciiTexts(static_cast<int32_t>(from), to - from, &cells.Texts[c][from - 1],
                                             &cells.Lengths[c][from - 1]);
        }
    }
    if (LastUsedRow != 1048575 || CellsNotStored) state.SkipWithError("the cells were not stored");
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["heap_MB"] = static_cast<double>(CellHeapUsedBytes()) / (1 << 20);
    state.counters["nodes_MB"] = static_cast<double>(cells.NodeBytes) / (1 << 20);
}

// The floor: the memory alone. The bytes the stored cells' nodes take, in
// the cell heap's chunks (their pages had as the heap has them), and their
// slot blocks, each allocated and cleared as the store does it; each byte
// written once.
void TouchTheStoresMemoryOnly(benchmark::State& state)
{
    BenchCells cells;
    if (!ReadBenchCells(cells)) {
        state.SkipWithError("the cells were not read");
        return;
    }
    const uint64_t chunks = (cells.NodeBytes + (1 << 20) - 1) >> 20;
    const uint64_t blocks = 10 * ((cells.Values[0].size() + kCellSlotBlockRows) / kCellSlotBlockRows);
    std::vector<void*> held;
    held.reserve(chunks + blocks);
    for (auto _ : state) {
        for (uint64_t k = 0; k < chunks; ++k) {
            void* chunk = std::malloc(1 << 20);
            PrepareBlockForWriting(chunk, 1 << 20);
            std::memset(chunk, 1, 1 << 20);
            held.push_back(chunk);
        }
        for (uint64_t k = 0; k < blocks; ++k) {
            void* block = std::malloc(sizeof(CellSlotBlock));
            std::memset(block, 0, sizeof(CellSlotBlock));
            held.push_back(block);
        }
        benchmark::DoNotOptimize(held.data());
    }
    state.counters["peak_MB"] = PeakMegabytes();
    for (void* block : held) std::free(block);
}

void Export(benchmark::State& state)
{
    Start();
    if (!LoadSheet(Wide(CsvPath()), true)) {
        state.SkipWithError("the import failed");
        return;
    }
    const std::u16string out = Wide(CsvPath() + ".out");
    for (auto _ : state) {
        if (!ExportTextFile(WideView(std::u16string_view(out)))) state.SkipWithError("the export failed");
    }
    state.counters["peak_MB"] = PeakMegabytes();
    std::remove((CsvPath() + ".out").c_str());
}

} // namespace

BENCHMARK(ImportThroughTheStage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportStraightIntoTheSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportBlockByBlockThroughTheStage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadTheFileOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StoreTheCellsOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TouchTheStoresMemoryOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
