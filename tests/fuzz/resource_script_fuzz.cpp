// Resource scripts are text: any bytes must compile or fail with a reason,
// and what compiles must survive the bundle round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qvplatform::resources;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CompileResult result = CompileScriptText(text, "/nonexistent/fuzz.rc", {});
    if (!result.ok) {
        if (result.error.empty()) abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = WriteBundle(result.entries);
    std::vector<BundleEntry> read;
    std::string error;
    if (!ReadBundle(bytes.data(), bytes.size(), read, error)) abort();
    if (read.size() != result.entries.size()) abort();
    return 0;
}
