// The file-system type behind a path, from the mount table.
#pragma once

#include <string>
#include <string_view>

namespace qvplatform {

// The type of the mount (in /proc/self/mountinfo form) whose mount point is
// the longest prefix of an absolute, resolved path; empty when none is.
std::string MountTypeOf(std::string_view mountInfo, std::string_view path);
// True for the types of network file systems.
bool IsNetworkFileSystemType(std::string_view type);

} // namespace qvplatform
