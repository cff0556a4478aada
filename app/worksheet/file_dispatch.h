// Opening a file and saving or exporting the worksheet: the reader or
// writer is chosen by the file's DataFileType, between the program's own
// document and the foreign formats. Export may be limited to the rows that
// pass a selection expression; the writers and the cell walks ask
// RowPassesExportSelection for every row.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/data_file_type.h"

using DataFileReader = bool (*)(WideView path);
using DataFileWriter = bool (*)(WideView path);
using DocumentFileWriter = bool (*)(bool flag, WideView path);

// The readers and writers of the foreign formats and of the document,
// registered by their modules at start-up. A format nobody registered
// fails (false, or 0 from an export) without touching any file.
struct DataFileFormats {
    DataFileReader OpenDocumentFile;
    DataFileReader ImportXlsFile;
    DataFileReader ImportXlsxFile;
    DataFileReader ImportSpssFile;
    DataFileReader ImportDbaseFile;
    DataFileReader ImportLotusFile;
    DataFileReader ImportSylkFile;
    DataFileReader ImportDifFile;
    DataFileReader ImportTextFile;
    DataFileReader ImportStataFile;
    DataFileReader ImportOdsFile;
    DocumentFileWriter SaveDocument;
    DataFileWriter ExportXlsFile;
    DataFileWriter ExportXlsxFile;
    DataFileWriter ExportSpssFile;
    DataFileWriter ExportLotusFile;
    DataFileWriter ExportSylkFile;
    DataFileWriter ExportDifFile;
    DataFileWriter ExportTextFile;
    DataFileWriter ExportHtmlFile;
    DataFileWriter ExportOdsFile;
};
void SetDataFileFormats(const DataFileFormats& formats);
const DataFileFormats& GetDataFileFormats();

bool OpenFileByType(WideView path);
// 1 written, 0 failed (also for a selection that does not compile, which
// is shown and writes nothing), -1 when the type has no writer.
int32_t ExportFileByType(int32_t type, WideView path, bool flag, WideView selection);
bool RowPassesExportSelection(int32_t row);
