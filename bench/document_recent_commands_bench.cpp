// Taking and putting back a recent command's snapshot of the procedure
// options, against zlib's compress and uncompress of the same 102,406
// bytes, and the memory sixteen typical snapshots hold. Goal: push and
// restore within 1.2 times zlib's time.
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/recent_commands_testing.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr uLong kRoom = 102472;

// The options as a typical dialog leaves them: a few variables, a
// criterion, its section's choices, the bootstrap settings.
void TypicalChoices(int32_t variant)
{
    InitProcedureOptions();
    const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + variant % 26));
    SetOptionInt(ProcedureOptions, 1010, 3 + variant);
    SetOptionText(ProcedureOptions, 1140, WideView(std::u16string_view(u"weight_" + n)));
    SetOptionText(ProcedureOptions, 1150, WideView(std::u16string_view(u"height_" + n)));
    SetOptionText(ProcedureOptions, 1160, WideView(u"treatment group"));
    SetOptionText(ProcedureOptions, 1250,
                  WideView(std::u16string_view(u"AGE>40 AND SEX=\"" + n + u"\"")));
    SetOptionText(ProcedureOptions, 1220, WideView(u"Systolic"), 0);
    SetOptionText(ProcedureOptions, 1220, WideView(u"Diastolic"), 1);
    for (uint16_t tag = 1280; tag <= 1360; tag += 10)
        SetOptionByte(ProcedureOptions, tag, static_cast<uint8_t>(tag % 3));
    const uint16_t flags[] = {1760, 2350, 2560, 2790, 2950, 3320, 3440};
    SetOptionByte(ProcedureOptions, flags[variant % 7], 1);
    SetOptionInt(ProcedureOptions, 1800, variant);
    SetOptionReal(ProcedureOptions, 1880, 0.95);
    SetOptionReal(ProcedureOptions, 2530, 1e-6 * variant);
    SetOptionText(ProcedureOptions, 2960, WideView(u"LOG(weight)"));
    SetOptionInt(ProcedureOptions, 5080, 1000);
    SetOptionReal(ProcedureOptions, 5085, 0.05);
}

void BM_PushRecentCommand(benchmark::State& state)
{
    TypicalChoices(1);
    EmptyRecentCommandList();
    for (auto _ : state)
        PushRecentCommand(1819, 10000, false);
    EmptyRecentCommandList();
}
BENCHMARK(BM_PushRecentCommand);

void BM_ZlibCompress(benchmark::State& state)
{
    TypicalChoices(1);
    std::vector<Bytef> out(kRoom);
    for (auto _ : state) {
        uLongf size = kRoom;
        compress(out.data(), &size, ProcedureOptions, kProcedureOptionsFieldBytes);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ZlibCompress);

void BM_RestoreRecentCommandOptions(benchmark::State& state)
{
    TypicalChoices(1);
    EmptyRecentCommandList();
    PushRecentCommand(1819, 10000, false);
    for (auto _ : state)
        RestoreRecentCommandOptions(1819);
    EmptyRecentCommandList();
}
BENCHMARK(BM_RestoreRecentCommandOptions);

void BM_ZlibUncompress(benchmark::State& state)
{
    TypicalChoices(1);
    std::vector<Bytef> packed(kRoom);
    uLongf packedSize = kRoom;
    compress(packed.data(), &packedSize, ProcedureOptions, kProcedureOptionsFieldBytes);
    for (auto _ : state) {
        uLongf size = kProcedureOptionsSize;
        uncompress(ProcedureOptions, &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(ProcedureOptions);
    }
}
BENCHMARK(BM_ZlibUncompress);

// Bytes held by the list full of typical snapshots, against sixteen plain
// copies of the record.
void BM_SixteenTypicalSnapshots(benchmark::State& state)
{
    uint64_t held = 0;
    for (auto _ : state) {
        EmptyRecentCommandList();
        for (int32_t i = 0; i < 16; ++i) {
            TypicalChoices(i);
            PushRecentCommand(1819 + i, 10000 + i, false);
        }
        held = 0;
        for (uint32_t slot = 0; slot < kRecentCommandSlots; ++slot) {
            uint32_t size = 0;
            RecentCommandSnapshotBytes(slot, size);
            held += size;
        }
    }
    state.counters["bytes_held"] = static_cast<double>(held);
    state.counters["plain_copies"] = 16.0 * kProcedureOptionsSize;
    EmptyRecentCommandList();
}
BENCHMARK(BM_SixteenTypicalSnapshots);

} // namespace

BENCHMARK_MAIN();
