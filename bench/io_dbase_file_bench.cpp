// The dBase reader on a table of 10^6 records of five fields (a number with
// decimals, an integer, a short text, a date and a logical), read through
// the direct pass into the cleared worksheet; the peak memory of the
// process (ru_maxrss) is reported after it. bench/io_dbase_file_timing.sh
// times python3-dbfread on the same table.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/dbase_file.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// The table is written to the temporary folder once per process, before the timed loop. The timed
// part then reads the whole file into memory, parses the header, selects the fields and commits a
// stage whose callback fills it from that memory. The run counts as good only if the last used row
// equals the record count. This count must stay below 2^24, because the header code stores just
// its three low bytes.
constexpr int kRecords = 1000000;

// Fills one 32-byte field descriptor. The zeroing pads the name with NULs, so a name must stay
// within 10 characters to keep its terminator ahead of the type at byte 11.
void PutField(unsigned char* d, const char* name, char type, int length, int decimals)
{
    std::memset(d, 0, 32);
    std::memcpy(d, name, std::strlen(name));
    d[11] = static_cast<unsigned char>(type);
    d[16] = static_cast<unsigned char>(length);
    d[17] = static_cast<unsigned char>(decimals);
}

const std::string& TablePath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_dbase_bench.dbf";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        const int fields = 5;
        // The deletion flag and the five field widths, 38 bytes in all. The widths must agree with
        // the PutField calls and with the record format below, or the columns shift.
        const int recordLength = 1 + 10 + 8 + 10 + 8 + 1;
        const int headerLength = 32 + 32 * fields + 1;
        unsigned char header[32] = {0x03, 124, 1, 31};
        // Low byte first: 1,000,000 is 0x0F4240, stored as 40 42 0F, with byte 7 left at zero.
        header[4] = kRecords & 0xFF;
        header[5] = (kRecords >> 8) & 0xFF;
        header[6] = (kRecords >> 16) & 0xFF;
        header[8] = headerLength & 0xFF;
        header[9] = headerLength >> 8;
        header[10] = recordLength;
        header[29] = 0x03;
        std::fwrite(header, 1, 32, f);
        unsigned char d[32];
        PutField(d, "WEIGHT", 'N', 10, 2);
        std::fwrite(d, 1, 32, f);
        PutField(d, "COUNT", 'N', 8, 0);
        std::fwrite(d, 1, 32, f);
        PutField(d, "NAME", 'C', 10, 0);
        std::fwrite(d, 1, 32, f);
        PutField(d, "BORN", 'D', 8, 0);
        std::fwrite(d, 1, 32, f);
        PutField(d, "OK", 'L', 1, 0);
        std::fwrite(d, 1, 32, f);
        std::fputc(0x0D, f);
        static const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
        char record[64];
        for (int r = 0; r < kRecords; ++r) {
            // The leading space marks the record as not deleted. Days stop at 28, so the date is
            // valid in every month; r = 13 gives 1963-02-14. The values stay within their widths:
            // the largest number is 14285.57 and the largest count 999999.
            std::snprintf(record, sizeof record, " %10.2f%8d%-10s%04d%02d%02d%c", (r % 100000) / 7.0, r,
                          kWords[r % 5], 1950 + r % 70, 1 + r % 12, 1 + r % 28, r % 2 ? 'T' : 'F');
            // Writes the 38 characters without the NUL that snprintf adds.
            std::fwrite(record, 1, recordLength, f);
        }
        std::fputc(0x1A, f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark, so memory freed before the call
// still counts.
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void NoteSource(WideView) {}

bool LoadTable(const std::string& path)
{
    DbaseImportWork work;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    work.Owned.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const size_t got = std::fread(work.Owned.data(), 1, work.Owned.size(), f);
    std::fclose(f);
    if (got != work.Owned.size()) return false;
    // Data points into Owned, which must not be resized from here on.
    work.Data = work.Owned.data();
    work.Size = work.Owned.size();
    if (!ReadDbaseHeader(work)) return false;
    // The five low bits, one for each field of the table.
    work.Selection[0] = 0x1F;
    ImportStage* stage = CreateImportStage();
    const std::u16string name(path.begin(), path.end());
    // The lambda captures nothing, so it converts to a plain function pointer; work reaches it
    // through the context argument.
    const bool ok = CommitImportStage(
        stage, WideView(std::u16string_view(name)),
        [](void* context) { StageDbaseImport(*static_cast<DbaseImportWork*>(context), nullptr); }, &work);
    // Row 0 holds the headings, so record n is in row n.
    return ok && LastUsedRow == kRecords;
}

void ImportATableOfAMillionRecords(benchmark::State& state)
{
    const std::string path = TablePath();
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        ImportExportServices services{};
        services.SetImportedFromFile = NoteSource;
        SetImportExportServices(services);
        state.ResumeTiming();
        if (!LoadTable(path)) state.SkipWithError("the import did not fill the sheet");
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(ImportATableOfAMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
