// Copying a 100 MB file: CopyFileWithRetry (through the file layer, written
// beside the target and moved over it) against std::filesystem::copy_file
// (goal: within twice its time).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/base/file_copy.h"

namespace {

// Both benchmarks copy one shared source onto one shared target, so after the first copy each pass
// replaces an existing file.
constexpr size_t kFileBytes = 100u * 1024 * 1024;

// The source, made once and removed with the target when the program ends.
struct CopyFilesOnDisk {
    std::string source;
    std::string target;
    CopyFilesOnDisk()
    {
        const char* folder = std::getenv("TMPDIR");
        source = std::string(folder ? folder : "/tmp") + "/qvbench-copy-XXXXXX";
        // mkstemp writes the unique name over the six X characters in place, so source holds the
        // real path from here on. The descriptor is closed because the stream below opens the file
        // by name.
        const int fd = mkstemp(source.data());
        close(fd);
        target = source + ".copy";
        std::string block(1024 * 1024, '\0');
        // The i / 977 term shifts the pattern by one every 977 bytes; i * 31 alone would repeat
        // every 256.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 977);
        std::ofstream out(source, std::ios::binary);
        // The 1 MB block is written 100 times. The stream is flushed and closed when the
        // constructor ends, before either benchmark can read the file.
        for (size_t written = 0; written < kFileBytes; written += block.size()) out << block;
    }
    ~CopyFilesOnDisk()
    {
        std::remove(source.c_str());
        std::remove(target.c_str());
    }
};

const CopyFilesOnDisk& Files()
{
    static const CopyFilesOnDisk files;
    return files;
}

// Widens byte by byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void BM_CopyFileWithRetry(benchmark::State& state)
{
    const std::u16string source = Wide(Files().source);
    const std::u16string target = Wide(Files().target);
    for (auto _ : state) {
        const bool copied =
            CopyFileWithRetry(WideView(std::u16string_view(source)), WideView(std::u16string_view(target)));
        if (!copied) state.SkipWithError("the copy failed");
        benchmark::DoNotOptimize(copied);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_CopyFileWithRetry)->Unit(benchmark::kMillisecond);

void BM_StdCopyFile(benchmark::State& state)
{
    for (auto _ : state) {
        // Without overwrite_existing, copy_file would throw as soon as the target exists, at the
        // latest on the second pass.
        const bool copied = std::filesystem::copy_file(Files().source, Files().target,
                                                       std::filesystem::copy_options::overwrite_existing);
        benchmark::DoNotOptimize(copied);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_StdCopyFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
