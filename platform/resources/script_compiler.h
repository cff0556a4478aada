// The resource-script compiler: turns a script (strings, dialog templates,
// menus, accelerators, pictures and raw data, with #define and #include of
// a header of ids) into the entries of a resource bundle.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/bundle_format.h"

namespace qvplatform::resources {

struct CompileResult {
    bool ok = false;
    std::vector<BundleEntry> entries;
    std::string error; // "file(line): reason" when !ok
};

// Compiles the script in `text`, named `fileName` in errors. #include and
// picture files are looked up beside the script first, then in `searchFolders`.
CompileResult CompileScriptText(const std::string& text, const std::string& fileName,
                                const std::vector<std::string>& searchFolders);

CompileResult CompileScriptFile(const std::string& path,
                                const std::vector<std::string>& searchFolders);

} // namespace qvplatform::resources
