/*
 * Both folder lookups read the environment on each call, so a test's main must set QV_CONFIG_HOME
 * before a test asks for a path.
 */
#include "common/test_folder.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest {

std::string ConfigFolder()
{
    const char* home = std::getenv("QV_CONFIG_HOME");
    return home ? home : "";
}

std::string KeptPicturePath(const std::string& name)
{
    const char* kept = std::getenv("QV_SCREENSHOT_DIR");
    // A variable that is set but empty counts as unset.
    return (kept && *kept ? std::string(kept) : ConfigFolder()) + "/" + name;
}

std::string WriteFile(const std::string& path, const std::string& bytes)
{
    // Starting at 1 skips the root slash: "/a/b/c" makes "/a", then "/a/b". For a folder already
    // there mkdir merely fails.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string LinuxPath(std::u16string_view path)
{
    std::string out;
    for (char16_t c : path) out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

void RemoveTree(const std::string& path)
{
    // FTW_DEPTH hands over a folder after its contents, since remove takes only empty folders;
    // FTW_PHYS deletes a symbolic link itself, not what it points to.
    nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace qvtest
