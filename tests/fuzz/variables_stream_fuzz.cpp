// The variables stream and the old variable records come from stored files:
// any bytes must give lists of bounded, non-empty names (and text codes
// within their field), never a read or write past a record or a field, and
// what was read must write out again. The first byte chooses what the rest
// is: the stream's records (compressed as the writer would), its raw
// blocks, an old list record of either kind, or an old packed entry.
#include "app/base/storage_stream.h"
#include "app/document/document_file.h"
#include "app/document/variables_list.h"
#include "app/document/variables_stream.h"
#include "tests/fuzz/memory_storage.h"

#include <cstdint>
#include <cstdlib>

using qvfuzz::MemoryStorage;

namespace {

void CheckList(int32_t kind)
{
    for (const ListEntry* e = FirstListEntry(kind); e; e = e->next) {
        const uint32_t n = TextOf(e->name).length();
        if (n == 0 || n > 263 || TextOf(e->label).length() > 263) abort();
        if (e->properties) {
            const VariableProperties& p = *e->properties;
            if (p.numericCount > kPropertyCodeCount || p.textCount > kPropertyCodeCount) abort();
            for (const auto& code : p.textCodes)
                if (code[kTextCodeCapacity - 1] != 0) abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 5;
    ++data;
    --size;
    DocumentLoading = true;
    MemoryStorage storage;
    if (mode == 0) {
        if (StorageStream* stream = CreateStorageStream(&storage, u"Variables", true)) {
            WriteStreamBytes(stream, data, static_cast<uint32_t>(size));
            CloseStorageStream(stream);
        }
        ReadVariablesStream(&storage, false);
    } else if (mode == 1) {
        storage.streams[u"Variables"].bytes.assign(reinterpret_cast<const char*>(data), size);
        ReadVariablesStream(&storage, false);
    } else if (mode == 2 || mode == 3) {
        ReadLegacyListRecord(mode == 2 ? 1 : 2, data, static_cast<uint32_t>(size));
    } else {
        ReadPackedVariableRecord(data, static_cast<uint32_t>(size));
    }
    DocumentLoading = false;
    CheckList(kVariablesList);
    CheckList(kFiltersList);
    MemoryStorage again;
    if (!WriteVariablesStream(&again)) abort();
    ClearVariablesOrFilters(kVariablesList);
    ClearVariablesOrFilters(kFiltersList);
    return 0;
}
