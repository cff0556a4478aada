// Document files come from anywhere: any bytes, as a plain main stream,
// must be read as a document or refused, every cell stored inside the
// sheet, and the read must end without touching memory outside the file.
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/worksheet/worksheet_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/quorvel_document_fuzz_" + std::to_string(::getpid()) + ".qv1";
    static bool ready = [] {
        InitWorksheetStoreModule();
        // What the reader would tell the user is counted, not shown.
        QuietDocumentMessages(true);
        return InitWorksheetStore();
    }();
    if (!ready) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    // The start word first, so that the records behind it are read.
    const uint8_t start[2] = {0xB6, 0x18};
    std::fwrite(start, 1, 2, file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::u16string wide(path.begin(), path.end());
    OpenDocumentFile(WideView(std::u16string_view(wide)));
    CloseDocumentFile();
    UpdateUsedExtent();
    if (LastUsedRow >= 1048576 || LastUsedColumn >= 16384) abort();
    ClearWorksheet(true);
    std::remove(path.c_str());
    return 0;
}
