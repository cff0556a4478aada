// A document's "GraphObjects1" stream is anyone's bytes. The first byte
// chooses what the rest is: the stream's records, compressed as the writer
// stores them, or the stream's raw blocks. Reading must neither crash, hang
// nor read outside a record; every object read is one the program can use
// (its kind within the kinds, its face terminated, no graph over the cap),
// and what was read writes out again.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include "app/base/storage_stream.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_objects_stream.h"
#include "tests/fuzz/memory_storage.h"

using qvfuzz::MemoryStorage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool compressWithTheWriter = data[0] % 2 == 0;
    ++data;
    --size;
    MemoryStorage storage;
    if (compressWithTheWriter) {
        if (StorageStream* stream = CreateStorageStream(&storage, kGraphObjectsStreamName, true)) {
            WriteStreamBytes(stream, data, static_cast<uint32_t>(size));
            CloseStorageStream(stream);
        }
    } else {
        storage.streams[kGraphObjectsStreamName].bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    ReadGraphObjectsStream(&storage, false);
    std::map<std::pair<uint32_t, uint16_t>, uint32_t> perGraph;
    for (const GraphObject* o = StoredGraphObjects(); o; o = o->next) {
        if (o->kind > kLastGraphObjectKind) abort();
        if (o->font.lfFaceName[LF_FACESIZE - 1] != 0) abort();
        if (o->owner || o->selected) abort();
        if (++perGraph[{o->analysisId, o->itemKind}] > kMaximumObjectsPerGraph) abort();
    }
    MemoryStorage again;
    if (!WriteGraphObjectsStream(&again)) abort();
    FreeStoredGraphObjects();
    return 0;
}
