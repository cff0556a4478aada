// Workbook streams come from anywhere: any bytes, read as a BIFF8 and as a
// BIFF5 "Workbook" stream, must be checked record by record without a
// crash, a hang or a read outside the bytes. The quiet form (no stage)
// takes the first sheet without asking and shows nothing. The same bytes
// are also taken as a whole .xls file: opened for reading as a compound
// file, its "Workbook" or "Book" stream read and checked the same way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/base/storage_stream.h"
#include "app/io/xls_import.h"

namespace {

void ReadAsCompoundFile(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qv_fuzz_xls_workbook_" + std::to_string(getpid()) + ".xls";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return;
    const std::u16string name(path.begin(), path.end());
    bool isCompound = false;
    IStorage* storage = OpenCompoundFileForReading(reinterpret_cast<LPCWSTR>(name.c_str()), isCompound);
    if (storage) {
        uint16_t version = kBiff8Version;
        StorageStream* stream = OpenStorageStreamForReading(storage, reinterpret_cast<LPCWSTR>(u"Workbook"));
        if (!stream) {
            stream = OpenStorageStreamForReading(storage, reinterpret_cast<LPCWSTR>(u"Book"));
            version = kBiff5Version;
        }
        if (stream) {
            std::vector<uint8_t> bytes;
            uint8_t piece[4096];
            for (uint32_t got; bytes.size() < (1u << 22) && (got = ReadStreamBytes(stream, piece, sizeof piece)) > 0;)
                bytes.insert(bytes.end(), piece, piece + got);
            CloseStorageStream(stream);
            bytes.shrink_to_fit();
            ReadBiffWorkbook(version, bytes.data(), bytes.size(), nullptr);
        }
        ReleaseCompoundFile(storage);
    }
    std::remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    std::vector<uint8_t> bytes(data, data + size);
    ReadBiffWorkbook(kBiff8Version, bytes.data(), bytes.size(), nullptr);
    ReadBiffWorkbook(kBiff5Version, bytes.data(), bytes.size(), nullptr);
    ReadAsCompoundFile(data, size);
    return 0;
}
