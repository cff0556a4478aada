// The Office library "qvbridge64.dll": workbooks, documents and
// presentations in the Office Open XML formats.
//
// LoadLibraryW of the name, bare or in the program folder, gives the layer's
// built-in module; nothing is read from a file of that name. Its entry
// points are found with GetProcAddress by the names below, several of them
// in lower case, and called through these pointer types. Texts are UTF-16
// unless marked as 8-bit (UTF-8); rows and columns count from 0 at the
// top-left cell unless said otherwise.
#pragma once

#include "platform/types.h"

QV_EXTERN_C_BEGIN

// The file name the program asks for.
#define QV_OFFICE_LIBRARY_NAME u"qvbridge64.dll"

// Codes of the workbook calls.
#define QV_OFFICE_OK 0
#define QV_OFFICE_FAILED 1    // anything not listed below, also a call out of turn
#define QV_OFFICE_NO_FILE 2   // the file or its folder does not exist
#define QV_OFFICE_DAMAGED 3   // not a sound package, or hostile content
#define QV_OFFICE_LOCKED 4    // the file is in use or may not be written
#define QV_OFFICE_BAD_SHEET 5 // no worksheet of that name
#define QV_OFFICE_TOO_LARGE 6 // a sheet of more cells than QV_OFFICE_MOST_CELLS
#define QV_OFFICE_READ_ONLY 7 // the file or its folder may not be written
#define QV_OFFICE_NO_SPACE 8  // the disk is full: the workbook was not written

// The most cells EnumCells hands out of one sheet: a larger one (a small
// package can hold a billion repeated cells) is refused with
// QV_OFFICE_TOO_LARGE when its next cell would pass the limit, so that its
// reader never takes more memory than a sheet of that size needs.
#define QV_OFFICE_MOST_CELLS 40000000

// Kinds of value cells handed to the number callback of EnumCells.
#define QV_CELL_NUMBER 0
#define QV_CELL_DATE 1 // a spreadsheet serial day on the 1900 system
#define QV_CELL_TIME 2 // a fraction of a day

// Styles of Excel2007WriteLabel.
#define QV_LABEL_PLAIN 0
#define QV_LABEL_BOLD 1
#define QV_LABEL_BOLD_TOO 2
#define QV_LABEL_ITALIC 3
#define QV_LABEL_HEADER 4 // bold
#define QV_LABEL_RIGHT 5

// Decimals of Excel2007WriteDouble below 0.
#define QV_DECIMALS_GENERAL (-1)
#define QV_DECIMALS_DATE (-2)
#define QV_DECIMALS_TIME (-3)
#define QV_DECIMALS_DATE_TIME (-4)

// Callbacks answer 1 to go on; any other answer ends the enumeration, which
// then still reports success.
typedef INT (*QvWorksheetNameProc)(LPCWSTR name);
typedef INT (*QvTextCellProc)(INT row, INT column, LPCWSTR text);
typedef INT (*QvValueCellProc)(INT row, INT column, double value, INT kind);

// "GetLibVersion": the library's version number.
typedef INT (*GetLibVersionProc)(void);
// "OpenExcel2007File": mode 0 opens an existing workbook for reading, 1
// makes a new one, written at CloseExcel2007File. The one current workbook.
typedef INT (*OpenExcel2007FileProc)(LPCWSTR path, INT mode);
// "CloseExcel2007File": 0 when closed (and, when writing, written whole);
// otherwise the previous file is as it was.
typedef INT (*CloseExcel2007FileProc)(void);
// "Excel2007WriteColumnWidth": column counted from 1, width in characters.
typedef INT (*Excel2007WriteColumnWidthProc)(INT column, INT width);
// "Excel2007WriteLabel": the text as it is meant (plain, escaped here).
typedef INT (*Excel2007WriteLabelProc)(INT row, INT column, LPCWSTR text, INT style);
// "Excel2007WriteDouble": the value written as the shortest text that reads
// back to the same double; decimals as the QV_DECIMALS_ values, 0 and above
// that many decimals.
typedef INT (*Excel2007WriteDoubleProc)(INT row, INT column, double value, INT decimals);
// "Excel2007WriteFormulaDouble": a formula with its cached value.
typedef INT (*Excel2007WriteFormulaDoubleProc)(INT row, INT column, LPCWSTR formula, double value,
                                               INT decimals);
// "EnumWorksheets": the sheets' names in workbook order.
typedef INT (*EnumWorksheetsProc)(QvWorksheetNameProc callback);
// "EnumCells": every non-empty cell of the sheet, row by row. *cells is set
// to the number of cells handed out.
typedef INT (*EnumCellsProc)(LPCWSTR sheet, QvTextCellProc text, QvValueCellProc value, INT* cells);
// "pptxReplaceImage": the slide picture of the presentation becomes the
// enhanced metafile `picture`, the package thumbnail the JPEG `thumbnail`.
// Non-zero when done.
typedef INT (*pptxReplaceImageProc)(LPCWSTR presentation, LPCWSTR picture, LPCWSTR thumbnail);
// "docxCreateFromHTML": a new document from report HTML (8-bit, UTF-8) or
// notes' RTF ("{\rtf"), under the data file's name and the date text (each
// left out when empty). Non-zero when created.
typedef INT (*docxCreateFromHTMLProc)(LPCWSTR document, const char* html, LPCWSTR dataFile,
                                      LPCWSTR dateText, BYTE portrait);
// "docxAppendHTML": the same content at the end of an existing document.
typedef INT (*docxAppendHTMLProc)(LPCWSTR document, const char* html, LPCWSTR dataFile,
                                  LPCWSTR dateText);
// "docxInsertPicture": a picture at width x height pixels under the caption
// HTML. Non-zero when done.
typedef INT (*docxInsertPictureProc)(LPCWSTR document, LPCWSTR picture, const char* captionHtml,
                                     INT width, INT height, LPCWSTR dataFile, LPCWSTR dateText);
// "docxInsertSectionBreak": ends the current section; what follows is in
// the orientation given. Non-zero when done.
typedef INT (*docxInsertSectionBreakProc)(LPCWSTR document, BYTE portrait);
// "docxSetPageOrientation": the orientation of the document's last section.
typedef INT (*docxSetPageOrientationProc)(LPCWSTR document, BYTE portrait);
// "extractFileFromPackage": writes the part's bytes to target (and to no
// other file). Non-zero when done.
typedef INT (*extractFileFromPackageProc)(LPCWSTR package, LPCWSTR partName, LPCWSTR target);

QV_EXTERN_C_END
