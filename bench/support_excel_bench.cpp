// Writing 10^6 NUMBER cells with the workbook writer (records into the
// compound file's stream, committed at the close), against writing the same
// 18-byte records to a plain file. Goal: the workbook within 2 times the
// plain file's time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "support/excel_writer.h"

namespace {

constexpr uint32_t kColumns = 16;
// Must stay at or below 65,535: both benchmarks count rows in a uint16_t, which would wrap to 0
// before reaching a larger bound and loop forever.
constexpr uint32_t kRows = 62500; // 10^6 cells

std::string ScratchName(const char* stem)
{
    const char* folder = std::getenv("TMPDIR");
    // The process id keeps two runs at the same time from writing to one file.
    return std::string(folder ? folder : "/tmp") + "/" + stem + std::to_string(getpid());
}

void ExcelNumbers(benchmark::State& state)
{
    const std::string name = ScratchName("qvbench-book-");
    const std::u16string path(name.begin(), name.end());
    for (auto _ : state) {
        ExcelWriter* writer = CreateExcelFile(path.c_str());
        for (uint16_t r = 0; r < kRows; ++r) {
            for (uint16_t c = 0; c < kColumns; ++c) ExcelWriteDouble(writer, r, c, r * 0.5 + c);
        }
        // Closing stays inside the timed loop, so the cost of committing the workbook is counted.
        if (CloseExcelFile(writer) != 1) state.SkipWithError("not written");
    }
    unlink(name.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows * kColumns));
}
BENCHMARK(ExcelNumbers)->Unit(benchmark::kMillisecond);

void PlainFileNumbers(benchmark::State& state)
{
    const std::string name = ScratchName("qvbench-plain-");
    for (auto _ : state) {
        // Mode "wb" empties the file left by the previous iteration, so its size doesn't grow from
        // one to the next.
        FILE* out = std::fopen(name.c_str(), "wb");
        for (uint16_t r = 0; r < kRows; ++r) {
            for (uint16_t c = 0; c < kColumns; ++c) {
                // The 14 counts the bytes after this four-byte header: 6 for the three fields and
                // 8 for the double, 18 in all.
                uint8_t record[18] = {0x03, 0x02, 14, 0};
                const uint16_t fields[3] = {r, c, 15};
                memcpy(record + 4, fields, 6);
                const double value = r * 0.5 + c;
                memcpy(record + 10, &value, 8);
                std::fwrite(record, 1, sizeof record, out);
            }
        }
        // The flush must come before fsync, which sees only what has left stdio's buffer.
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
    }
    unlink(name.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows * kColumns));
}
BENCHMARK(PlainFileNumbers)->Unit(benchmark::kMillisecond);

} // namespace
