// SYLK files come from anywhere: any bytes must be read into the staged
// sheet without a crash, a hang or a read outside the bytes; the stage is
// discarded.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/io/import_stage.h"
#include "app/io/sylk_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    ImportStage* stage = CreateImportStage();
    if (!stage) return 0;
    SylkReader reader;
    reader.Stage = stage;
    StageSylkFile(reader, bytes.data(), bytes.size());
    if (!reader.Pictures.empty()) abort();
    DiscardImportStage(stage);
    if (stage) abort();
    return 0;
}
