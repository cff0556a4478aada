// The registry's files may be damaged: any bytes must parse, and what the
// tree writes back must parse to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qvplatform::RegistryTree tree = qvplatform::RegistryTree::Parse(bytes);
    const std::string written = tree.Serialize();
    const qvplatform::RegistryTree again = qvplatform::RegistryTree::Parse(written);
    if (again.Serialize() != written) abort();
    return 0;
}
