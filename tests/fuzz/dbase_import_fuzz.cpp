// dBase tables come from anywhere: any bytes must be read into the staged
// sheet without a crash, a hang or a read outside the bytes. Every offered
// field is chosen, as the column choice's Select all does, and the stage is
// discarded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/io/dbase_file.h"
#include "app/io/import_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that the sanitizer sees any
    // read past it.
    std::vector<uint8_t> bytes(data, data + size);
    DbaseImportWork work;
    work.Data = bytes.data();
    work.Size = bytes.size();
    if (!ReadDbaseHeader(work)) return 0;
    if (work.Columns.size() > static_cast<size_t>(kDbaseColumnTable)) abort();
    if (work.OfferedCount > kDbaseOfferedFields || work.DataStart > work.Size) abort();
    std::memset(work.Selection, 0xFF, sizeof work.Selection);
    ImportStage* stage = CreateImportStage();
    if (!stage) return 0;
    StageDbaseImport(work, stage);
    DiscardImportStage(stage);
    if (stage) abort();
    FreeDbaseColumnNames(work);
    return 0;
}
