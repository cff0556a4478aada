// Scratch folders for tests.
#pragma once

#include <string>

namespace qvtest {

// The configuration folder of this test process (QV_CONFIG_HOME).
std::string ConfigFolder();
// Writes bytes to a file (made with its folders), answers its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Removes a folder with everything in it.
void RemoveTree(const std::string& path);

} // namespace qvtest
