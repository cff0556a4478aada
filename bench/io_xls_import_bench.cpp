// The Excel workbook reader on a BIFF8 workbook of 65,535 rows by 16
// columns: columns 0-7 are LABELSST cells over 10^5 unique shared strings
// (the table split into CONTINUE records as writers split it), columns
// 8-15 NUMBER cells; 1,048,560 cells in all. The workbook is written once as
// a compound file in $TMPDIR (or /tmp) and read through ImportXlsFile into
// the cleared worksheet; the peak memory of the process (ru_maxrss) is
// reported after it. bench/io_xls_import_timing.sh times xlrd (and R's
// readxl where installed) on the same file.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/base/storage_stream.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/xls_import.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr uint32_t kRows = 65535;
constexpr uint32_t kTextColumns = 8;
constexpr uint32_t kColumns = 16;
constexpr uint32_t kUniqueStrings = 100000;
constexpr size_t kMostBody = 8224;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Record(Bytes& s, uint16_t id, const uint8_t* body, size_t n)
{
    Put16(s, id);
    Put16(s, uint32_t(n));
    s.insert(s.end(), body, body + n);
}
void Record(Bytes& s, uint16_t id, const Bytes& body) { Record(s, id, body.data(), body.size()); }

Bytes Bof(uint16_t type)
{
    Bytes b;
    Put16(b, 0x0600);
    Put16(b, type);
    b.resize(16, 0);
    return b;
}

// The shared strings "s000000" .. "s099999", 8-bit; a record that is full
// goes on in a CONTINUE, between two strings.
void SharedStrings(Bytes& s)
{
    Bytes body;
    Put32(body, kRows * kTextColumns);
    Put32(body, kUniqueStrings);
    uint16_t id = 0x00FC;
    char text[16];
    for (uint32_t k = 0; k < kUniqueStrings; ++k) {
        const int n = std::snprintf(text, sizeof text, "s%06u", k);
        if (body.size() + 3 + size_t(n) > kMostBody) {
            Record(s, id, body);
            body.clear();
            id = 0x003C;
        }
        Put16(body, uint32_t(n));
        body.push_back(0);
        body.insert(body.end(), text, text + n);
    }
    Record(s, id, body);
}

Bytes WorkbookStream()
{
    Bytes s;
    Record(s, 0x0809, Bof(5));
    for (int i = 0; i < 16; ++i) {
        Bytes xf;
        Put16(xf, 0);
        Put16(xf, 0);
        Put16(xf, i < 15 ? 0xFFF5 : 0x0001);  // 15 style XFs, then a cell XF
        xf.resize(20, 0);
        Record(s, 0x00E0, xf);
    }
    Bytes sheet;
    Put32(sheet, 0);
    sheet.push_back(0);
    sheet.push_back(0);
    sheet.push_back(6);
    sheet.push_back(0);
    for (char c : std::string("Sheet1")) sheet.push_back(uint8_t(c));
    const size_t offsetAt = s.size() + 4;
    Record(s, 0x0085, sheet);
    SharedStrings(s);
    Record(s, 0x000A, nullptr, 0);
    const uint32_t start = uint32_t(s.size());
    for (int i = 0; i < 4; ++i) s[offsetAt + i] = uint8_t(start >> (8 * i));
    Record(s, 0x0809, Bof(0x10));
    Bytes dims;
    Put32(dims, 0);
    Put32(dims, kRows);
    Put16(dims, 0);
    Put16(dims, kColumns);
    Put16(dims, 0);
    Record(s, 0x0200, dims);
    uint8_t cell[14];
    for (uint32_t r = 0; r < kRows; ++r) {
        for (uint32_t c = 0; c < kColumns; ++c) {
            cell[0] = uint8_t(r);
            cell[1] = uint8_t(r >> 8);
            cell[2] = uint8_t(c);
            cell[3] = 0;
            cell[4] = 15;
            cell[5] = 0;
            if (c < kTextColumns) {
                const uint32_t k = (r * kTextColumns + c) * 7919u % kUniqueStrings;
                std::memcpy(cell + 6, &k, 4);
                Record(s, 0x00FD, cell, 10);
            } else {
                const double v = r + c / 16.0 + 0.001;
                std::memcpy(cell + 6, &v, 8);
                Record(s, 0x0203, cell, 14);
            }
        }
    }
    Record(s, 0x000A, nullptr, 0);
    return s;
}

const std::string& WorkbookPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_xls_import_bench.xls";
        const Bytes stream = WorkbookStream();
        const std::u16string name(p.begin(), p.end());
        IStorage* storage = CreateCompoundFile(reinterpret_cast<LPCWSTR>(name.c_str()));
        StorageStream* out =
            storage ? CreateStorageStream(storage, reinterpret_cast<LPCWSTR>(u"Workbook"), false) : nullptr;
        const bool written = out && WriteStreamBytes(out, stream.data(), uint32_t(stream.size())) == stream.size();
        if (out) CloseStorageStream(out);
        if (storage) CloseCompoundFile(storage);
        return written ? p : std::string();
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

void ImportAWorkbookOfAMillionCells(benchmark::State& state)
{
    const std::string path = WorkbookPath();
    if (path.empty()) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    const std::u16string name(path.begin(), path.end());
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        ImportExportServices services{};
        services.SetImportedFromFile = NoteSource;
        SetImportExportServices(services);
        state.ResumeTiming();
        if (!ImportXlsFile(WideView(std::u16string_view(name))) || LastUsedRow != int32_t(kRows - 1))
            state.SkipWithError("the import did not fill the sheet");
    }
    state.counters["ns_per_cell"] = NanosecondsPerItem(int64_t(state.iterations()) * kRows * kColumns);
    state.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(ImportAWorkbookOfAMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
