// Lotus worksheets come from anywhere: any bytes, formula records among
// them, must be read into the staged sheet without a crash, a hang or a
// read outside a record. The stage is discarded.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/io/import_stage.h"
#include "app/io/lotus_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    std::vector<uint8_t> bytes(data, data + size);
    ImportStage* stage = CreateImportStage();
    if (!stage) return 0;
    bool complete = false;
    StageLotusImport(bytes.data(), bytes.size(), stage, complete);
    DiscardImportStage(stage);
    if (stage) abort();
    return 0;
}
