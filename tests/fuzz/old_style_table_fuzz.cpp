// Old graph style tables come from options files and documents written by
// older versions, or by anyone: any 1,024 bytes must convert or fall back
// without a read or write outside the two tables, and a converted table
// carries the last old version.
#include "app/graphs/element_style_table.h"
#include "app/shell/old_style_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The converter's two neighbours, kept out of the target so that it links
// alone: the display scheme in use and the built-in scheme, which here
// marks the table it was asked to fill.
int32_t DisplayProfileIndex = 0;
bool FillDefaultColourScheme(int32_t, uint8_t* table)
{
    table[0] = 0xFF;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each table in an allocation of exactly its size, so that a step past
    // either end is seen.
    auto old = std::make_unique<uint8_t[]>(kOldStyleTableSize);
    auto current = std::make_unique<uint8_t[]>(kElementStyleTableSize);
    std::memset(old.get(), 0, kOldStyleTableSize);
    std::memcpy(old.get(), data, size < kOldStyleTableSize ? size : kOldStyleTableSize);
    std::memset(current.get(), 0, kElementStyleTableSize);
    auto& oldTable = *reinterpret_cast<uint8_t(*)[kOldStyleTableSize]>(old.get());
    auto& currentTable = *reinterpret_cast<uint8_t(*)[kElementStyleTableSize]>(current.get());
    const uint8_t version = oldTable[kOldStyleVersionByte];
    const bool converted = ConvertOldStyleTable(oldTable, currentTable);
    const bool readable =
        version >= kOldestReadableStyleVersion && version <= kNewestReadableStyleVersion;
    if (converted != readable) abort();
    if (converted && (oldTable[kOldStyleVersionByte] != kLastOldStyleVersion ||
                      currentTable[4] != kLastOldStyleVersion))
        abort();
    if (!converted && currentTable[0] != 0xFF) abort();
    return 0;
}
