// qvrc: compiles a resource script into a resource bundle at build time.
//   qvrc <script.rc> <bundle> [-I <folder>]...
// A malformed script stops the build with "file(line): reason".
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-I" && i + 1 < argc) {
            folders.push_back(argv[++i]);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: qvrc <script.rc> <bundle> [-I <folder>]...\n");
        return 2;
    }
    const auto result = qvplatform::resources::CompileScriptFile(positional[0], folders);
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = qvplatform::resources::WriteBundle(result.entries);
    // Written beside the target and renamed, so a failed build leaves no half bundle.
    const std::string partial = positional[1] + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write the bundle\n", positional[1].c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), positional[1].c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write the bundle\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
