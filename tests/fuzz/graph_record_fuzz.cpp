// A graph record recalled from a document or a saved analysis is anyone's
// bytes: the first 11,632 bytes of the input are the record (short inputs
// zero-padded), the rest chooses the graph type and the running version.
// Reading and preparing it must neither crash nor read outside it, and
// what comes out must be a record the validation has nothing left to mend:
// every text terminated, every count, enumeration and size usable, every
// tick table either usable or refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/base/program_version.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_record.h"

namespace {

constexpr int32_t kGraphTypes[] = {0, 10, 60, 120, 140, 230, 270, 1872, 1882, 1893};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = [] {
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        return true;
    }();
    (void)initialised;

    auto stored = std::make_unique<uint8_t[]>(kGraphRecordBytes);
    std::memset(stored.get(), 0, kGraphRecordBytes);
    std::memcpy(stored.get(), data, size < kGraphRecordBytes ? size : kGraphRecordBytes);
    const uint8_t* extra = size > kGraphRecordBytes ? data + kGraphRecordBytes : nullptr;
    const size_t extraSize = extra != nullptr ? size - kGraphRecordBytes : 0;
    const int32_t graphType = kGraphTypes[extraSize > 0 ? extra[0] % std::size(kGraphTypes) : 0];
    ProgramVersionNumber = extraSize > 1 && extra[1] % 2 ? 120000 : 190101;

    auto record = std::make_unique<GraphRecord>();
    if (!ReadGraphRecordBytes(stored.get(), kGraphRecordBytes, *record)) abort();
    if (ValidateGraphRecord(*record) != 0) abort();
    PrepareGraphRecord(graphType, *record, true);
    if (ValidateGraphRecord(*record) != 0) abort();
    if (GetRecordInt32(*record, kTextSizeOffset) <= 0) abort();
    for (GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        const GraphAxisFields fields = ReadGraphAxis(*record, axis);
        if (fields.tickCount != 0 && !IsUsableTickCount(fields.tickCount)) abort();
    }
    const int32_t count = GetRecordInt32(*record, kLegendCountOffset);
    if (count < 0 || count > kLegendMaximumEntries) abort();
    return 0;
}
