#include "app/worksheet/file_dispatch.h"

#include <cstring>

#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/formula/document_trust.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/document_hooks.h"

namespace {

DataFileFormats gFormats = {};

// The compiled selection of the export in progress; length 0 lets every
// row pass.
struct ExportSelection {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length;
};
ExportSelection gSelection = {};

void ClearExportSelection()
{
    gSelection.length = 0;
    gSelection.code[0] = fc::kEmpty;
}

bool Read(DataFileReader reader, WideView path) { return reader != nullptr && reader(path); }

DataFileReader ReaderOf(int32_t type)
{
    switch (type) {
    case kDataFileOwn: return gFormats.OpenDocumentFile;
    case kDataFileXls: return gFormats.ImportXlsFile;
    case kDataFileXlsx: return gFormats.ImportXlsxFile;
    case kDataFileSav: return gFormats.ImportSpssFile;
    case kDataFileDbf: return gFormats.ImportDbaseFile;
    case kDataFileWk1: return gFormats.ImportLotusFile;
    case kDataFileSlk: return gFormats.ImportSylkFile;
    case kDataFileDif: return gFormats.ImportDifFile;
    case kDataFileDta: return gFormats.ImportStataFile;
    case kDataFileOds: return gFormats.ImportOdsFile;
    default: return gFormats.ImportTextFile; // txt, csv, prn, htm, html and the rest
    }
}

// Whether the type has a writer at all, and the writer of the foreign ones.
bool HasWriter(int32_t type)
{
    switch (type) {
    case kDataFileOwn: case kDataFileXls: case kDataFileXlsx: case kDataFileSav:
    case kDataFileWk1: case kDataFileSlk: case kDataFileDif: case kDataFileTxt:
    case kDataFileCsv: case kDataFilePrn: case kDataFileHtml: case kDataFileOds:
        return true;
    default:
        return false;
    }
}

DataFileWriter WriterOf(int32_t type)
{
    switch (type) {
    case kDataFileXls: return gFormats.ExportXlsFile;
    case kDataFileXlsx: return gFormats.ExportXlsxFile;
    case kDataFileSav: return gFormats.ExportSpssFile;
    case kDataFileWk1: return gFormats.ExportLotusFile;
    case kDataFileSlk: return gFormats.ExportSylkFile;
    case kDataFileDif: return gFormats.ExportDifFile;
    case kDataFileTxt: case kDataFileCsv: case kDataFilePrn: return gFormats.ExportTextFile;
    case kDataFileHtml: return gFormats.ExportHtmlFile;
    case kDataFileOds: return gFormats.ExportOdsFile;
    default: return nullptr;
    }
}

void ShowSelectionError(WideView selection)
{
    FixedString<kMessageCapacity> marked;
    FixedString<kMessageCapacity> description;
    FormatExpressionError(selection, marked, description);
    FixedString<kMessageCapacity> text;
    CopyString(text, description);
    AppendString(text, WideView(std::u16string_view(u"\n\n")));
    AppendString(text, marked);
    ShowWarningText(WorksheetMainWindow, text);
}

} // namespace

void SetDataFileFormats(const DataFileFormats& formats) { gFormats = formats; }

const DataFileFormats& GetDataFileFormats() { return gFormats; }

bool OpenFileByType(WideView path)
{
    const DataFileType type = GetFileTypeFromExtension(path);
    // Whatever a reader puts into the sheet came from a file: the sheet's
    // document is one read from a file from here on, untrusted until the
    // user says so, even when the read stops half-way.
    ReplaceSheetDocument(DocumentOrigin::ReadFromFile);
    const bool ok = Read(ReaderOf(type), path);
    if (ok && type != kDataFileOwn) DocumentHooks().AddColumnNamesToVariables(false);
    return ok;
}

int32_t ExportFileByType(int32_t type, WideView path, bool flag, WideView selection)
{
    if (!HasWriter(type)) return -1;
    SetCursorKind(2);
    ClearExportSelection();
    if (selection.length() > 0) {
        uint16_t length = 0;
        if (!CompileFormula(0, -1, -1, selection, gSelection.code, kFormulaCodeCapacity, length)) {
            // Exporting every row in place of the chosen ones would pass for
            // success; the user sees why nothing was written instead.
            ClearExportSelection();
            SetCursorKind(0);
            ShowSelectionError(selection);
            return 0;
        }
        gSelection.length = length;
    }
    bool ok = false;
    if (type == kDataFileOwn) {
        ok = gFormats.SaveDocument != nullptr && gFormats.SaveDocument(flag, path);
    } else {
        const DataFileWriter writer = WriterOf(type);
        ok = writer != nullptr && writer(path);
    }
    ClearExportSelection();
    SetCursorKind(0);
    return ok ? 1 : 0;
}

bool RowPassesExportSelection(int32_t row)
{
    if (row == 0 || gSelection.length == 0) return true;
    return EvaluateCondition(row, gSelection.length, gSelection.code);
}
