// Workbooks and documents come from anywhere: any bytes must be refused or
// read in bounded memory and time, and every part a package holds must
// read whole or be refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/office/office_library.h"
#include "platform/office/package.h"

namespace {

INT TakeText(INT row, INT column, LPCWSTR text)
{
    if (row < 0 || column < 0 || !text) abort();
    return 1;
}

INT TakeValue(INT row, INT column, double value, INT kind)
{
    if (row < 0 || column < 0 || value != value || kind < 0 || kind > 2) abort();
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qvplatform::office;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const INT code = ReadWorkbookBytes(bytes, TakeText, TakeValue);
    if (code != QV_OFFICE_OK && code != QV_OFFICE_DAMAGED) abort();
    PackageReader package;
    if (package.OpenBytes(bytes) != QV_OFFICE_OK) return 0;
    for (const std::string& part : package.Parts()) {
        if (!IsSafePartName(part)) abort();
        std::string content;
        (void)package.Read(part, content, 1 << 20);
        std::vector<Relationship> relations;
        if (ReadRelationships(package, part, relations) == QV_OFFICE_OK) {
            for (const Relationship& relation : relations) {
                if (!relation.external && !IsSafePartName(relation.target)) abort();
            }
        }
    }
    return 0;
}
