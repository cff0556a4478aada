// Reading a 100 MB text file of 10^6 lines: the file layer's ReadAnsiLine
// against std::getline on an std::ifstream (goal: within twice its time).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/base/file_layer.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kLineLength = 100; // with its CR LF

// The file, made once (lines of 98 characters and CR LF) and removed when
// the program ends.
struct LinesFileOnDisk {
    std::string path;
    LinesFileOnDisk()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvbench-lines-XXXXXX";
        const int fd = mkstemp(path.data());
        close(fd);
        std::string line(kLineLength - 2, 'x');
        line += "\r\n";
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < kLines; ++i) {
            line[0] = static_cast<char>('0' + i % 10);
            out << line;
        }
    }
    ~LinesFileOnDisk() { std::remove(path.c_str()); }
};

const std::string& LinesFile()
{
    static const LinesFileOnDisk file;
    return file.path;
}

void ReadAnsiLines(benchmark::State& state)
{
    const std::u16string name(LinesFile().begin(), LinesFile().end());
    char line[264];
    for (auto _ : state) {
        FileRecord* file = OpenDiskFile(WideView(name), 0, false);
        int lines = 0;
        while (true) {
            ReadAnsiLine(file, AnsiSpan(line));
            if (IsEndOfFile(file)) break;
            ++lines;
        }
        CloseDiskFile(file);
        if (lines != kLines) state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kLines} * kLineLength);
}
BENCHMARK(ReadAnsiLines)->Unit(benchmark::kMillisecond);

void GetlineLines(benchmark::State& state)
{
    std::string line;
    for (auto _ : state) {
        std::ifstream in(LinesFile(), std::ios::binary);
        int lines = 0;
        while (std::getline(in, line)) ++lines;
        if (lines != kLines) state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kLines} * kLineLength);
}
BENCHMARK(GetlineLines)->Unit(benchmark::kMillisecond);

} // namespace
