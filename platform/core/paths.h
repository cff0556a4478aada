// Paths at the Linux boundary. The program builds paths with backslashes and
// drive letters; one rule turns them into Linux paths, and paths the layer
// answers use forward slashes.
#pragma once

#include <string>

#include "platform/core/text.h"

namespace qvplatform {

// "C:\Users\x\a.txt" -> "/Users/x/a.txt"; "a\b" -> "a/b"; a "\\?\" prefix is
// dropped. Forward slashes pass unchanged.
std::string ToLinuxPath(WStringView path);
WString FromLinuxPath(std::string_view path);

// True when the name carries no folder part at all.
bool IsBareFileName(WStringView path);

// The user's configuration folder (see QvConfigHome), made on first use.
std::string ConfigHome();

// The folder of the running program (where its libraries and resources
// are), without a final slash.
std::string ProgramFolder();

// The user's own temporary folder (owner-only), without a final slash; the
// same folder for every call of the process, or empty when this user has no
// private folder at all.
std::string UserTempFolder();

// Writes bytes to path through a temporary file in the same folder, flushed
// before it replaces the old file, so that a crash leaves either the old or
// the new file. Sets errno and answers false on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace qvplatform
