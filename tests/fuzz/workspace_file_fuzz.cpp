// Workspace variables files as they come from a disk: any bytes read into
// the workspace must end without a crash or a leak, and leave every
// variable claiming only the value it holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/base/file_layer.h"
#include "app/matrix/matrix_value.h"
#include "app/script/script_variables.h"
#include "app/script/workspace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qv_workspace_fuzz_" + std::to_string(::getpid());
    static const std::u16string wide(path.begin(), path.end());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    FileRecord* file = OpenDiskFile(WideView(std::u16string_view(wide)), 0, false);
    if (file == nullptr) return 0;
    ReadScriptVariables(file);
    CloseDiskFile(file);
    for (const ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v)) {
        if (v->kind == kScriptMatrix && v->matrix == nullptr) std::abort();
        if (v->kind != kScriptMatrix && v->matrix != nullptr) std::abort();
        if (v->linkedColumn != kScriptVariableUnlinked) std::abort();
    }
    InitScriptVariables();
    return 0;
}
