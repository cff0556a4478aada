// Dialog templates come from resource bundles on disk: any bytes must be
// refused or read without reading past their end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/user/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that a read past the end is seen.
    std::vector<uint8_t> copy(data, data + size);
    qvplatform::DialogTemplate t;
    if (!qvplatform::ParseDialogTemplate(copy.data(), copy.size(), t)) return 0;
    if (t.items.size() > 4096) abort();
    return 0;
}
