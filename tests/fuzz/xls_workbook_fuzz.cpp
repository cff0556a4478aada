// Workbook streams come from anywhere: any bytes, read as a BIFF8 and as a
// BIFF5 "Workbook" stream, must be checked record by record without a
// crash, a hang or a read outside the bytes. The quiet form (no stage)
// takes the first sheet without asking and shows nothing.
#include <cstdint>
#include <vector>

#include "app/io/xls_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    std::vector<uint8_t> bytes(data, data + size);
    ReadBiffWorkbook(kBiff8Version, bytes.data(), bytes.size(), nullptr);
    ReadBiffWorkbook(kBiff5Version, bytes.data(), bytes.size(), nullptr);
    return 0;
}
