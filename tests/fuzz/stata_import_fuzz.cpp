// Stata data sets come from anywhere: any bytes must be checked and read
// into the staged sheet without a crash, a hang or a read outside the
// buffer, and a refused file must have staged nothing.
#include <cstdint>
#include <cstdlib>

#include "app/io/import_stage.h"
#include "app/io/stata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImportStage* stage = CreateImportStage();
    if (!stage) return 0;
    const StataReadResult result = ReadStataBinaryFile(data, size, stage);
    if (result == kStataReadRefused && CountStagedItems(stage) != 0) abort();
    DiscardImportStage(stage);
    if (stage) abort();
    return 0;
}
