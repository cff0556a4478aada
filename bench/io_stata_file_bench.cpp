// The Stata reader on a data set of the sheet's full height: 1,048,575
// observations of 20 variables (ten doubles, five longs, three bytes, a
// %td date and an 8-byte string), release 114. The import is timed from
// the file to the committed sheet and reports the peak memory of the
// process (ru_maxrss) after it. bench/io_stata_file_timing.R times
// haven::read_dta on the same file.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_sheet.h"

#include "app/io/io_services.h"
#include "app/io/stata_file.h"
#include "app/worksheet/worksheet_store.h"

namespace {

constexpr uint32_t kObservations = 1048575;

void Put(std::string& out, const void* bytes, size_t count) { out.append(static_cast<const char*>(bytes), count); }

void Field(std::string& out, const std::string& text, size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    out += field;
}

const std::string& DtaPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder ? folder : "/tmp") + "/qv_stata_bench.dta";
        std::string head;
        const uint8_t start[4] = {114, 2, 1, 0};
        Put(head, start, 4);
        const uint16_t nvar = 20;
        Put(head, &nvar, 2);
        Put(head, &kObservations, 4);
        Field(head, "Benchmark", 81);
        Field(head, "", 18);
        uint8_t types[20];
        for (int i = 0; i < 20; ++i) types[i] = i < 10 ? 255 : i < 15 ? 253 : i < 18 ? 251 : i == 18 ? 253 : 8;
        Put(head, types, 20);
        for (int i = 0; i < 20; ++i) Field(head, "v" + std::to_string(i + 1), 33);
        head.append(42, '\0');
        for (int i = 0; i < 20; ++i) Field(head, i == 18 ? "%td" : i == 19 ? "%8s" : "%9.0g", 49);
        head.append(20 * 33, '\0');
        for (int i = 0; i < 20; ++i) Field(head, "Variable " + std::to_string(i + 1), 81);
        head.append(5, '\0');
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(head.data(), 1, head.size(), f);
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> uniform(0, 1000);
        static const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
        std::string row;
        for (uint32_t r = 1; r <= kObservations; ++r) {
            row.clear();
            for (int i = 0; i < 10; ++i) {
                const double v = uniform(random);
                Put(row, &v, 8);
            }
            for (int i = 0; i < 5; ++i) {
                const int32_t v = static_cast<int32_t>(r * (i + 1));
                Put(row, &v, 4);
            }
            for (int i = 0; i < 3; ++i) row.push_back(static_cast<char>(r % 100));
            const int32_t day = static_cast<int32_t>(r % 20000);
            Put(row, &day, 4);
            Field(row, kWords[r % 5], 8);
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void ImportTheDataSet(benchmark::State& state)
{
    const std::string& file = DtaPath();
    const std::u16string path(file.begin(), file.end());
    for (auto _ : state) {
        state.PauseTiming();
        StartEmptySheet();
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView) {};
        services.SetDocumentTitle = [](WideView) {};
        SetImportExportServices(services);
        state.ResumeTiming();
        if (!ImportStataFile(WideView(std::u16string_view(path))) || LastUsedRow != static_cast<int32_t>(kObservations)) {
            state.SkipWithError("the import did not fill the sheet");
        }
    }
    state.counters["peak_MB"] = PeakMegabytes();
}

} // namespace

BENCHMARK(ImportTheDataSet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
