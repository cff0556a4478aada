// Resource bundles are files beside the program: damaged bytes must be
// rejected, never read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/resources/bundle_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qvplatform::resources;
    std::vector<BundleEntry> read;
    std::string error;
    if (!ReadBundle(data, size, read, error) && error.empty()) abort();
    return 0;
}
