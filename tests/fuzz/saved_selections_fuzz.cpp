// Saved selections come from stored files: any records in the stream must
// be read into snapshots of whole records or skipped, never read or written
// past a field, and every snapshot taken must inflate to the whole field
// area again. The first byte chooses whether the rest is the stream's
// records (compressed as the writer would) or its raw blocks.
#include "app/base/storage_stream.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/document/saved_selections.h"
#include "tests/fuzz/memory_storage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using qvfuzz::MemoryStorage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = InitProcedureOptions();
    if (!ready || size == 0) return 0;
    MemoryStorage storage;
    const bool raw = data[0] & 1;
    ++data;
    --size;
    if (raw) {
        storage.streams[u"SavedSelections"].bytes.assign(reinterpret_cast<const char*>(data), size);
    } else if (StorageStream* stream = CreateStorageStream(&storage, u"SavedSelections", true)) {
        WriteStreamBytes(stream, data, static_cast<uint32_t>(size));
        CloseStorageStream(stream);
    }
    // The commands of the seeds' records, without snapshots of their own.
    EmptyRecentCommandList();
    for (const int32_t code : {1821, 1820, 1819})
        PushRecentCommand(code, code + 8181, true);
    ReadSavedSelections(&storage, false);
    std::vector<uint8_t> record(kProcedureOptionsSize);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        int32_t code = 0;
        int32_t title = 0;
        const bool got = GetRecentCommandSnapshot(slot, code, title, record.data());
        if (got && code != 1819 && code != 1820 && code != 1821) abort();
    }
    RestoreRecentCommandOptions(1819);
    // What was read writes out again.
    MemoryStorage again;
    if (!WriteSavedSelections(&again)) abort();
    EmptyRecentCommandList();
    return 0;
}
