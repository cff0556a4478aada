// Scratch folders for tests.
#pragma once

#include <string>
#include <string_view>

namespace qvtest {

// The configuration folder of this test process (QV_CONFIG_HOME).
std::string ConfigFolder();
// Where a picture kept for a look by eye goes: into QV_SCREENSHOT_DIR when
// it is set, else into the configuration folder.
std::string KeptPicturePath(const std::string& name);
// Writes bytes to a file (made with its folders), answers its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A path of the program's (backslashes) as the file system here spells it.
std::string LinuxPath(std::u16string_view path);
// Removes a folder with everything in it.
void RemoveTree(const std::string& path);

} // namespace qvtest
