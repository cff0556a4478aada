// DIF files come from anywhere: any bytes must be read into the staged
// sheet without a crash, a hang or a read outside the bytes; the stage is
// discarded.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/io/dif_file.h"
#include "app/io/import_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    std::vector<uint8_t> bytes(data, data + size);
    ImportStage* stage = CreateImportStage();
    if (!stage) return 0;
    DifReader reader;
    OpenDifReader(reader, bytes.data(), bytes.size(), stage);
    StageDifFile(reader);
    if (reader.Position > bytes.size()) abort();
    DiscardImportStage(stage);
    if (stage) abort();
    return 0;
}
