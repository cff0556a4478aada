// Plain BIFF2 to BIFF4 files come from anywhere: any bytes must be read
// without a crash, a hang or a read outside the bytes.
#include <cstdint>
#include <vector>

#include "app/io/xls_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    ReadBiffWorksheetFile(bytes.data(), bytes.size(), nullptr);
    return 0;
}
