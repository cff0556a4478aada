// The mount table read from the kernel: any text must give a type, or
// none, without reading past it.
#include <cstdint>
#include <string>

#include "platform/shell/network_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string table(reinterpret_cast<const char*>(data), size);
    (void)qvplatform::MountTypeOf(table, "/home/user/file.qv1");
    (void)qvplatform::MountTypeOf(table, "/");
    const std::string type = qvplatform::MountTypeOf(table, "/mnt/with blank/x");
    (void)qvplatform::IsNetworkFileSystemType(type);
    return 0;
}
