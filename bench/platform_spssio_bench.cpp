// Reading a system file of 1,000,000 cases of 10 numbers: spssOpenReadU8,
// which keeps every value in memory, against readstat's own parse of the
// same file with its own file calls and a handler that only adds the values
// up (goal: within 1.3 times its time).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <readstat.h>

#include "platform/spssio.h"

namespace {

constexpr long kCases = 1000000;
constexpr int kVariables = 10;

// The file, written once through the layer's own writer (compressed, as
// the program writes them) and removed when the program ends.
struct SystemFileOnDisk {
    std::string path;
    SystemFileOnDisk()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder ? folder : "/tmp") + "/qvbench-spss-XXXXXX";
        const int fd = mkstemp(path.data());
        close(fd);
        int handle = -1;
        if (spssOpenWriteU8(path.c_str(), &handle) != SPSS_OK) abort();
        double vars[kVariables];
        for (int k = 0; k < kVariables; ++k) {
            const std::string name = "v" + std::to_string(k);
            spssSetVarName(handle, name.c_str(), 0);
        }
        spssCommitHeader(handle);
        for (int k = 0; k < kVariables; ++k) {
            const std::string name = "v" + std::to_string(k);
            spssGetVarHandle(handle, name.c_str(), &vars[k]);
        }
        // Fractions, so that the compression keeps each value's 8 bytes.
        for (long row = 0; row < kCases; ++row) {
            for (int k = 0; k < kVariables; ++k) spssSetValueNumeric(handle, vars[k], row * 0.37 + k * 1.1);
            spssCommitCaseRecord(handle);
        }
        if (spssCloseWrite(handle) != SPSS_OK) abort();
    }
    ~SystemFileOnDisk() { std::remove(path.c_str()); }
};

const std::string& SystemFile()
{
    static const SystemFileOnDisk file;
    return file.path;
}

void BM_SpssOpenRead(benchmark::State& state)
{
    const std::string& path = SystemFile();
    for (auto _ : state) {
        int handle = -1;
        if (spssOpenReadU8(path.c_str(), &handle) != SPSS_OK) abort();
        long cases = 0;
        spssGetNumberofCases(handle, &cases);
        benchmark::DoNotOptimize(cases);
        spssCloseRead(handle);
    }
}
BENCHMARK(BM_SpssOpenRead)->Unit(benchmark::kMillisecond);

int AddValue(int, readstat_variable_t*, readstat_value_t value, void* context)
{
    *static_cast<double*>(context) += readstat_double_value(value);
    return READSTAT_HANDLER_OK;
}

// readstat's sav parser needs a variable handler when it has a value handler.
int TakeVariable(int, readstat_variable_t*, const char*, void*)
{
    return READSTAT_HANDLER_OK;
}

void BM_ReadstatParse(benchmark::State& state)
{
    const std::string& path = SystemFile();
    for (auto _ : state) {
        readstat_parser_t* parser = readstat_parser_init();
        readstat_set_variable_handler(parser, TakeVariable);
        readstat_set_value_handler(parser, AddValue);
        double sum = 0;
        if (readstat_parse_sav(parser, path.c_str(), &sum) != READSTAT_OK) abort();
        benchmark::DoNotOptimize(sum);
        readstat_parser_free(parser);
    }
}
BENCHMARK(BM_ReadstatParse)->Unit(benchmark::kMillisecond);

} // namespace
