// The entry points of the Office library (see platform/office.h for their
// contracts). They are reached through the built-in module's table; tests of
// the layer's internals may call them directly.
#pragma once

#include <string_view>

#include "platform/office.h"

namespace qvplatform::office {

INT GetLibVersion();
INT OpenExcel2007File(LPCWSTR path, INT mode);
INT CloseExcel2007File();
INT Excel2007WriteColumnWidth(INT column, INT width);
INT Excel2007WriteLabel(INT row, INT column, LPCWSTR text, INT style);
INT Excel2007WriteDouble(INT row, INT column, double value, INT decimals);
INT Excel2007WriteFormulaDouble(INT row, INT column, LPCWSTR formula, double value, INT decimals);
INT EnumWorksheets(QvWorksheetNameProc callback);
INT EnumCells(LPCWSTR sheet, QvTextCellProc text, QvValueCellProc value, INT* cells);
INT pptxReplaceImage(LPCWSTR presentation, LPCWSTR picture, LPCWSTR thumbnail);
INT docxCreateFromHTML(LPCWSTR document, const char* html, LPCWSTR dataFile, LPCWSTR dateText, BYTE portrait);
INT docxAppendHTML(LPCWSTR document, const char* html, LPCWSTR dataFile, LPCWSTR dateText);
INT docxInsertPicture(LPCWSTR document, LPCWSTR picture, const char* captionHtml, INT width, INT height,
                      LPCWSTR dataFile, LPCWSTR dateText);
INT docxInsertSectionBreak(LPCWSTR document, BYTE portrait);
INT docxSetPageOrientation(LPCWSTR document, BYTE portrait);
INT extractFileFromPackage(LPCWSTR package, LPCWSTR partName, LPCWSTR target);

// Every cell of every sheet of a workbook held in memory: the package
// reader's whole path, for the fuzz target.
INT ReadWorkbookBytes(std::string_view bytes, QvTextCellProc text, QvValueCellProc value);

} // namespace qvplatform::office
